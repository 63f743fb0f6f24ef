// Header, vendor and product identity, version and extension count of the base block.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "base/bit_utils.h"
#include "base/format_text.h"
#include "base/text_rules.h"
#include "codecs/edid_fields.h"
#include "layout/edid_layout.h"

namespace vantrel {

namespace {

// A decimal integer as typed, or InvalidValue without a message of its own.
std::int64_t read_decimal(const std::string& text) {
    const std::optional<std::int64_t> v = text::parse_decimal(text);
    if (!v) throw InvalidValue();
    return *v;
}

// A decimal integer that must lie in [lo, hi]; `message` is the refusal text (nullptr: generic).
std::int64_t read_in_range(const std::string& text, std::int64_t lo, std::int64_t hi, const char* message) {
    const std::int64_t v = read_decimal(text);
    if (v < lo || v > hi) throw message ? InvalidValue(message) : InvalidValue();
    return v;
}

Bytes one_byte(std::int64_t v) {
    return Bytes{static_cast<std::uint8_t>(v)};
}

Decoded decimal_byte(ByteSpan data) {
    const int v = data[0];
    return {Value(v), format_text(FMT_COMPILE("{}"), v)};
}

}  // namespace

Decoded decode_header(FixedBytes<8> data) {
    const bool valid = std::equal(data.begin(), data.end(), EDID_HEADER.begin());
    return {Value(valid), valid ? "Valid" : "INVALID"};
}

Decoded decode_manufacturer_id(FixedBytes<2> data) {
    const unsigned word = (static_cast<unsigned>(data[0]) << 8) | data[1];
    // Bit 15 is reserved; each 5-bit group maps 1..26 to A..Z (0 and 27..31 to '@' and '['..'_').
    std::string id{static_cast<char>(64 + bits(word, 14, 10)), static_cast<char>(64 + bits(word, 9, 5)),
                   static_cast<char>(64 + bits(word, 4, 0))};
    return {Value(id), id};
}

Bytes encode_manufacturer_id(const std::string& text) {
    const std::string upper = text::to_upper_ascii(text);
    const std::string_view id = text::trim(upper);
    const auto is_letter = [](char c) { return c >= 'A' && c <= 'Z'; };
    if (id.size() != 3 || !is_letter(id[0]) || !is_letter(id[1]) || !is_letter(id[2]))
        throw InvalidValue("Manufacturer ID must be exactly 3 letters");
    const unsigned word = (static_cast<unsigned>(id[0] - 'A' + 1) << 10) |
                          (static_cast<unsigned>(id[1] - 'A' + 1) << 5) | static_cast<unsigned>(id[2] - 'A' + 1);
    return Bytes{static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word & 0xFF)};
}

Decoded decode_product_code(FixedBytes<2> data) {
    const int code = data[0] | (data[1] << 8);
    return {Value(code), format_text(FMT_COMPILE("0x{:04X} ({})"), code, code)};
}

Bytes encode_product_code(const std::string& text) {
    const std::string_view t = text::trim(text);
    const bool hex = t.size() >= 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X');
    const std::optional<std::int64_t> v = hex ? text::parse_prefixed_hex(t) : text::parse_decimal(t);
    if (!v) throw InvalidValue();
    if (*v < 0 || *v > 0xFFFF) throw InvalidValue("Product code must be 0-65535");
    return Bytes{static_cast<std::uint8_t>(*v & 0xFF), static_cast<std::uint8_t>(*v >> 8)};
}

Decoded decode_serial_number(FixedBytes<4> data) {
    const std::uint32_t serial = data[0] | (static_cast<std::uint32_t>(data[1]) << 8) |
                                 (static_cast<std::uint32_t>(data[2]) << 16) |
                                 (static_cast<std::uint32_t>(data[3]) << 24);
    return {Value(serial), serial == 0 ? std::string("Not specified") : format_text(FMT_COMPILE("{}"), serial)};
}

Bytes encode_serial_number(const std::string& text) {
    const auto v =
        static_cast<std::uint32_t>(read_in_range(text, 0, 0xFFFFFFFFLL, "Serial number must be 0-4294967295"));
    return Bytes{static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v >> 16),
                 static_cast<std::uint8_t>(v >> 24)};
}

Decoded decode_manufacture_week(FixedBytes<1> data) {
    const int week = data[0];
    if (week == 0) return {Value(week), "Not specified"};
    if (week == MODEL_YEAR_WEEK) return {Value(week), "Model year flag"};
    return {Value(week), format_text(FMT_COMPILE("Week {}"), week)};
}

int last_manufacture_week(int edid_revision) {
    return edid_revision >= 4 ? 54 : 53;
}

Bytes encode_manufacture_week(const std::string& text, int edid_revision) {
    const int last = last_manufacture_week(edid_revision);
    const std::int64_t week = read_decimal(text);
    if ((week < 0 || week > last) && week != MODEL_YEAR_WEEK)
        throw InvalidValue(
            format_text(FMT_COMPILE("Week must be 1-{}, 0 for none or {} for a model year"), last, MODEL_YEAR_WEEK));
    return one_byte(week);
}

Decoded decode_manufacture_year(FixedBytes<1> data) {
    const int year = 1990 + data[0];
    return {Value(year), format_text(FMT_COMPILE("{}"), year)};
}

Bytes encode_manufacture_year(const std::string& text) {
    // Checked on the year itself: the typed number may be anywhere in the 64-bit range.
    return one_byte(read_in_range(text, 1990, 1990 + 255, "Year must be 1990-2245") - 1990);
}

Decoded decode_edid_version(FixedBytes<1> data) {
    return decimal_byte(data);
}
Bytes encode_edid_version(const std::string& text) {
    return one_byte(read_in_range(text, 0, 255, nullptr));
}
Decoded decode_edid_revision(FixedBytes<1> data) {
    return decimal_byte(data);
}
Bytes encode_edid_revision(const std::string& text) {
    return one_byte(read_in_range(text, 0, 255, nullptr));
}
Decoded decode_extension_count(FixedBytes<1> data) {
    return decimal_byte(data);
}
Bytes encode_extension_count(const std::string& text) {
    return one_byte(read_in_range(text, 0, 255, nullptr));
}

}  // namespace vantrel
