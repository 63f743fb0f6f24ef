#pragma once
// Extension blocks by kind: the one table that gives, for the tag in byte 0,
// the decoder of the block, the name of its root and the name the summary
// line gives it. A new kind of block is a decoder of its own and one row.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "tree/edid_field.h"

namespace vantrel {

using ExtensionParser = FieldPtr (*)(std::span<const std::uint8_t> data, std::size_t block_offset);

struct ExtensionKind {
    std::uint8_t tag;
    std::string_view root_name;   // the root node's name: "DisplayID Extension Block"
    std::string_view short_name;  // the summary line's and the tag leaf's: "DisplayID"
    StaticText description;       // the root node's description
    ExtensionParser parse;
};

// The kinds with a tag of their own, ordered by tag.
extern const std::array<ExtensionKind, 8> EXTENSION_KINDS;
// Any other tag: a block no standard this program knows assigns.
extern const ExtensionKind UNKNOWN_EXTENSION;

// The row of `tag`, or UNKNOWN_EXTENSION.
const ExtensionKind& extension_kind(std::uint8_t tag);
// The row of the block whose root is `root` (by its kind), or UNKNOWN_EXTENSION.
const ExtensionKind& extension_kind_of_root(const EdidField& root);

// The block at `block_offset` of `data` through the decoder of its tag; the
// caller guarantees that the block is present in full.
FieldPtr parse_extension_block(std::span<const std::uint8_t> data, std::size_t block_offset);

// Decoders of the kinds without a layout of their own: the tag, the
// payload as one raw node, the checksum.
FieldPtr parse_raw_extension(std::span<const std::uint8_t> data, std::size_t block_offset);
// A block map (tag 0xF0, VESA E-EDID 1.3 section 2.2.4): the tag of each
// listed block.
FieldPtr parse_block_map(std::span<const std::uint8_t> data, std::size_t block_offset);
// A VESA video timing block extension (tag 0x10, vtb_parser.cpp).
FieldPtr parse_vtb_extension(std::span<const std::uint8_t> data, std::size_t block_offset);

// True when `node` belongs to the tree of a CTA-861 extension block: the
// only blocks the CTA edits (capabilities, SVDs, DTDs) apply to.
bool in_cta_block(const EdidField& node);

// The two leaves every extension root starts and ends with.
EdidField& add_extension_tag_leaf(FieldTree& tree, EdidField& root, std::span<const std::uint8_t> block);
EdidField& add_block_checksum_leaf(FieldTree& tree, EdidField& root, std::span<const std::uint8_t> data);

}  // namespace vantrel
