#include "input_rules.h"

#include <fmt/format.h>

#include <utility>

#include "edid_layout.h"
#include "text_rules.h"

namespace vantrel {

namespace {

constexpr std::string_view MSG_INVALID_HEX_DATA = "Invalid hex data. Only hex characters (0-9, A-F) are accepted.";
constexpr std::string_view MSG_ODD_HEX = "Hex string must have an even number of characters.";
constexpr std::string_view MSG_HEX_TOO_SHORT = "Data is too short to be a valid EDID (need at least 128 bytes).";
constexpr std::size_t EDID_MIN_BYTES = BLOCK_SIZE;

bool is_ascii_hex(char c) {
    return text::hex_value(static_cast<unsigned char>(c)) >= 0;
}

bool hex_pair_at(std::string_view s, std::size_t pos) {
    return pos + 2 <= s.size() && is_ascii_hex(s[pos]) && is_ascii_hex(s[pos + 1]);
}

// Byte length of the line break that starts at `pos`, 0 when there is none.
// Matching the UTF-8 bytes directly is safe: C2 and E2 are always lead bytes.
std::size_t line_break_at(std::string_view s, std::size_t pos) {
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

// Skips a run of Unicode white space from `pos`; returns how many code points it skipped.
std::size_t skip_space(std::string_view s, std::size_t& pos) {
    std::size_t count = 0;
    while (pos < s.size()) {
        std::size_t p = pos;
        if (!text::is_space(next_code_point(s, p))) break;
        pos = p;
        ++count;
    }
    return count;
}

// The part of a line from its first hex pair to its last one when the line
// is a hex line; white space around it is what a trim would remove.
std::optional<std::string_view> hex_line_content(std::string_view line) {
    std::size_t pos = 0;
    skip_space(line, pos);
    const std::size_t start = pos;
    if (!hex_pair_at(line, pos)) return std::nullopt;
    pos += 2;
    std::size_t end = pos;
    int groups = 0;
    while (pos < line.size()) {
        if (skip_space(line, pos) == 0) return std::nullopt;
        if (pos >= line.size()) break;
        if (!hex_pair_at(line, pos)) return std::nullopt;
        pos += 2;
        end = pos;
        ++groups;
    }
    if (groups == 0) return std::nullopt;
    return line.substr(start, end - start);
}

// Appends the hex lines of `text` to `joined`, blank-separated; false when there is none.
bool collect_hex_lines(std::string_view text, std::string& joined) {
    bool any = false;
    std::size_t start = 0;
    for (std::size_t pos = 0; pos <= text.size();) {
        const std::size_t brk = pos < text.size() ? line_break_at(text, pos) : 1;
        if (brk == 0) {
            ++pos;
            continue;
        }
        if (const auto content = hex_line_content(text.substr(start, pos - start))) {
            if (any) joined.push_back(' ');
            joined.append(*content);
            any = true;
        }
        pos += brk;
        start = pos;
    }
    return any;
}

// Joins the pieces of hex text split at commas, semicolons and white space,
// one-digit pieces padded; the message for the first bad piece otherwise.
std::optional<InputError> join_separated_pieces(std::string_view s, std::string& joined) {
    auto is_separator = [](char32_t c) { return c == ',' || c == ';' || text::is_space(c); };
    joined.reserve(s.size());
    std::size_t pos = 0;
    while (pos < s.size()) {
        std::size_t p = pos;
        if (is_separator(next_code_point(s, p))) {
            pos = p;
            continue;
        }
        const std::size_t start = pos;
        while (pos < s.size()) {
            p = pos;
            if (is_separator(next_code_point(s, p))) break;
            pos = p;
        }
        const std::string_view piece = s.substr(start, pos - start);
        const bool ok =
            (piece.size() == 1 || piece.size() == 2) && is_ascii_hex(piece.front()) && is_ascii_hex(piece.back());
        if (!ok)
            return InputError{fmt::format("Invalid hex byte: '{}'\nEach byte should be 1-2 hex characters (0-FF).",
                                          text::quoted_piece(piece))};
        if (piece.size() == 1) joined.push_back('0');
        joined.append(piece);
    }
    return std::nullopt;
}

InputResult binary_input(std::span<const std::uint8_t> file_bytes) {
    if (file_bytes.size() < EDID_MIN_BYTES) return InputError{std::string(MSG_FILE_TOO_SMALL)};
    return Bytes(file_bytes.begin(), file_bytes.end());
}

}  // namespace

std::string file_name_of(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string file_extension(std::string_view path) {
    std::string name = file_name_of(path);
    const std::size_t first = name.find_first_not_of('.');
    if (first == std::string::npos) return {};
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot < first) return {};
    std::string ext = name.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

InputFormat route_by_extension(std::string_view path) {
    const std::string ext = file_extension(path);
    if (ext == ".xml") return InputFormat::xml;
    if (ext == ".txt" || ext == ".edid") return InputFormat::text_hex;
    return InputFormat::binary;
}

bool is_hex_line(std::string_view line) {
    return hex_line_content(line).has_value();
}

std::string filter_text_dump(std::string_view text) {
    std::string joined;
    return collect_hex_lines(text, joined) ? joined : std::string(text);
}

bool contains_hex_digit(std::string_view text) {
    for (char c : text)
        if (is_ascii_hex(c)) return true;
    return false;
}

std::optional<std::string> scan_xml_blocks(std::string_view text) {
    static constexpr std::string_view OPEN = "<BLOCK";
    static constexpr std::string_view CLOSE = "</BLOCK";
    auto digits_then_gt = [&](std::size_t pos) -> std::size_t {  // position after '>', or npos
        const std::size_t first = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        if (pos == first || pos >= text.size() || text[pos] != '>') return std::string_view::npos;
        return pos + 1;
    };

    std::string joined;
    bool any = false;
    std::size_t pos = 0;
    while ((pos = text.find(OPEN, pos)) != std::string_view::npos) {
        // Every step below only moves forward, and a failed attempt resumes
        // one past its '<', so the scan stays linear.
        const std::size_t attempt = pos;
        pos = attempt + 1;
        const std::size_t content = digits_then_gt(attempt + OPEN.size());
        if (content == std::string_view::npos) continue;
        std::size_t end = content;
        while (end < text.size() && is_ascii_hex(text[end])) ++end;
        if (end == content || text.substr(end, CLOSE.size()) != CLOSE) continue;
        const std::size_t after = digits_then_gt(end + CLOSE.size());
        if (after == std::string_view::npos) continue;
        joined.append(text.substr(content, end - content));
        any = true;
        pos = after;
    }
    if (!any) return std::nullopt;
    return joined;
}

InputResult parse_hex_text(std::string_view hex_str) {
    const std::string_view trimmed = text::trim(hex_str);

    std::string s;
    s.reserve(trimmed.size());
    for (std::size_t i = 0; i < trimmed.size(); ++i) {
        if (trimmed[i] == '0' && i + 1 < trimmed.size() && (trimmed[i + 1] == 'x' || trimmed[i + 1] == 'X')) {
            s.push_back(' ');
            ++i;
        } else {
            s.push_back(trimmed[i]);
        }
    }

    bool separated = false;
    for (std::size_t p = 0; p < s.size() && !separated;) {
        const char32_t c = next_code_point(s, p);
        separated = c == ',' || c == ';' || text::is_space(c);
    }
    if (separated) {
        std::string joined;
        if (auto error = join_separated_pieces(s, joined)) return *error;
        s = std::move(joined);
    }

    for (char c : s)
        if (!is_ascii_hex(c)) return InputError{std::string(MSG_INVALID_HEX_DATA)};
    if (s.size() % 2 != 0) return InputError{std::string(MSG_ODD_HEX)};
    if (s.size() < 2 * EDID_MIN_BYTES) return InputError{std::string(MSG_HEX_TOO_SHORT)};

    Bytes out(s.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<std::uint8_t>(text::hex_value(static_cast<unsigned char>(s[2 * i])) * 16 +
                                           text::hex_value(static_cast<unsigned char>(s[2 * i + 1])));
    return out;
}

InputResult read_edid_input(std::string_view path, std::span<const std::uint8_t> file_bytes) {
    return read_edid_input(route_by_extension(path), file_bytes);
}

std::optional<std::uint8_t> parse_hex_byte(std::string_view text) {
    const std::string_view t = text::trim(text);
    if (t.empty() || t.size() > 2) return std::nullopt;
    int value = 0;
    for (char ch : t) {
        const int digit = text::hex_value(static_cast<unsigned char>(ch));
        if (digit < 0) return std::nullopt;
        value = value * 16 + digit;
    }
    return static_cast<std::uint8_t>(value);
}

std::string read_error_message(std::string_view reason) {
    return fmt::format("Error reading file:\n{}", reason);
}
std::string save_error_message(std::string_view reason) {
    return fmt::format("Error saving file:\n{}", reason);
}

InputResult read_edid_input(InputFormat format, std::span<const std::uint8_t> file_bytes) {
    switch (format) {
        case InputFormat::xml: {
            const std::optional<std::string> hex = scan_xml_blocks(text::decode_text_file(file_bytes));
            if (!hex) return InputError{std::string(MSG_NO_XML_BLOCKS)};
            return parse_hex_text(*hex);
        }
        case InputFormat::text_hex: {
            const std::string text = text::decode_text_file(file_bytes);
            std::string hex_lines;
            const std::string_view dump = collect_hex_lines(text, hex_lines) ? std::string_view(hex_lines) : text;
            // Text without a single hex digit can only be a binary dump under a text name.
            if (!contains_hex_digit(dump)) return binary_input(file_bytes);
            return parse_hex_text(dump);
        }
        case InputFormat::binary:
            break;
    }
    return binary_input(file_bytes);
}

InputResult read_edid_input(InputFormat format, Bytes&& file_bytes) {
    if (format != InputFormat::binary || file_bytes.size() < EDID_MIN_BYTES)
        return read_edid_input(format, std::span<const std::uint8_t>(file_bytes));
    return std::move(file_bytes);
}

}  // namespace vantrel
