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

#include "field_value.h"

namespace vantrel {

enum class InputFormat { binary, text_hex, xml };

// The last path component's extension from its last dot, in lower case;
// leading dots of the name do not start one (".edid" has none).
std::string file_extension(std::string_view path);
InputFormat route_by_extension(std::string_view path);
// The last path component.
std::string file_name_of(std::string_view path);

// A refusal with the program's own message.
struct InputError {
    std::string message;
};
using InputResult = std::variant<Bytes, InputError>;

inline constexpr std::string_view MSG_FILE_TOO_SMALL = "File is too small to be a valid EDID (< 128 bytes).";
inline constexpr std::string_view MSG_NO_XML_BLOCKS =
    "No EDID data found in XML.\nExpected <BLOCK0>hex</BLOCK0> format.";

// One line of a dump, trimmed: two hex digits, then one or more groups of
// white space and two hex digits, nothing else ("00 FF FF").
bool is_hex_line(std::string_view line);
// Splits at LF, CR, CR LF, VT, FF, 1C-1E, U+0085, U+2028, U+2029 and keeps
// only the hex lines ("00 FF FF ..."), joined by single blanks; the text
// unchanged when it has none.
std::string filter_text_dump(std::string_view text);
bool contains_hex_digit(std::string_view text);
// Joins the hex content of every <BLOCKn>hex</BLOCKm> element in file order;
// nullopt when there is none.
std::optional<std::string> scan_xml_blocks(std::string_view text);
// Hex text to bytes, or the exact message of the first rule it breaks.
InputResult parse_hex_text(std::string_view hex_str);

// One byte as the byte editor takes it: one or two hex digits after trimming
// white space.
std::optional<std::uint8_t> parse_hex_byte(std::string_view text);

// The whole load of a file's bytes in one format: binary (refused under 128
// bytes), text hex (falls back to binary without any hex digit) or XML.
InputResult read_edid_input(InputFormat format, std::span<const std::uint8_t> file_bytes);
// The same, taking the file's bytes: raw bytes become the document's without
// a second copy (of up to 64 MiB).
InputResult read_edid_input(InputFormat format, Bytes&& file_bytes);
// The same, routed by the path's extension.
InputResult read_edid_input(std::string_view path, std::span<const std::uint8_t> file_bytes);

// "Error reading file:\n{reason}" and "Error saving file:\n{reason}".
std::string read_error_message(std::string_view reason);
std::string save_error_message(std::string_view reason);

}  // namespace vantrel
