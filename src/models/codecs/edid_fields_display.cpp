// Basic display parameters (bytes 20-24) and chromaticity (bytes 25-34).
#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string_view>

#include "base/bit_utils.h"
#include "base/format_text.h"
#include "base/text_rules.h"
#include "codecs/edid_fields.h"

namespace vantrel {

Decoded decode_video_input(FixedBytes<1> data, int edid_revision) {
    static constexpr std::array<std::string_view, 4> SIGNAL_LEVELS = {"+0.7/-0.3 V", "+0.714/-0.286 V", "+1.0/-0.4 V",
                                                                      "+0.7/0 V"};
    const unsigned b = data[0];
    if (bit(b, 7)) {
        if (edid_revision >= 4 && bits(b, 6, 0) != 0) {
            const std::string_view depth = DIGITAL_BIT_DEPTHS[bits(b, 6, 4)];
            const unsigned code = bits(b, 3, 0);
            const std::string_view interface = code < DIGITAL_INTERFACES.size() ? DIGITAL_INTERFACES[code] : "Unknown";
            return {Value(Record{
                        {"digital", true}, {"bit_depth", std::string(depth)}, {"interface", std::string(interface)}}),
                    format_text(FMT_COMPILE("Digital, {}, {}"), depth, interface)};
        }
        if (edid_revision < 4 && bit(b, 0))
            return {Value(Record{{"digital", true}, {"dfp_compatible", true}}), "Digital (DFP 1.x compatible)"};
        return {Value(Record{{"digital", true}}), "Digital"};
    }
    const std::string_view level = SIGNAL_LEVELS[bits(b, 6, 5)];
    return {Value(Record{{"digital", false},
                         {"signal_level", std::string(level)},
                         {"blank_to_black", bit(b, 4)},
                         {"separate_sync", bit(b, 3)},
                         {"composite_sync", bit(b, 2)},
                         {"sync_on_green", bit(b, 1)},
                         {"vsync_serrated", bit(b, 0)}}),
            format_text(FMT_COMPILE("Analog, {}"), level)};
}

Decoded decode_screen_size(FixedBytes<2> data) {
    const int h = data[0], v = data[1];
    if (h == 0 && v == 0) return {Value(Record{{"h_cm", 0}, {"v_cm", 0}}), "Not specified"};
    // One side 0: the other holds an aspect ratio instead of a size.
    if (v == 0) {
        const double ratio = (h + 99) / 100.0;
        return {Value(Record{{"aspect_landscape", ratio}}),
                format_text(FMT_COMPILE("Aspect ratio {:.2f} (landscape)"), ratio)};
    }
    if (h == 0) {
        const double ratio = 100.0 / (v + 99);
        return {Value(Record{{"aspect_portrait", ratio}}),
                format_text(FMT_COMPILE("Aspect ratio {:.2f} (portrait)"), ratio)};
    }
    return {Value(Record{{"h_cm", h}, {"v_cm", v}}), format_text(FMT_COMPILE("{} cm x {} cm"), h, v)};
}

Bytes encode_screen_size(const std::string& text) {
    const std::string_view t = text::trim(text);
    const std::size_t x = t.find('x');
    if (x == std::string_view::npos || t.find('x', x + 1) != std::string_view::npos)
        throw InvalidValue("Format: HxV (e.g. 60x34)");
    const auto read_side = [](std::string_view piece) -> std::uint8_t {
        // Drop every "cm" in one left-to-right pass, so "ccmm" leaves "cm".
        std::string digits;
        for (std::size_t i = 0; i < piece.size();) {
            if (piece.substr(i, 2) == "cm") {
                i += 2;
            } else {
                digits.push_back(piece[i++]);
            }
        }
        const std::optional<std::int64_t> v = text::parse_decimal(digits);
        if (!v || *v < 0 || *v > 255) throw InvalidValue();
        return static_cast<std::uint8_t>(*v);
    };
    return Bytes{read_side(t.substr(0, x)), read_side(t.substr(x + 1))};
}

namespace {
constexpr std::uint8_t GAMMA_IN_EXTENSION = 0xFF;
}  // namespace

Decoded decode_gamma(FixedBytes<1> data) {
    if (data[0] == GAMMA_IN_EXTENSION) return {Value(0.0), "Stored in extension block"};
    const double gamma = (data[0] + 100) / 100.0;
    return {Value(gamma), format_text(FMT_COMPILE("{:.2f}"), gamma)};
}

Bytes encode_gamma(const std::string& text) {
    // The display text of byte FF, typed back, stores it again.
    if (text::to_upper_ascii(text::trim(text)) == "STORED IN EXTENSION BLOCK") return Bytes{GAMMA_IN_EXTENSION};
    const std::optional<double> gamma = text::parse_real(text);
    if (!gamma) throw InvalidValue();
    // The nearest step: 2.3 * 100 is just below 230 and still stores 130.
    // FF is no gamma but the mark for one stored elsewhere.
    const double stored = std::nearbyint(*gamma * 100.0) - 100.0;
    if (!(stored >= 0.0 && stored < GAMMA_IN_EXTENSION)) throw InvalidValue("Gamma must be 1.00-3.54");
    return Bytes{static_cast<std::uint8_t>(stored)};
}

Decoded decode_feature_support(FixedBytes<1> data, int edid_revision, bool digital) {
    const unsigned b = data[0];
    std::string display = "DPMS: ";
    const std::size_t prefix = display.size();
    const auto mode = [&](bool set, std::string_view name) {
        if (!set) return;
        if (display.size() > prefix) display += ", ";
        display += name;
    };
    mode(bit(b, 7), "Standby");
    mode(bit(b, 6), "Suspend");
    mode(bit(b, 5), "Active-Off");
    if (display.size() == prefix) display += "None";
    Record r{{"dpms_standby", bit(b, 7)},        {"dpms_suspend", bit(b, 6)},
             {"dpms_active_off", bit(b, 5)},     {"display_type", static_cast<int>(bits(b, 4, 3))},
             {"srgb_default", bit(b, 2)},        {"preferred_timing", bit(b, 1)},
             {"continuous_frequency", bit(b, 0)}};
    if (edid_revision >= 4 && digital) {
        std::vector<std::string> encodings = {"RGB 4:4:4"};
        if (bit(b, 3)) encodings.emplace_back("YCrCb 4:4:4");
        if (bit(b, 4)) encodings.emplace_back("YCrCb 4:2:2");
        display += "; Color encodings: ";
        for (std::size_t i = 0; i < encodings.size(); ++i) {
            if (i > 0) display += ", ";
            display += encodings[i];
        }
        r.push_back({"color_encodings", Value(std::move(encodings))});
    }
    return {Value(std::move(r)), std::move(display)};
}

namespace {

// "0.ddd" for n/1024 (n below 1024), rounded on the exact value with ties to even: the
// same text as {:.3f} gives, without the general float formatter on a hot path.
void append_coordinate(std::string& out, unsigned n) {
    unsigned q = n * 125 / 128;  // n / 1024 in thousandths
    const unsigned r = n * 125 % 128;
    if (r > 64 || (r == 64 && (q & 1u) != 0)) ++q;
    const char text[5] = {'0', '.', static_cast<char>('0' + q / 100), static_cast<char>('0' + q / 10 % 10),
                          static_cast<char>('0' + q % 10)};
    out.append(text, sizeof text);
}

}  // namespace

Decoded decode_chromaticity(FixedBytes<10> data) {
    // Bytes 0 and 1 carry the two low bits of each coordinate, bytes 2 to 9 the eight high bits.
    std::array<unsigned, 8> n{};
    for (unsigned i = 0; i < 8; ++i) n[i] = data[2 + i] * 4u + bits(data[i / 4], 7 - 2 * (i % 4), 6 - 2 * (i % 4));
    const auto c = [&](unsigned i) { return static_cast<double>(n[i]) / 1024.0; };

    // R(x,y) G(x,y) B(x,y) W(x,y)
    std::string display;
    display.reserve(64);
    static constexpr std::array<char, 4> PRIMARIES = {'R', 'G', 'B', 'W'};
    for (std::size_t p = 0; p < 4; ++p) {
        if (p > 0) display += ' ';
        display += PRIMARIES[p];
        display += '(';
        append_coordinate(display, n[2 * p]);
        display += ',';
        append_coordinate(display, n[2 * p + 1]);
        display += ')';
    }
    return {Value(Record{{"red_x", c(0)},
                         {"red_y", c(1)},
                         {"green_x", c(2)},
                         {"green_y", c(3)},
                         {"blue_x", c(4)},
                         {"blue_y", c(5)},
                         {"white_x", c(6)},
                         {"white_y", c(7)}}),
            std::move(display)};
}

}  // namespace vantrel
