#pragma once
// The typed values a field or an edit takes as text: a number, a byte value,
// one byte of hex.

#include <cstdint>
#include <optional>
#include <string_view>

namespace vantrel {

// One byte as the byte editor takes it: one or two hex digits after trimming
// white space.
std::optional<std::uint8_t> parse_hex_byte(std::string_view text);

// A number as an offset is given: decimal, or hex after "0x" ("128", "0x80").
std::optional<std::int64_t> parse_number(std::string_view text);
// A byte value in the forms of an offset, 0 to 255: "12" is twelve, "0x0C"
// too. Hex without "0x" ("2A") is refused, never read as another number.
std::optional<std::uint8_t> parse_byte_value(std::string_view text);
// A whole number as a field shows it, with its unit or without ("75 Hz",
// "75hz", "75"): the unit is matched in any letter case.
std::optional<std::int64_t> parse_count_with_unit(std::string_view text, std::string_view unit);
inline constexpr std::string_view BYTE_VALUE_FORMS = "decimal 0 to 255 or hex 0x00 to 0xFF (12 or 0x0C)";

}  // namespace vantrel
