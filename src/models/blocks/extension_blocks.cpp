// The table of extension block kinds and the decoders of the kinds that
// hold nothing this program reads field by field.
#include "blocks/extension_blocks.h"

#include "base/sorted_table.h"
#include "base/text_rules.h"
#include "blocks/cta/cta_parser.h"
#include "blocks/displayid/displayid.h"
#include "codecs/edid_fields.h"
#include "layout/edid_layout.h"

namespace vantrel {

constexpr std::array<ExtensionKind, 8> EXTENSION_KINDS = {{
    {CTA_EXTENSION_TAG, "CTA-861 Extension Block", "CTA-861",
     "CTA-861 extension block for HDMI/DisplayPort capabilities.", parse_cta_extension},
    {0x10, "VTB Extension Block", "VTB",
     "Video Timing Block extension (VESA VTB-EXT): detailed timings, CVT descriptors and standard timings.",
     parse_vtb_extension},
    {0x40, "DI Extension Block", "DI", "Display Information extension (VESA DI-EXT): its payload is shown raw.",
     parse_raw_extension},
    {0x50, "Localized String Extension Block", "Localized String",
     "Localized String extension (VESA LS-EXT): its payload is shown raw.", parse_raw_extension},
    {0x60, "DPVL Extension Block", "DPVL", "Digital Packet Video Link extension (VESA DPVL): its payload is shown raw.",
     parse_raw_extension},
    {DISPLAYID_EXTENSION_TAG, "DisplayID Extension Block", "DisplayID",
     "A VESA DisplayID section carried in an EDID extension block.", parse_displayid_extension},
    {BLOCK_MAP_TAG, "Block Map", "Block Map",
     "Block map: the tag of each extension block that follows it (VESA E-EDID 1.3).", parse_block_map},
    {0xFF, "Manufacturer Extension Block", "Manufacturer",
     "Extension block defined by the display's manufacturer: its payload is shown raw.", parse_raw_extension},
}};
static_assert(keys_ascend(EXTENSION_KINDS, &ExtensionKind::tag), "EXTENSION_KINDS tags must ascend");

constexpr ExtensionKind UNKNOWN_EXTENSION = {
    0x00, "Unknown Extension Block", "Unknown",
    "Extension block whose tag no standard this program knows assigns: its payload is shown raw.", parse_raw_extension};

const ExtensionKind& extension_kind(std::uint8_t tag) {
    const ExtensionKind* row = find_row(EXTENSION_KINDS, &ExtensionKind::tag, tag);
    return row != nullptr ? *row : UNKNOWN_EXTENSION;
}

const ExtensionKind& extension_kind_of_root(const EdidField& root) {
    switch (root.kind) {
        case NodeKind::cta_block:
            return extension_kind(CTA_EXTENSION_TAG);
        case NodeKind::displayid_block:
            return extension_kind(DISPLAYID_EXTENSION_TAG);
        case NodeKind::block_map:
            return extension_kind(BLOCK_MAP_TAG);
        case NodeKind::vtb_block:
            return extension_kind(0x10);
        case NodeKind::raw_extension:
            // A raw root holds its block, whose tag chose its row.
            return root.raw_bytes.empty() ? UNKNOWN_EXTENSION : extension_kind(root.raw_bytes.front());
        default:
            return UNKNOWN_EXTENSION;
    }
}

FieldPtr parse_extension_block(std::span<const std::uint8_t> data, std::size_t block_offset) {
    if (block_offset > data.size() || data.size() - block_offset < BLOCK_SIZE)
        throw std::out_of_range("extension block is not present in full");
    return extension_kind(data[block_offset]).parse(data, block_offset);
}

bool in_cta_block(const EdidField& node) {
    const EdidField* root = &node;
    while (root->parent != nullptr) root = root->parent;
    return root->is(NodeKind::cta_block);
}

namespace {

EdidField& fixed_leaf(FieldTree& tree, EdidField& parent, NodeKind kind, std::string_view name, std::size_t offset,
                      std::span<const std::uint8_t> raw, StaticText description) {
    EdidField& f = tree.make(kind, name, offset, raw.size(), raw);
    f.describe(description);
    return parent.add(f);
}

}  // namespace

EdidField& add_extension_tag_leaf(FieldTree& tree, EdidField& root, std::span<const std::uint8_t> block) {
    EdidField& tag = fixed_leaf(tree, root, NodeKind::extension_tag, "Extension Tag", root.byte_offset, block.first(1),
                                "Extension block tag: byte 0 names the kind of the block.");
    tag.value = Value(block[0]);
    tag.set_display("0x{:02X} ({})", block[0], extension_kind(block[0]).short_name);
    return tag;
}

EdidField& add_block_checksum_leaf(FieldTree& tree, EdidField& root, std::span<const std::uint8_t> data) {
    const std::size_t start = root.byte_offset;
    EdidField& sum = fixed_leaf(tree, root, NodeKind::checksum, "Checksum", start + 127, data.subspan(start + 127, 1),
                                "Checksum byte. The sum of all 128 bytes in the block must equal 0 (mod 256).");
    Decoded checksum = decode_checksum(data[start + 127], start, data);
    sum.value = std::move(checksum.value);
    sum.display_value.assign(checksum.display);
    return sum;
}

namespace {

NodeKind root_kind(std::uint8_t tag) {
    return tag == BLOCK_MAP_TAG ? NodeKind::block_map : NodeKind::raw_extension;
}

// The root of a block of kind `kind` with its tag leaf.
EdidField& make_root(FieldTree& tree, const ExtensionKind& kind, std::span<const std::uint8_t> block,
                     std::size_t block_offset) {
    EdidField& root = tree.make(root_kind(kind.tag), kind.root_name, block_offset, BLOCK_SIZE, block);
    root.describe(kind.description);
    add_extension_tag_leaf(tree, root, block);
    return root;
}

}  // namespace

FieldPtr parse_raw_extension(std::span<const std::uint8_t> data, std::size_t block_offset) {
    const auto block = data.subspan(block_offset, BLOCK_SIZE);
    auto tree = FieldTree::create();
    EdidField& root = make_root(*tree, extension_kind(block[0]), block, block_offset);
    // Nothing is read from a layout the block may not have: the payload stays bytes.
    const auto payload = block.subspan(1, 126);
    EdidField& raw = fixed_leaf(*tree, root, NodeKind::extension_value, "Payload", block_offset + 1, payload,
                                "Bytes 1 to 126 of the block, as they stand.");
    raw.value = Value(Bytes(payload.begin(), payload.end()));
    text::append_hex_pairs(raw.display_value, payload);
    add_block_checksum_leaf(*tree, root, data);
    return root.handle();
}

FieldPtr parse_block_map(std::span<const std::uint8_t> data, std::size_t block_offset) {
    const auto block = data.subspan(block_offset, BLOCK_SIZE);
    auto tree = FieldTree::create();
    EdidField& root = make_root(*tree, extension_kind(block[0]), block, block_offset);
    const std::size_t first_block = block_offset / BLOCK_SIZE;
    // Byte k lists the tag of block first_block + k; 0x00 marks an unused entry.
    std::size_t last_listed = 0;
    for (std::size_t k = 1; k <= 126; ++k) {
        if (block[k] == 0) continue;
        last_listed = k;
        char name[24];
        const auto r = fmt::format_to_n(name, sizeof name, "Block {}", first_block + k);
        EdidField& entry =
            fixed_leaf(*tree, root, NodeKind::extension_value, std::string_view(name, r.size), block_offset + k,
                       block.subspan(k, 1), "The tag of this extension block as the block map lists it.");
        entry.value = Value(block[k]);
        entry.set_display("0x{:02X} ({})", block[k], extension_kind(block[k]).short_name);
    }
    if (last_listed < 126) {
        EdidField& unused =
            fixed_leaf(*tree, root, NodeKind::extension_value, "Unused Entries", block_offset + last_listed + 1,
                       block.subspan(last_listed + 1, 126 - last_listed),
                       "Entries behind the last listed block; 0x00 marks an unused entry.");
        unused.set_display("{} byte(s)", 126 - last_listed);
    }
    add_block_checksum_leaf(*tree, root, data);
    return root.handle();
}

}  // namespace vantrel
