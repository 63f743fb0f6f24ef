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
#include "timing_tables.h"

namespace vantrel {

Decoded decode_established_timings(FixedBytes<3> data) {
    std::vector<std::string> names;
    for (unsigned byte = 0; byte < 3; ++byte) {
        // Bits go from 7 down to 0 because the table lists the timings in that order. The unsigned
        // counter is tested before it is decremented, so the loop ends after bit 0.
        for (unsigned b = 8; b-- > 0;) {
            if (!bit(data[byte], b)) continue;
            // Byte 1 bit 7 gives index 8, and byte 2 bit 7 gives 16.
            const std::size_t index = 8 * byte + (7 - b);
            // A set bit beyond the table still gets an entry. The fixed "byte 37" in its text
            // relies on the table covering the first two bytes.
            if (index < established_timings().size())
                names.emplace_back(established_timings()[index].name);
            else
                names.push_back(format_text(FMT_COMPILE("Manufacturer-specific (byte 37 bit {})"), b));
        }
    }
    // The count must be taken before the next line moves `names` away.
    std::string display = names.empty() ? std::string("None") : format_text(FMT_COMPILE("{} timing(s)"), names.size());
    return {Value(std::move(names)), std::move(display)};
}

StandardTiming read_standard_timing(FixedBytes<2> data) {
    // A byte of 209 gives (209 + 31) * 8 = 1920; the possible widths run from 248 to 2288 in steps
    // of 8.
    const int h_active = static_cast<int>(data[0] + 31) * 8;
    const AspectRatio aspect = ASPECT_RATIOS[bits(data[1], 7, 6)];
    // The height is derived, not stored, and the division drops any fraction: 1368 at 16:9 gives
    // 769, not 769.5.
    return {h_active, h_active * aspect.h / aspect.w, static_cast<int>(bits(data[1], 5, 0)) + STANDARD_TIMING_MIN_HZ,
            aspect};
}

Decoded decode_standard_timing(FixedBytes<2> data) {
    // This pair is tested before any arithmetic, which would otherwise report a timing 256 pixels
    // wide.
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
    // The index runs one past the last character, so that the end of the text closes the final
    // piece just as a separator does. Only a lowercase "x" separates.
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
    // Without a third piece the rate is taken as 60 Hz, so "1920x1080" is enough.
    const std::int64_t refresh = count >= 3 ? number(pieces[2]) : 60;
    // Floor division, also for a negative width.
    const std::int64_t first = (width >= 0 ? width / 8 : -((-(width + 1)) / 8) - 1) - 31;
    const std::int64_t height = number(pieces[1]);
    // Refused here because the height is the divisor of the ratio below.
    if (height == 0) throw InvalidValue();
    // The ratio uses the typed width, while the stored one is rounded down to a multiple of 8:
    // 1366x768 passes as 16:9 and is then stored as 1360.
    const double ratio = static_cast<double>(width) / static_cast<double>(height);

    // The first ratio within 0.05, in code order: a ratio near both 4:3 and
    // 5:4 takes 4:3. The height is not stored, so one that fits none of the
    // four would come back as another.
    std::optional<unsigned> aspect;
    for (unsigned code = 0; code < ASPECT_RATIOS.size() && !aspect; ++code) {
        const AspectRatio a = ASPECT_RATIOS[code];
        if (std::fabs(ratio - static_cast<double>(a.w) / a.h) < 0.05) aspect = code;
    }
    if (!aspect) {
        std::string names;
        for (const AspectRatio a : ASPECT_RATIOS)
            names += format_text(FMT_COMPILE("{}{}:{}"), names.empty() ? "" : ", ", a.w, a.h);
        throw InvalidValue(format_text(FMT_COMPILE("Width and height must make one of the aspect ratios {}"), names));
    }
    if (refresh < STANDARD_TIMING_MIN_HZ || refresh > STANDARD_TIMING_MAX_HZ)
        throw InvalidValue(
            format_text(FMT_COMPILE("Refresh rate must be {}-{} Hz"), STANDARD_TIMING_MIN_HZ, STANDARD_TIMING_MAX_HZ));
    // `first` must fit one byte: 1920 gives 240 - 31 = 209. Widths 248 to 2295 pass, and 2296
    // gives 256 and is refused.
    if (first < 0 || first > 255) throw InvalidValue();
    const auto offset = static_cast<unsigned>(refresh - STANDARD_TIMING_MIN_HZ);
    // The ratio code goes into bits 7-6 and the rate offset into bits 5-0. The offset must stay
    // below 64, or it would spill into the code, so the two rate limits may lie at most 63 apart.
    return Bytes{static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(*aspect * 64 + offset)};
}

}  // namespace vantrel
