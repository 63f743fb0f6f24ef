#include "io/export_formats.h"

#include <fmt/format.h>

#include <algorithm>
#include <iterator>

#include "base/text_rules.h"
#include "layout/edid_layout.h"

namespace vantrel {

namespace {

constexpr std::size_t BYTES_PER_LINE = 16;

}  // namespace

std::optional<ExportFormat> export_format_named(std::string_view name) {
    if (name == "hex") return ExportFormat::hex;
    if (name == "c") return ExportFormat::c_array;
    if (name == "xml") return ExportFormat::xml;
    if (name == "bin") return ExportFormat::binary;
    return std::nullopt;
}

std::string export_hex(std::span<const std::uint8_t> bytes) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); i += BYTES_PER_LINE) {
        text::append_hex_pairs(out, bytes.subspan(i, std::min(BYTES_PER_LINE, bytes.size() - i)));
        out += '\n';
    }
    return out;
}

std::string export_c_array(std::span<const std::uint8_t> bytes) {
    std::string out = fmt::format("/* {0} bytes */\nstatic const unsigned char edid[{0}] = {{\n", bytes.size());
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        out += i % BYTES_PER_LINE == 0 ? "    " : " ";
        fmt::format_to(std::back_inserter(out), "0x{:02X}", bytes[i]);
        if (i + 1 < bytes.size()) out += ',';
        if (i % BYTES_PER_LINE == BYTES_PER_LINE - 1 || i + 1 == bytes.size()) out += '\n';
    }
    out += "};\n";
    return out;
}

std::string export_xml(std::span<const std::uint8_t> bytes) {
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<EDID>\n";
    for (std::size_t block = 0; block * BLOCK_SIZE < bytes.size(); ++block) {
        const std::size_t start = block * BLOCK_SIZE;
        const std::size_t end = std::min(start + BLOCK_SIZE, bytes.size());
        fmt::format_to(std::back_inserter(out), "  <BLOCK{}>", block);
        for (std::size_t i = start; i < end; ++i) fmt::format_to(std::back_inserter(out), "{:02X}", bytes[i]);
        fmt::format_to(std::back_inserter(out), "</BLOCK{}>\n", block);
    }
    out += "</EDID>\n";
    return out;
}

Bytes export_bytes(ExportFormat format, std::span<const std::uint8_t> bytes) {
    std::string text;
    switch (format) {
        case ExportFormat::hex:
            text = export_hex(bytes);
            break;
        case ExportFormat::c_array:
            text = export_c_array(bytes);
            break;
        case ExportFormat::xml:
            text = export_xml(bytes);
            break;
        case ExportFormat::binary:
            return Bytes(bytes.begin(), bytes.end());
    }
    return Bytes(text.begin(), text.end());
}

}  // namespace vantrel
