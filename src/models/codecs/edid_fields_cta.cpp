// CTA-861 capabilities byte (extension block byte 3): four support flags and
// the number of native detailed timing descriptors.
#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

#include "base/text_rules.h"
#include "base/value_parsers.h"
#include "codecs/edid_fields.h"

namespace vantrel {

const std::array<CapabilityFlag, 4> CTA_CAPABILITY_FLAGS = {{
    {0x80, "Underscan", "Bit 7: Display supports underscan"},
    {0x40, "Basic Audio", "Bit 6: Display supports basic audio"},
    {0x20, "YCbCr 4:4:4", "Bit 5: YCbCr 4:4:4 supported"},
    {0x10, "YCbCr 4:2:2", "Bit 4: YCbCr 4:2:2 supported"},
}};

namespace {

constexpr unsigned NATIVE_COUNT_MASK = 0x0F;

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
}

char lower_ascii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool equal_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower_ascii(a[i]) != lower_ascii(b[i])) return false;
    return true;
}

// One or more Unicode white space characters from `pos`; advances past them.
bool skip_spaces(std::string_view s, std::size_t& pos) {
    bool any = false;
    while (pos < s.size()) {
        std::size_t next = pos;
        if (!text::is_space(text::decode_utf8(s, next))) break;
        pos = next;
        any = true;
    }
    return any;
}

// `word` (lower-case ASCII) at `pos` in any letter case; advances past it.
bool match_word(std::string_view s, std::size_t& pos, std::string_view word) {
    if (s.size() - pos < word.size() || !equal_ignoring_case(s.substr(pos, word.size()), word)) return false;
    pos += word.size();
    return true;
}

// Decimal digits as a number, saturating instead of overflowing.
std::int64_t digits_value(std::string_view digits) {
    constexpr std::int64_t MAX = std::numeric_limits<std::int64_t>::max();
    std::int64_t v = 0;
    for (char c : digits) {
        const int digit = c - '0';
        if (v > (MAX - digit) / 10) return MAX;
        v = v * 10 + digit;
    }
    return v;
}

// "{n} native DTD(s)" as the display shows it, also "DTD" and "DTDs", any
// letter case: the count, or nullopt when `piece` is not that.
std::optional<std::int64_t> native_dtd_count(std::string_view piece) {
    std::size_t pos = 0;
    while (pos < piece.size() && is_ascii_digit(piece[pos])) ++pos;
    if (pos == 0) return std::nullopt;
    const std::int64_t count = digits_value(piece.substr(0, pos));
    if (!skip_spaces(piece, pos) || !match_word(piece, pos, "native") || !skip_spaces(piece, pos) ||
        !match_word(piece, pos, "dtd"))
        return std::nullopt;
    if (pos < piece.size() && !match_word(piece, pos, "(s)")) match_word(piece, pos, "s");
    if (pos != piece.size()) return std::nullopt;
    return count;
}

std::string accepted_forms() {
    std::string flags;
    for (const CapabilityFlag& f : CTA_CAPABILITY_FLAGS) flags += fmt::format("{}, ", f.name);
    return fmt::format(
        "Capabilities are the flags as shown ({}or None) and \"N native DTD(s)\", separated by commas, or the byte "
        "0-255 (decimal or 0x hex)",
        flags);
}

}  // namespace

std::string decode_cta_capabilities(std::uint8_t byte) {
    std::string out;
    bool any = false;
    for (const CapabilityFlag& f : CTA_CAPABILITY_FLAGS) {
        if ((byte & f.mask) == 0) continue;
        if (any) out += ", ";
        out += f.name;
        any = true;
    }
    if (!any) out += "None";
    fmt::format_to(std::back_inserter(out), ", {} native DTD(s)", byte & NATIVE_COUNT_MASK);
    return out;
}

Bytes encode_cta_capabilities(const std::string& text) {
    const std::string_view t = text::trim(text);
    // The byte itself.
    const std::optional<std::int64_t> number = parse_number(t);
    if (number) {
        if (*number < 0 || *number > 255) throw InvalidValue("Capabilities byte must be 0-255");
        return Bytes{static_cast<std::uint8_t>(*number)};
    }

    // The flag list as the field shows it: "Basic Audio, YCbCr 4:4:4, 1 native DTD(s)".
    unsigned byte = 0;
    bool none = false, counted = false;
    for (std::size_t start = 0; start <= t.size();) {
        const std::size_t comma = std::min(t.find(',', start), t.size());
        const std::string_view piece = text::trim(t.substr(start, comma - start));
        start = comma + 1;
        const CapabilityFlag* flag = nullptr;
        for (const CapabilityFlag& f : CTA_CAPABILITY_FLAGS)
            if (equal_ignoring_case(piece, f.name)) flag = &f;
        if (flag != nullptr) {
            byte |= flag->mask;
        } else if (equal_ignoring_case(piece, "None")) {
            none = true;
        } else if (const auto count = native_dtd_count(piece); count && !counted) {
            if (*count > 15) throw InvalidValue("Native DTD count must be 0-15");
            byte |= static_cast<unsigned>(*count);
            counted = true;
        } else {
            throw InvalidValue(accepted_forms());
        }
    }
    // "None" says no flag is set.
    if (none && (byte & ~NATIVE_COUNT_MASK) != 0) throw InvalidValue(accepted_forms());
    return Bytes{static_cast<std::uint8_t>(byte)};
}

}  // namespace vantrel
