// Established timings bitmap (bytes 35-37) and standard timing entries (bytes 38-53).
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "bit_utils.h"
#include "edid_fields.h"
#include "format_text.h"
#include "text_rules.h"

namespace vantrel {

const std::array<std::string_view, 17> ESTABLISHED_TIMINGS = {
    "720x400 @ 70 Hz (VGA)",
    "720x400 @ 88 Hz (XGA)",
    "640x480 @ 60 Hz (VGA)",
    "640x480 @ 67 Hz (Apple Macintosh II)",
    "640x480 @ 72 Hz",
    "640x480 @ 75 Hz",
    "800x600 @ 56 Hz",
    "800x600 @ 60 Hz",
    "800x600 @ 72 Hz",
    "800x600 @ 75 Hz",
    "832x624 @ 75 Hz (Apple Macintosh II)",
    "1024x768 @ 87 Hz interlaced (IBM)",
    "1024x768 @ 60 Hz",
    "1024x768 @ 70 Hz",
    "1024x768 @ 75 Hz",
    "1280x1024 @ 75 Hz",
    "1152x870 @ 75 Hz (Apple Macintosh II)",
};

Decoded decode_established_timings(FixedBytes<3> data) {
    std::vector<std::string> names;
    for (unsigned byte = 0; byte < 3; ++byte) {
        for (unsigned b = 8; b-- > 0;) {
            if (!bit(data[byte], b)) continue;
            const std::size_t index = 8 * byte + (7 - b);
            if (index < ESTABLISHED_TIMINGS.size())
                names.emplace_back(ESTABLISHED_TIMINGS[index]);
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
    return {h_active, h_active * aspect.h / aspect.w, static_cast<int>(bits(data[1], 5, 0)) + 60, aspect};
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

Bytes encode_standard_timing(const std::string& text) {
    const std::string_view t = text::trim(text);
    if (t.size() == 6 && text::to_upper_ascii(t) == "UNUSED") return Bytes{0x01, 0x01};

    // "@" separates like "x": 1920x1080@60. Up to three pieces matter; later ones are ignored.
    std::array<std::string_view, 3> pieces;
    std::size_t count = 0, start = 0;
    for (std::size_t i = 0; i <= t.size(); ++i) {
        if (i < t.size() && t[i] != 'x' && t[i] != '@') continue;
        if (count < pieces.size()) pieces[count] = t.substr(start, i - start);
        ++count;
        start = i + 1;
    }
    if (count < 2) throw InvalidValue("Format: WxH@R (e.g. 1920x1080@60)");

    const auto number = [](std::string_view piece) {
        const std::optional<std::int64_t> v = text::parse_decimal(piece);
        if (!v) throw InvalidValue();
        return *v;
    };
    const std::int64_t width = number(pieces[0]);
    const std::int64_t refresh = count >= 3 ? number(pieces[2]) : 60;
    // Floor division, also for a negative width.
    const std::int64_t first = (width >= 0 ? width / 8 : -((-(width + 1)) / 8) - 1) - 31;
    const std::int64_t height = number(pieces[1]);
    if (height == 0) throw InvalidValue();
    const double ratio = static_cast<double>(width) / static_cast<double>(height);

    unsigned aspect = 3;
    if (std::fabs(ratio - 1.6) < 0.05)
        aspect = 0;
    else if (std::fabs(ratio - 1.3333333333333333) < 0.05)
        aspect = 1;
    else if (std::fabs(ratio - 1.25) < 0.05)
        aspect = 2;

    if (first < 0 || first > 255) throw InvalidValue();
    // The refresh offset keeps its low six bits, two's complement: 59 Hz stores 3F.
    const auto offset = static_cast<unsigned>((static_cast<std::uint64_t>(refresh) - 60u) & 0x3Fu);
    return Bytes{static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(aspect * 64 + offset)};
}

}  // namespace vantrel
