#include "io/text_dump.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <utility>

#include "base/text_rules.h"
#include "io/file_io.h"
#include "io/text_scan.h"
#include "layout/cta_layout.h"
#include "layout/edid_layout.h"

namespace vantrel {

using namespace text_scan;

namespace {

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

    // Whether the dump so far is whole blocks, fewer than the EDID announces
    // after its base block (extension_block_count, read from the first two).
    [[nodiscard]] bool edid_wants_more() const {
        const std::string& hex = edid_->hex;
        constexpr std::size_t BLOCK_DIGITS = 2 * BLOCK_SIZE;
        if (edid_->closed || hex.empty() || hex.size() % BLOCK_DIGITS != 0) return false;
        std::array<std::uint8_t, 2 * BLOCK_SIZE> head{};
        const std::size_t n = std::min(head.size(), hex.size() / 2);
        for (std::size_t i = 0; i < n; ++i)
            head[i] = static_cast<std::uint8_t>(hex_number(std::string_view(hex).substr(2 * i, 2)));
        const std::size_t extensions = extension_block_count(std::span<const std::uint8_t>(head.data(), n)).blocks;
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

    [[nodiscard]] bool continues(const LineShape& s) const {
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

}  // namespace

bool is_hex_line(std::string_view line) {
    return hex_line_content(line).has_value();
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

}  // namespace vantrel
