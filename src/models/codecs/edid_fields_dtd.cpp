// Detailed timing descriptor: the 18-byte VESA EDID timing structure.
#include <cmath>
#include <optional>
#include <stdexcept>
#include <string>

#include "base/format_text.h"
#include "codecs/edid_fields.h"
#include "layout/edid_layout.h"
#include "tables/video_timing.h"

namespace vantrel {

namespace {
constexpr std::size_t DTD_LENGTH = DESCRIPTOR_LENGTH;

// The clock is a whole number of 10 kHz, so its MHz text with two decimals
// is exact in integers: the same text as "{:.2f}" gives, without the cost of
// formatting a real.
struct Mhz {
    int whole, hundredths;
};
Mhz mhz_of(int khz) {
    return {khz / 1000, (khz % 1000) / 10};
}

// "{mhz:.2f}" of a clock in kHz: exact in integers for whole 10 kHz (every
// EDID clock), through the real number otherwise (DisplayID's 1 kHz steps).
template <class Out>
void append_mhz(Out& out, int khz) {
    if (khz % 10 == 0) {
        const Mhz clock = mhz_of(khz);
        fmt::format_to(std::back_inserter(out), FMT_COMPILE("{}.{:02}"), clock.whole, clock.hundredths);
    } else {
        fmt::format_to(std::back_inserter(out), FMT_COMPILE("{:.2f}"), khz / 1000.0);
    }
}
}  // namespace

double timing_refresh_hz(const DetailedTiming& t) {
    const int h_total = t.h_active + t.h_blank, v_total = t.v_active + t.v_blank;
    if (h_total <= 0 || v_total <= 0) return 0.0;
    return stored_timing_rates(t.pixel_clock_khz, h_total, v_total, t.interlaced).v_hz;
}

std::string detailed_timing_text(const DetailedTiming& t) {
    fmt::basic_memory_buffer<char, 64> text;
    const TimingFrame frame = timing_frame(t.h_active, t.v_active, t.interlaced);
    fmt::format_to(fmt::appender(text), FMT_COMPILE("{}x{}{} @ {:.2f} Hz, "), frame.width, frame.height, frame.scan(),
                   t.refresh_hz);
    append_mhz(text, t.pixel_clock_khz);
    text.append(std::string_view(" MHz"));
    return std::string(text.data(), text.size());
}

Record detailed_timing_record(const DetailedTiming& t, bool with_image) {
    // Built in place: the entries of a braced list would each be copied in.
    Record r;
    r.reserve(15);
    const auto put = [&r](StaticText key, Value v) { r.push_back({key, std::move(v)}); };
    put("pixel_clock_khz", t.pixel_clock_khz);
    put("h_active", t.h_active);
    put("h_blank", t.h_blank);
    put("v_active", t.v_active);
    put("v_blank", t.v_blank);
    put("h_sync_offset", t.h_sync_offset);
    put("h_sync_width", t.h_sync_width);
    put("v_sync_offset", t.v_sync_offset);
    put("v_sync_width", t.v_sync_width);
    if (with_image) {
        put("h_image_mm", t.h_image_mm);
        put("v_image_mm", t.v_image_mm);
        put("h_border", t.h_border);
        put("v_border", t.v_border);
    }
    put("interlaced", t.interlaced);
    // With a clock, the rate is 0 only when the totals are.
    put("refresh_hz", t.refresh_hz > 0 ? Value(t.refresh_hz) : Value(0));
    return r;
}

DetailedTiming read_detailed_timing(FixedBytes<18> d) {
    DetailedTiming t{};
    t.pixel_clock_khz = (d[1] * 256 + d[0]) * 10;
    t.h_active = d[2] | ((d[4] >> 4) << 8);
    t.h_blank = d[3] | ((d[4] & 0x0F) << 8);
    t.v_active = d[5] | ((d[7] >> 4) << 8);
    t.v_blank = d[6] | ((d[7] & 0x0F) << 8);
    t.h_sync_offset = d[8] | (((d[11] >> 6) & 3) << 8);
    t.h_sync_width = d[9] | (((d[11] >> 4) & 3) << 8);
    t.v_sync_offset = (d[10] >> 4) | (((d[11] >> 2) & 3) << 4);
    t.v_sync_width = (d[10] & 0x0F) | ((d[11] & 3) << 4);
    t.h_image_mm = d[12] | ((d[14] >> 4) << 8);
    t.v_image_mm = d[13] | ((d[14] & 0x0F) << 8);
    t.h_border = d[15];
    t.v_border = d[16];
    t.interlaced = (d[17] & 0x80) != 0;
    t.separate_sync = (d[17] & 0x18) == 0x18;
    t.h_sync_positive = (d[17] & 0x02) != 0;
    t.v_sync_positive = (d[17] & 0x04) != 0;
    t.refresh_hz = timing_refresh_hz(t);
    return t;
}

Decoded decode_detailed_timing(FixedBytes<18> d) {
    const DetailedTiming t = read_detailed_timing(d);
    if (t.pixel_clock_khz == 0) return {Value(Record{}), "Invalid (pixel clock = 0)"};

    return {Value(detailed_timing_record(t, true)), detailed_timing_text(t)};
}

namespace {
// The low `bits` bits of a rounded real, wrapping like an unsigned field would.
unsigned wrap_bits(double v, int bits) {
    const double m = std::ldexp(1.0, bits);
    if (!std::isfinite(v)) return 0;
    double r = std::fmod(v, m);
    if (r < 0) r += m;
    return static_cast<unsigned>(r);
}
unsigned cut(int v, int bits) {
    return static_cast<unsigned>(v) & ((1u << bits) - 1u);
}
}  // namespace

Bytes encode_detailed_timing(double pixel_clock_mhz, int h_active, int h_blank, int v_active, int v_blank,
                             int h_sync_offset, int h_sync_width, int v_sync_offset, int v_sync_width, int h_image_mm,
                             int v_image_mm, int h_border, int v_border, bool interlaced, bool h_sync_positive,
                             bool v_sync_positive) {
    // Default rounding mode: nearest, exact ties to even (100.005 MHz stores 10000).
    const unsigned clock = wrap_bits(std::nearbyint(pixel_clock_mhz * 100.0), 16);
    const unsigned ha = cut(h_active, 12), hb = cut(h_blank, 12), va = cut(v_active, 12), vb = cut(v_blank, 12);
    const unsigned hso = cut(h_sync_offset, 10), hsw = cut(h_sync_width, 10);
    const unsigned vso = cut(v_sync_offset, 6), vsw = cut(v_sync_width, 6);
    const unsigned him = cut(h_image_mm, 12), vim = cut(v_image_mm, 12);
    auto b = [](unsigned v) { return static_cast<std::uint8_t>(v & 0xFF); };
    return Bytes{
        b(clock), b(clock >> 8), b(ha), b(hb), b(((ha >> 8) << 4) | (hb >> 8)), b(va), b(vb),
        b(((va >> 8) << 4) | (vb >> 8)), b(hso), b(hsw), b(((vso & 0x0F) << 4) | (vsw & 0x0F)),
        b(((hso >> 8) << 6) | ((hsw >> 8) << 4) | ((vso >> 4) << 2) | (vsw >> 4)), b(him), b(vim),
        b(((him >> 8) << 4) | (vim >> 8)), b(cut(h_border, 8)), b(cut(v_border, 8)),
        // Digital separate sync: bits 4-3 set, the polarities in bits 2 and 1.
        b((interlaced ? 0x80u : 0u) | 0x18u | (v_sync_positive ? 0x04u : 0u) | (h_sync_positive ? 0x02u : 0u))};
}

std::size_t new_timing_index(std::string_view key) {
    for (std::size_t i = 0; i < NEW_TIMING_PARAMETERS.size(); ++i)
        if (NEW_TIMING_PARAMETERS[i].key == key) return i;
    throw std::out_of_range("no timing parameter " + std::string(key));
}

int& NewTiming::operator[](std::string_view key) {
    return values[new_timing_index(key)];
}
int NewTiming::operator[](std::string_view key) const {
    return values[new_timing_index(key)];
}

Bytes encode_new_timing(const NewTiming& t) {
    return encode_detailed_timing(t.pixel_clock_mhz, t["h_active"], t["h_blank"], t["v_active"], t["v_blank"],
                                  t["h_sync_offset"], t["h_sync_width"], t["v_sync_offset"], t["v_sync_width"],
                                  t["h_image_mm"], t["v_image_mm"], 0, 0, t.interlaced, t.h_sync_positive,
                                  t.v_sync_positive);
}

std::optional<std::string> impossible_timing_reason(const NewTiming& t) {
    struct Direction {
        const char* name;
        const char* prefix;
        const char* unit;
    };
    for (const Direction d : {Direction{"horizontal", "h_", "pixels"}, Direction{"vertical", "v_", "lines"}}) {
        const auto get = [&](const char* field) { return t[std::string(d.prefix) + field]; };
        const int active = get("active"), blank = get("blank");
        const int offset = get("sync_offset"), width = get("sync_width");
        if (active <= 0) return fmt::format("{} active is {} {}: a timing shows at least 1", d.name, active, d.unit);
        if (offset + width > blank)
            return fmt::format("{} sync offset {} plus sync width {} run past the blanking of {} {}", d.name, offset,
                               width, blank, d.unit);
    }
    return std::nullopt;
}

NewTiming new_timing_of(FixedBytes<18> data) {
    const DetailedTiming d = read_detailed_timing(data);
    NewTiming t;
    t.pixel_clock_mhz = d.pixel_clock_khz / 1000.0;
    t["h_active"] = d.h_active;
    t["h_blank"] = d.h_blank;
    t["h_sync_offset"] = d.h_sync_offset;
    t["h_sync_width"] = d.h_sync_width;
    t["h_image_mm"] = d.h_image_mm;
    t["v_active"] = d.v_active;
    t["v_blank"] = d.v_blank;
    t["v_sync_offset"] = d.v_sync_offset;
    t["v_sync_width"] = d.v_sync_width;
    t["v_image_mm"] = d.v_image_mm;
    t.interlaced = d.interlaced;
    if (d.separate_sync) {
        t.h_sync_positive = d.h_sync_positive;
        t.v_sync_positive = d.v_sync_positive;
    }
    return t;
}

Bytes keep_unshown_timing_parts(FixedBytes<18> old, Bytes edited) {
    if (edited.size() != DTD_LENGTH) return edited;
    constexpr std::size_t H_BORDER = 15, V_BORDER = 16, FLAGS = 17;
    constexpr std::uint8_t STEREO_BITS = 0x61;
    edited[H_BORDER] = old[H_BORDER];
    edited[V_BORDER] = old[V_BORDER];
    edited[FLAGS] = static_cast<std::uint8_t>((edited[FLAGS] & ~STEREO_BITS) | (old[FLAGS] & STEREO_BITS));
    return edited;
}

namespace {

// The leaves of a timing; `dtd`: of an 18-byte descriptor, each over its own
// bytes (the low bits and the byte of upper bits it shares: 4, 7, 11 and
// 14), the rate over the clock and the totals, interlaced over the flags.
void add_timing_leaves(FieldTree& tree, EdidField& parent, const DetailedTiming& t, bool with_image, bool dtd) {
    const ByteSpan raw(parent.raw_bytes.data(), parent.raw_bytes.size());
    const std::size_t at = parent.byte_offset;
    const auto run = [at](std::size_t k, std::size_t n = 1) { return ByteRange{at + k, n}; };
    auto leaf = [&](std::string_view name, StaticText description,
                    std::initializer_list<ByteRange> runs) -> EdidField& {
        EdidField& f = tree.make(NodeKind::timing_detail, name, parent.byte_offset, parent.byte_length, raw);
        if (dtd) f.set_ranges(runs);
        f.describe(description);
        return parent.add(f);
    };
    EdidField& clock = leaf("Pixel Clock", "Pixel clock frequency in MHz", {run(0, 2)});
    append_mhz(clock.display_value, t.pixel_clock_khz);
    clock.display_value.append(" MHz");
    // Every timing has these leaves: their integer texts are joined rather
    // than formatted.
    const auto count = [&](std::string_view name, StaticText description, int value, std::string_view unit,
                           std::size_t low, std::size_t high) {
        assign_joined(leaf(name, description, {run(low), run(high)}).display_value, value, unit);
    };
    count("H Active", "Horizontal active pixels", t.h_active, " pixels", 2, 4);
    count("H Blanking", "Horizontal blanking pixels", t.h_blank, " pixels", 3, 4);
    count("V Active", "Vertical active lines", t.v_active, " lines", 5, 7);
    count("V Blanking", "Vertical blanking lines", t.v_blank, " lines", 6, 7);
    count("H Sync Offset", "Horizontal sync offset from blanking start", t.h_sync_offset, " pixels", 8, 11);
    count("H Sync Width", "Horizontal sync pulse width", t.h_sync_width, " pixels", 9, 11);
    count("V Sync Offset", "Vertical sync offset from blanking start", t.v_sync_offset, " lines", 10, 11);
    count("V Sync Width", "Vertical sync pulse width", t.v_sync_width, " lines", 10, 11);
    if (with_image)
        assign_joined(leaf("Image Size", "Physical image size in millimeters", {run(12, 3)}).display_value,
                      t.h_image_mm, "mm x ", t.v_image_mm, "mm");
    leaf("Interlaced", "Whether the timing uses interlaced scanning", {run(17)})
        .display_value.assign(t.interlaced ? "Yes" : "No");
    leaf("Refresh Rate", "Calculated vertical refresh rate", {run(0, 8)})
        .set_display(FMT_COMPILE("{:.2f} Hz"), t.refresh_hz);
    // The line rate of a descriptor (base block, CTA-861), through the one reading of a timing's rates.
    if (dtd)
        leaf("Horizontal Rate", "Calculated horizontal line rate: the pixel clock over the horizontal total",
             {run(0, 5)})
            .set_display(FMT_COMPILE("{:.2f} kHz"), stored_timing_rates(t.pixel_clock_khz, t.h_active + t.h_blank,
                                                                        t.v_active + t.v_blank, t.interlaced)
                                                        .h_khz);
}

}  // namespace

void _add_detailed_timing_children(FieldTree& tree, EdidField& parent) {
    const ByteSpan raw(parent.raw_bytes.data(), parent.raw_bytes.size());
    if (raw.size() < DTD_LENGTH) return;
    add_timing_leaves(tree, parent, read_detailed_timing(raw.first<DTD_LENGTH>()), true, true);
}

void add_timing_children(FieldTree& tree, EdidField& parent, const DetailedTiming& t, bool with_image) {
    add_timing_leaves(tree, parent, t, with_image, false);
}

Decoded decode_checksum(std::uint8_t checksum, std::size_t block_start, ByteSpan data) {
    const bool valid = block_checksum_valid(data, block_start);
    return {Value(static_cast<int>(checksum)),
            format_text(FMT_COMPILE("0x{:02X} ({})"), checksum, valid ? "Valid" : "INVALID")};
}

}  // namespace vantrel
