// Placeholder until the base-block parser lands.
#include "base_block_parser.h"

namespace vantrel {
FieldPtr parse_base_block(std::span<const std::uint8_t> data, std::size_t block_offset) {
    auto tree = FieldTree::create();
    EdidField& root = tree->make("EDID Base Block", block_offset, 128, data.subspan(block_offset, 128));
    root.description = "EDID 1.3/1.4 base block (128 bytes)";
    return root.handle();
}
}  // namespace vantrel
