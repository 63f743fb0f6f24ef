// The VESA Video Timing Block extension (VTB-EXT, tag 0x10): after the tag,
// byte 1 is the version, bytes 2, 3 and 4 count the block's 18-byte
// detailed timings, 3-byte CVT descriptors and 2-byte standard timings,
// which follow from byte 5 in that order; byte 127 is the checksum. Each
// timing that is a VESA DMT mode is named by its DMT ID.
#include <fmt/format.h>

#include <array>
#include <cmath>
#include <string>

#include "base/bit_utils.h"
#include "base/text_rules.h"
#include "blocks/extension_blocks.h"
#include "codecs/edid_fields.h"
#include "layout/edid_layout.h"
#include "tables/timing_tables.h"

namespace vantrel {

namespace {

constexpr std::size_t FIRST = 5;
constexpr std::size_t END = 127;  // the checksum
constexpr std::size_t DTD_SIZE = 18, CVT_SIZE = 3, STD_SIZE = 2;

EdidField& leaf(FieldTree& tree, EdidField& parent, std::string_view name, std::size_t offset,
                std::span<const std::uint8_t> raw, StaticText description) {
    EdidField& f = tree.make(NodeKind::extension_value, name, offset, raw.size(), raw);
    f.describe(description);
    return parent.add(f);
}

std::string numbered(std::string_view what, std::size_t n) {
    return fmt::format("{} {}", what, n);
}

// The DMT mode whose timing the detailed timing is: the same active and
// blanking parts and scan, the clock within the descriptor's 10 kHz.
const DmtMode* dmt_of(const DetailedTiming& t) {
    for (const DmtMode& m : dmt_modes()) {
        const VideoTiming& v = m.timing;
        if (v.h_active == t.h_active && v.h_blank() == t.h_blank && v.h_front == t.h_sync_offset &&
            v.h_sync == t.h_sync_width && v.v_active == t.v_active && v.v_blank() == t.v_blank &&
            v.v_front == t.v_sync_offset && v.v_sync == t.v_sync_width && v.interlaced == t.interlaced &&
            std::abs(v.pixel_clock_khz - t.pixel_clock_khz) < 10.0)
            return &m;
    }
    return nullptr;
}

// The DMT mode a standard timing names: its size, progressive, at its rate;
// the one of the usual blanking where a reduced one shares them.
const DmtMode* dmt_of(const StandardTiming& s) {
    const DmtMode* found = nullptr;
    for (const DmtMode& m : dmt_modes()) {
        const VideoTiming& v = m.timing;
        if (v.interlaced || v.h_active != s.h_active || v.v_active != s.v_active ||
            std::lround(v.rates().v_hz) != s.refresh_hz)
            continue;
        if (found == nullptr || m.description.find("reduced") == std::string_view::npos) found = &m;
        if (m.description.find("reduced") == std::string_view::npos) break;
    }
    return found;
}

void name_dmt(EdidField& node, const DmtMode* m) {
    if (m != nullptr) node.display_value.append(fmt::format(" (DMT 0x{:02X})", m->id));
}

// A CVT 3-byte descriptor, as EDID 1.4 lays out its CVT timing codes:
// the lines, the aspect ratio, the preferred and the supported rates.
std::string cvt_text(std::span<const std::uint8_t> d) {
    const int lines = static_cast<int>(((bits(d[1], 7, 4) << 8) | d[0]) + 1) * 2;
    static constexpr std::array<AspectRatio, 4> ASPECT = {{{4, 3}, {16, 9}, {16, 10}, {15, 9}}};
    const AspectRatio a = ASPECT[bits(d[1], 3, 2)];
    const int width = 8 * (lines * a.w / a.h / 8);
    static constexpr std::array<int, 4> PREFERRED = {50, 60, 75, 85};
    static constexpr std::array<std::string_view, 5> RATES = {"60 Hz reduced blanking", "85 Hz", "75 Hz", "60 Hz",
                                                              "50 Hz"};
    std::string text =
        fmt::format("{}x{} ({}:{}), preferred {} Hz; supports", width, lines, a.w, a.h, PREFERRED[bits(d[2], 6, 5)]);
    const char* sep = " ";
    for (std::size_t b = RATES.size(); b-- > 0;)
        if (bit(d[2], static_cast<unsigned>(b))) {
            text += sep;
            text += RATES[b];
            sep = ", ";
        }
    if (bits(d[2], 4, 0) == 0) text += " no rate";
    return text;
}

}  // namespace

FieldPtr parse_vtb_extension(std::span<const std::uint8_t> data, std::size_t block_offset) {
    const auto block = data.subspan(block_offset, BLOCK_SIZE);
    auto tree = FieldTree::create();
    const ExtensionKind& kind = extension_kind(block[0]);
    EdidField& root = tree->make(NodeKind::vtb_block, kind.root_name, block_offset, BLOCK_SIZE, block);
    root.describe(kind.description);
    add_extension_tag_leaf(*tree, root, block);
    const auto at = [&](std::size_t k, std::size_t n) { return block.subspan(k, n); };
    leaf(*tree, root, "Version", block_offset + 1, at(1, 1), "Byte 1: the version of the block's layout.")
        .set_display("{}", block[1]);
    leaf(*tree, root, "Detailed Timing Count", block_offset + 2, at(2, 1),
         "Byte 2: how many 18-byte detailed timings follow.")
        .set_display("{}", block[2]);
    leaf(*tree, root, "CVT Descriptor Count", block_offset + 3, at(3, 1),
         "Byte 3: how many 3-byte CVT descriptors follow the detailed timings.")
        .set_display("{}", block[3]);
    leaf(*tree, root, "Standard Timing Count", block_offset + 4, at(4, 1),
         "Byte 4: how many 2-byte standard timings follow the CVT descriptors.")
        .set_display("{}", block[4]);

    std::size_t pos = FIRST;
    // As many of each as the counts say and the block holds.
    const auto group = [&](std::string_view name, std::size_t count, std::size_t size,
                           StaticText description) -> std::pair<EdidField*, std::size_t> {
        const std::size_t fits = std::min(count, (END - pos) / size);
        if (fits == 0) return {nullptr, 0};
        EdidField& g = leaf(*tree, root, name, block_offset + pos, at(pos, fits * size), description);
        g.set_display("{} of {}", fits, count);
        if (fits == count) g.set_display("{}", count);
        return {&g, fits};
    };
    if (auto [g, n] = group("Detailed Timings", block[2], DTD_SIZE, "The block's 18-byte detailed timings."); g) {
        for (std::size_t i = 0; i < n; ++i, pos += DTD_SIZE) {
            EdidField& dtd = leaf(*tree, *g, numbered("Detailed Timing", i + 1), block_offset + pos, at(pos, DTD_SIZE),
                                  "A detailed timing, laid out as the base block's; a DMT mode is named by its ID.");
            Decoded d = decode_detailed_timing(fixed_at<18>(block, pos));
            dtd.value = std::move(d.value);
            dtd.display_value.assign(d.display);
            if (dtd.value.is_nonempty_record()) {
                _add_detailed_timing_children(*tree, dtd);
                name_dmt(dtd, dmt_of(read_detailed_timing(fixed_at<18>(block, pos))));
            }
        }
    }
    if (auto [g, n] = group("CVT Descriptors", block[3], CVT_SIZE,
                            "3-byte CVT timing codes: lines, aspect ratio, preferred and supported rates.");
        g) {
        for (std::size_t i = 0; i < n; ++i, pos += CVT_SIZE)
            leaf(*tree, *g, numbered("CVT Descriptor", i + 1), block_offset + pos, at(pos, CVT_SIZE),
                 "A CVT timing code: bytes 0 and 1 the lines, the aspect ratio in bits 3-2 of byte 1; byte 2 the "
                 "preferred rate (bits 6-5) and the supported rates (bits 4-0).")
                .display_value.assign(cvt_text(at(pos, CVT_SIZE)));
    }
    if (auto [g, n] = group("Standard Timings", block[4], STD_SIZE, "2-byte standard timings, as the base block's.");
        g) {
        for (std::size_t i = 0; i < n; ++i, pos += STD_SIZE) {
            EdidField& st = leaf(*tree, *g, numbered("Standard Timing", i + 1), block_offset + pos, at(pos, STD_SIZE),
                                 "A standard timing, laid out as the base block's; a DMT mode is named by its ID.");
            Decoded d = decode_standard_timing(fixed_at<2>(block, pos));
            st.value = std::move(d.value);
            st.display_value.assign(d.display);
            const std::uint8_t b0 = block[pos];
            const std::uint8_t b1 = block[pos + 1];
            if (!(b0 == 0x01 && b1 == 0x01) && !(b0 == 0 && b1 == 0))
                name_dmt(st, dmt_of(read_standard_timing(fixed_at<2>(block, pos))));
        }
    }
    if (pos < END) {
        const auto rest = at(pos, END - pos);
        EdidField& unused =
            leaf(*tree, root, "Unused", block_offset + pos, rest, "The bytes behind the timings, up to the checksum.");
        if (std::all_of(rest.begin(), rest.end(), [](std::uint8_t b) { return b == 0; }))
            unused.set_display("{} bytes of 0x00", rest.size());
        else
            text::append_hex_pairs(unused.display_value, rest);
    }
    add_block_checksum_leaf(*tree, root, data);
    return root.handle();
}

}  // namespace vantrel
