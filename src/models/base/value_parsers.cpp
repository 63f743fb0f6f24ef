#include "base/value_parsers.h"

#include "base/text_rules.h"

namespace vantrel {

std::optional<std::uint8_t> parse_hex_byte(std::string_view text) {
    const std::string_view t = text::trim(text);
    if (t.empty() || t.size() > 2) return std::nullopt;
    int value = 0;
    for (char ch : t) {
        const int digit = text::hex_value(static_cast<unsigned char>(ch));
        if (digit < 0) return std::nullopt;
        value = value * 16 + digit;
    }
    return static_cast<std::uint8_t>(value);
}

std::optional<std::int64_t> parse_number(std::string_view text) {
    if (auto hex = text::parse_prefixed_hex(text)) return hex;
    return text::parse_decimal(text);
}

std::optional<std::uint8_t> parse_byte_value(std::string_view text) {
    const std::optional<std::int64_t> v = parse_number(text);
    if (!v || *v < 0 || *v > 0xFF) return std::nullopt;
    return static_cast<std::uint8_t>(*v);
}

std::optional<std::int64_t> parse_count_with_unit(std::string_view text, std::string_view unit) {
    std::string_view t = text::trim(text);
    if (t.size() > unit.size() && text::to_upper_ascii(t.substr(t.size() - unit.size())) == text::to_upper_ascii(unit))
        t = t.substr(0, t.size() - unit.size());
    return text::parse_decimal(t);
}

}  // namespace vantrel
