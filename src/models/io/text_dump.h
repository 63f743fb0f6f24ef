#pragma once
// The hex dump among the lines of a text, in the forms people copy.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "io/input_error.h"

namespace vantrel {

// One line of a dump, trimmed: two hex digits, then one or more groups of
// white space and two hex digits, nothing else ("00 FF FF").
bool is_hex_line(std::string_view line);

// The hex dump among the lines of a text (split at LF, CR, CR LF, VT, FF,
// 1C-1E, U+0085, U+2028, U+2029), in any of the forms people copy:
// - lines of blank-separated pairs ("00 FF FF ..."), the last one of a dump
//   may hold one pair;
// - lines of hex digits alone, a part's first line at least 16 digits
//   (xrandr --verbose's indented 32-digit lines, xxd -p);
// - lines with a leading offset of 4 to 16 hex digits, its colon and groups
//   of digits ("00000000: 00ff ffff ...", xxd) or its blanks and pairs
//   ("00000000  00 ff ff ...  |...|", hexdump -C), the character column
//   ignored; a "*" line repeats the line before it up to the next offset, and
//   an offset alone closes the dump.
// Consecutive lines of one form make a part; any other line ends it: a blank
// line, prose, a line of another form, the next property of an xrandr
// listing. A dump starts at the EDID header, at the start of a part or of a
// later line of it (the lines above it, a checksum say, are left out), and
// ends with its part: the dump is the first part that holds a header, from
// there. Without a header anywhere, it is the first part. The EDIDs are
// counted by the parts that hold a header.
struct TextDump {
    std::string hex;  // the digits alone
    std::size_t edid_count = 0;
};
// nullopt when the text holds no dump; the message of the first rule the
// dump breaks (a line of an odd number of digits, a "*" whose offsets do not
// follow from the bytes or that would grow the dump past 32 MiB, what a text
// file of 64 MiB can hold as digits) otherwise.
std::optional<std::variant<TextDump, InputError>> find_text_dump(std::string_view text);
bool contains_hex_digit(std::string_view text);

}  // namespace vantrel
