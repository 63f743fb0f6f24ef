#include "io/input_routing.h"

#include "base/text_rules.h"

namespace vantrel {

std::string file_name_of(std::string_view path) {
    const std::size_t slash = path.find_last_of('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string file_extension(std::string_view path) {
    std::string name = file_name_of(path);
    const std::size_t first = name.find_first_not_of('.');
    if (first == std::string::npos) return {};
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot < first) return {};
    std::string ext = name.substr(dot);
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

InputFormat route_by_content(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t b : bytes)
        if (b < 0x09 || (b > 0x0D && b < 0x1C)) return InputFormat::binary;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a byte-order mark
    return text::trim(text).starts_with('<') ? InputFormat::xml : InputFormat::text_hex;
}

InputFormat route_by_extension(std::string_view path) {
    const std::string ext = file_extension(path);
    if (ext == ".xml") return InputFormat::xml;
    if (ext == ".txt" || ext == ".edid") return InputFormat::text_hex;
    return InputFormat::binary;
}

}  // namespace vantrel
