#include "io/input_rules.h"

#include <fmt/format.h>

#include <array>
#include <utility>

#include "base/text_rules.h"
#include "io/text_dump.h"
#include "io/text_scan.h"
#include "io/xml_blocks.h"
#include "layout/edid_layout.h"

namespace vantrel {

using namespace text_scan;

namespace {

constexpr std::string_view MSG_INVALID_HEX_DATA = "Invalid hex data. Only hex characters (0-9, A-F) are accepted.";
constexpr std::string_view MSG_HEX_TOO_SHORT = "Data is too short to be a valid EDID (need at least 128 bytes).";
constexpr std::size_t EDID_MIN_BYTES = BLOCK_SIZE;

InputError bad_piece_error(std::string_view piece) {
    return InputError{fmt::format("Invalid hex byte: '{}'\nEach byte should be 1-2 hex characters (0-FF).",
                                  text::quoted_piece(piece))};
}

// Joins the pieces of hex text split at commas, semicolons and white space,
// one-digit pieces padded; the message for the first bad piece otherwise.
std::optional<InputError> join_separated_pieces(std::string_view s, std::string& joined) {
    auto is_separator = [](char32_t c) {
        if (c < 0x80) return c == ',' || c == ';' || c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F);
        return text::is_space(c);
    };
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
        if (!ok) return bad_piece_error(piece);
        if (piece.size() == 1) joined.push_back('0');
        joined.append(piece);
    }
    return std::nullopt;
}

// Bytes from pairs of digits; false when they hold what is not a hex digit.
// The digits of a dump run to tens of megabytes: no branch a digit, the
// tests once in 8 bytes.
bool convert_digits(std::string_view digits, std::uint8_t* to) {
    const auto* in = reinterpret_cast<const unsigned char*>(digits.data());
    const std::uint8_t* value = HEX_DIGIT_VALUES.data();
    const std::size_t n = digits.size() / 2;
    std::size_t i = 0;
    unsigned seen = 0;
    for (; i + 8 <= n; i += 8) {
        const unsigned char* d = in + 2 * i;
        std::uint8_t* o = to + i;
        const unsigned h0 = value[d[0]], l0 = value[d[1]], h1 = value[d[2]], l1 = value[d[3]];
        const unsigned h2 = value[d[4]], l2 = value[d[5]], h3 = value[d[6]], l3 = value[d[7]];
        const unsigned h4 = value[d[8]], l4 = value[d[9]], h5 = value[d[10]], l5 = value[d[11]];
        const unsigned h6 = value[d[12]], l6 = value[d[13]], h7 = value[d[14]], l7 = value[d[15]];
        seen |= h0 | l0 | h1 | l1 | h2 | l2 | h3 | l3 | h4 | l4 | h5 | l5 | h6 | l6 | h7 | l7;
        o[0] = static_cast<std::uint8_t>(h0 << 4 | l0);
        o[1] = static_cast<std::uint8_t>(h1 << 4 | l1);
        o[2] = static_cast<std::uint8_t>(h2 << 4 | l2);
        o[3] = static_cast<std::uint8_t>(h3 << 4 | l3);
        o[4] = static_cast<std::uint8_t>(h4 << 4 | l4);
        o[5] = static_cast<std::uint8_t>(h5 << 4 | l5);
        o[6] = static_cast<std::uint8_t>(h6 << 4 | l6);
        o[7] = static_cast<std::uint8_t>(h7 << 4 | l7);
        if (seen > 0x0F) return false;
    }
    for (; i < n; ++i) {
        const unsigned high = value[in[2 * i]], low = value[in[2 * i + 1]];
        seen |= high | low;
        to[i] = static_cast<std::uint8_t>(high << 4 | low);
    }
    return seen <= 0x0F;
}

// Bare hex digits to bytes, by the rules parse_hex_text has for them.
InputResult digits_to_bytes(std::string_view digits) {
    if (digits.size() % 2 != 0) return InputError{std::string(MSG_ODD_HEX)};
    if (digits.size() < 2 * EDID_MIN_BYTES) return InputError{std::string(MSG_HEX_TOO_SHORT)};
    Bytes out(digits.size() / 2);
    if (!convert_digits(digits, out.data())) return InputError{std::string(MSG_INVALID_HEX_DATA)};
    return out;
}

// A run of digits alone, of a whole EDID's length, as bytes; nullopt for
// any other text. Only the first 64 digits are looked at before the bytes
// are made.
std::optional<Bytes> whole_digit_run(std::string_view s) {
    if (s.size() % 2 != 0 || s.size() < 2 * EDID_MIN_BYTES) return std::nullopt;
    std::array<std::uint8_t, 32> first{};
    if (!convert_digits(s.substr(0, 2 * first.size()), first.data())) return std::nullopt;
    Bytes out(s.size() / 2);
    if (!convert_digits(s, out.data())) return std::nullopt;
    return out;
}

// What an ASCII byte is to a text of separated pieces.
enum class Ascii : std::uint8_t { digit, zero, other, separator, blank, beyond };
constexpr std::array<Ascii, 256> ASCII_CLASSES = [] {
    std::array<Ascii, 256> t{};
    for (std::size_t c = 0; c < t.size(); ++c) {
        if (c >= 0x80)
            t[c] = Ascii::beyond;
        else if (c == '0')
            t[c] = Ascii::zero;
        else if (HEX_DIGIT_VALUES[c] != 0xFF)
            t[c] = Ascii::digit;
        else if (c == ' ' || (c >= 0x09 && c <= 0x0D) || (c >= 0x1C && c <= 0x1F))
            t[c] = Ascii::blank;
        else if (c == ',' || c == ';')
            t[c] = Ascii::separator;
        else
            t[c] = Ascii::other;
    }
    return t;
}();

// parse_hex_text's rules for a text of ASCII separated pieces, in one pass
// (a pasted text runs to tens of megabytes); nullopt for a text that holds
// any other byte, or no separator, which the general way reads.
std::optional<InputResult> parse_ascii_pieces(std::string_view text) {
    const Ascii* classes = ASCII_CLASSES.data();
    auto class_of = [classes](char c) { return classes[static_cast<unsigned char>(c)]; };
    const char* s = text.data();
    std::size_t n = text.size(), i = 0;
    while (i < n && class_of(s[i]) == Ascii::blank) ++i;  // the trim
    while (n > i && class_of(s[n - 1]) == Ascii::blank) --n;
    auto prefix_at = [&](std::size_t at) { return at + 1 < n && (s[at + 1] | 0x20) == 'x'; };  // after a '0'

    Bytes out;
    out.reserve(n / 3 + 1);
    bool separated = false;
    std::optional<std::string_view> bad;
    while (i < n) {
        Ascii c = class_of(s[i]);
        if (c >= Ascii::separator) {
            if (c == Ascii::beyond) return std::nullopt;
            separated = true;
            ++i;
            continue;
        }
        if (c == Ascii::zero && prefix_at(i)) {  // "0x" separates as a blank does
            separated = true;
            i += 2;
            continue;
        }
        const std::size_t start = i;
        for (; i < n; ++i) {
            c = class_of(s[i]);
            if (c >= Ascii::separator || (c == Ascii::zero && prefix_at(i))) break;
        }
        if (c == Ascii::beyond) return std::nullopt;
        if (bad) continue;
        const std::size_t size = i - start;
        const std::uint8_t high = digit_value(s[start]), low = digit_value(s[i - 1]);
        if (size > 2 || (high | low) > 0x0F)
            bad = text.substr(start, size);
        else
            out.push_back(static_cast<std::uint8_t>(size == 1 ? low : high << 4 | low));
    }
    if (!separated) return std::nullopt;
    if (bad) return bad_piece_error(*bad);
    if (out.size() < EDID_MIN_BYTES) return InputError{std::string(MSG_HEX_TOO_SHORT)};
    return out;
}

InputResult binary_input(std::span<const std::uint8_t> file_bytes) {
    if (file_bytes.size() < EDID_MIN_BYTES) return InputError{std::string(MSG_FILE_TOO_SMALL)};
    return Bytes(file_bytes.begin(), file_bytes.end());
}

}  // namespace

std::string input_notes_suffix(const InputNotes& notes) {
    if (notes.edid_count < 2) return {};
    return fmt::format(" (first of {} EDIDs)", notes.edid_count);
}

InputResult parse_hex_text(std::string_view hex_str) {
    if (auto bytes = whole_digit_run(hex_str)) return std::move(*bytes);
    if (all_hex(hex_str)) return digits_to_bytes(hex_str);  // too short, or odd
    if (auto ascii = parse_ascii_pieces(hex_str)) return std::move(*ascii);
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
    return digits_to_bytes(s);
}

InputResult read_edid_input(std::string_view path, std::span<const std::uint8_t> file_bytes, InputNotes* notes) {
    return read_edid_input(route_by_extension(path), file_bytes, notes);
}

std::string one_line(std::string_view message) {
    std::string out;
    out.reserve(message.size());
    for (std::size_t pos = 0; pos < message.size();) {
        std::size_t brk = line_break_at(message, pos);
        if (brk == 0) {
            out += message[pos++];
            continue;
        }
        while (brk != 0) {
            pos += brk;
            brk = pos < message.size() ? line_break_at(message, pos) : 0;
        }
        if (!out.empty() && pos < message.size()) out += ' ';
    }
    return out;
}

std::string read_error_message(std::string_view reason) {
    return fmt::format("Error reading file:\n{}", reason);
}
std::string save_error_message(std::string_view reason) {
    return fmt::format("Error saving file:\n{}", reason);
}

namespace {

InputResult read_dump_or_text(std::optional<std::variant<TextDump, InputError>> dump, std::string_view text,
                              InputNotes* notes) {
    if (!dump) return parse_hex_text(text);
    if (auto* error = std::get_if<InputError>(&*dump)) return std::move(*error);
    TextDump& found = std::get<TextDump>(*dump);
    if (notes) notes->edid_count = found.edid_count;
    return digits_to_bytes(found.hex);  // digits alone: the dump finder keeps nothing else
}

}  // namespace

InputResult read_hex_text(std::string_view text, InputNotes* notes) {
    return read_dump_or_text(find_text_dump(text), text, notes);
}

InputResult read_edid_input(InputFormat format, std::span<const std::uint8_t> file_bytes, InputNotes* notes) {
    switch (format) {
        case InputFormat::xml: {
            auto blocks = scan_xml_blocks(text::decode_text_file(file_bytes));
            if (!blocks) return InputError{std::string(MSG_NO_XML_BLOCKS)};
            if (auto* error = std::get_if<InputError>(&*blocks)) return std::move(*error);
            return digits_to_bytes(std::get<std::string>(*blocks));
        }
        case InputFormat::text_hex: {
            const std::string text = text::decode_text_file(file_bytes);
            auto dump = find_text_dump(text);
            // Text without a single hex digit can only be a binary dump under a text name.
            if (!dump && !contains_hex_digit(text)) return binary_input(file_bytes);
            return read_dump_or_text(std::move(dump), text, notes);
        }
        case InputFormat::binary:
            break;
    }
    return binary_input(file_bytes);
}

InputResult read_edid_input(InputFormat format, Bytes&& file_bytes, InputNotes* notes) {
    if (format != InputFormat::binary || file_bytes.size() < EDID_MIN_BYTES)
        return read_edid_input(format, std::span<const std::uint8_t>(file_bytes), notes);
    return std::move(file_bytes);
}

}  // namespace vantrel
