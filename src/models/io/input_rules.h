#pragma once
// How bytes get in: routing a file by its extension, reading text hex dumps
// and XML BLOCK elements, and parsing hex text. Pure rules, shared by the
// window and vantrel-cli; every message is the user's text, word for word.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "base/field_value.h"

namespace vantrel {

enum class InputFormat { binary, text_hex, xml };

// The last path component's extension from its last dot, in lower case;
// leading dots of the name do not start one (".edid" has none).
std::string file_extension(std::string_view path);
InputFormat route_by_extension(std::string_view path);
// Bytes without a name to route by (standard input), by what they hold: raw
// bytes when they hold a control character no text has (a raw EDID starts
// with 00), XML when the text's first character is '<', a text dump
// otherwise, as a .txt file is read.
InputFormat route_by_content(std::span<const std::uint8_t> bytes);
// The last path component.
std::string file_name_of(std::string_view path);

// A refusal with the program's own message.
struct InputError {
    std::string message;
};
using InputResult = std::variant<Bytes, InputError>;

// How a file is read, as both programs' help texts tell it.
inline constexpr std::string_view FILE_FORMS_HELP =
    "Every FILE is loaded the way File > Open does, by its extension: .xml reads\n"
    "the hex in <BLOCKn> elements outside comments by their numbers (BLOCK0 first,\n"
    "then 1, 2, ... each once, each 256 digits, one 128-byte block; the last may\n"
    "hold the bytes after the last whole block), .txt and .edid read a hex dump\n"
    "(alone or among other text: lines of hex pairs, the output of xrandr\n"
    "--verbose, xxd, xxd -p or hexdump -C), anything else is read as raw binary\n"
    "EDID bytes. A dump starts at its EDID header (00 FF FF FF FF FF FF 00) and\n"
    "ends at a blank line, a line that is not hex or the next xrandr property,\n"
    "unless its base block announces blocks still to come (blocks under\n"
    "headings); with several EDIDs in one text, the first.\n";

inline constexpr std::string_view MSG_FILE_TOO_SMALL = "File is too small to be a valid EDID (< 128 bytes).";
inline constexpr std::string_view MSG_NO_XML_BLOCKS =
    "No EDID data found in XML.\nExpected <BLOCK0>hex</BLOCK0> format.";

// One line of a dump, trimmed: two hex digits, then one or more groups of
// white space and two hex digits, nothing else ("00 FF FF").
bool is_hex_line(std::string_view line);

// What a load found besides the bytes.
struct InputNotes {
    // The EDIDs in a text, counted by the dumps that start with the header;
    // where there are several, the bytes are the first one's.
    std::size_t edid_count = 0;
};
// " (first of N EDIDs)" when a text held several, empty otherwise: what the
// status line adds after "Loaded: ...".
std::string input_notes_suffix(const InputNotes& notes);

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
// The hex of the <BLOCKn>hex</BLOCKm> elements outside comments (<!-- -->),
// joined in the order of their numbers n: nullopt when there is none, the
// message of the first rule they break otherwise. The blocks are numbered 0,
// 1, 2, ... each once, and each holds 256 digits, its 128 bytes; the last
// after BLOCK0 may hold fewer pairs, the bytes after the last whole block
// that Export writes for a document of another length. The text is
// searched, not parsed as XML: the tag is in upper case, the content digits
// alone, the closing tag's number not compared.
std::optional<std::variant<std::string, InputError>> scan_xml_blocks(std::string_view text);
// Hex text to bytes, or the exact message of the first rule it breaks.
InputResult parse_hex_text(std::string_view hex_str);
// Text as a .txt file and a paste read it: the dump among its lines, or else
// the whole text, through parse_hex_text.
InputResult read_hex_text(std::string_view text, InputNotes* notes = nullptr);

// One byte as the byte editor takes it: one or two hex digits after trimming
// white space.
std::optional<std::uint8_t> parse_hex_byte(std::string_view text);

// A number as an offset is given: decimal, or hex after "0x" ("128", "0x80").
std::optional<std::int64_t> parse_number(std::string_view text);
// A byte value in the forms of an offset, 0 to 255: "12" is twelve, "0x0C"
// too. Hex without "0x" ("2A") is refused, never read as another number.
std::optional<std::uint8_t> parse_byte_value(std::string_view text);
inline constexpr std::string_view BYTE_VALUE_FORMS = "decimal 0 to 255 or hex 0x00 to 0xFF (12 or 0x0C)";

// The whole load of a file's bytes in one format: binary (refused under 128
// bytes), text hex (falls back to binary without any hex digit) or XML.
InputResult read_edid_input(InputFormat format, std::span<const std::uint8_t> file_bytes, InputNotes* notes = nullptr);
// The same, taking the file's bytes: raw bytes become the document's without
// a second copy (of up to 64 MiB).
InputResult read_edid_input(InputFormat format, Bytes&& file_bytes, InputNotes* notes = nullptr);
// The same, routed by the path's extension.
InputResult read_edid_input(std::string_view path, std::span<const std::uint8_t> file_bytes,
                            InputNotes* notes = nullptr);

// "Error reading file:\n{reason}" and "Error saving file:\n{reason}".
std::string read_error_message(std::string_view reason);
std::string save_error_message(std::string_view reason);
// A message as one line of a terminal: each run of line breaks becomes one
// blank ("Error reading file: No such file or directory").
std::string one_line(std::string_view message);

}  // namespace vantrel
