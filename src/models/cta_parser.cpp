// Placeholder until the CTA-861 parser lands.
#include "cta_parser.h"

namespace vantrel {
FieldPtr parse_cta_extension(std::span<const std::uint8_t> data, std::size_t block_offset) {
    auto tree = FieldTree::create();
    EdidField& root = tree->make("CTA-861 Extension Block", block_offset, 128, data.subspan(block_offset, 128));
    return root.handle();
}
}  // namespace vantrel
