#pragma once
// Why a node cannot be edited, by its kind: the window's status bar says it
// when a read-only row is double-clicked (or Edit > Edit Field... is chosen
// on it), and vantrel-cli set when --field names one.

#include <string>
#include <string_view>

#include "tree/edid_field.h"

namespace vantrel {

// The reason, to follow "NAME cannot be edited: ", without a final stop;
// empty for a node with an encoder.
[[nodiscard]] std::string_view read_only_reason(const EdidField& node);

// "WHO cannot be edited: REASON", WHO being the node's name or path as the
// caller shows it.
[[nodiscard]] std::string cannot_edit_message(std::string_view who, const EdidField& node);

}  // namespace vantrel
