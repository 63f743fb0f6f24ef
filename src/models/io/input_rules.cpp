#include "io/input_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "layout/edid_layout.h"
#include "base/text_rules.h"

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

// What one line of a text is, as a dump goes.
enum class LineKind { other, pairs, digits, offsets, repeat };
struct LineShape {
    LineKind kind = LineKind::other;
    std::string_view hex = {};  // pairs, digits, offsets: from the first digit to the last, blanks between
    std::uint64_t offset = 0;
};

bool all_hex(std::string_view s) {
    for (char c : s)
        if (!is_ascii_hex(c)) return false;
    return !s.empty();
}

std::uint64_t hex_number(std::string_view digits) {
    std::uint64_t v = 0;
    for (char c : digits) v = v * 16 + static_cast<std::uint64_t>(text::hex_value(static_cast<unsigned char>(c)));
    return v;
}

// "00000000: 00ff ffff ...  chars" (groups of an even number of digits, one
// blank between them, two or more before the character column) or
// "00000000  00 ff ff ...  |chars|" (pairs alone, any blanks between them).
// An offset alone, the dump's length that closes some dumps, comes back
// without digits.
std::optional<LineShape> offset_line(std::string_view line) {
    std::size_t pos = 0;
    skip_space(line, pos);
    const std::size_t start = pos;
    while (pos < line.size() && is_ascii_hex(line[pos])) ++pos;
    if (pos - start < 4 || pos - start > 16) return std::nullopt;
    LineShape shape{LineKind::offsets, {}, hex_number(line.substr(start, pos - start))};
    const bool colon = pos < line.size() && line[pos] == ':';
    if (colon) ++pos;
    if (skip_space(line, pos) == 0 && !colon && pos < line.size()) return std::nullopt;
    if (pos == line.size()) return shape;

    const std::size_t first = pos;
    std::size_t end = first, group_digits = 0;
    while (pos < line.size()) {
        const std::size_t group = pos;
        while (pos < line.size() && is_ascii_hex(line[pos])) ++pos;
        const std::size_t digits = pos - group;
        std::size_t after = pos;
        const std::size_t gap = skip_space(line, after);
        // The character column can start with what looks like digits; a
        // group is whole digits up to white space or the line's end.
        if (digits == 0 || digits % 2 != 0 || (gap == 0 && after < line.size())) break;
        if (colon ? group_digits != 0 && digits > group_digits : digits != 2) break;
        end = pos;
        pos = after;
        if (colon && (gap > 1 || (group_digits != 0 && digits < group_digits))) break;
        if (group_digits == 0) group_digits = digits;
    }
    if (end == first) return std::nullopt;
    shape.hex = line.substr(first, end - first);
    return shape;
}

LineShape shape_of(std::string_view line) {
    if (const auto content = hex_line_content(line)) return {LineKind::pairs, *content};
    const std::string_view trimmed = text::trim(line);
    if (all_hex(trimmed)) return {LineKind::digits, trimmed};
    if (trimmed == "*") return {LineKind::repeat};
    if (const auto shape = offset_line(line)) return *shape;
    return {};
}

constexpr std::size_t MIN_DIGITS_LINE = 16;
// The "*" lines of one text never stand for more than a file may hold, so a
// few lines cannot claim gigabytes.
constexpr std::uint64_t MAX_REPEATED_BYTES = std::uint64_t{64} << 20;
constexpr std::string_view MSG_BAD_REPEAT =
    "The '*' line of the hex dump cannot be expanded: the offsets around it do not follow from its bytes.";

bool starts_with_header(std::string_view hex) {
    static constexpr std::string_view HEADER = "00ffffffffffff00";
    if (hex.size() < HEADER.size()) return false;
    for (std::size_t i = 0; i < HEADER.size(); ++i)
        if ((hex[i] | 0x20) != HEADER[i]) return false;
    return true;
}

void append_digits(std::string& out, std::string_view area) {
    for (char c : area)
        if (is_ascii_hex(c)) out.push_back(c);
}

// One part of a dump: consecutive lines of one form.
struct DumpPart {
    LineKind form = LineKind::other;
    std::string hex;
    std::optional<InputError> error;
    // Offsets: where the next line should start, the last line's digits
    // in `hex`, whether every offset so far followed from the bytes, a "*" waiting.
    std::uint64_t next_offset = 0;
    std::size_t last_start = 0, last_size = 0;
    bool offsets_follow = true, repeat = false, closed = false;
};

// The parts of one form joined.
struct DumpAccumulated {
    LineKind form = LineKind::other;
    std::string hex;
    std::optional<InputError> error;
    bool closed = false;  // the next EDID has begun
};

// Gathers the parts of a dump line by line and keeps what the dump needs:
// the first EDID's parts, or, while no part has shown a header, every part
// of the first part's form. Nothing else is kept, so a text of a million
// parts costs no more than its digits.
class DumpCollector {
public:
    void line(std::string_view line) {
        const LineShape shape = shape_of(line);
        if (part_ && continues(shape)) {
            add(shape);
            return;
        }
        close_part();
        if (starts_part(shape)) {
            part_.emplace();
            part_->form = shape.kind;
            add(shape);
        }
    }

    std::optional<std::variant<TextDump, InputError>> finish() {
        close_part();
        Accumulated* chosen = edid_ ? &*edid_ : first_form_ ? &*first_form_ : nullptr;
        if (!chosen) return std::nullopt;
        if (chosen->error) return std::variant<TextDump, InputError>(*chosen->error);
        return std::variant<TextDump, InputError>(TextDump{std::move(chosen->hex), edid_count_});
    }

private:
    using Kind = LineKind;
    using Part = DumpPart;
    using Accumulated = DumpAccumulated;

    static bool starts_part(const LineShape& s) {
        switch (s.kind) {
            case Kind::pairs:
                return s.hex.size() > 2;
            case Kind::digits:
                return s.hex.size() >= MIN_DIGITS_LINE;
            case Kind::offsets:
                return !s.hex.empty();
            default:
                return false;
        }
    }

    bool continues(const LineShape& s) const {
        if (part_->closed) return false;
        switch (part_->form) {
            case Kind::pairs:
                // A single pair is the last line of a dump whose length is odd.
                return s.kind == Kind::pairs || (s.kind == Kind::digits && s.hex.size() == 2);
            case Kind::digits:
                return s.kind == Kind::digits;
            case Kind::offsets:
                // The dump's closing offset may stand alone, as digits.
                return s.kind == Kind::offsets || s.kind == Kind::repeat ||
                       (s.kind == Kind::digits && s.hex.size() >= 4 && s.hex.size() <= 16);
            default:
                return false;
        }
    }

    void fail(std::string_view message) {
        if (!part_->error) part_->error = InputError{std::string(message)};
    }

    void add(const LineShape& s) {
        Part& p = *part_;
        if (p.form != Kind::offsets) {
            if (s.kind == Kind::digits && s.hex.size() % 2 != 0) fail(MSG_ODD_HEX);
            if (p.form == Kind::pairs && s.kind == Kind::digits) p.closed = true;
            append_digits(p.hex, s.hex);
            return;
        }
        if (s.kind == Kind::repeat) {
            p.repeat = true;
            return;
        }
        const std::uint64_t offset = s.kind == Kind::digits ? hex_number(s.hex) : s.offset;
        if (s.kind == Kind::digits || s.hex.empty()) p.closed = true;
        if (p.repeat) {
            p.repeat = false;
            expand_repeat(offset);
        } else if (!p.hex.empty() && offset != p.next_offset) {
            p.offsets_follow = false;
        }
        if (p.closed) return;
        p.last_start = p.hex.size();
        append_digits(p.hex, s.hex);
        p.last_size = p.hex.size() - p.last_start;
        p.next_offset = offset + p.last_size / 2;
    }

    void expand_repeat(std::uint64_t offset) {
        Part& p = *part_;
        const std::uint64_t line_bytes = p.last_size / 2;
        if (!p.offsets_follow || line_bytes == 0 || offset < p.next_offset ||
            (offset - p.next_offset) % line_bytes != 0 || offset - p.next_offset > repeat_budget_) {
            fail(MSG_BAD_REPEAT);
            return;
        }
        repeat_budget_ -= offset - p.next_offset;
        // The line once, then what is there doubled: a few copies, not one per line.
        const std::size_t add = static_cast<std::size_t>(offset - p.next_offset) * 2;
        if (add == 0) return;
        const std::size_t start = p.hex.size();
        p.hex.reserve(start + add);
        p.hex.append(p.hex, p.last_start, p.last_size);
        while (p.hex.size() - start < add) {
            const std::size_t have = p.hex.size() - start;
            p.hex.append(p.hex, start, std::min(have, add - have));
        }
    }

    void close_part() {
        if (!part_) return;
        Part p = std::move(*part_);
        part_.reset();
        if (p.repeat) fail_closed(p);
        const bool header = starts_with_header(p.hex);
        if (header) ++edid_count_;
        if (!edid_ && header) {
            first_form_.reset();
            edid_.emplace(Accumulated{p.form, std::move(p.hex), std::move(p.error)});
        } else if (edid_) {
            if (p.form != edid_->form || edid_->closed) return;
            if (header) {
                edid_->closed = true;
                return;
            }
            append(*edid_, p);
        } else if (!first_form_) {
            first_form_.emplace(Accumulated{p.form, std::move(p.hex), std::move(p.error)});
        } else if (p.form == first_form_->form) {
            append(*first_form_, p);
        }
    }

    static void fail_closed(Part& p) {
        if (!p.error) p.error = InputError{std::string(MSG_BAD_REPEAT)};
    }

    static void append(Accumulated& a, Part& p) {
        a.hex += p.hex;
        if (!a.error) a.error = std::move(p.error);
    }

    std::optional<Part> part_;
    std::optional<Accumulated> edid_, first_form_;
    std::size_t edid_count_ = 0;
    std::uint64_t repeat_budget_ = MAX_REPEATED_BYTES;
};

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

InputFormat route_by_content(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes)
        if (b < 0x09 || (b > 0x0D && b < 0x1C)) return InputFormat::binary;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark
    return text::trim(text).starts_with('<') ? InputFormat::xml : InputFormat::text_hex;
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

std::string input_notes_suffix(const InputNotes& notes) {
    if (notes.edid_count < 2) return {};
    return fmt::format(" (first of {} EDIDs)", notes.edid_count);
}

std::optional<std::variant<TextDump, InputError>> find_text_dump(std::string_view text) {
    DumpCollector dump;
    std::size_t start = 0;
    for (std::size_t pos = 0; pos <= text.size();) {
        const std::size_t brk = pos < text.size() ? line_break_at(text, pos) : 1;
        if (brk == 0) {
            ++pos;
            continue;
        }
        dump.line(text.substr(start, pos - start));
        pos += brk;
        start = pos;
    }
    return dump.finish();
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

InputResult read_edid_input(std::string_view path, std::span<const std::uint8_t> file_bytes, InputNotes* notes) {
    return read_edid_input(route_by_extension(path), file_bytes, notes);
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

std::optional<std::int64_t> parse_number(std::string_view text) {
    if (auto hex = text::parse_prefixed_hex(text)) return hex;
    return text::parse_decimal(text);
}

std::optional<std::uint8_t> parse_byte_value(std::string_view text) {
    const std::optional<std::int64_t> v = parse_number(text);
    if (!v || *v < 0 || *v > 0xFF) return std::nullopt;
    return static_cast<std::uint8_t>(*v);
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
    return parse_hex_text(found.hex);
}

}  // namespace

InputResult read_hex_text(std::string_view text, InputNotes* notes) {
    return read_dump_or_text(find_text_dump(text), text, notes);
}

InputResult read_edid_input(InputFormat format, std::span<const std::uint8_t> file_bytes, InputNotes* notes) {
    switch (format) {
        case InputFormat::xml: {
            const std::optional<std::string> hex = scan_xml_blocks(text::decode_text_file(file_bytes));
            if (!hex) return InputError{std::string(MSG_NO_XML_BLOCKS)};
            return parse_hex_text(*hex);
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
