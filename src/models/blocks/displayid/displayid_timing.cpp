#include "blocks/displayid/displayid_timing.h"

#include <fmt/format.h>

#include <cmath>

#include "base/bit_utils.h"

namespace vantrel {

namespace {

constexpr std::size_t OPTIONS = 3;
// Bits 3-0 of byte 3: the ratios DisplayID names, and "from the active size".
constexpr std::array<std::pair<int, int>, 8> RATIOS = {
    {{1, 1}, {5, 4}, {4, 3}, {15, 9}, {16, 9}, {16, 10}, {64, 27}, {256, 135}}};
constexpr std::uint8_t RATIO_FROM_ACTIVE = 8;

unsigned le16(std::span<const std::uint8_t> b, std::size_t k) {
    return b[k] | (unsigned{b[k + 1]} << 8);
}
void put16(DisplayIdTimingBytes& b, std::size_t k, unsigned v) {
    b[k] = static_cast<std::uint8_t>(v & 0xFF);
    b[k + 1] = static_cast<std::uint8_t>((v >> 8) & 0xFF);
}

std::uint8_t aspect_code(int w, int h) {
    for (std::size_t i = 0; i < RATIOS.size(); ++i)
        if (h > 0 && w * RATIOS[i].second == h * RATIOS[i].first) return static_cast<std::uint8_t>(i);
    return RATIO_FROM_ACTIVE;
}

}  // namespace

int displayid_clock_unit_khz(std::uint8_t tag) {
    return tag == DISPLAYID_TAG_TYPE_I ? 10 : tag == DISPLAYID_TAG_TYPE_VII ? 1 : 0;
}

std::uint8_t displayid_timing_tag(int major) {
    return major >= 2 ? DISPLAYID_TAG_TYPE_VII : DISPLAYID_TAG_TYPE_I;
}

DetailedTiming read_displayid_timing(std::span<const std::uint8_t, DISPLAYID_TIMING_LENGTH> bytes, int clock_unit_khz) {
    const auto b = bytes;
    const int unit = clock_unit_khz;
    DetailedTiming t{};
    t.pixel_clock_khz = static_cast<int>((le16(b, 0) | (unsigned{b[2]} << 16)) + 1) * unit;
    t.h_active = static_cast<int>(le16(b, 4)) + 1;
    t.h_blank = static_cast<int>(le16(b, 6)) + 1;
    t.h_sync_offset = static_cast<int>(bits(le16(b, 8), 14, 0)) + 1;
    t.h_sync_width = static_cast<int>(le16(b, 10)) + 1;
    t.v_active = static_cast<int>(le16(b, 12)) + 1;
    t.v_blank = static_cast<int>(le16(b, 14)) + 1;
    t.v_sync_offset = static_cast<int>(bits(le16(b, 16), 14, 0)) + 1;
    t.v_sync_width = static_cast<int>(le16(b, 18)) + 1;
    t.interlaced = bit(b[OPTIONS], 4);
    t.separate_sync = true;
    t.h_sync_positive = bit(le16(b, 8), 15);
    t.v_sync_positive = bit(le16(b, 16), 15);
    t.refresh_hz = timing_refresh_hz(t);
    return t;
}

std::optional<DisplayIdTimingBytes> displayid_timing_from_dtd(FixedBytes<18> dtd, std::uint8_t tag,
                                                              const DisplayIdTimingBytes* old, std::string* why) {
    return displayid_timing_from(read_detailed_timing(dtd), tag, old, why);
}

std::optional<DisplayIdTimingBytes> displayid_timing_from(const DetailedTiming& t, std::uint8_t tag,
                                                          const DisplayIdTimingBytes* old, std::string* why) {
    const auto refuse = [why](std::string text) -> std::optional<DisplayIdTimingBytes> {
        if (why) *why = std::move(text);
        return std::nullopt;
    };
    const int unit = displayid_clock_unit_khz(tag);
    if (unit == 0) return refuse(fmt::format("tag 0x{:02X} holds no 20-byte timings", tag));
    // Each number is stored less one: 16 bits, 15 for a sync offset beside its polarity.
    struct Count {
        const char* name;
        int value;
        int max;
    };
    const std::array<Count, 8> counts = {{{"h_active", t.h_active, 0x10000},
                                          {"h_blank", t.h_blank, 0x10000},
                                          {"h_sync_offset", t.h_sync_offset, 0x8000},
                                          {"h_sync_width", t.h_sync_width, 0x10000},
                                          {"v_active", t.v_active, 0x10000},
                                          {"v_blank", t.v_blank, 0x10000},
                                          {"v_sync_offset", t.v_sync_offset, 0x8000},
                                          {"v_sync_width", t.v_sync_width, 0x10000}}};
    if (t.pixel_clock_khz <= 0)
        return refuse("a DisplayID timing stores each number less one, so none can be 0, and pixel clock is 0");
    if (std::lround(t.pixel_clock_khz / static_cast<double>(unit)) < 1)
        return refuse(fmt::format("a pixel clock below {} kHz is below the timing's first step", unit));
    if (std::lround(t.pixel_clock_khz / static_cast<double>(unit)) > 0x1000000)
        return refuse(fmt::format("its pixel clock of {:.3f} MHz is above what a DisplayID timing holds",
                                  t.pixel_clock_khz / 1000.0));
    for (const Count& c : counts) {
        if (c.value <= 0)
            return refuse(
                fmt::format("a DisplayID timing stores each number less one, so none can be 0, and {} is 0", c.name));
        if (c.value > c.max)
            return refuse(fmt::format("{} {} is above the {} a DisplayID timing holds", c.name, c.value, c.max));
    }

    DisplayIdTimingBytes b{};
    // Type I counts 10 kHz: a formula's kHz go to the nearest step.
    unsigned clock = static_cast<unsigned>(std::lround(t.pixel_clock_khz / static_cast<double>(unit))) - 1;
    std::uint8_t options = aspect_code(t.h_active, t.v_active);
    if (old) {
        const DetailedTiming before = read_displayid_timing(*old, unit);
        // A clock the descriptor's 10 kHz round to the same stays exact.
        if (static_cast<int>(std::lround(before.pixel_clock_khz / 10.0)) * 10 == t.pixel_clock_khz)
            clock = (le16(*old, 0) | (unsigned{(*old)[2]} << 16));
        options = static_cast<std::uint8_t>((*old)[OPTIONS] & 0xEF);
    }
    put16(b, 0, clock & 0xFFFF);
    b[2] = static_cast<std::uint8_t>(clock >> 16);
    b[OPTIONS] = static_cast<std::uint8_t>((options & 0xEF) | (t.interlaced ? 0x10 : 0));
    put16(b, 4, static_cast<unsigned>(t.h_active - 1));
    put16(b, 6, static_cast<unsigned>(t.h_blank - 1));
    put16(b, 8, static_cast<unsigned>(t.h_sync_offset - 1) | (t.h_sync_positive ? 0x8000u : 0u));
    put16(b, 10, static_cast<unsigned>(t.h_sync_width - 1));
    put16(b, 12, static_cast<unsigned>(t.v_active - 1));
    put16(b, 14, static_cast<unsigned>(t.v_blank - 1));
    put16(b, 16, static_cast<unsigned>(t.v_sync_offset - 1) | (t.v_sync_positive ? 0x8000u : 0u));
    put16(b, 18, static_cast<unsigned>(t.v_sync_width - 1));
    return b;
}

std::optional<Bytes> dtd_of_displayid_timing(std::span<const std::uint8_t, DISPLAYID_TIMING_LENGTH> timing,
                                             int clock_unit_khz, std::string* why) {
    const DetailedTiming t = read_displayid_timing(timing, clock_unit_khz);
    const auto too_wide = [why](std::string text) -> std::optional<Bytes> {
        if (why) *why = std::move(text);
        return std::nullopt;
    };
    if (t.pixel_clock_khz > static_cast<int>(NEW_TIMING_CLOCK_MAX_MHZ * 1000))
        return too_wide(
            fmt::format("its pixel clock of {:.3f} MHz is above the {} MHz a detailed timing descriptor holds",
                        t.pixel_clock_khz / 1000.0, NEW_TIMING_CLOCK_MAX_MHZ));
    NewTiming n;
    n.pixel_clock_mhz = t.pixel_clock_khz / 1000.0;
    const std::array<std::pair<std::string_view, int>, 8> values = {{{"h_active", t.h_active},
                                                                     {"h_blank", t.h_blank},
                                                                     {"h_sync_offset", t.h_sync_offset},
                                                                     {"h_sync_width", t.h_sync_width},
                                                                     {"v_active", t.v_active},
                                                                     {"v_blank", t.v_blank},
                                                                     {"v_sync_offset", t.v_sync_offset},
                                                                     {"v_sync_width", t.v_sync_width}}};
    for (const auto& [key, value] : values) {
        const TimingParameter& p = NEW_TIMING_PARAMETERS[new_timing_index(key)];
        if (value > p.max)
            return too_wide(
                fmt::format("its {} of {} is above the {} a detailed timing descriptor holds", key, value, p.max));
        n[key] = value;
    }
    n["h_image_mm"] = 0;
    n["v_image_mm"] = 0;
    n.interlaced = t.interlaced;
    n.h_sync_positive = t.h_sync_positive;
    n.v_sync_positive = t.v_sync_positive;
    return encode_new_timing(n);
}

}  // namespace vantrel
