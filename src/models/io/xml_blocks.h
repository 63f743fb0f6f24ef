#pragma once
// The EDID's blocks in an XML file: the hex of its <BLOCKn> elements.

#include <optional>
#include <string>
#include <string_view>
#include <variant>

#include "io/input_error.h"

namespace vantrel {

// The hex of the <BLOCKn>hex</BLOCKm> elements outside comments (<!-- -->),
// joined in the order of their numbers n: nullopt when there is none, the
// message of the first rule they break otherwise. The blocks are numbered 0,
// 1, 2, ... each once, and each holds 256 digits, its 128 bytes; the last
// after BLOCK0 may hold fewer pairs, the bytes after the last whole block
// that Export writes for a document of another length. The text is
// searched, not parsed as XML: the tag is in upper case, the content digits
// alone, the closing tag's number not compared.
std::optional<std::variant<std::string, InputError>> scan_xml_blocks(std::string_view text);

}  // namespace vantrel
