// CTA-861 extension block: the four header bytes, the data block
// collection, the detailed timing descriptors behind it and the checksum.
#include "blocks/cta/cta_parser.h"

#include <algorithm>
#include <stdexcept>

#include "blocks/cta/cta_data_blocks.h"
#include "blocks/extension_blocks.h"
#include "codecs/edid_fields.h"
#include "layout/edid_layout.h"

namespace vantrel {

namespace {
bool parent_is(const EdidField& node, NodeKind kind) {
    return node.parent != nullptr && node.parent->is(kind);
}
}  // namespace

// Each asks in_cta_block too: a CTA data block carried in DisplayID is made
// by the same decoders, but the CTA edits apply to CTA-861 blocks only.
bool is_video_data_block(const EdidField& n) {
    return n.is(NodeKind::video_data_block) && in_cta_block(n);
}
bool is_svd(const EdidField& n) {
    return n.is(NodeKind::svd) && parent_is(n, NodeKind::video_data_block) && in_cta_block(n);
}
bool is_dtd_group(const EdidField& n) {
    return n.is(NodeKind::cta_dtds) && in_cta_block(n);
}
bool is_extension_dtd(const EdidField& n) {
    return n.is(NodeKind::cta_dtd) && in_cta_block(n);
}
bool is_capabilities(const EdidField& n) {
    return n.is(NodeKind::cta_capabilities) && in_cta_block(n);
}
bool is_cta_data_block(const EdidField& n) {
    return parent_is(n, NodeKind::data_blocks) && in_cta_block(n);
}
bool is_audio_data_block(const EdidField& n) {
    return n.is(NodeKind::audio_data_block) && in_cta_block(n);
}
bool is_sad(const EdidField& n) {
    return n.is(NodeKind::sad) && parent_is(n, NodeKind::audio_data_block) && in_cta_block(n);
}
bool is_detailed_timing(const EdidField& n) {
    if (!n.value.is_nonempty_record()) return false;  // a zero clock: no timing
    if (is_extension_dtd(n)) return true;
    return n.is(NodeKind::detailed_timing) && parent_is(n, NodeKind::descriptor_slots);
}

FieldPtr parse_cta_extension(std::span<const std::uint8_t> data, std::size_t block_offset) {
    if (block_offset > data.size() || data.size() - block_offset < 128)
        throw std::out_of_range("CTA extension block is not present in full");
    const FixedBytes<128> block = fixed_at<128>(data, block_offset);
    const std::uint8_t tag = block[0];
    const std::uint8_t d = block[2];
    const CtaLayout layout = read_cta_layout(block);

    auto tree = FieldTree::create();
    const ExtensionKind& kind = extension_kind(CTA_EXTENSION_TAG);
    EdidField& root = tree->make(NodeKind::cta_block, kind.root_name, block_offset, 128, block);
    root.describe(kind.description);

    auto header_leaf = [&](NodeKind node_kind, std::string_view name, std::size_t k,
                           StaticText description) -> EdidField& {
        EdidField& f = tree->make(node_kind, name, block_offset + k, 1, block.subspan(k, 1));
        f.value = Value(block[k]);
        f.describe(description);
        return root.add(f);
    };
    header_leaf(NodeKind::extension_tag, "Extension Tag", 0, "Extension block tag. 0x02 = CTA-861 extension.")
        .set_display(FMT_COMPILE("0x{:02X} ({})"), tag, tag == CTA_EXTENSION_TAG ? "CTA-861" : "Unknown");
    header_leaf(NodeKind::cta_value, "Revision", 1, "CTA-861 revision number (typically 3).")
        .set_display(FMT_COMPILE("{}"), block[1]);
    header_leaf(NodeKind::layout_value, "DTD Offset", 2,
                "Byte offset within this block where 18-byte Detailed Timing Descriptors begin. Data blocks occupy "
                "bytes 4 through (offset-1).")
        .set_display(FMT_COMPILE("{}"), d);
    EdidField& caps = header_leaf(NodeKind::cta_capabilities, "Capabilities", 3,
                                  "Bit 7: Underscan support. Bit 6: Basic Audio. Bit 5: YCbCr 4:4:4. Bit 4: YCbCr "
                                  "4:2:2. Bits 3-0: Number of native DTDs.");
    caps.display_value.assign(decode_cta_capabilities(block[3]));
    caps.encoder = &encode_cta_capabilities;

    if (layout.has_collection) {
        // The node keeps its announced length even when d runs past the block; its bytes stop at the block's end.
        const std::size_t raw_end = std::min<std::size_t>(d, 128);
        EdidField& group =
            tree->make(NodeKind::data_blocks, "Data Blocks", block_offset + 4, d - 4u, block.subspan(4, raw_end - 4));
        group.describe("CTA data blocks containing audio, video, speaker, and vendor-specific capabilities.");
        _parse_data_blocks(*tree, block, block_offset, layout.collection, group);
        root.add(group);
    }

    if (layout.has_dtd_area) {
        EdidField& group = tree->make(NodeKind::cta_dtds, "Detailed Timing Descriptors", block_offset + d,
                                      CTA_CHECKSUM_POS - d, block.subspan(d, CTA_CHECKSUM_POS - d));
        group.describe("18-byte Detailed Timing Descriptors in the extension block.");
        std::size_t n = 0;
        for (const CtaSlot& s : layout.slots) {
            const FixedBytes<CTA_DTD_LENGTH> slot = fixed_at<CTA_DTD_LENGTH>(block, s.pos);
            Decoded timing = decode_detailed_timing(slot);
            EdidField& dtd = cta::make_fmt(*tree, NodeKind::cta_dtd, block_offset + s.pos, CTA_DTD_LENGTH, slot,
                                           FMT_COMPILE("Extension DTD {}"), ++n);
            dtd.value = std::move(timing.value);
            dtd.display_value.assign(timing.display);
            dtd.describe("Detailed Timing Descriptor in CTA extension block.");
            // The same detail leaves as the base block's timings.
            if (dtd.value.is_nonempty_record()) _add_detailed_timing_children(*tree, dtd);
            group.add(dtd);
        }
        root.add(group);
    }

    const Decoded checksum = decode_checksum(block[127], block_offset, data);
    EdidField& sum = header_leaf(NodeKind::checksum, "Checksum", 127,
                                 "Checksum byte. The sum of all 128 bytes in the block must equal 0 (mod 256).");
    sum.value = checksum.value;
    sum.display_value.assign(checksum.display);
    return root.handle();
}

}  // namespace vantrel
