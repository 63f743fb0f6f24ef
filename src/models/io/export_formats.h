#pragma once
// The forms an EDID is written out in, besides the raw bytes: each text form
// is one the program's own input rules read back to the same bytes.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/field_value.h"

namespace vantrel {

enum class ExportFormat { hex, c_array, xml, binary };

// "hex", "c", "xml" or "bin"; nullopt for any other name.
std::optional<ExportFormat> export_format_named(std::string_view name);

// 16 upper-case pairs a line, separated by single blanks, each line ended by
// LF: what the .txt reader and the paste take back.
std::string export_hex(std::span<const std::uint8_t> bytes);
// "/* N bytes */", then "static const unsigned char edid[N] = {", 16 values
// a line ("0x00, 0xFF, ..."), "};". The .txt reader refuses the declaration;
// the text between the braces, pasted alone, reads back.
std::string export_c_array(std::span<const std::uint8_t> bytes);
// An XML declaration and an <EDID> root holding one <BLOCKn> element of hex
// per 128-byte block, a last short block in an element of its own: the form
// File > Open reads from .xml files.
std::string export_xml(std::span<const std::uint8_t> bytes);

// The file content of `bytes` in `format`.
Bytes export_bytes(ExportFormat format, std::span<const std::uint8_t> bytes);

}  // namespace vantrel
