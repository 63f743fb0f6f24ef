#pragma once
// The options of `vantrel-cli set` for CTA-861 data blocks and presets:
// each makes its edit through the session and gives the session's answer,
// or a refusal of its own for an argument it cannot read.

#include <cstddef>
#include <optional>
#include <string>

#include "document/edit_session.h"

namespace cli {

// --preset NAME: a row of the presets table.
vantrel::EditResult set_preset(vantrel::EditSession& session, const std::string& name);
// --add-data-block HEX: the header byte and payload, into the first CTA-861
// block with room, or block `block`.
vantrel::EditResult set_add_data_block(vantrel::EditSession& session, const std::string& hex,
                                       std::optional<std::size_t> block);
// --add-sad TEXT: a short audio descriptor as the tree shows one, at the end
// of the first audio data block (of block `block`).
vantrel::EditResult set_add_sad(vantrel::EditSession& session, const std::string& text,
                                std::optional<std::size_t> block);
// --ycbcr420-map VICS and --ycbcr420-vdb VICS: a 4:2:0 block made from
// those codes of the video data blocks of the first CTA-861 block that has
// them all (or of block `block`).
vantrel::EditResult set_ycbcr420(vantrel::EditSession& session, vantrel::Ycbcr420Block kind, const std::string& vics,
                                 std::optional<std::size_t> block);
// --delete-sad PATH: the short audio descriptor the node path names.
vantrel::EditResult set_delete_sad(vantrel::EditSession& session, const std::string& path);

}  // namespace cli
