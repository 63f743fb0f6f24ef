#include "tree/read_only.h"

#include <fmt/format.h>

namespace vantrel {

std::string_view read_only_reason(const EdidField& node) {
    if (node.can_edit()) return {};
    switch (node.kind) {
        case NodeKind::header:
            return "it is the fixed header that starts every EDID";
        case NodeKind::checksum:
            return "it is the block's checksum, computed from its bytes, and every edit keeps it right";
        case NodeKind::section_checksum:
            return "it is the section's checksum, computed from its bytes, and every edit keeps it right";
        case NodeKind::extension_tag:
            return "it is the tag that says what kind of block this is";
        case NodeKind::layout_value:
            return "it is computed from where the block's data lies, and the edits that add or remove data keep it "
                   "right";
        case NodeKind::timing_detail:
            return "it is part of a detailed timing: Edit Timing... on the timing changes it";
        default:
            break;
    }
    if (!node.is_leaf()) return "it is a group: edit the fields under it";
    return "no editor takes its value yet; its bytes can be changed in the hex view";
}

std::string cannot_edit_message(std::string_view who, const EdidField& node) {
    return fmt::format("{} cannot be edited: {}", who, read_only_reason(node));
}

}  // namespace vantrel
