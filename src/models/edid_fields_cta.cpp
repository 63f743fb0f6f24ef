// CTA-861 capabilities byte (extension block byte 3): four support flags and
// the number of native detailed timing descriptors.
#include <array>
#include <cstdint>
#include <limits>

#include "cta_data_blocks.h"
#include "edid_fields.h"
#include "text_rules.h"

namespace vantrel {

namespace {

constexpr std::array<BitName, 4> CAPABILITY_FLAGS = {{
    {0x80, "Underscan"},
    {0x40, "Basic Audio"},
    {0x20, "YCbCr 4:4:4"},
    {0x10, "YCbCr 4:2:2"},
}};

bool is_ascii_digit(char c) {
    return c >= '0' && c <= '9';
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
    if (s.size() - pos < word.size()) return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = s[pos + i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i]) return false;
    }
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

}  // namespace

std::string decode_cta_capabilities(std::uint8_t byte) {
    std::string out;
    if (!cta::append_flags(out, byte, CAPABILITY_FLAGS, ", ")) out += "None";
    fmt::format_to(std::back_inserter(out), ", {} native DTD(s)", byte & 0x0F);
    return out;
}

std::optional<std::int64_t> find_native_dtd_count(std::string_view text) {
    // "<digits><space>native<space>DTD", the leftmost digit run that starts a match.
    std::size_t pos = 0;
    while (pos < text.size()) {
        if (!is_ascii_digit(text[pos])) {
            ++pos;
            continue;
        }
        const std::size_t first = pos;
        while (pos < text.size() && is_ascii_digit(text[pos])) ++pos;
        std::size_t at = pos;
        if (skip_spaces(text, at) && match_word(text, at, "native") && skip_spaces(text, at) &&
            match_word(text, at, "dtd"))
            return digits_value(text.substr(first, pos - first));
    }
    return std::nullopt;
}

Bytes encode_cta_capabilities(const std::string& text) {
    unsigned byte = 0;
    for (const BitName& f : CAPABILITY_FLAGS)
        if (text.find(f.name) != std::string::npos) byte |= f.mask;
    if (const auto count = find_native_dtd_count(text)) {
        if (*count > 15) throw InvalidValue("Native DTD count must be 0-15");
        byte |= static_cast<unsigned>(*count);
    }
    return Bytes{static_cast<std::uint8_t>(byte)};
}

}  // namespace vantrel
