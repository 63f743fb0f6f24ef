#pragma once
// Small text rules shared by the codecs and the input readers: Unicode white
// space, trimming, UTF-8 decoding with replacement, and reading the numbers a
// user types.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace vantrel::text {

// Unicode white space: ASCII 09-0D, 1C-1F, 20, and U+0085, U+00A0, U+1680,
// U+2000-U+200A, U+2028, U+2029, U+202F, U+205F, U+3000.
bool is_space(char32_t c);
bool is_hex_digit(char32_t c);  // ASCII 0-9, a-f, A-F only
int hex_value(char32_t c);      // -1 when not a hex digit

// Decodes one UTF-8 code point at `pos`; invalid sequences give U+FFFD and
// advance by the length of their maximal valid prefix (at least one byte).
char32_t decode_utf8(std::string_view s, std::size_t& pos);
void append_utf8(std::string& out, char32_t c);

// Removes Unicode white space at both ends of UTF-8 text.
std::string_view trim(std::string_view s);

// Reads bytes as UTF-8 text: invalid sequences become U+FFFD; CR LF and a
// lone CR become LF. A byte-order mark stays.
std::string decode_text_file(std::span<const std::uint8_t> bytes);

// A decimal integer as users type it: surrounding white space, an optional
// sign, then one or more ASCII digits and nothing else. Magnitudes beyond the
// 64-bit range saturate, so range checks still see them as out of range.
std::optional<std::int64_t> parse_decimal(std::string_view s);

// "0x"/"0X" followed by one or more hex digits (after trimming); saturates like parse_decimal.
std::optional<std::int64_t> parse_prefixed_hex(std::string_view s);

// A finite decimal real: optional sign, digits with optional fraction and
// optional exponent; infinities and not-a-number are refused.
std::optional<double> parse_real(std::string_view s);

std::string to_upper_ascii(std::string_view s);

// Text from the bytes as every output shows it: control characters (C0, DEL,
// C1) as \xNN, anything not valid UTF-8 as U+FFFD. Nothing is ever cut at a
// NUL on its way to a widget or a terminal.
std::string visible(std::string_view s);
// An ASCII text of EDID bytes (a monitor name, a DisplayID string) as the
// tree shows it: a byte above 7F as \xNN, as visible() shows a control
// character, and a backslash that would read as the start of such an escape
// as \x5C; every other byte as it is. escaped_byte() reads an escape back,
// so that the text shown, typed back, gives the same bytes.
[[nodiscard]] std::string ascii_text(std::span<const std::uint8_t> bytes);
// The byte of a "\xNN" (two hex digits, either case) at `pos` of `s`.
[[nodiscard]] std::optional<std::uint8_t> escaped_byte(std::string_view s, std::size_t pos);
// visible() of `s` appended to `out`.
void append_visible(std::string& out, std::string_view s);
// visible() of at most `max_chars` characters of `s`, ending in an ellipsis
// where it was cut: how a message quotes the user's text, so that a megabyte
// of it still makes a readable box.
inline constexpr std::size_t QUOTE_MAX_CHARS = 64;
std::string quoted_piece(std::string_view s, std::size_t max_chars = QUOTE_MAX_CHARS);
// A path the user gave or has (a node path, a file's name) as a message
// quotes it: whole, for a part cut off is the part the user needs to read,
// up to a bound far past any real path (PATH_MAX), where it is cut as
// quoted_piece() cuts.
inline constexpr std::size_t PATH_QUOTE_MAX_CHARS = 4096;
inline std::string quoted_path(std::string_view s) {
    return quoted_piece(s, PATH_QUOTE_MAX_CHARS);
}

// Appends each byte as two upper-case hex digits, the bytes separated by
// single blanks ("00 FF 0A"); works on any string type.
template <class String>
void append_hex_pairs(String& out, std::span<const std::uint8_t> bytes) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    if (bytes.empty()) return;
    const std::size_t start = out.size();
    out.resize(start + bytes.size() * 3 - 1, ' ');
    char* p = out.data() + start;
    for (std::size_t i = 0; i < bytes.size(); ++i, p += 3) {
        p[0] = DIGITS[bytes[i] >> 4];
        p[1] = DIGITS[bytes[i] & 0x0F];
    }
}

inline std::string hex_pairs(std::span<const std::uint8_t> bytes) {
    std::string out;
    append_hex_pairs(out, bytes);
    return out;
}

}  // namespace vantrel::text
