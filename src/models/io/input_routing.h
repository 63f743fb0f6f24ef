#pragma once
// Which reader takes a file: by its name's extension, or for bytes without a
// name by what they hold.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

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

}  // namespace vantrel
