// The base block (VESA E-EDID 1.3/1.4): identity, version, display
// parameters, the 18-byte descriptors and the standard timings.
#include "base/text_rules.h"
#include "check/check_context.h"
#include "check/rules.h"

namespace vantrel::check_rules {

namespace {

constexpr std::size_t TEXT_START = DESCRIPTOR_PAYLOAD;
constexpr std::size_t TEXT_LENGTH = DESCRIPTOR_TEXT_LENGTH;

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
    const auto& d = c.base.slots[0];
    if (!c.from_revision(3) || d.timing) return;
    c.add(d.pos, d.pos + DESCRIPTOR_LENGTH - 1,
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

namespace {

template <class F>
void for_each_text_descriptor(CheckContext& c, F&& f) {
    for (const auto& d : c.base.slots)
        if (!d.timing && (d.tag == TAG_NAME || d.tag == TAG_TEXT || d.tag == TAG_SERIAL))
            f(d, c.bytes(d.pos + TEXT_START, TEXT_LENGTH),
              descriptor_text_layout(c.bytes(d.pos + TEXT_START, TEXT_LENGTH)));
}

}  // namespace

void check_text_end(CheckContext& c) {
    for_each_text_descriptor(c, [&](const auto& d, std::span<const std::uint8_t> p, DescriptorText t) {
        const std::size_t base = d.pos + TEXT_START;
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
        const std::size_t base = d.pos + TEXT_START;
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
        const std::size_t base = d.pos + TEXT_START;
        auto after = p.subspan(t.text_end + 1);
        if (std::none_of(after.begin(), after.end(), [](std::uint8_t x) { return x > 0x20 && x <= 0x7E; })) return;
        while (after.back() == 0x20) after = after.first(after.size() - 1);
        c.add(base + t.text_end, base + TEXT_LENGTH - 1,
              "the text ends at the 0x0A at 0x{:04X} and reads {}; {} after it is padding, not text", base + t.text_end,
              quoted(p.first(t.text_end)), quoted(after));
    });
}

void check_descriptor_reserved(CheckContext& c) {
    for (const auto& d : c.base.slots) {
        if (d.timing) continue;
        if (c.at(d.pos + 2) != 0)
            c.add(d.pos + 2, d.pos + 2, "byte 2 of a display descriptor is reserved (0x00), found 0x{:02X}",
                  c.at(d.pos + 2));
        const unsigned b4 = c.at(d.pos + 4);
        if (d.tag <= 0x0F) continue;  // the manufacturer's own, byte 4 on
        if (d.tag == TAG_RANGE_LIMITS && c.from_revision(4)) {
            // Bits 3-0 are the rate offsets: 00, 10 and 11 per pair; 01 is reserved.
            if (bits(b4, 7, 4) != 0 || bits(b4, 1, 0) == 1 || bits(b4, 3, 2) == 1)
                c.add(d.pos + 4, d.pos + 4,
                      "range limits offset flags 0x{:02X}: bits 7-4 are reserved (0) and 01b is no valid offset "
                      "pair",
                      b4);
        } else if (b4 != 0) {
            c.add(d.pos + 4, d.pos + 4, "byte 4 of a display descriptor is reserved (0x00){}, found 0x{:02X}",
                  d.tag == TAG_RANGE_LIMITS ? " before EDID 1.4" : "", b4);
        }
        if (d.tag == TAG_DUMMY) {
            const auto payload = c.bytes(d.pos + TEXT_START, TEXT_LENGTH);
            if (std::any_of(payload.begin(), payload.end(), [](std::uint8_t x) { return x != 0; }))
                c.add(d.pos + TEXT_START, d.pos + DESCRIPTOR_LENGTH - 1,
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

void check_unused_standard_timings(CheckContext& c) {
    for_each_standard_timing(c, [&](std::size_t n) {
        if (is_miswritten_unused(c.at(n), c.at(n + 1)))
            c.add(n, n + 1, "unused standard timing reads {:02X} {:02X}, expected 01 01", c.at(n), c.at(n + 1));
    });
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

}  // namespace vantrel::check_rules
