#include "io/input_rules.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "base/text_rules.h"
#include "io/file_io.h"
#include "layout/edid_layout.h"

namespace vantrel {

namespace {

constexpr std::string_view MSG_INVALID_HEX_DATA = "Invalid hex data. Only hex characters (0-9, A-F) are accepted.";
constexpr std::string_view MSG_ODD_HEX = "Hex string must have an even number of characters.";
constexpr std::string_view MSG_HEX_TOO_SHORT = "Data is too short to be a valid EDID (need at least 128 bytes).";
constexpr std::size_t EDID_MIN_BYTES = BLOCK_SIZE;

// Each byte's value as a hex digit, 0xFF for the others: dumps run to
// megabytes, and a table costs no branch a digit.
constexpr std::array<std::uint8_t, 256> HEX_DIGIT_VALUES = [] {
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

bool is_ascii_hex(char c) {
    return digit_value(c) != 0xFF;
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
// The most bytes a dump gives: what the largest file read could hold as bare
// digits, two a byte. A "*" line never makes a text give more, so a few lines
// cannot claim gigabytes.
constexpr std::uint64_t MAX_DUMP_BYTES = MAX_READ_BYTES / 2;
static_assert(MAX_DUMP_BYTES == std::uint64_t{32} << 20 && MAX_READ_BYTES == std::size_t{64} << 20,
              "MSG_REPEAT_TOO_LARGE names both sizes");
constexpr std::string_view MSG_BAD_REPEAT =
    "The '*' line of the hex dump cannot be expanded: the offsets around it do not follow from its bytes.";
constexpr std::string_view MSG_REPEAT_TOO_LARGE =
    "The '*' line of the hex dump cannot be expanded: the dump would grow past 32 MiB, the most a text file "
    "(of at most 64 MiB) can hold.";

constexpr std::size_t HEADER_DIGITS = 2 * EDID_HEADER.size();

// Whether the first 16 hex digits of `area`, blanks between them skipped,
// are the EDID header.
bool header_at_start(std::string_view area) {
    std::size_t matched = 0;
    for (char c : area) {
        const std::uint8_t digit = digit_value(c);
        if (digit == 0xFF) continue;
        const std::uint8_t byte = EDID_HEADER[matched / 2];
        if (digit != (matched % 2 == 0 ? byte >> 4 : byte & 0x0F)) return false;
        if (++matched == HEADER_DIGITS) return true;
    }
    return false;
}

void append_digits(std::string& out, std::string_view area) {
    for (char c : area)
        if (is_ascii_hex(c)) out.push_back(c);
}

// One part of a text: consecutive lines of one form. A dump is the part from
// the line where the EDID header starts (or, without a header anywhere, the
// first part) to the part's end, and the later parts of its form that its
// base block says are still to come.
struct DumpPart {
    LineKind form = LineKind::other;
    // The dump's digits, while the part is kept; before that, the first
    // digits of a part whose first line is too short to hold the header.
    std::string hex;
    std::optional<InputError> error;
    // Kept: its digits are gathered and its rules checked. Only the first part
    // of a text is kept from its start, the first part with a header from there.
    bool kept = false;
    bool header = false;
    bool continuation = false;   // kept to join the dump before it, whose EDID is not whole yet
    bool edid_property = false;  // the value of xrandr's EDID property, whole by itself
    bool start_decided = false;  // whether the part starts with the header is known
    bool has_lines = false;      // a line of digits was read
    // Offsets: where the next line should start, the last line's digits in
    // `hex`, whether every offset so far followed from the bytes, a "*" waiting.
    std::uint64_t next_offset = 0;
    std::size_t last_start = 0, last_size = 0;
    bool offsets_follow = true, repeat = false, closed = false;
};

// Gathers a text's dump line by line: the first part that holds an EDID
// header, from its header on, or while none has shown one, the first part.
// A dump of whole blocks, fewer than its base block's extension count
// announces, goes on with the next part of its form (blocks under headings,
// as in a report), unless it is the value of xrandr's EDID property, which
// the next property ends; other parts are only looked at for a header, to count the
// EDIDs, so a text of a million parts costs no more than its dump's digits.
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
            part_->continuation = edid_ && edid_->form == shape.kind && edid_wants_more();
            part_->kept = !first_part_seen_ || part_->continuation;
            part_->edid_property = after_edid_label_;
            first_part_seen_ = true;
            add(shape);
        }
        after_edid_label_ = shape.kind == Kind::other && text::trim(line) == "EDID:";
    }

    std::optional<std::variant<TextDump, InputError>> finish() {
        close_part();
        Chosen* chosen = edid_ ? &*edid_ : first_part_ ? &*first_part_ : nullptr;
        if (!chosen) return std::nullopt;
        if (chosen->error) return std::variant<TextDump, InputError>(*chosen->error);
        return std::variant<TextDump, InputError>(TextDump{std::move(chosen->hex), edid_count_});
    }

private:
    using Kind = LineKind;
    using Part = DumpPart;
    struct Chosen {
        std::string hex;
        std::optional<InputError> error;
        LineKind form = LineKind::other;
        bool closed = false;  // the next EDID has begun, or xrandr's next property
    };

    // Whether the dump so far is whole blocks, fewer than the base block's
    // byte 126 announces after it.
    bool edid_wants_more() const {
        const std::string& hex = edid_->hex;
        constexpr std::size_t BLOCK_DIGITS = 2 * BLOCK_SIZE, COUNT_DIGIT = 2 * EXTENSION_COUNT_OFFSET;
        if (edid_->closed || hex.empty() || hex.size() % BLOCK_DIGITS != 0) return false;
        const auto extensions = static_cast<std::size_t>(hex_number(std::string_view(hex).substr(COUNT_DIGIT, 2)));
        return hex.size() / BLOCK_DIGITS < 1 + extensions;
    }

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
        if (part_->kept && !part_->error) part_->error = InputError{std::string(message)};
    }

    // The part holds an EDID from `start` in `hex` on: from its start, or
    // from a later line, when what came before it, and what that broke, is
    // not the dump's.
    void begin_edid(std::size_t start, bool later_line) {
        Part& p = *part_;
        p.header = true;
        if (edid_) return;  // counted only
        p.kept = true;
        if (!later_line) return;
        p.hex.erase(0, start);
        p.error.reset();
        p.offsets_follow = true;
    }

    void add(const LineShape& s) {
        Part& p = *part_;
        if (s.kind == Kind::repeat) {
            p.repeat = true;
            return;
        }
        std::uint64_t offset = 0;
        if (p.form == Kind::offsets) {
            offset = s.kind == Kind::digits ? hex_number(s.hex) : s.offset;
            const bool closing = s.kind == Kind::digits || s.hex.empty();
            if (closing) p.closed = true;
            if (p.repeat) {
                p.repeat = false;
                expand_repeat(offset);
                if (!p.kept) p.start_decided = true;  // what a '*' stands for is not gathered
            } else if (p.has_lines && offset != p.next_offset) {
                p.offsets_follow = false;
            }
            if (closing) return;
        } else if (p.form == Kind::pairs && s.kind == Kind::digits) {
            p.closed = true;
        }

        const bool later_header = p.has_lines && header_at_start(s.hex);
        const std::size_t start = p.hex.size();
        const bool gather = p.kept || !p.start_decided || later_header;
        if (gather) append_digits(p.hex, s.hex);
        const std::size_t size = gather ? p.hex.size() - start : digit_count(s.hex);
        // Whether the part starts with the header is known once it holds 16 digits.
        if (!p.start_decided && p.hex.size() >= HEADER_DIGITS) {
            p.start_decided = true;
            if (header_at_start(p.hex)) begin_edid(0, false);
        }
        if (!p.header && later_header) begin_edid(start, true);
        if (!p.kept && p.start_decided) p.hex.clear();

        if (p.form != Kind::offsets && size % 2 != 0) fail(MSG_ODD_HEX);
        p.has_lines = true;
        p.last_start = p.hex.size() - std::min(size, p.hex.size());
        p.last_size = size;
        p.next_offset = offset + size / 2;
    }

    static std::size_t digit_count(std::string_view area) {
        return static_cast<std::size_t>(std::count_if(area.begin(), area.end(), is_ascii_hex));
    }

    void expand_repeat(std::uint64_t offset) {
        Part& p = *part_;
        const std::uint64_t line_bytes = p.last_size / 2;
        if (!p.offsets_follow || line_bytes == 0 || offset < p.next_offset ||
            (offset - p.next_offset) % line_bytes != 0) {
            fail(MSG_BAD_REPEAT);
            return;
        }
        if (!p.kept) return;
        // Refused before a byte is added: the dump's bytes so far and the repeat's.
        const std::uint64_t dump_bytes = (p.hex.size() + (p.continuation ? edid_->hex.size() : 0)) / 2;
        if (offset - p.next_offset > MAX_DUMP_BYTES - std::min(MAX_DUMP_BYTES, dump_bytes)) {
            fail(MSG_REPEAT_TOO_LARGE);
            return;
        }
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
        if (part_->repeat) fail(MSG_BAD_REPEAT);  // a '*' with nothing after it
        Part p = std::move(*part_);
        part_.reset();
        if (p.header) ++edid_count_;
        if (!p.kept) return;
        if (p.continuation) {
            if (p.header) {
                edid_->closed = true;
            } else {
                edid_->hex += p.hex;
                if (!edid_->error) edid_->error = std::move(p.error);
            }
        } else if (p.header) {
            first_part_.reset();
            edid_.emplace(Chosen{std::move(p.hex), std::move(p.error), p.form, p.edid_property});
        } else {
            first_part_.emplace(Chosen{std::move(p.hex), std::move(p.error), p.form});
        }
    }

    std::optional<Part> part_;
    std::optional<Chosen> edid_, first_part_;
    bool first_part_seen_ = false;
    bool after_edid_label_ = false;  // the line before was "EDID:", as xrandr --verbose prints its property
    std::size_t edid_count_ = 0;
};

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

std::optional<std::variant<std::string, InputError>> scan_xml_blocks(std::string_view text) {
    static constexpr std::string_view OPEN = "<BLOCK";
    static constexpr std::string_view CLOSE = "</BLOCK";
    static constexpr std::string_view COMMENT_OPEN = "<!--";
    static constexpr std::string_view COMMENT_CLOSE = "-->";
    auto digits_then_gt = [&](std::size_t pos) -> std::size_t {  // position after '>', or npos
        const std::size_t first = pos;
        while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos;
        if (pos == first || pos >= text.size() || text[pos] != '>') return std::string_view::npos;
        return pos + 1;
    };

    struct Block {
        std::string_view number;  // the opening tag's digits, leading zeros left out
        std::string_view tag;     // as written
        std::string_view hex;
    };
    std::vector<Block> blocks;
    std::size_t pos = 0;
    while ((pos = text.find('<', pos)) != std::string_view::npos) {
        if (text.substr(pos, COMMENT_OPEN.size()) == COMMENT_OPEN) {
            // A comment runs to its "-->", or to the end of an unclosed one.
            const std::size_t end = text.find(COMMENT_CLOSE, pos + COMMENT_OPEN.size());
            if (end == std::string_view::npos) break;
            pos = end + COMMENT_CLOSE.size();
            continue;
        }
        // Every step below only moves forward, and a failed attempt resumes
        // one past its '<', so the scan stays linear.
        const std::size_t attempt = pos;
        pos = attempt + 1;
        if (text.substr(attempt, OPEN.size()) != OPEN) continue;
        const std::size_t number = attempt + OPEN.size();
        const std::size_t content = digits_then_gt(number);
        if (content == std::string_view::npos) continue;
        std::size_t end = content;
        while (end < text.size() && is_ascii_hex(text[end])) ++end;
        if (end == content || text.substr(end, CLOSE.size()) != CLOSE) continue;
        const std::size_t after = digits_then_gt(end + CLOSE.size());
        if (after == std::string_view::npos) continue;
        std::string_view digits = text.substr(number, content - 1 - number);
        const std::string_view tag = digits;
        while (digits.size() > 1 && digits.front() == '0') digits.remove_prefix(1);
        blocks.push_back(Block{digits, tag, text.substr(content, end - content)});
        pos = after;
    }
    if (blocks.empty()) return std::nullopt;

    // By number; the blocks of one number in file order, for the message.
    std::stable_sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) {
        return a.number.size() != b.number.size() ? a.number.size() < b.number.size() : a.number < b.number;
    });
    auto tag = [](std::string_view digits) { return fmt::format("<BLOCK{}>", text::quoted_piece(digits)); };
    std::string joined;
    joined.reserve(blocks.size() * 2 * BLOCK_SIZE);
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const Block& b = blocks[i];
        const std::string expected = fmt::format("{}", i);
        if (b.number != expected) {
            if (i == 0)
                return InputError{
                    fmt::format("The XML has no <BLOCK0>, the EDID's base block: its first block is {}.", tag(b.tag))};
            if (b.number == blocks[i - 1].number)
                return InputError{fmt::format("The XML has {} twice: each block stands once.", tag(b.tag))};
            return InputError{
                fmt::format("The XML has no <BLOCK{}>: after {} comes {}; blocks are numbered from 0 "
                            "without a gap.",
                            i, tag(blocks[i - 1].tag), tag(b.tag))};
        }
        // The last block may hold the bytes after the last whole one, as Export writes them.
        const bool last = i + 1 == blocks.size() && i > 0;
        if (b.hex.size() != 2 * BLOCK_SIZE && !(last && b.hex.size() < 2 * BLOCK_SIZE && b.hex.size() % 2 == 0))
            return InputError{fmt::format("{} in the XML holds {} hex digits; a block is {} bytes, {} digits.",
                                          tag(b.tag), b.hex.size(), BLOCK_SIZE, 2 * BLOCK_SIZE)};
        joined.append(b.hex);
    }
    return joined;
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
