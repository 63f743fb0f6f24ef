// Established timings bitmap (bytes 35-37) and standard timing entries (bytes 38-53).
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "base/bit_utils.h"
#include "base/format_text.h"
#include "base/text_rules.h"
#include "codecs/edid_fields.h"
#include "tables/timing_tables.h"

namespace vantrel {

Decoded decode_established_timings(FixedBytes<3> data) {
    std::vector<std::string> names;
    for (unsigned byte = 0; byte < 3; ++byte) {
        for (unsigned b = 8; b-- > 0;) {
            if (!bit(data[byte], b)) continue;
            const std::size_t index = 8 * byte + (7 - b);
            if (index < established_timings().size())
                names.emplace_back(established_timings()[index].name);
            else
                names.push_back(format_text(FMT_COMPILE("Manufacturer-specific (byte 37 bit {})"), b));
        }
    }
    std::string display = names.empty() ? std::string("None") : format_text(FMT_COMPILE("{} timing(s)"), names.size());
    return {Value(std::move(names)), std::move(display)};
}

StandardTiming read_standard_timing(FixedBytes<2> data) {
    const int h_active = static_cast<int>(data[0] + 31) * 8;
    const AspectRatio aspect = ASPECT_RATIOS[bits(data[1], 7, 6)];
    return {h_active, h_active * aspect.h / aspect.w, static_cast<int>(bits(data[1], 5, 0)) + STANDARD_TIMING_MIN_HZ,
            aspect};
}

Decoded decode_standard_timing(FixedBytes<2> data) {
    if (data[0] == 0x01 && data[1] == 0x01) return {Value(), "Unused"};
    const auto [h_pixels, v_pixels, refresh, aspect] = read_standard_timing(data);
    std::string ratio = format_text(FMT_COMPILE("{}:{}"), aspect.w, aspect.h);
    std::string display =
        format_text(FMT_COMPILE("{}x{} @ {} Hz ({}:{})"), h_pixels, v_pixels, refresh, aspect.w, aspect.h);
    return {Value(Record{
                {"h_pixels", h_pixels}, {"v_pixels", v_pixels}, {"refresh", refresh}, {"aspect", std::move(ratio)}}),
            std::move(display)};
}

namespace {

constexpr std::string_view STANDARD_FORMAT_MSG = "Format: WxH@R (e.g. 1920x1080@60)";

// The rate piece: "60", or as the field shows it, "60 Hz (16:9)". The
// ratio, when given, is returned for a check against the size.
struct RatePiece {
    std::int64_t hz;
    std::optional<AspectRatio> aspect;
};
std::optional<RatePiece> read_rate_piece(std::string_view piece) {
    std::string_view t = text::trim(piece);
    std::size_t digits = 0;
    while (digits < t.size() && (t[digits] == '+' || t[digits] == '-' || (t[digits] >= '0' && t[digits] <= '9')))
        ++digits;
    const std::optional<std::int64_t> hz = text::parse_decimal(t.substr(0, digits));
    if (!hz) return std::nullopt;
    t = text::trim(t.substr(digits));
    if (t.size() >= 2 && text::to_upper_ascii(t.substr(0, 2)) == "HZ") t = text::trim(t.substr(2));
    if (t.empty()) return RatePiece{*hz, std::nullopt};
    const std::size_t colon = t.find(':');
    if (t.front() != '(' || t.back() != ')' || colon == std::string_view::npos) return std::nullopt;
    const std::optional<std::int64_t> w = text::parse_decimal(t.substr(1, colon - 1));
    const std::optional<std::int64_t> h = text::parse_decimal(t.substr(colon + 1, t.size() - colon - 2));
    if (!w || !h || *w < 1 || *h < 1 || *w > 99 || *h > 99) return std::nullopt;
    return RatePiece{*hz, AspectRatio{static_cast<int>(*w), static_cast<int>(*h)}};
}

}  // namespace

Bytes encode_standard_timing(const std::string& text) {
    const std::string_view t = text::trim(text);
    if (t.size() == 6 && text::to_upper_ascii(t) == "UNUSED") return Bytes{0x01, 0x01};

    // "@" separates like "x": 1920x1080@60, and the field's own text
    // "1920x1080 @ 60 Hz (16:9)". Up to three pieces matter; later ones are ignored.
    std::array<std::string_view, 3> pieces;
    std::size_t count = 0, start = 0;
    for (std::size_t i = 0; i <= t.size(); ++i) {
        if (i < t.size() && t[i] != 'x' && t[i] != '@') continue;
        if (count < pieces.size()) pieces[count] = t.substr(start, i - start);
        ++count;
        start = i + 1;
    }
    const std::optional<std::int64_t> typed_width = count >= 2 ? text::parse_decimal(pieces[0]) : std::nullopt;
    const std::optional<std::int64_t> typed_height = count >= 2 ? text::parse_decimal(pieces[1]) : std::nullopt;
    const std::optional<RatePiece> rate = count >= 3 ? read_rate_piece(pieces[2]) : RatePiece{60, std::nullopt};
    if (!typed_width || !typed_height || !rate) throw InvalidValue(std::string(STANDARD_FORMAT_MSG));
    const std::int64_t width = *typed_width, height = *typed_height;

    // The width is stored in steps of 8 and nothing else is rounded: what is
    // stored reads back as the text typed.
    if (width < STANDARD_TIMING_MIN_WIDTH || width > STANDARD_TIMING_MAX_WIDTH)
        throw InvalidValue(format_text(FMT_COMPILE("Width must be {}-{} pixels, a multiple of 8"),
                                       STANDARD_TIMING_MIN_WIDTH, STANDARD_TIMING_MAX_WIDTH));
    const int w = static_cast<int>(width);
    // Both ends are multiples of 8: a width between them has a step on each side.
    if (w % 8 != 0)
        throw InvalidValue(
            format_text(FMT_COMPILE("Width {} is not a multiple of 8: a standard timing stores {} or {}"), w, w / 8 * 8,
                        w / 8 * 8 + 8));

    // The height is not stored: the aspect ratio gives it, as the decoder reads it back.
    const std::uint8_t first = static_cast<std::uint8_t>(w / 8 - 31);
    std::optional<unsigned> aspect;
    std::string heights;
    for (unsigned code = 0; code < ASPECT_RATIOS.size(); ++code) {
        const int h =
            read_standard_timing(std::array<std::uint8_t, 2>{first, static_cast<std::uint8_t>(code << 6)}).v_active;
        if (!aspect && h == height) aspect = code;
        heights += format_text(FMT_COMPILE("{}{} ({}:{})"),
                               code == 0                          ? ""
                               : code + 1 == ASPECT_RATIOS.size() ? " or "
                                                                  : ", ",
                               h, ASPECT_RATIOS[code].w, ASPECT_RATIOS[code].h);
    }
    if (!aspect)
        throw InvalidValue(
            format_text(FMT_COMPILE("Height {} makes no aspect ratio with width {}: a standard timing of "
                                    "width {} has height {}"),
                        height, w, w, heights));
    const AspectRatio a = ASPECT_RATIOS[*aspect];
    if (rate->aspect && (rate->aspect->w != a.w || rate->aspect->h != a.h))
        throw InvalidValue(format_text(FMT_COMPILE("{}x{} is {}:{}, not {}:{}"), w, height, a.w, a.h, rate->aspect->w,
                                       rate->aspect->h));
    if (rate->hz < STANDARD_TIMING_MIN_HZ || rate->hz > STANDARD_TIMING_MAX_HZ)
        throw InvalidValue(
            format_text(FMT_COMPILE("Refresh rate must be {}-{} Hz"), STANDARD_TIMING_MIN_HZ, STANDARD_TIMING_MAX_HZ));
    const auto offset = static_cast<unsigned>(rate->hz - STANDARD_TIMING_MIN_HZ);
    return Bytes{first, static_cast<std::uint8_t>(*aspect * 64 + offset)};
}

}  // namespace vantrel
