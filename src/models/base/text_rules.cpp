#include "base/text_rules.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace vantrel::text {

bool is_space(char32_t c) {
    if (c <= 0x20) return c == 0x20 || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
    if (c < 0x85) return false;
    return c == 0x85 || c == 0xA0 || c == 0x1680 || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 ||
           c == 0x202F || c == 0x205F || c == 0x3000;
}

int hex_value(char32_t c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

bool is_hex_digit(char32_t c) {
    return hex_value(c) >= 0;
}

char32_t decode_utf8(std::string_view s, std::size_t& pos) {
    const auto b0 = static_cast<unsigned char>(s[pos]);
    if (b0 < 0x80) {
        ++pos;
        return b0;
    }
    int need;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        need = 1;
        cp = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        need = 2;
        cp = b0 & 0x0F;
        if (b0 == 0xE0) lo = 0xA0;
        if (b0 == 0xED) hi = 0x9F;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        need = 3;
        cp = b0 & 0x07;
        if (b0 == 0xF0) lo = 0x90;
        if (b0 == 0xF4) hi = 0x8F;
    } else {
        ++pos;
        return 0xFFFD;
    }
    std::size_t p = pos + 1;
    for (int i = 0; i < need; ++i, ++p) {
        if (p >= s.size()) {
            pos = p;
            return 0xFFFD;
        }
        const auto b = static_cast<unsigned char>(s[p]);
        const unsigned char l = i == 0 ? lo : 0x80, h = i == 0 ? hi : 0xBF;
        if (b < l || b > h) {
            pos = p;  // the offending byte starts the next sequence
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    pos = p;
    return cp;
}

void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string_view trim(std::string_view s) {
    std::size_t begin = 0;
    while (begin < s.size()) {
        std::size_t p = begin;
        if (!is_space(decode_utf8(s, p))) break;
        begin = p;
    }
    std::size_t end = begin;  // end of the last non-space code point
    for (std::size_t p = begin; p < s.size();) {
        if (!is_space(decode_utf8(s, p))) end = p;
    }
    return s.substr(begin, end - begin);
}

std::string decode_text_file(std::span<const std::uint8_t> bytes) {
    const std::string_view s(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string out;
    out.reserve(s.size());
    for (std::size_t p = 0; p < s.size();) {
        const auto b = static_cast<unsigned char>(s[p]);
        if (b < 0x80) {
            ++p;
            if (b == '\r') {
                if (p < s.size() && s[p] == '\n') ++p;
                out.push_back('\n');
            } else {
                out.push_back(static_cast<char>(b));
            }
            continue;
        }
        append_utf8(out, decode_utf8(s, p));
    }
    return out;
}

namespace {
// Accumulates ASCII digits in base 10 or 16, saturating at the int64 range.
std::optional<std::int64_t> read_digits(std::string_view d, bool negative, int base) {
    if (d.empty()) return std::nullopt;
    constexpr std::uint64_t LIMIT = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    std::uint64_t v = 0;
    for (char ch : d) {
        const int digit =
            base == 10 ? (ch >= '0' && ch <= '9' ? ch - '0' : -1) : hex_value(static_cast<unsigned char>(ch));
        if (digit < 0) return std::nullopt;
        if (v <= LIMIT) v = v * static_cast<std::uint64_t>(base) + static_cast<std::uint64_t>(digit);
        if (v > LIMIT) v = LIMIT + 1;  // saturated; keep reading to validate the digits
    }
    if (v > LIMIT)
        return negative ? std::numeric_limits<std::int64_t>::min() : std::numeric_limits<std::int64_t>::max();
    const auto sv = static_cast<std::int64_t>(v);
    return negative ? -sv : sv;
}
}  // namespace

std::optional<std::int64_t> parse_decimal(std::string_view s) {
    s = trim(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    return read_digits(s, negative, 10);
}

std::optional<std::int64_t> parse_prefixed_hex(std::string_view s) {
    s = trim(s);
    if (s.size() < 3 || s[0] != '0' || (s[1] != 'x' && s[1] != 'X')) return std::nullopt;
    return read_digits(s.substr(2), false, 16);
}

std::optional<double> parse_real(std::string_view s) {
    s = trim(s);
    bool negative = false;
    if (!s.empty() && (s.front() == '+' || s.front() == '-')) {
        negative = s.front() == '-';
        s.remove_prefix(1);
    }
    // Only digits, one point and an exponent: from_chars alone would take "inf" and "nan".
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s.front())) || s.front() == '.')) return std::nullopt;
    double v = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    if (ptr != s.data() + s.size()) return std::nullopt;
    if (ec == std::errc::result_out_of_range) {
        // Overflow is out of every field's range; underflow reads as zero.
        bool has_neg_exp = false;
        for (std::size_t i = 0; i + 1 < s.size(); ++i)
            if ((s[i] == 'e' || s[i] == 'E') && s[i + 1] == '-') has_neg_exp = true;
        v = has_neg_exp ? 0.0 : std::numeric_limits<double>::max();
    } else if (ec != std::errc()) {
        return std::nullopt;
    }
    if (!std::isfinite(v)) return std::nullopt;
    return negative ? -v : v;
}

std::string to_upper_ascii(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return out;
}

namespace {
void append_visible_char(std::string& out, char32_t c) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F)) {
        out += "\\x";
        out.push_back(DIGITS[c >> 4]);
        out.push_back(DIGITS[c & 0x0F]);
    } else {
        append_utf8(out, c);
    }
}
}  // namespace

std::optional<std::uint8_t> escaped_byte(std::string_view s, std::size_t pos) {
    if (pos + 4 > s.size() || s[pos] != '\\' || s[pos + 1] != 'x') return std::nullopt;
    const int high = hex_value(static_cast<unsigned char>(s[pos + 2]));
    const int low = hex_value(static_cast<unsigned char>(s[pos + 3]));
    if (high < 0 || low < 0) return std::nullopt;
    return static_cast<std::uint8_t>(high * 16 + low);
}

std::string ascii_text(std::span<const std::uint8_t> bytes) {
    static constexpr char DIGITS[] = "0123456789ABCDEF";
    const std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    std::string out;
    out.reserve(raw.size());
    for (std::size_t i = 0; i < raw.size(); ++i) {
        const std::uint8_t b = bytes[i];
        if (b >= 0x80 || (b == '\\' && escaped_byte(raw, i))) {
            out += "\\x";
            out.push_back(DIGITS[b >> 4]);
            out.push_back(DIGITS[b & 0x0F]);
        } else {
            out.push_back(raw[i]);
        }
    }
    return out;
}

void append_visible(std::string& out, std::string_view s) {
    for (std::size_t p = 0; p < s.size();) {
        // Printable ASCII, nearly every text, goes as it is.
        const std::size_t from = p;
        while (p < s.size() && s[p] >= 0x20 && s[p] < 0x7F) ++p;
        out.append(s, from, p - from);
        if (p < s.size()) append_visible_char(out, decode_utf8(s, p));
    }
}

std::string visible(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    append_visible(out, s);
    return out;
}

std::string quoted_piece(std::string_view s, std::size_t max_chars) {
    std::string out;
    std::size_t p = 0;
    for (std::size_t count = 0; p < s.size() && count < max_chars; ++count) append_visible_char(out, decode_utf8(s, p));
    if (p < s.size()) out += "\u2026";
    return out;
}

}  // namespace vantrel::text
