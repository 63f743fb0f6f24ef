#include "io/save_rules.h"

#include <fmt/format.h>

#include "base/text_rules.h"
#include "io/input_rules.h"

namespace vantrel {

std::string raw_save_name(std::string_view file_name) {
    std::string name = file_name_of(file_name);
    if (route_by_extension(name) == InputFormat::binary) return name;
    // A text or XML name has an extension, so a dot that is not the first character.
    return name.substr(0, name.find_last_of('.')) + ".bin";
}

std::optional<RawSaveRefusal> raw_save_refusal(std::string_view path) {
    const InputFormat reads_as = route_by_extension(path);
    if (reads_as == InputFormat::binary) return std::nullopt;
    const bool xml = reads_as == InputFormat::xml;
    return RawSaveRefusal{
        fmt::format("A save writes raw EDID bytes, and Vantrel reads a file named \"{}\" as {}: it could not open "
                    "the saved file again.",
                    text::visible(file_name_of(path)), xml ? "XML" : "hex text"),
        xml ? ExportFormat::xml : ExportFormat::hex};
}

}  // namespace vantrel
