#pragma once
// What the text readers (the dump finder, the XML scan, hex text) share:
// hex digits by table, line breaks, code points.

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "base/text_rules.h"

namespace vantrel::text_scan {

inline constexpr std::string_view MSG_ODD_HEX = "Hex string must have an even number of characters.";

// Each byte's value as a hex digit, 0xFF for the others: dumps run to
// megabytes, and a table costs no branch a digit.
inline constexpr std::array<std::uint8_t, 256> HEX_DIGIT_VALUES = [] {
    std::array<std::uint8_t, 256> t{};
    t.fill(0xFF);
    for (int c = '0'; c <= '9'; ++c) t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - '0');
    for (int c = 'a'; c <= 'f'; ++c) t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'a' + 10);
    for (int c = 'A'; c <= 'F'; ++c) t[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c - 'A' + 10);
    return t;
}();

// Unchecked: the table has a value for every byte.
inline std::uint8_t digit_value(char c) {
    return HEX_DIGIT_VALUES.data()[static_cast<unsigned char>(c)];
}

inline bool is_ascii_hex(char c) {
    return digit_value(c) != 0xFF;
}

inline bool hex_pair_at(std::string_view s, std::size_t pos) {
    return pos + 2 <= s.size() && is_ascii_hex(s[pos]) && is_ascii_hex(s[pos + 1]);
}

// Byte length of the line break that starts at `pos`, 0 when there is none.
// Matching the UTF-8 bytes directly is safe: C2 and E2 are always lead bytes.
inline std::size_t line_break_at(std::string_view s, std::size_t pos) {
    const auto c = static_cast<unsigned char>(s[pos]);
    switch (c) {
        case '\n':
        case '\v':
        case '\f':
        case 0x1C:
        case 0x1D:
        case 0x1E:
            return 1;
        case '\r':
            return pos + 1 < s.size() && s[pos + 1] == '\n' ? 2 : 1;
        case 0xC2:  // U+0085
            return pos + 1 < s.size() && static_cast<unsigned char>(s[pos + 1]) == 0x85 ? 2 : 0;
        case 0xE2: {  // U+2028, U+2029
            if (pos + 2 >= s.size() || static_cast<unsigned char>(s[pos + 1]) != 0x80) return 0;
            const auto c2 = static_cast<unsigned char>(s[pos + 2]);
            return c2 == 0xA8 || c2 == 0xA9 ? 3 : 0;
        }
        default:
            return 0;
    }
}

// The code point at `pos`, advancing past it; ASCII without a call, since
// hostile inputs run to megabytes.
inline char32_t next_code_point(std::string_view s, std::size_t& pos) {
    const auto b = static_cast<unsigned char>(s[pos]);
    if (b < 0x80) {
        ++pos;
        return b;
    }
    return text::decode_utf8(s, pos);
}

inline bool all_hex(std::string_view s) {
    for (char c : s)
        if (!is_ascii_hex(c)) return false;
    return !s.empty();
}

}  // namespace vantrel::text_scan
