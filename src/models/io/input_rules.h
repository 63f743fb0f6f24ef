#pragma once
// How bytes get in: the whole load of a file's bytes in the format its
// routing gives (input_routing), through the dump finder (text_dump), the
// XML scan (xml_blocks) or hex text, and the messages of reading and saving.
// Pure rules, shared by the window and vantrel-cli; every message is the
// user's text, word for word.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "base/field_value.h"
#include "io/input_error.h"
#include "io/input_routing.h"

namespace vantrel {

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

// What a load found besides the bytes.
struct InputNotes {
    // The EDIDs in a text, counted by the dumps that start with the header;
    // where there are several, the bytes are the first one's.
    std::size_t edid_count = 0;
};
// " (first of N EDIDs)" when a text held several, empty otherwise: what the
// status line adds after "Loaded: ...".
std::string input_notes_suffix(const InputNotes& notes);

// Hex text to bytes, or the exact message of the first rule it breaks.
InputResult parse_hex_text(std::string_view hex_str);
// Text as a .txt file and a paste read it: the dump among its lines, or else
// the whole text, through parse_hex_text.
InputResult read_hex_text(std::string_view text, InputNotes* notes = nullptr);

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
