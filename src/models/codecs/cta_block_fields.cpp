// Field codecs of the CTA-861 data blocks and the vendor-specific blocks they
// carry: the texts their leaves show and the bytes those texts give back.
#include "codecs/cta_block_fields.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "base/text_rules.h"

namespace vantrel {

namespace {

char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_words(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
    return true;
}

bool ends_with_word(std::string_view s, std::string_view end) {
    return s.size() >= end.size() && same_words(s.substr(s.size() - end.size()), end);
}

bool starts_with_word(std::string_view s, std::string_view start) {
    return s.size() >= start.size() && same_words(s.substr(0, start.size()), start);
}

// The pieces of `text` between `sep`, each trimmed.
std::vector<std::string_view> pieces(std::string_view text, char sep) {
    std::vector<std::string_view> out;
    for (std::size_t start = 0; start <= text.size();) {
        const std::size_t end = std::min(text.find(sep, start), text.size());
        out.push_back(text::trim(text.substr(start, end - start)));
        start = end + 1;
    }
    return out;
}

std::string names_of(std::span<const BitName> names) {
    std::string out;
    for (const BitName& b : names) {
        if (!out.empty()) out += ", ";
        out += b.name;
    }
    return out;
}

// "464.8", "50", "0.0007689": four significant digits, no exponent.
std::string significant(double v) {
    if (v <= 0) return "0";
    const int magnitude = static_cast<int>(std::floor(std::log10(v)));
    const int decimals = std::max(0, 3 - magnitude);
    std::string s = fmt::format("{:.{}f}", v, decimals);
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s;
}

}  // namespace

// --- Flags, lists and numbers

std::optional<bool> parse_yes_no(std::string_view text) {
    const std::string_view t = text::trim(text);
    for (std::string_view yes : {"yes", "true", "on", "1"})
        if (same_words(t, yes)) return true;
    for (std::string_view no : {"no", "false", "off", "0"})
        if (same_words(t, no)) return false;
    return std::nullopt;
}

std::uint8_t encode_yes_no_bit(const std::string& text, std::uint8_t byte, std::uint8_t mask) {
    const std::optional<bool> b = parse_yes_no(text);
    if (!b) throw InvalidValue("The flag takes Yes or No");
    return static_cast<std::uint8_t>(*b ? (byte | mask) : (byte & ~mask));
}

std::string flag_list_text(std::uint8_t byte, std::span<const BitName> names) {
    std::string out;
    for (const BitName& b : names) {
        if ((byte & b.mask) == 0) continue;
        if (!out.empty()) out += ", ";
        out += b.name;
    }
    return out.empty() ? std::string("None") : out;
}

std::uint8_t encode_flag_list(const std::string& text, std::uint8_t byte, std::span<const BitName> names) {
    unsigned owned = 0;
    for (const BitName& b : names) owned |= b.mask;
    unsigned set = 0;
    bool none = false;
    bool any = false;
    for (std::string_view piece : pieces(text, ',')) {
        const auto name =
            std::find_if(names.begin(), names.end(), [&](const BitName& b) { return same_words(piece, b.name); });
        if (name != names.end()) {
            set |= name->mask;
            any = true;
        } else if (same_words(piece, "None")) {
            none = true;
        } else {
            throw InvalidValue(
                fmt::format("The field takes the names {}, separated by commas, or None", names_of(names)));
        }
    }
    if (none && any) throw InvalidValue("None stands alone: no name beside it");
    return static_cast<std::uint8_t>((byte & ~owned) | set);
}

std::optional<std::int64_t> parse_with_unit(std::string_view text, std::string_view unit) {
    std::string_view t = text::trim(text);
    if (!unit.empty() && ends_with_word(t, unit)) t = text::trim(t.substr(0, t.size() - unit.size()));
    return text::parse_decimal(t);
}

std::int64_t number_with_unit(std::string_view text, std::string_view unit, std::int64_t min, std::int64_t max,
                              std::string_view what) {
    const std::optional<std::int64_t> v = parse_with_unit(text, unit);
    if (!v || *v < min || *v > max) throw InvalidValue(fmt::format("{} takes {} to {} {}", what, min, max, unit));
    return *v;
}

unsigned encode_code_name(std::string_view text, std::span<const std::string_view> names, unsigned max_code,
                          std::string_view what) {
    const std::string_view t = text::trim(text);
    for (std::size_t i = 0; i < names.size() && i <= max_code; ++i)
        if (same_words(t, names[i])) return static_cast<unsigned>(i);
    std::string_view number = t;
    if (starts_with_word(t, "Reserved (") && t.back() == ')') number = t.substr(10, t.size() - 11);
    if (const std::optional<std::int64_t> code = text::parse_decimal(number);
        code && *code >= 0 && *code <= static_cast<std::int64_t>(max_code))
        return static_cast<unsigned>(*code);
    std::string list;
    for (std::size_t i = 0; i < names.size() && i <= max_code; ++i)
        list += fmt::format("{}{}", i == 0 ? "" : ", ", names[i]);
    throw InvalidValue(fmt::format("{} takes {} (or its code, 0 to {})", what, list, max_code));
}

std::string code_name_text(unsigned code, std::span<const std::string_view> names) {
    if (code < names.size()) return std::string(names[code]);
    return fmt::format("Reserved ({})", code);
}

// --- Short audio descriptors

const std::array<BitName, 7> SAD_SAMPLE_RATES_KHZ = {{
    {0x01, "32"},
    {0x02, "44.1"},
    {0x04, "48"},
    {0x08, "88.2"},
    {0x10, "96"},
    {0x20, "176.4"},
    {0x40, "192"},
}};
const std::array<BitName, 3> SAD_LPCM_SIZES = {{{0x01, "16"}, {0x02, "20"}, {0x04, "24"}}};

namespace {

constexpr unsigned SAD_MAX_KBPS = 255 * 8;

std::string joined_names(std::uint8_t byte, std::span<const BitName> names, std::string_view sep) {
    std::string out;
    for (const BitName& b : names) {
        if ((byte & b.mask) == 0) continue;
        if (!out.empty()) out += sep;
        out += b.name;
    }
    return out;
}

// "32/44.1/48" into the bits of `names`; nullopt for a name not there.
std::optional<std::uint8_t> slash_list(std::string_view text, std::span<const BitName> names) {
    unsigned bits = 0;
    for (std::string_view piece : pieces(text, '/')) {
        const auto name = std::find_if(names.begin(), names.end(), [&](const BitName& b) { return piece == b.name; });
        if (name == names.end()) return std::nullopt;
        bits |= name->mask;
    }
    return static_cast<std::uint8_t>(bits);
}

std::optional<int> sad_format_code(std::string_view text) {
    for (const AudioFormat& f : AUDIO_FORMATS) {
        if (same_words(text, f.name)) return f.code;
        // The short name in the parentheses: "LPCM", "DSD".
        const std::size_t open = f.name.find(" (");
        if (open != std::string_view::npos && f.name.back() == ')' &&
            same_words(text, f.name.substr(open + 2, f.name.size() - open - 3)))
            return f.code;
    }
    if (starts_with_word(text, "Format ")) {
        const std::optional<std::int64_t> code = text::parse_decimal(text.substr(7));
        if (code && *code >= 0 && *code <= 15) return static_cast<int>(*code);
    }
    return std::nullopt;
}

constexpr std::string_view SAD_FORMS =
    "A short audio descriptor is typed as the tree shows one: the format and the channels, then the sample rates, "
    "the sizes of Linear PCM or the bit rate of formats 2 to 8 (\"AC-3, 6ch, 32/44.1/48 kHz, max 640 kbps\", "
    "\"LPCM, 2ch, 32/44.1/48 kHz, 16/20/24-bit\")";

}  // namespace

int sad_format(const SadBytes& sad) {
    return (sad[0] >> 3) & 0x0F;
}

int sad_channels(const SadBytes& sad) {
    return (sad[0] & 0x07) + 1;
}

std::string sad_format_name(int code) {
    const std::string_view name = audio_format_name(code);
    return name.empty() ? fmt::format("Format {}", code) : std::string(name);
}

std::string sad_text(const SadBytes& sad) {
    const int code = sad_format(sad);
    std::string out = fmt::format("{}, {}ch", sad_format_name(code), sad_channels(sad));
    if ((sad[1] & 0x7F) != 0) out += fmt::format(", {} kHz", joined_names(sad[1], SAD_SAMPLE_RATES_KHZ, "/"));
    if (code == AUDIO_FORMAT_LPCM) {
        if ((sad[2] & 0x07) != 0) out += fmt::format(", {}-bit", joined_names(sad[2], SAD_LPCM_SIZES, "/"));
    } else if (audio_format_has_bit_rate(code)) {
        out += fmt::format(", max {} kbps", sad[2] * 8);
    }
    return out;
}

SadBytes encode_sad(const std::string& text, const SadBytes& old) {
    const std::vector<std::string_view> parts = pieces(text, ',');
    if (parts.size() < 2) throw InvalidValue(std::string(SAD_FORMS));
    const std::optional<int> code = sad_format_code(parts[0]);
    if (!code) throw InvalidValue(fmt::format("No audio format '{}'. {}", text::quoted_piece(parts[0]), SAD_FORMS));
    const std::optional<std::int64_t> channels =
        ends_with_word(parts[1], "ch") ? text::parse_decimal(parts[1].substr(0, parts[1].size() - 2)) : std::nullopt;
    if (!channels || *channels < 1 || *channels > 8) throw InvalidValue("The channels take 1ch to 8ch");

    SadBytes sad{};
    sad[0] = static_cast<std::uint8_t>((old[0] & 0x80) | (*code << 3) | (*channels - 1));
    sad[1] = static_cast<std::uint8_t>(old[1] & 0x80);
    // What the text does not show of the third byte stays: all of it for a
    // format of the same code that shows nothing of it, the reserved bits of
    // Linear PCM.
    const bool same_format = sad_format(old) == *code;
    if (*code == AUDIO_FORMAT_LPCM)
        sad[2] = static_cast<std::uint8_t>(same_format ? old[2] & 0xF8 : 0);
    else if (!audio_format_has_bit_rate(*code))
        sad[2] = same_format ? old[2] : std::uint8_t{0};
    bool rates = false, sizes = false, rate = false;
    for (std::size_t i = 2; i < parts.size(); ++i) {
        const std::string_view p = parts[i];
        if (!rates && ends_with_word(p, "kHz")) {
            const auto bits = slash_list(text::trim(p.substr(0, p.size() - 3)), SAD_SAMPLE_RATES_KHZ);
            if (!bits) throw InvalidValue("The sample rates take 32/44.1/48/88.2/96/176.4/192 kHz");
            sad[1] = static_cast<std::uint8_t>(sad[1] | *bits);
            rates = true;
        } else if (!sizes && *code == AUDIO_FORMAT_LPCM && ends_with_word(p, "-bit")) {
            const auto bits = slash_list(text::trim(p.substr(0, p.size() - 4)), SAD_LPCM_SIZES);
            if (!bits) throw InvalidValue("The sample sizes of Linear PCM take 16/20/24-bit");
            sad[2] = static_cast<std::uint8_t>(sad[2] | *bits);
            sizes = true;
        } else if (!rate && audio_format_has_bit_rate(*code) && starts_with_word(p, "max ") &&
                   ends_with_word(p, "kbps")) {
            const std::optional<std::int64_t> kbps = text::parse_decimal(text::trim(p.substr(4, p.size() - 8)));
            if (!kbps || *kbps < 0 || *kbps > SAD_MAX_KBPS || *kbps % 8 != 0)
                throw InvalidValue(fmt::format("The maximum bit rate takes 0 to {} kbps in steps of 8", SAD_MAX_KBPS));
            sad[2] = static_cast<std::uint8_t>(*kbps / 8);
            rate = true;
        } else {
            throw InvalidValue(
                fmt::format("'{}' is no part of a short audio descriptor. {}", text::quoted_piece(p), SAD_FORMS));
        }
    }
    if (audio_format_has_bit_rate(*code) && !rate)
        sad[2] = audio_format_has_bit_rate(sad_format(old)) ? old[2] : std::uint8_t{0};
    return sad;
}

// --- HDR static metadata

double hdr_max_luminance(std::uint8_t cv) {
    return 50.0 * std::exp2(cv / 32.0);
}

double hdr_min_luminance(std::uint8_t cv, std::uint8_t max_cv) {
    const double r = cv / 255.0;
    return hdr_max_luminance(max_cv) * r * r / 100.0;
}

std::string hdr_luminance_text(double cd_m2, std::uint8_t cv) {
    return fmt::format("{} cd/m\u00B2 (code value {})", significant(cd_m2), cv);
}

std::uint8_t encode_hdr_luminance(const std::string& text, std::optional<std::uint8_t> min_of_max) {
    const auto luminance = [&](unsigned cv) {
        const auto c = static_cast<std::uint8_t>(cv);
        return min_of_max ? hdr_min_luminance(c, *min_of_max) : hdr_max_luminance(c);
    };
    const std::string forms = fmt::format(
        "The luminance takes {} to {} cd/m\u00B2 (stored as the nearest code), or a code value 0 to 255 (\"code value "
        "103\")",
        significant(luminance(0)), significant(luminance(255)));
    std::string_view t = text::trim(text);
    std::optional<std::int64_t> code;
    // "… (code value N)" as shown: the code, which the luminance must match.
    std::optional<std::string_view> shown_luminance;
    if (const std::size_t open = t.rfind('('); open != std::string_view::npos && t.back() == ')') {
        std::string_view inner = text::trim(t.substr(open + 1, t.size() - open - 2));
        if (!starts_with_word(inner, "code value")) throw InvalidValue(forms);
        code = text::parse_decimal(text::trim(inner.substr(10)));
        if (!code) throw InvalidValue(forms);
        shown_luminance = text::trim(t.substr(0, open));
    } else if (starts_with_word(t, "code value")) {
        code = text::parse_decimal(text::trim(t.substr(10)));
        if (!code) throw InvalidValue(forms);
    } else if (const std::optional<std::int64_t> bare = text::parse_decimal(t)) {
        code = bare;
    } else {
        shown_luminance = t;
    }
    if (code && (*code < 0 || *code > 255)) throw InvalidValue(forms);

    std::optional<unsigned> nearest;
    if (shown_luminance) {
        std::string_view l = *shown_luminance;
        bool unit = false;
        for (std::string_view u : {"cd/m\u00B2", "cd/m2", "nits", "nit"})
            if (ends_with_word(l, u)) {
                l = text::trim(l.substr(0, l.size() - u.size()));
                unit = true;
                break;
            }
        const std::optional<double> v = text::parse_real(l);
        if (!unit || !v || !std::isfinite(*v)) throw InvalidValue(forms);
        // The shown text's four digits are within a part in 2000 of the luminance.
        if (*v < luminance(0) * (1 - 5e-4) || *v > luminance(255) * (1 + 5e-4)) throw InvalidValue(forms);
        unsigned best = 0;
        for (unsigned cv = 1; cv <= 255; ++cv)
            if (std::abs(luminance(cv) - *v) < std::abs(luminance(best) - *v)) best = cv;
        nearest = best;
    }
    if (code && nearest && static_cast<unsigned>(*code) != *nearest) {
        // A luminance that several codes show alike names its code itself.
        if (significant(luminance(static_cast<unsigned>(*code))) != significant(luminance(*nearest)))
            throw InvalidValue(fmt::format("{} is the luminance of code value {}, not {}",
                                           text::quoted_piece(*shown_luminance), *nearest, *code));
        return static_cast<std::uint8_t>(*code);
    }
    return static_cast<std::uint8_t>(code ? static_cast<unsigned>(*code) : *nearest);
}

// --- HDMI 1.x

std::array<std::uint8_t, 2> encode_physical_address(const std::string& text) {
    const std::vector<std::string_view> parts = pieces(text, '.');
    constexpr std::string_view FORMS = "The physical address takes A.B.C.D, each 0 to 15 (1.0.0.0)";
    if (parts.size() != 4) throw InvalidValue(std::string(FORMS));
    std::array<unsigned, 4> n{};
    for (std::size_t i = 0; i < 4; ++i) {
        const std::optional<std::int64_t> v = text::parse_decimal(parts[i]);
        if (!v || *v < 0 || *v > 15) throw InvalidValue(std::string(FORMS));
        n[i] = static_cast<unsigned>(*v);
    }
    return {static_cast<std::uint8_t>(n[0] << 4 | n[1]), static_cast<std::uint8_t>(n[2] << 4 | n[3])};
}

std::uint8_t encode_tmds_clock(const std::string& text) {
    const std::optional<std::int64_t> mhz = parse_with_unit(text, "MHz");
    if (!mhz || *mhz < 0 || *mhz > 1275 || *mhz % 5 != 0)
        throw InvalidValue("The maximum TMDS clock takes 0 to 1275 MHz in steps of 5");
    return static_cast<std::uint8_t>(*mhz / 5);
}

std::string latency_text(std::uint8_t value) {
    if (value == 0) return "Unknown";
    if (value == 255) return "Not supported";
    return fmt::format("{} ms", (value - 1) * 2);
}

// --- HDMI Forum

std::string tmds_character_rate_text(std::uint8_t value) {
    if (value == 0) return std::string(TMDS_RATE_340_OR_LESS);
    return fmt::format("{} Mcsc", value * 5);
}

std::uint8_t encode_tmds_character_rate(const std::string& text) {
    if (same_words(text::trim(text), TMDS_RATE_340_OR_LESS)) return 0;
    const std::optional<std::int64_t> mcsc = parse_with_unit(text, "Mcsc");
    if (!mcsc || *mcsc < 0 || *mcsc > 1275 || *mcsc % 5 != 0)
        throw InvalidValue(
            fmt::format("The maximum TMDS character rate takes 345 to 1275 Mcsc in steps of 5, or \"{}\" (0)",
                        TMDS_RATE_340_OR_LESS));
    return static_cast<std::uint8_t>(*mcsc / 5);
}

// --- AMD FreeSync

std::optional<unsigned> freesync_max_10bit(std::span<const std::uint8_t> after_oui) {
    if (after_oui.size() <= FREESYNC_MAX_10BIT + 1 || after_oui[0] != 3) return std::nullopt;
    return static_cast<unsigned>((after_oui[FREESYNC_MAX_10BIT + 1] & 0x03) << 8) | after_oui[FREESYNC_MAX_10BIT];
}

unsigned freesync_max_hz(std::span<const std::uint8_t> after_oui) {
    if (const std::optional<unsigned> wide = freesync_max_10bit(after_oui)) return *wide;
    return after_oui.size() > 3 ? after_oui[3] : 0u;
}

std::string freesync_max_text(std::span<const std::uint8_t> after_oui) {
    const unsigned hz = freesync_max_hz(after_oui);
    if (freesync_max_10bit(after_oui) && after_oui[3] != hz)
        return fmt::format("{} Hz (byte 3: {} Hz)", hz, after_oui[3]);
    return fmt::format("{} Hz", hz);
}

Bytes encode_freesync_max(const std::string& text, std::span<const std::uint8_t> after_oui) {
    const std::optional<unsigned> wide = freesync_max_10bit(after_oui);
    const unsigned top = wide ? 1023u : 255u;
    const unsigned min = after_oui[2];
    std::string_view t = text::trim(text);
    std::optional<std::int64_t> byte3;
    if (const std::size_t open = t.find('('); wide && open != std::string_view::npos && t.back() == ')') {
        std::string_view inner = text::trim(t.substr(open + 1, t.size() - open - 2));
        if (starts_with_word(inner, "byte 3:")) byte3 = parse_with_unit(inner.substr(7), "Hz");
        if (!byte3 || *byte3 < 0 || *byte3 > 255)
            throw InvalidValue("The text in parentheses takes \"byte 3: N Hz\", N 0 to 255");
        t = text::trim(t.substr(0, open));
    }
    const std::optional<std::int64_t> hz = parse_with_unit(t, "Hz");
    if (!hz || *hz < min || *hz > top)
        throw InvalidValue(fmt::format("The maximum refresh rate takes {} to {} Hz: not below the minimum", min, top));
    if (!wide) return Bytes{static_cast<std::uint8_t>(*hz)};
    Bytes out(after_oui.begin() + 3, after_oui.begin() + static_cast<std::ptrdiff_t>(FREESYNC_MAX_10BIT + 2));
    out[0] = static_cast<std::uint8_t>(byte3 ? *byte3 : std::min<std::int64_t>(*hz, 255));
    out[FREESYNC_MAX_10BIT - 3] = static_cast<std::uint8_t>(*hz & 0xFF);
    std::uint8_t& high = out[FREESYNC_MAX_10BIT + 1 - 3];
    high = static_cast<std::uint8_t>((high & 0xFC) | ((*hz >> 8) & 0x03));
    return out;
}

std::uint8_t encode_freesync_min(const std::string& text, std::span<const std::uint8_t> after_oui) {
    // A block that ends before its maximum bounds the minimum by the byte alone.
    const unsigned max = after_oui.size() > 3 ? std::min(freesync_max_hz(after_oui), 255u) : 255u;
    const std::optional<std::int64_t> hz = parse_with_unit(text, "Hz");
    if (!hz || *hz < 1 || *hz > max)
        throw InvalidValue(fmt::format("The minimum refresh rate takes 1 to {} Hz: not above the maximum", max));
    return static_cast<std::uint8_t>(*hz);
}

}  // namespace vantrel
