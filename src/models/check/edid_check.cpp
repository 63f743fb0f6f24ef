// Conformance rules of VESA E-EDID 1.3/1.4 (base block, 18-byte descriptors,
// timings, block maps), CTA-861 (extension blocks with tag 02) and DisplayID
// (tag 70), read from the bytes through each block's layout.
#include "check/edid_check.h"

#include <fmt/format.h>

#include <algorithm>
#include <limits>
#include <span>

#include "base/bit_utils.h"
#include "layout/cta_layout.h"
#include "blocks/cta/cta_parser.h"
#include "blocks/displayid/displayid.h"
#include "layout/displayid_layout.h"
#include "codecs/edid_fields.h"
#include "layout/edid_layout.h"
#include "blocks/extension_blocks.h"
#include "document/node_paths.h"
#include "timing/range_limits.h"
#include "base/sorted_table.h"
#include "base/text_rules.h"
#include "tables/timing_tables.h"

namespace vantrel {

namespace {

constexpr std::size_t TEXT_START = DESCRIPTOR_PAYLOAD;
constexpr std::size_t TEXT_LENGTH = DESCRIPTOR_TEXT_LENGTH;

constexpr std::uint8_t EXT_TAG_HF_EEODB = 0x78;

bool is_printable_ascii(std::uint8_t c) {
    return c >= 0x20 && c <= 0x7E;
}

// Descriptor text for a message: printable ASCII as it is, any other byte as \xNN.
std::string quoted(std::span<const std::uint8_t> bytes) {
    std::string out = "\"";
    for (std::uint8_t x : bytes) {
        if (is_printable_ascii(x) && x != '"' && x != '\\')
            out.push_back(static_cast<char>(x));
        else
            fmt::format_to(std::back_inserter(out), "\\x{:02X}", x);
    }
    return out + "\"";
}

}  // namespace

// Everything the rules read, worked out once from the bytes, and the
// findings they add.
class CheckContext {
public:
    struct Descriptor {
        std::size_t offset;  // absolute, first byte of the 18
        bool is_timing;      // a non-zero pixel clock
        std::uint8_t tag;    // byte 3 of a display descriptor
    };

    using RangeLimits = vantrel::RangeLimits;

    struct DataBlock {
        std::size_t offset;  // the header byte
        int tag;
        std::size_t length;  // payload bytes
    };

    struct CtaBlock {
        std::size_t start;  // absolute offset of byte 0
        std::uint8_t revision;
        std::uint8_t dtd_offset;
        bool offset_valid;
        std::vector<DataBlock> data_blocks;        // those that end inside the collection
        std::optional<DataBlock> overrun;          // the one that runs past it, which ends the walk
        std::optional<std::size_t> padding_start;  // where the zero bytes before the checksum begin
    };

    struct Timing {
        std::size_t offset;
        DetailedTiming t;
    };

    explicit CheckContext(std::span<const std::uint8_t> bytes);

    std::uint8_t at(std::size_t offset) const { return raw[offset]; }
    std::span<const std::uint8_t> bytes(std::size_t offset, std::size_t length) const {
        return raw.subspan(offset, length);
    }
    bool from_revision(int r) const { return revision >= r; }
    bool is_revision(int r) const { return revision == r; }
    const Descriptor* first_display_descriptor(std::uint8_t tag) const {
        for (const Descriptor& d : descriptors)
            if (!d.is_timing && d.tag == tag) return &d;
        return nullptr;
    }

    void emit(std::size_t first, std::size_t last, std::string message, std::string_view about = {});
    template <class... A>
    void add(std::size_t first, std::size_t last, fmt::format_string<A...> f, A&&... args) {
        emit(first, last, fmt::format(f, std::forward<A>(args)...));
    }
    // The same with the name of the node the finding is about, where that
    // node shares its bytes with its siblings.
    template <class... A>
    void add_about(std::string_view about, std::size_t first, std::size_t last, fmt::format_string<A...> f,
                   A&&... args) {
        emit(first, last, fmt::format(f, std::forward<A>(args)...), about);
    }

    std::span<const std::uint8_t> raw;
    // 0 to 4 for EDID 1.0 to 1.4, later revisions read as 1.4; -1 when the version byte is not 1.
    int revision = -1;
    // The extension blocks the EDID announces: byte 126, or the count of an
    // HDMI Forum override data block (HF-EEODB), which HDMI 2.1 puts first
    // in block 1 for EDIDs of more blocks than byte 126 may say.
    std::size_t announced = 0;
    std::size_t announced_at = 126;
    std::size_t full_blocks = 0;  // whole 128-byte blocks in the buffer
    // The first block that starts the EDID over: the bytes from there repeat
    // the buffer from its first byte, as a read that wrapped around leaves
    // them. 0 when none does. The blocks from there are not the EDID's.
    std::size_t repeat_block = 0;
    std::size_t own_blocks() const { return repeat_block ? repeat_block : full_blocks; }
    std::array<Descriptor, DESCRIPTOR_COUNT> descriptors{};
    std::optional<RangeLimits> limits;
    std::vector<CtaBlock> cta;
    std::vector<Timing> timings;  // base block first, then each CTA block's
    struct DisplayIdSection {
        std::size_t start;  // absolute offset of the block's byte 0
        DisplayIdLayout layout;
    };
    std::vector<DisplayIdSection> displayid;
    // The announced extension blocks present in full and not a repeat, in order.
    std::size_t last_own_extension() const { return std::min(announced, own_blocks() - 1); }

    struct Pending {
        Finding finding;
        std::string_view about;
    };
    const CheckRule* rule = nullptr;
    std::vector<Pending> pending;

private:
    void read_range_limits(const Descriptor& d);
    void read_cta_block(std::size_t block);
};

CheckContext::CheckContext(std::span<const std::uint8_t> bytes_) : raw(bytes_) {
    revision = raw[18] == 1 ? std::min<int>(raw[19], 4) : -1;
    announced = raw[126];
    full_blocks = raw.size() / BLOCK_SIZE;
    // An EDID has 256 blocks at the most (byte 126 and the HF-EEODB count to
    // 255), so a wrap cannot start later; the bound also keeps a huge file of
    // near-repeats from costing a compare of the whole file per block.
    const std::size_t last_wrap = std::min<std::size_t>(full_blocks, 257);
    for (std::size_t k = 1; k < last_wrap && !repeat_block; ++k)
        if (std::equal(raw.begin() + static_cast<std::ptrdiff_t>(k * BLOCK_SIZE), raw.end(), raw.begin()))
            repeat_block = k;
    for (std::size_t i = 0; i < DESCRIPTOR_COUNT; ++i) {
        const std::size_t offset = DESCRIPTORS_START + i * DESCRIPTOR_LENGTH;
        const bool timing = raw[offset] != 0 || raw[offset + 1] != 0;
        descriptors[i] = {offset, timing, timing ? std::uint8_t{0} : raw[offset + 3]};
        if (timing) timings.push_back({offset, read_detailed_timing(fixed_at<DESCRIPTOR_LENGTH>(raw, offset))});
    }
    if (const Descriptor* r = first_display_descriptor(TAG_RANGE_LIMITS)) read_range_limits(*r);
    for (std::size_t block = 1; block <= announced && block < own_blocks(); ++block) {
        if (raw[block * BLOCK_SIZE] == DISPLAYID_EXTENSION_TAG)
            displayid.push_back(
                {block * BLOCK_SIZE, read_displayid_layout(raw.subspan(block * BLOCK_SIZE, BLOCK_SIZE))});
        if (raw[block * BLOCK_SIZE] != CTA_EXTENSION_TAG) continue;
        read_cta_block(block);
        if (block == 1 && !cta.front().data_blocks.empty()) {
            const DataBlock& first = cta.front().data_blocks.front();
            if (first.tag == TAG_EXTENDED && first.length >= 2 && raw[first.offset + 1] == EXT_TAG_HF_EEODB) {
                announced_at = first.offset + 2;
                announced = raw[announced_at];
            }
        }
    }
}

void CheckContext::read_range_limits(const Descriptor& d) {
    limits = vantrel::read_range_limits(raw, d.offset, from_revision(4));
}

void CheckContext::read_cta_block(std::size_t block) {
    const std::size_t start = block * BLOCK_SIZE;
    const CtaLayout layout = read_cta_layout(raw.subspan(start, BLOCK_SIZE));
    CtaBlock c{};
    c.start = start;
    c.revision = layout.revision;
    c.dtd_offset = layout.dtd_offset;
    c.offset_valid = layout.offset_valid;
    const auto absolute = [start](const CtaDataBlockSpan& s) { return DataBlock{start + s.pos, s.tag, s.length}; };
    for (const CtaDataBlockSpan& s : layout.standard_data_blocks()) c.data_blocks.push_back(absolute(s));
    if (const auto over = layout.standard_overrun()) c.overrun = absolute(*over);
    if (const auto pad = layout.padding_start()) c.padding_start = start + *pad;
    for (const std::size_t s : layout.timing_slots())
        timings.push_back({start + s, read_detailed_timing(fixed_at<DESCRIPTOR_LENGTH>(raw, start + s))});
    cta.push_back(std::move(c));
}

void CheckContext::emit(std::size_t first, std::size_t last, std::string message, std::string_view about) {
    Finding f{rule->severity, rule->id, first / BLOCK_SIZE, first, last, {}, std::move(message)};
    pending.push_back({std::move(f), about});
}

namespace {

// ---- Structure: header, checksums, the blocks byte 126 announces ----------

void check_header(CheckContext& c) {
    const auto header = c.bytes(0, EDID_HEADER.size());
    if (!std::equal(header.begin(), header.end(), EDID_HEADER.begin()))
        c.add(0, 7, "header reads {}, expected {}", text::hex_pairs(header), text::hex_pairs(EDID_HEADER));
}

// Blocks behind the announced ones (a 64 MiB file holds half a million)
// get a finding each up to this many; one more finding counts the rest.
constexpr std::size_t MAX_FINDINGS_BEHIND = 8;

void check_checksums(CheckContext& c) {
    std::size_t listed_behind = 0, counted = 0, first_counted = 0, last_counted = 0;
    for (std::size_t block = 0; block < c.full_blocks; ++block) {
        const std::size_t start = block * BLOCK_SIZE;
        const std::uint8_t stored = c.at(start + 127);
        const std::uint8_t fix = checksum_for(c.raw, start);
        if (stored == fix) continue;
        if (block > c.announced && listed_behind == MAX_FINDINGS_BEHIND) {
            if (counted++ == 0) first_counted = start + 127;
            last_counted = start + 127;
            continue;
        }
        if (block > c.announced) ++listed_behind;
        c.add(start + 127, start + 127, "checksum 0x{:02X} leaves the block's sum at 0x{:02X}; 0x{:02X} makes it 0x00",
              stored, (stored + 256u - fix) % 256u, fix);
    }
    if (counted > 0)
        c.add(first_counted, last_counted,
              "{} more block(s) behind the announced ones have a checksum that leaves the block's sum other than 0x00",
              counted);
}

std::string announcer(const CheckContext& c) {
    return c.announced_at == 126 ? std::string("byte 126") : fmt::format("the HF-EEODB at 0x{:04X}", c.announced_at);
}

void check_missing_blocks(CheckContext& c) {
    const std::size_t present = c.own_blocks() - 1;
    if (present >= c.announced) return;
    const std::size_t partial = c.raw.size() % BLOCK_SIZE;
    std::string rest;
    if (c.repeat_block)
        rest =
            fmt::format("; from 0x{:04X} the bytes repeat the EDID from its first byte", c.repeat_block * BLOCK_SIZE);
    else if (partial)
        rest = fmt::format(" and {} byte(s) of the next", partial);
    c.add(c.announced_at, c.announced_at, "{} announces {} extension block(s), {} present in full{}", announcer(c),
          c.announced, present, rest);
}

void check_extra_bytes(CheckContext& c) {
    const std::size_t expected = (c.announced + 1) * BLOCK_SIZE;
    if (c.raw.size() <= expected) return;
    std::string repeat;
    if (c.repeat_block * BLOCK_SIZE == expected)
        repeat = "; they repeat the EDID from its first byte";
    else if (c.repeat_block && c.repeat_block * BLOCK_SIZE < expected)
        repeat = fmt::format("; they go on with the repeat of the EDID from 0x{:04X}", c.repeat_block * BLOCK_SIZE);
    c.add(expected, c.raw.size() - 1, "{} byte(s) follow the {} block(s) that {} announces{}", c.raw.size() - expected,
          c.announced + 1, announcer(c), repeat);
}

// ---- Base block: identity, version, display parameters --------------------

void check_manufacturer(CheckContext& c) {
    const unsigned word = (static_cast<unsigned>(c.at(8)) << 8) | c.at(9);
    const std::array<unsigned, 3> codes = {bits(word, 14, 10), bits(word, 9, 5), bits(word, 4, 0)};
    const bool letters = std::all_of(codes.begin(), codes.end(), [](unsigned v) { return v >= 1 && v <= 26; });
    if (!letters)
        c.add(8, 9, "manufacturer ID codes {}, {}, {} ('{}{}{}'); each letter must be 1 to 26 (A to Z)", codes[0],
              codes[1], codes[2], static_cast<char>(64 + codes[0]), static_cast<char>(64 + codes[1]),
              static_cast<char>(64 + codes[2]));
    if (bit(word, 15)) c.add(8, 8, "bit 7 of byte 8 is set; it is reserved (0) above the manufacturer ID");
}

void check_date(CheckContext& c) {
    if (c.revision < 0) return;
    const int week = c.at(16);
    const int year = 1990 + c.at(17);
    const int last = last_manufacture_week(c.revision);
    if (c.from_revision(4)) {
        if (week > last && week != MODEL_YEAR_WEEK)
            c.add(16, 16, "week {}; EDID 1.4 allows 0 (not given), 1 to {}, or 255 (model year)", week, last);
        if (week != MODEL_YEAR_WEEK && year < 2006)
            c.add(17, 17, "manufacture year {} (byte 0x{:02X}); in EDID 1.4 it is 2006 or later (0x10 and up)", year,
                  c.at(17));
    } else if (week == MODEL_YEAR_WEEK) {
        c.add(16, 16, "week 255 marks a model year only from EDID 1.4; 1.{} allows 0 to {}", c.revision, last);
    } else if (week > last) {
        c.add(16, 16, "week {}; EDID 1.{} allows 0 (not given) and 1 to {}", week, c.revision, last);
    }
}

void check_version(CheckContext& c) {
    if (c.at(18) != 1)
        c.add(18, 18, "version {}, expected 1", c.at(18));
    else if (c.at(19) > 4)
        c.add(19, 19, "revision {}; EDID 1.x has revisions up to 4 (checked here as 1.4)", c.at(19));
}

void check_input_definition(CheckContext& c) {
    const unsigned input = c.at(20);
    if (!bit(input, 7) || c.revision < 0) return;  // analog inputs have no reserved values
    if (c.from_revision(4)) {
        if (bits(input, 6, 4) == 7)
            c.add(20, 20, "digital input 0x{:02X}: colour bit depth 111b is reserved (000b to 110b defined)", input);
        if (bits(input, 3, 0) > 5)
            c.add(20, 20, "digital input 0x{:02X}: interface {} is reserved (0 to 5 defined)", input,
                  bits(input, 3, 0));
    } else if (bits(input, 6, 1) != 0) {
        c.add(20, 20, "digital input 0x{:02X}: bits 6-1 are reserved (0) before EDID 1.4", input);
    }
}

// ---- Base block: what EDID 1.3 and 1.4 require of the descriptors ---------

void check_preferred_first(CheckContext& c) {
    const auto& d = c.descriptors[0];
    if (!c.from_revision(3) || d.is_timing) return;
    c.add(d.offset, d.offset + DESCRIPTOR_LENGTH - 1,
          "the first 18-byte descriptor is a display descriptor (tag 0x{:02X}); EDID 1.{} puts the preferred "
          "detailed timing there",
          d.tag, c.revision);
}

void check_preferred_bit(CheckContext& c) {
    if (c.is_revision(3) && !bit(c.at(24), 1))
        c.add(24, 24, "feature support 0x{:02X} has bit 1 (preferred timing mode) clear; EDID 1.3 requires it set",
              c.at(24));
}

constexpr std::size_t DESCRIPTORS_LAST = DESCRIPTORS_START + DESCRIPTOR_COUNT * DESCRIPTOR_LENGTH - 1;

void check_monitor_name(CheckContext& c) {
    if (c.is_revision(3) && !c.first_display_descriptor(TAG_NAME))
        c.add(DESCRIPTORS_START, DESCRIPTORS_LAST,
              "no monitor name descriptor (tag 0xFC) among the four descriptors; EDID 1.3 requires one");
}

void check_range_limits_present(CheckContext& c) {
    if (c.is_revision(3) && !c.limits)
        c.add(DESCRIPTORS_START, DESCRIPTORS_LAST,
              "no range limits descriptor (tag 0xFD) among the four descriptors; EDID 1.3 requires one");
}

void check_continuous_frequency(CheckContext& c) {
    if (c.from_revision(4) && bit(c.at(24), 0) && !c.limits)
        c.add(24, 24,
              "feature support 0x{:02X} flags continuous frequency (bit 0), but no range limits descriptor (tag "
              "0xFD) gives the range",
              c.at(24));
}

// ---- 18-byte display descriptors ------------------------------------------

template <class F>
void for_each_text_descriptor(CheckContext& c, F&& f) {
    for (const auto& d : c.descriptors)
        if (!d.is_timing && (d.tag == TAG_NAME || d.tag == TAG_TEXT || d.tag == TAG_SERIAL))
            f(d, c.bytes(d.offset + TEXT_START, TEXT_LENGTH),
              descriptor_text_layout(c.bytes(d.offset + TEXT_START, TEXT_LENGTH)));
}

void check_text_end(CheckContext& c) {
    for_each_text_descriptor(c, [&](const auto& d, std::span<const std::uint8_t> p, DescriptorText t) {
        const std::size_t base = d.offset + TEXT_START;
        if (!t.terminated) {
            if (t.text_end < TEXT_LENGTH)
                c.add(base + t.text_end, base + TEXT_LENGTH - 1,
                      "text of {} byte(s) is padded with 0x00 and not ended by 0x0A; expected 0x0A, then 0x20",
                      t.text_end);
            return;
        }
        std::size_t first = TEXT_LENGTH, last = 0;
        for (std::size_t i = t.text_end + 1; i < TEXT_LENGTH; ++i)
            if (p[i] != 0x20) {
                first = std::min(first, i);
                last = i;
            }
        if (first < TEXT_LENGTH)
            c.add(base + first, base + last, "padding after the 0x0A at 0x{:04X} reads {}, expected 0x20",
                  base + t.text_end, text::hex_pairs(p.subspan(first, last - first + 1)));
    });
}

void check_text_characters(CheckContext& c) {
    for_each_text_descriptor(c, [&](const auto& d, std::span<const std::uint8_t> p, DescriptorText t) {
        const std::size_t base = d.offset + TEXT_START;
        std::size_t first = TEXT_LENGTH, last = 0, count = 0;
        for (std::size_t i = 0; i < t.text_end; ++i)
            if (!is_printable_ascii(p[i])) {
                first = std::min(first, i);
                last = i;
                ++count;
            }
        if (count > 0)
            c.add(base + first, base + last, "{} text byte(s) outside printable ASCII (0x20 to 0x7E): {}", count,
                  text::hex_pairs(p.subspan(first, last - first + 1)));
    });
}

void check_text_after_end(CheckContext& c) {
    for_each_text_descriptor(c, [&](const auto& d, std::span<const std::uint8_t> p, DescriptorText t) {
        if (!t.terminated) return;
        const std::size_t base = d.offset + TEXT_START;
        auto after = p.subspan(t.text_end + 1);
        if (std::none_of(after.begin(), after.end(), [](std::uint8_t x) { return x > 0x20 && x <= 0x7E; })) return;
        while (after.back() == 0x20) after = after.first(after.size() - 1);
        c.add(base + t.text_end, base + TEXT_LENGTH - 1,
              "the text ends at the 0x0A at 0x{:04X} and reads {}; {} after it is padding, not text", base + t.text_end,
              quoted(p.first(t.text_end)), quoted(after));
    });
}

void check_descriptor_reserved(CheckContext& c) {
    for (const auto& d : c.descriptors) {
        if (d.is_timing) continue;
        if (c.at(d.offset + 2) != 0)
            c.add(d.offset + 2, d.offset + 2, "byte 2 of a display descriptor is reserved (0x00), found 0x{:02X}",
                  c.at(d.offset + 2));
        const unsigned b4 = c.at(d.offset + 4);
        if (d.tag <= 0x0F) continue;  // the manufacturer's own, byte 4 on
        if (d.tag == TAG_RANGE_LIMITS && c.from_revision(4)) {
            // Bits 3-0 are the rate offsets: 00, 10 and 11 per pair; 01 is reserved.
            if (bits(b4, 7, 4) != 0 || bits(b4, 1, 0) == 1 || bits(b4, 3, 2) == 1)
                c.add(d.offset + 4, d.offset + 4,
                      "range limits offset flags 0x{:02X}: bits 7-4 are reserved (0) and 01b is no valid offset "
                      "pair",
                      b4);
        } else if (b4 != 0) {
            c.add(d.offset + 4, d.offset + 4, "byte 4 of a display descriptor is reserved (0x00){}, found 0x{:02X}",
                  d.tag == TAG_RANGE_LIMITS ? " before EDID 1.4" : "", b4);
        }
        if (d.tag == TAG_DUMMY) {
            const auto payload = c.bytes(d.offset + TEXT_START, TEXT_LENGTH);
            if (std::any_of(payload.begin(), payload.end(), [](std::uint8_t x) { return x != 0; }))
                c.add(d.offset + TEXT_START, d.offset + DESCRIPTOR_LENGTH - 1,
                      "bytes 5-17 of a dummy descriptor are reserved (0x00), found {}", text::hex_pairs(payload));
        }
    }
}

void check_range_order(CheckContext& c) {
    if (!c.limits) return;
    const auto& r = *c.limits;
    if (r.min_v_hz > r.max_v_hz)
        c.add(r.offset + 5, r.offset + 6, "minimum vertical rate {} Hz is above the maximum {} Hz", r.min_v_hz,
              r.max_v_hz);
    if (r.min_h_khz > r.max_h_khz)
        c.add(r.offset + 7, r.offset + 8, "minimum horizontal rate {} kHz is above the maximum {} kHz", r.min_h_khz,
              r.max_h_khz);
}

// ---- Standard timings ------------------------------------------------------

// Each 2-byte standard timing slot: the eight of bytes 38-53, then six in
// every descriptor with tag 0xFA.
template <class F>
void for_each_standard_timing(const CheckContext& c, F&& f) {
    for (std::size_t i = 0; i < 8; ++i) f(STANDARD_TIMINGS_START + 2 * i);
    for (const auto& d : c.descriptors)
        if (!d.is_timing && d.tag == TAG_STANDARD_TIMINGS)
            for (std::size_t i = 0; i < 6; ++i) f(d.offset + 5 + 2 * i);
}

// 01 01 marks a slot unused; a first byte of 00 is reserved, and one of 01
// (256 pixels) with anything but 01 is an unused slot written wrong.
bool is_miswritten_unused(std::uint8_t b0, std::uint8_t b1) {
    return b0 == 0x00 || (b0 == 0x01 && b1 != 0x01);
}

bool is_used_standard_timing(std::uint8_t b0, std::uint8_t b1) {
    return !(b0 == 0x01 && b1 == 0x01) && !is_miswritten_unused(b0, b1);
}

void check_unused_standard_timings(CheckContext& c) {
    for_each_standard_timing(c, [&](std::size_t n) {
        if (is_miswritten_unused(c.at(n), c.at(n + 1)))
            c.add(n, n + 1, "unused standard timing reads {:02X} {:02X}, expected 01 01", c.at(n), c.at(n + 1));
    });
}

// The slot at `n` as the EDID's revision reads it: aspect 00 is 16:10 from
// EDID 1.3 on, 1:1 before it.
StandardTiming standard_timing_at(const CheckContext& c, std::size_t n) {
    StandardTiming s = read_standard_timing(fixed_at<2>(c.raw, n));
    if (bits(c.at(n + 1), 7, 6) == 0 && c.revision >= 0 && c.revision < 3) s.v_active = s.h_active;
    return s;
}

void check_standard_aspect(CheckContext& c) {
    if (c.revision < 0 || c.from_revision(3)) return;
    for_each_standard_timing(c, [&](std::size_t n) {
        if (!is_used_standard_timing(c.at(n), c.at(n + 1)) || bits(c.at(n + 1), 7, 6) != 0) return;
        const StandardTiming s = standard_timing_at(c, n);
        c.add(n, n + 1, "aspect bits 00 mean 1:1 before EDID 1.3: {}x{} @ {} Hz, not {}x{} (16:10)", s.h_active,
              s.v_active, s.refresh_hz, s.h_active, s.h_active * 10 / 16);
    });
}

// ---- Detailed timings ------------------------------------------------------

std::string timing_name(const DetailedTiming& t) {
    // An interlaced descriptor gives the lines of one field.
    return fmt::format("{}x{}{}", t.h_active, t.interlaced ? 2 * t.v_active : t.v_active, t.interlaced ? "i" : "p");
}

TimingRates detailed_rates(const DetailedTiming& t) {
    const int field = t.v_active + t.v_blank;
    return timing_rates(t.pixel_clock_khz, t.h_active + t.h_blank, t.interlaced ? 2 * field + 1 : field, t.interlaced);
}

void check_zero_active(CheckContext& c) {
    for (const auto& [offset, t] : c.timings)
        if (t.h_active == 0 || t.v_active == 0)
            c.add(offset, offset + DESCRIPTOR_LENGTH - 1,
                  "detailed timing at {:.2f} MHz has {} active pixels and {} active lines; both must be above 0",
                  t.pixel_clock_khz / 1000.0, t.h_active, t.v_active);
}

void check_blanking(CheckContext& c) {
    for (const auto& [offset, t] : c.timings) {
        const std::size_t last = offset + DESCRIPTOR_LENGTH - 1;
        if (t.h_sync_offset + t.h_sync_width > t.h_blank)
            c.add(offset, last,
                  "{}: horizontal front porch {} + sync {} = {} pixels, longer than the blanking of {} pixels",
                  timing_name(t), t.h_sync_offset, t.h_sync_width, t.h_sync_offset + t.h_sync_width, t.h_blank);
        if (t.v_sync_offset + t.v_sync_width > t.v_blank)
            c.add(offset, last,
                  "{}: vertical front porch {} + sync {} = {} lines, longer than the blanking of {} lines",
                  timing_name(t), t.v_sync_offset, t.v_sync_width, t.v_sync_offset + t.v_sync_width, t.v_blank);
    }
}

void check_image_size(CheckContext& c) {
    const int h_cm = c.at(21), v_cm = c.at(22);
    if (h_cm == 0 || v_cm == 0) return;  // unknown, or an aspect ratio
    for (const auto& [offset, t] : c.timings) {
        if (t.h_image_mm == 0 && t.v_image_mm == 0) continue;
        // The screen size is in whole centimetres, rounded or (often) cut
        // off: only a full centimetre more is larger.
        if (t.h_image_mm >= 10 * (h_cm + 1) || t.v_image_mm >= 10 * (v_cm + 1))
            c.add_about("Image Size", offset + 12, offset + 14,
                        "{}: image size {} x {} mm is larger than the screen size of {} x {} cm (bytes 21-22)",
                        timing_name(t), t.h_image_mm, t.v_image_mm, h_cm, v_cm);
    }
}

void check_interlaced_rate(CheckContext& c) {
    for (const auto& [offset, t] : c.timings) {
        if (!t.interlaced || t.h_active + t.h_blank == 0 || t.v_active + t.v_blank == 0) continue;
        const int field = t.v_active + t.v_blank;
        const TimingRates r = detailed_rates(t);
        c.add_about("Refresh Rate", offset, offset + DESCRIPTOR_LENGTH - 1,
                    "interlaced: {} lines per field make {}x{} frames of {} lines; field rate {:.2f} Hz, frame rate "
                    "{:.2f} Hz (the {}-line field alone gives {:.2f} Hz)",
                    t.v_active, t.h_active, 2 * t.v_active, 2 * field + 1, r.v_hz, r.v_hz / 2, field, t.refresh_hz);
    }
}

// ---- Short video descriptors ----------------------------------------------

// Every short video descriptor of the video data blocks, in byte order.
template <class F>
void for_each_svd(const CheckContext& c, F&& f) {
    for (const auto& b : c.cta)
        for (const auto& db : b.data_blocks)
            if (db.tag == TAG_VIDEO)
                for (std::size_t k = 1; k <= db.length; ++k) f(db.offset + k, c.at(db.offset + k));
}

// ---- Timings against the range limits --------------------------------------

// Compares timings with the range limits (compare_with_limits). An axis
// whose minimum equals its maximum admits a single rate; the timings outside
// it then share one cause, given once on the descriptor instead of on each
// timing.
class RangeCheck {
public:
    RangeCheck(CheckContext& c, const CheckContext::RangeLimits& r) : c_(c), r_(r) {}

    void check(std::size_t first, std::size_t last, std::string_view about, const std::string& name,
               const RateSpan& s) {
        std::string problems;
        const auto problem = [&](const std::string& text) {
            if (!problems.empty()) problems += "; ";
            problems += text;
        };
        const RangeVerdict verdict = compare_with_limits(r_, s);
        if (!verdict.vertical.empty())
            outside(r_.min_v_hz == r_.max_v_hz ? &v_single_ : nullptr, name, verdict.vertical, problem);
        if (!verdict.horizontal.empty())
            outside(r_.min_h_khz == r_.max_h_khz ? &h_single_ : nullptr, name, verdict.horizontal, problem);
        if (!verdict.clock.empty()) problem(verdict.clock);
        ++checked_;
        if (!problems.empty())
            c_.emit(first, last, fmt::format("{} outside the range limits: {}", name, problems), about);
    }

    // The findings of the single-rate axes.
    void finish() {
        report(v_single_, r_.offset + 5, r_.offset + 6, "vertical", r_.min_v_hz, "Hz");
        report(h_single_, r_.offset + 7, r_.offset + 8, "horizontal", r_.min_h_khz, "kHz");
    }

private:
    struct SingleRate {
        std::size_t outside = 0;
        std::string first;
    };

    template <class F>
    void outside(SingleRate* single, const std::string& name, const std::string& text, F&& problem) {
        if (!single) {
            problem(text);
            return;
        }
        if (single->outside++ == 0) single->first = fmt::format("{}: {}", name, text);
    }

    void report(const SingleRate& s, std::size_t first, std::size_t last, std::string_view axis, int rate,
                std::string_view unit) {
        if (s.outside == 0) return;
        c_.add(first, last,
               "the {} range {}-{} {} admits a single rate, which {} of {} timing(s) checked miss; the first is {}",
               axis, rate, rate, unit, s.outside, checked_, s.first);
    }

    CheckContext& c_;
    const CheckContext::RangeLimits& r_;
    std::size_t checked_ = 0;
    SingleRate v_single_, h_single_;
};

void check_timings_in_range(CheckContext& c) {
    if (!c.limits) return;
    RangeCheck range(c, *c.limits);
    for (const auto& [offset, t] : c.timings) {
        if (t.h_active + t.h_blank == 0 || t.v_active + t.v_blank == 0) continue;
        range.check(offset, offset + DESCRIPTOR_LENGTH - 1, {}, fmt::format("detailed timing {}", timing_name(t)),
                    span_of(detailed_rates(t)));
    }
    const auto established = established_timings();
    for (std::size_t i = 0; i < established.size(); ++i) {
        const std::size_t byte = 35 + i / 8;
        if (!bit(c.at(byte), 7 - static_cast<unsigned>(i % 8))) continue;
        const EstablishedTiming& e = established[i];
        range.check(byte, byte, e.name, fmt::format("established timing {}", e.name), span_of(e.timing, e.variant));
    }
    // Without a table of the DMT and CVT timings a standard timing stands
    // for, only its vertical rate is known; the active area times that rate
    // bounds the horizontal rate and the clock from below.
    for_each_standard_timing(c, [&](std::size_t n) {
        if (!is_used_standard_timing(c.at(n), c.at(n + 1))) return;
        const StandardTiming s = standard_timing_at(c, n);
        const double v = s.refresh_hz;
        const RateSpan span{v,
                            v,
                            s.v_active * v / 1000.0,
                            std::numeric_limits<double>::infinity(),
                            static_cast<double>(s.h_active) * s.v_active * v / 1e6,
                            true};
        range.check(n, n + 1, {}, fmt::format("standard timing {}x{} @ {} Hz", s.h_active, s.v_active, s.refresh_hz),
                    span);
    });
    for_each_svd(c, [&](std::size_t offset, std::uint8_t svd) {
        const int vic = svd_code(svd).vic;
        if (const CtaVideoFormat* known = find_cta_vic(vic))
            range.check(offset, offset, {}, fmt::format("VIC {} ({})", vic, known->description),
                        span_of(known->timing, known->variant));
    });
    range.finish();
}

// ---- CTA-861 extension blocks ---------------------------------------------

void check_cta_dtd_offset(CheckContext& c) {
    for (const auto& b : c.cta)
        if (!b.offset_valid) c.add(b.start + 2, b.start + 2, "DTD offset {}; it must be 0 or 4 to 127", b.dtd_offset);
}

void check_cta_overrun(CheckContext& c) {
    for (const auto& b : c.cta) {
        if (!b.overrun) continue;
        const auto& db = *b.overrun;
        const std::size_t end = db.offset + db.length;  // last byte it claims
        c.add(db.offset, std::min(end, b.start + CTA_CHECKSUM_POS - 1),
              "data block of tag {} with {} payload byte(s) ends at 0x{:04X}, past the collection's last byte 0x{:04X} "
              "(DTD offset {})",
              db.tag, db.length, end, b.start + b.dtd_offset - 1, b.dtd_offset);
    }
}

void check_cta_revision_1(CheckContext& c) {
    for (const auto& b : c.cta)
        if (b.revision == 1 && b.offset_valid && b.dtd_offset > 4)
            c.add(b.start + 4, b.start + b.dtd_offset - 1,
                  "revision 1 has no data block collection, but the DTD offset {} leaves {} byte(s) for one",
                  b.dtd_offset, b.dtd_offset - 4);
}

void check_cta_native_count(CheckContext& c) {
    // The count is of the whole EDID's detailed timings, the base block's first.
    const std::size_t present = c.timings.size();
    for (const auto& b : c.cta) {
        const unsigned native = bits(c.at(b.start + 3), 3, 0);
        if (b.revision >= 2 && native > present)
            c.add(b.start + 3, b.start + 3, "byte 3 declares {} native detailed timing(s); the EDID holds {}", native,
                  present);
    }
}

void check_svd_duplicates(CheckContext& c) {
    std::array<std::size_t, 256> first_at{};
    for_each_svd(c, [&](std::size_t offset, std::uint8_t svd) {
        const int vic = svd_code(svd).vic;
        if (vic == 0) return;
        std::size_t& first = first_at[static_cast<std::size_t>(vic)];
        if (first == 0)
            first = offset;
        else
            c.add(offset, offset, "VIC {} is listed again (first at 0x{:04X})", vic, first);
    });
}

void check_svd_reserved(CheckContext& c) {
    for_each_svd(c, [&](std::size_t offset, std::uint8_t svd) {
        if (svd == 0 || svd == 128) c.add(offset, offset, "SVD byte 0x{:02X} is a reserved code, expected a VIC", svd);
    });
}

// The tree reads bytes 193 up as codes of their own, as CTA-861-F does;
// where that code names no format, the older reading may be the one meant.
void check_svd_high_codes(CheckContext& c) {
    for_each_svd(c, [&](std::size_t offset, std::uint8_t svd) {
        if (svd >= 193 && find_cta_vic(svd) == nullptr)
            c.add(offset, offset,
                  "byte 0x{:02X} is VIC {}, which names no video format; before CTA-861-F it read as VIC {} with the "
                  "native flag",
                  svd, svd, svd & 0x7F);
    });
}

void check_audio_length(CheckContext& c) {
    for (const auto& b : c.cta)
        for (const auto& db : b.data_blocks)
            if (db.tag == TAG_AUDIO && db.length % 3 != 0)
                c.add(db.offset, db.offset + db.length,
                      "audio data block of {} payload byte(s); short audio descriptors take 3 bytes each", db.length);
}

void check_cta_padding(CheckContext& c) {
    for (const auto& b : c.cta) {
        if (!b.padding_start) continue;
        const std::size_t end = b.start + CTA_CHECKSUM_POS;
        std::size_t first = end, last = 0, count = 0;
        for (std::size_t i = *b.padding_start; i < end; ++i)
            if (c.at(i) != 0) {
                first = std::min(first, i);
                last = i;
                ++count;
            }
        if (count == 0) continue;
        if (b.dtd_offset == 0)
            c.add(first, last,
                  "DTD offset 0 declares no data blocks and no DTDs, yet {} byte(s) from 0x{:04X} on are not 0x00",
                  count, *b.padding_start);
        else
            c.add(first, last, "{} non-zero byte(s) in the padding from 0x{:04X} to the checksum, expected 0x00", count,
                  *b.padding_start);
    }
}

void check_hdmi_address(CheckContext& c) {
    for (const auto& b : c.cta)
        for (const auto& db : b.data_blocks) {
            if (db.tag != TAG_VSDB || db.length < 5) continue;
            if (oui_at(c.raw, db.offset + 1) != OUI_HDMI_LICENSING) continue;
            const unsigned a = c.at(db.offset + 4), d = c.at(db.offset + 5);
            const std::array<unsigned, 4> parts = {a >> 4, a & 0x0F, d >> 4, d & 0x0F};
            bool zero_seen = false, broken = false;
            for (unsigned p : parts) {
                if (p == 0)
                    zero_seen = true;
                else if (zero_seen)
                    broken = true;
            }
            if (broken)
                c.add(db.offset + 4, db.offset + 5,
                      "HDMI physical address {}.{}.{}.{} has a non-zero part after a zero one", parts[0], parts[1],
                      parts[2], parts[3]);
        }
}

// ---- Block maps -----------------------------------------------------------

void check_block_map_required(CheckContext& c) {
    // EDID 1.3 puts a block map first when byte 126 counts more than one
    // extension block. An HDMI Forum override announces its blocks its own
    // way, with byte 126 at 1, and needs none.
    const std::size_t count = c.at(126);
    if (!c.is_revision(3) || count < 2 || c.own_blocks() < 2) return;
    const std::uint8_t tag = c.at(BLOCK_SIZE);
    if (tag != BLOCK_MAP_TAG)
        c.add(BLOCK_SIZE, BLOCK_SIZE,
              "EDID 1.3 with {} extension blocks needs a block map (tag 0xF0) in block 1, which has tag 0x{:02X} ({})",
              count, tag, extension_kind(tag).short_name);
}

void check_block_map_tags(CheckContext& c) {
    for (std::size_t map = 1; map <= c.last_own_extension(); ++map) {
        const std::size_t start = map * BLOCK_SIZE;
        if (c.at(start) != BLOCK_MAP_TAG) continue;
        // Entry k lists the tag of block map + k.
        for (std::size_t k = 1; k <= 126; ++k) {
            const std::size_t block = map + k;
            const std::uint8_t listed = c.at(start + k);
            if (block > c.last_own_extension()) {
                if (listed != 0)
                    c.add(start + k, start + k, "lists tag 0x{:02X} for block {}, which the EDID does not hold", listed,
                          block);
                continue;
            }
            const std::uint8_t tag = c.at(block * BLOCK_SIZE);
            if (listed != tag)
                c.add(start + k, start + k, "lists tag 0x{:02X} ({}) for block {}, which has tag 0x{:02X} ({})", listed,
                      listed == 0 ? "unused" : extension_kind(listed).short_name, block, tag,
                      extension_kind(tag).short_name);
        }
    }
}

// ---- DisplayID extension blocks --------------------------------------------

void check_displayid_checksum(CheckContext& c) {
    for (const auto& [start, l] : c.displayid) {
        const auto block = c.bytes(start, BLOCK_SIZE);
        if (!l.checksum_pos || displayid_section_checksum_valid(block, l)) continue;
        const std::size_t at = start + *l.checksum_pos;
        const std::uint8_t fix = displayid_section_checksum(block, l);
        c.add(at, at, "section checksum 0x{:02X} leaves the section's sum at 0x{:02X}; 0x{:02X} makes it 0x00",
              c.at(at), (c.at(at) + 256u - fix) % 256u, fix);
    }
}

void check_displayid_length(CheckContext& c) {
    for (const auto& [start, l] : c.displayid) {
        if (!l.section_fits())
            c.add(start + 2, start + 2, "section length {} runs past the block: at most {} bytes fit", l.section_length,
                  DISPLAYID_MAX_SECTION_LENGTH);
        if (!l.overrun) continue;
        const DisplayIdDataBlockSpan& o = *l.overrun;
        c.add(start + o.pos, start + l.payload_end - 1,
              "data block of tag 0x{:02X} with {} payload bytes ends at 0x{:04X}, past the {} last byte 0x{:04X}",
              o.tag, o.length, start + o.end() - 1, l.section_fits() ? "section's" : "block's",
              start + l.payload_end - 1);
    }
}

void check_displayid_version(CheckContext& c) {
    for (const auto& [start, l] : c.displayid)
        if (l.major() != 1 && l.major() != 2)
            c.add(start + 1, start + 1, "version byte 0x{:02X} is neither DisplayID 1.x nor 2.x", l.version);
}

void check_displayid_reserved_tags(CheckContext& c) {
    for (const auto& [start, l] : c.displayid) {
        const int major = l.major();
        if (major != 1 && major != 2) continue;
        for (const DisplayIdDataBlockSpan& db : l.data_blocks) {
            if (displayid_tag(major, db.tag)) continue;
            const DisplayIdTag* other = displayid_tag(3 - major, db.tag);
            if (other)
                c.add(start + db.pos, start + db.pos,
                      "tag 0x{:02X} is reserved in DisplayID {}.x (DisplayID {}.x gives it to the {})", db.tag, major,
                      3 - major, other->name);
            else
                c.add(start + db.pos, start + db.pos, "tag 0x{:02X} is reserved in DisplayID {}.x", db.tag, major);
        }
    }
}

}  // namespace

constexpr std::array<CheckRule, 41> CHECK_RULES = {{
    {"base.continuous_frequency", Severity::warning,
     "EDID 1.4: continuous frequency (byte 24 bit 0) is flagged without a range limits descriptor",
     check_continuous_frequency},
    {"base.date", Severity::warning, "week and year of manufacture within what the EDID's revision allows", check_date},
    {"base.input_reserved", Severity::warning,
     "digital video input definition (byte 20) uses no reserved bit depth, interface or bits", check_input_definition},
    {"base.manufacturer", Severity::warning, "manufacturer ID letters are A to Z and the reserved bit is 0",
     check_manufacturer},
    {"base.monitor_name", Severity::warning, "EDID 1.3: a monitor name descriptor is present", check_monitor_name},
    {"base.preferred_bit", Severity::warning, "EDID 1.3: the preferred timing bit (byte 24 bit 1) is set",
     check_preferred_bit},
    {"base.preferred_first", Severity::warning, "EDID 1.3 and later: the first 18-byte descriptor is a detailed timing",
     check_preferred_first},
    {"base.range_limits", Severity::warning, "EDID 1.3: a range limits descriptor is present",
     check_range_limits_present},
    {"base.version", Severity::warning, "version byte is 1 and the revision at most 4", check_version},
    {"blockmap.required", Severity::warning,
     "EDID 1.3: an EDID of more than two blocks has a block map (tag 0xF0) in block 1", check_block_map_required},
    {"blockmap.tags", Severity::warning, "a block map lists the tag of every extension block it covers, and no other",
     check_block_map_tags},
    {"cta.audio_length", Severity::warning, "an audio data block holds whole 3-byte short audio descriptors",
     check_audio_length},
    {"cta.data_block_overrun", Severity::error, "every data block ends before the DTD offset of byte 2",
     check_cta_overrun},
    {"cta.dtd_offset", Severity::error, "the DTD offset (byte 2) is 0 or 4 to 127", check_cta_dtd_offset},
    {"cta.hdmi_address", Severity::warning, "an HDMI physical address has no non-zero part after a zero one",
     check_hdmi_address},
    {"cta.native_dtds", Severity::warning,
     "the native DTD count of byte 3 does not exceed the detailed timings present", check_cta_native_count},
    {"cta.padding", Severity::warning, "the bytes after the last detailed timing up to the checksum are 0x00",
     check_cta_padding},
    {"cta.rev1_data_blocks", Severity::warning, "a revision 1 block leaves no room for data blocks",
     check_cta_revision_1},
    {"cta.svd_code_above_192", Severity::note,
     "SVD bytes 193 to 255 are video codes of their own; one that names no format may mean a native flag as before "
     "CTA-861-F",
     check_svd_high_codes},
    {"cta.svd_duplicate", Severity::warning, "no video code is listed twice in the video data blocks",
     check_svd_duplicates},
    {"cta.svd_reserved", Severity::warning, "no SVD byte is one of the reserved codes 0 and 128", check_svd_reserved},
    {"desc.range_inverted", Severity::warning, "range limits give no minimum above its maximum", check_range_order},
    {"desc.reserved", Severity::warning,
     "reserved bytes of display descriptors (bytes 2 and 4, a dummy descriptor's payload) are 0",
     check_descriptor_reserved},
    {"desc.text_after_end", Severity::note, "text descriptors hold no text after their 0x0A terminator",
     check_text_after_end},
    {"desc.text_chars", Severity::warning, "text descriptors hold printable ASCII only", check_text_characters},
    {"desc.text_end", Severity::warning, "text shorter than 13 bytes ends with 0x0A and is padded with 0x20",
     check_text_end},
    {"displayid.checksum", Severity::error, "a DisplayID section's bytes sum to 0 mod 256", check_displayid_checksum},
    {"displayid.length", Severity::error,
     "a DisplayID section ends before the block's checksum, and each data block before the section's end",
     check_displayid_length},
    {"displayid.reserved_tag", Severity::warning, "DisplayID data blocks use the tags of their section's version",
     check_displayid_reserved_tags},
    {"displayid.version", Severity::warning, "a DisplayID section is of version 1.x or 2.x", check_displayid_version},
    {"dtd.blanking", Severity::warning, "front porch plus sync fits in the blanking of a detailed timing",
     check_blanking},
    {"dtd.image_size", Severity::warning, "a detailed timing's image size fits in the screen size of bytes 21-22",
     check_image_size},
    {"dtd.interlaced_rate", Severity::note, "the field and frame rates of an interlaced detailed timing",
     check_interlaced_rate},
    {"dtd.zero_active", Severity::warning, "a detailed timing has active pixels and lines", check_zero_active},
    {"edid.checksum", Severity::error, "every block present in full sums to 0 mod 256", check_checksums},
    {"edid.extra_bytes", Severity::warning, "no bytes follow the blocks that byte 126 (or an HF-EEODB) announces",
     check_extra_bytes},
    {"edid.header", Severity::error, "the header is 00 FF FF FF FF FF FF 00", check_header},
    {"edid.missing_blocks", Severity::error,
     "every extension block that byte 126 (or an HF-EEODB) announces is present in full, not a repeat of the EDID",
     check_missing_blocks},
    {"std.aspect_1_1", Severity::note, "before EDID 1.3, standard timing aspect bits 00 mean 1:1",
     check_standard_aspect},
    {"std.unused_slot", Severity::warning, "unused standard timing slots read 01 01", check_unused_standard_timings},
    {"timing.range_limits", Severity::warning,
     "detailed, established, standard and SVD timings lie within the range limits", check_timings_in_range},
}};
static_assert(keys_ascend(CHECK_RULES, &CheckRule::id), "CHECK_RULES identifiers must ascend (and so be unique)");

std::string count_findings(const std::vector<Finding>& findings) {
    std::size_t counts[3] = {};
    for (const Finding& f : findings) ++counts[static_cast<std::size_t>(f.severity)];
    static constexpr std::string_view NAMES[3] = {"error", "warning", "note"};
    std::string out;
    for (std::size_t i = 0; i < 3; ++i) {
        if (counts[i] == 0) continue;
        if (!out.empty()) out += ", ";
        out += fmt::format("{} {}{}", counts[i], NAMES[i], counts[i] == 1 ? "" : "s");
    }
    return out.empty() ? "No problems found" : out;
}

std::string_view severity_name(Severity severity) {
    switch (severity) {
        case Severity::error:
            return "error";
        case Severity::warning:
            return "warning";
        case Severity::note:
            return "note";
    }
    return "error";
}

const CheckRule* find_check_rule(std::string_view id) {
    return find_row(CHECK_RULES, &CheckRule::id, id);
}

namespace {

// The most specific node whose bytes cover [first, last]: a child is taken
// when it is narrower than its parent and no sibling covers the same bytes,
// or when it carries the name the finding is about.
const EdidField* covering_node(const EdidField& root, std::size_t first, std::size_t last, std::string_view about) {
    const auto covers = [&](const EdidField& n) {
        return n.byte_offset <= first && last < n.byte_offset + n.byte_length;
    };
    if (!covers(root)) return nullptr;
    const EdidField* node = &root;
    for (;;) {
        const EdidField* next = nullptr;
        bool tied = false;
        for (const EdidField* child : node->children) {
            if (!covers(*child)) continue;
            if (!about.empty() && child->name == about) {
                next = child;
                tied = false;
                break;
            }
            if (child->byte_length >= node->byte_length) continue;
            if (!next || child->byte_length < next->byte_length) {
                next = child;
                tied = false;
            } else if (child->byte_offset == next->byte_offset && child->byte_length == next->byte_length) {
                tied = true;
            }
        }
        if (!next || tied) return node;
        node = next;
    }
}

void attach_paths(const EdidData& doc, std::vector<CheckContext::Pending>& pending) {
    // The root of each parsed block by block index.
    std::vector<const EdidField*> roots;
    for (const EdidField* root : doc.roots()) {
        const std::size_t block = root->byte_offset / BLOCK_SIZE;
        if (roots.size() <= block) roots.resize(block + 1);
        roots[block] = root;
    }
    std::optional<NodePaths> paths;  // built once, and only when some finding lies in a parsed block
    for (auto& [f, about] : pending) {
        if (!f.first || f.block >= roots.size() || !roots[f.block]) continue;
        const EdidField* node = covering_node(*roots[f.block], *f.first, *f.last, about);
        if (!node) continue;
        if (!paths) paths.emplace(doc);
        f.path = std::string(paths->of(*node));
    }
}

}  // namespace

std::vector<Finding> check_edid(const EdidData& doc) {
    std::vector<Finding> out;
    if (!doc.raw) return out;
    const std::span<const std::uint8_t> raw(*doc.raw);
    if (raw.size() < BLOCK_SIZE) {
        const CheckRule* rule = find_check_rule("edid.missing_blocks");
        Finding f{rule->severity,
                  rule->id,
                  0,
                  {},
                  {},
                  {},
                  fmt::format("the base block needs 128 bytes, the buffer holds {}", raw.size())};
        if (!raw.empty()) {
            f.first = 0;
            f.last = raw.size() - 1;
        }
        out.push_back(std::move(f));
        return out;
    }

    CheckContext context(raw);
    for (const CheckRule& rule : CHECK_RULES) {
        context.rule = &rule;
        rule.test(context);
    }
    auto& pending = context.pending;
    const auto key = [](const CheckContext::Pending& p) {
        return std::pair(p.finding.block, p.finding.first.value_or(p.finding.block * BLOCK_SIZE));
    };
    std::stable_sort(pending.begin(), pending.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    attach_paths(doc, pending);
    out.reserve(pending.size());
    for (auto& p : pending) out.push_back(std::move(p.finding));
    return out;
}

std::string format_finding(std::string_view file, const Finding& f) {
    std::string line = fmt::format("{}: {} [{}]", file, severity_name(f.severity), f.id);
    if (f.first && f.last) fmt::format_to(std::back_inserter(line), " 0x{:04X}-0x{:04X}", *f.first, *f.last);
    if (!f.path.empty()) {
        line += ' ';
        line += f.path;
    }
    line += ": ";
    line += f.message;
    return line;
}

}  // namespace vantrel
