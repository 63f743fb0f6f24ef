// CTA-861 extension block: the four header bytes, the data block
// collection, the detailed timing descriptors behind it and the checksum.
#include "cta_parser.h"

#include <algorithm>
#include <stdexcept>

#include "cta_data_blocks.h"
#include "edid_fields.h"
#include "edid_layout.h"

namespace vantrel {

namespace {

bool all_zero(std::span<const std::uint8_t> bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

}  // namespace

namespace {
// A root has no parent, hence the null test before the name is read.
bool parent_named(const EdidField& node, std::string_view name) {
    return node.parent != nullptr && node.parent->name == name;
}
}  // namespace

bool is_video_data_block(const EdidField& n) {
    return n.name == "Video Data Block";
}
bool is_svd(const EdidField& n) {
    return n.name.starts_with("SVD ") && parent_named(n, "Video Data Block");
}
bool is_dtd_group(const EdidField& n) {
    return n.name == "Detailed Timing Descriptors";
}
bool is_extension_dtd(const EdidField& n) {
    return n.name.starts_with("Extension DTD ") && parent_named(n, "Detailed Timing Descriptors");
}
bool is_capabilities(const EdidField& n) {
    return n.name == "Capabilities";
}

std::size_t cta_dtd_slots_in_use(std::span<const std::uint8_t> block) {
    if (block.size() < 3) return 0;
    const std::size_t limit = std::min(block.size(), CTA_CHECKSUM_POS);
    std::size_t count = 0;
    // An all-zero slot ends the list; later slots are not read.
    for (std::size_t s = cta_dtd_area_start(block[2]); s + CTA_DTD_LENGTH <= limit; s += CTA_DTD_LENGTH, ++count)
        if (all_zero(block.subspan(s, CTA_DTD_LENGTH))) break;
    return count;
}

FieldPtr parse_cta_extension(std::span<const std::uint8_t> data, std::size_t block_offset) {
    if (block_offset > data.size() || data.size() - block_offset < 128)
        throw std::out_of_range("CTA extension block is not present in full");
    const FixedBytes<128> block = fixed_at<128>(data, block_offset);
    const std::uint8_t tag = block[0];
    const std::uint8_t d = block[2];

    auto tree = FieldTree::create();
    EdidField& root = tree->make("CTA-861 Extension Block", block_offset, 128, block);
    root.describe("CTA-861 extension block for HDMI/DisplayPort capabilities.");

    auto header_leaf = [&](std::string_view name, std::size_t k, StaticText description) -> EdidField& {
        EdidField& f = cta::make_fixed(*tree, name, block_offset + k, 1, block.subspan(k, 1));
        f.value = Value(block[k]);
        f.describe(description);
        return root.add(f);
    };
    header_leaf("Extension Tag", 0, "Extension block tag. 0x02 = CTA-861 extension.")
        .set_display(FMT_COMPILE("0x{:02X} ({})"), tag, tag == CTA_EXTENSION_TAG ? "CTA-861" : "Unknown");
    header_leaf("Revision", 1, "CTA-861 revision number (typically 3).").set_display(FMT_COMPILE("{}"), block[1]);
    header_leaf("DTD Offset", 2,
                "Byte offset within this block where 18-byte Detailed Timing Descriptors begin. Data blocks occupy "
                "bytes 4 through (offset-1).")
        .set_display(FMT_COMPILE("{}"), d);
    EdidField& caps = header_leaf("Capabilities", 3,
                                  "Bit 7: Underscan support. Bit 6: Basic Audio. Bit 5: YCbCr 4:4:4. Bit 4: YCbCr "
                                  "4:2:2. Bits 3-0: Number of native DTDs.");
    caps.display_value.assign(decode_cta_capabilities(block[3]));
    caps.editable = true;
    caps.encoder = &encode_cta_capabilities;

    if (tag == CTA_EXTENSION_TAG && d > 4) {
        // The node keeps its announced length even when d runs past the block; its bytes stop at the block's end.
        const std::size_t raw_end = std::min<std::size_t>(d, 128);
        EdidField& group =
            cta::make_fixed(*tree, "Data Blocks", block_offset + 4, d - 4u, block.subspan(4, raw_end - 4));
        group.describe("CTA data blocks containing audio, video, speaker, and vendor-specific capabilities.");
        _parse_data_blocks(*tree, block, block_offset, 4, d, group);
        root.add(group);
    }

    if (d < CTA_CHECKSUM_POS) {
        EdidField& group = cta::make_fixed(*tree, "Detailed Timing Descriptors", block_offset + d, CTA_CHECKSUM_POS - d,
                                           block.subspan(d, CTA_CHECKSUM_POS - d));
        group.describe("18-byte Detailed Timing Descriptors in the extension block.");
        const std::size_t start = cta_dtd_area_start(d);
        const std::size_t used = cta_dtd_slots_in_use(block);
        for (std::size_t n = 1; n <= used; ++n) {
            const std::size_t pos = start + (n - 1) * CTA_DTD_LENGTH;
            const FixedBytes<CTA_DTD_LENGTH> slot = fixed_at<CTA_DTD_LENGTH>(block, pos);
            Decoded timing = decode_detailed_timing(slot);
            EdidField& dtd = cta::make_fixed_fmt(*tree, block_offset + pos, CTA_DTD_LENGTH, slot,
                                                 FMT_COMPILE("Extension DTD {}"), n);
            dtd.value = std::move(timing.value);
            dtd.display_value.assign(timing.display);
            dtd.describe("Detailed Timing Descriptor in CTA extension block.");
            group.add(dtd);
        }
        root.add(group);
    }

    const Decoded checksum = decode_checksum(block[127], block_offset, data);
    EdidField& sum =
        header_leaf("Checksum", 127, "Checksum byte. The sum of all 128 bytes in the block must equal 0 (mod 256).");
    sum.value = checksum.value;
    sum.display_value.assign(checksum.display);
    return root.handle();
}

}  // namespace vantrel
