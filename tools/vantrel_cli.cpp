// vantrel-cli: the headless companion of the window. `dump` loads EDID files
// exactly as File > Open does and prints the summary, the status texts and
// the decoded field tree, as text or as one JSON document.

#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "edid_document.h"
#include "input_rules.h"
#include "text_rules.h"

namespace {

using vantrel::EdidData;
using vantrel::EdidField;
using vantrel::Value;
using vantrel::ValueKind;
using Json = nlohmann::ordered_json;

constexpr int EXIT_LOADED = 0;
constexpr int EXIT_SOME_FAILED = 1;
constexpr int EXIT_USAGE = 2;

constexpr std::string_view USAGE = "Usage: vantrel-cli dump [--json] FILE...\n       vantrel-cli --help\n";

constexpr std::string_view HELP =
    "vantrel-cli - print the decoded fields of EDID files without the window.\n"
    "\n"
    "Usage:\n"
    "  vantrel-cli dump [--json] FILE...\n"
    "  vantrel-cli --help\n"
    "\n"
    "dump loads each FILE the way File > Open does, by its extension: .xml reads\n"
    "the hex in <BLOCKn> elements, .txt and .edid read a hex dump (alone or among\n"
    "other text), anything else is read as raw binary EDID bytes.\n"
    "\n"
    "For each file it prints the summary line, the size and base-block checksum\n"
    "status, and the field tree, one node per line, indented by depth:\n"
    "  name: decoded value  [0xFIRST-0xLAST]   (absolute byte range)\n"
    "With several files, a line \"== FILE ==\" comes before each one.\n"
    "\n"
    "Options:\n"
    "  --json     print one JSON array instead, an object per loaded file:\n"
    "             file, bytes, extension_count, checksum, summary, blocks\n"
    "             (each node: name, offset, length, display, description,\n"
    "             editable, value, children)\n"
    "  --help     show this text\n"
    "  --         end of options; later arguments are file names\n"
    "\n"
    "A file that cannot be loaded is reported on stderr as \"FILE: message\";\n"
    "the other files are still printed.\n"
    "\n"
    "Exit status: 0 when every file loaded, 1 when any failed, 2 for a usage error.\n";

struct LoadedFile {
    std::string path;
    EdidData doc;
};

// Control characters from the EDID bytes would reach the terminal as-is;
// show them as \xNN instead, and anything not valid UTF-8 as U+FFFD.
std::string printable(std::string_view s) {
    std::string out;
    out.reserve(s.size());
    for (std::size_t p = 0; p < s.size();) {
        const char32_t c = vantrel::text::decode_utf8(s, p);
        if (c < 0x20 || c == 0x7F || (c >= 0x80 && c <= 0x9F))
            fmt::format_to(std::back_inserter(out), "\\x{:02X}", static_cast<unsigned>(c));
        else
            vantrel::text::append_utf8(out, c);
    }
    return out;
}

Json value_json(const Value& v) {
    switch (v.kind()) {
        case ValueKind::nothing:
            return nullptr;
        case ValueKind::boolean:
            return v.as_bool();
        case ValueKind::integer:
            return v.as_int();
        case ValueKind::real:
            return v.as_real();
        case ValueKind::text:
            return v.as_text();
        case ValueKind::text_list:
            return v.as_text_list();
        case ValueKind::byte_string:
            return vantrel::text::hex_pairs(v.as_bytes());
        case ValueKind::record: {
            Json obj = Json::object();
            for (const auto& entry : v.as_record()) obj[std::string(entry.key)] = value_json(entry.value);
            return obj;
        }
    }
    return nullptr;
}

Json node_json(const EdidField& f) {
    Json node = Json::object();
    node["name"] = std::string(f.name);
    node["offset"] = f.byte_offset;
    node["length"] = f.byte_length;
    node["display"] = std::string(f.display_value);
    node["description"] = std::string(f.description);
    node["editable"] = f.can_edit();
    node["value"] = value_json(f.value);
    Json children = Json::array();
    for (const EdidField* c : f.children) children.push_back(node_json(*c));
    node["children"] = std::move(children);
    return node;
}

std::string byte_range(const EdidField& f) {
    if (f.byte_length == 0) return fmt::format("[0x{:04X}, 0 bytes]", f.byte_offset);
    return fmt::format("[0x{:04X}-0x{:04X}]", f.byte_offset, f.byte_offset + f.byte_length - 1);
}

void print_node(std::string& out, const EdidField& f, int depth) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += printable(f.name);
    if (!f.display_value.empty()) {
        out += ": ";
        out += printable(f.display_value);
    }
    out += "  ";
    out += byte_range(f);
    out += '\n';
    for (const EdidField* c : f.children) print_node(out, *c, depth + 1);
}

std::vector<const EdidField*> roots_of(const EdidData& doc) {
    std::vector<const EdidField*> roots{doc.base_block.get()};
    for (const auto& ext : doc.extension_blocks) roots.push_back(ext.get());
    return roots;
}

std::string summary_of(const EdidData& doc) {
    return vantrel::build_summary(*doc.base_block, doc.extension_blocks);
}

std::string text_dump(const LoadedFile& file, bool with_header) {
    std::string out;
    if (with_header) out += fmt::format("== {} ==\n", printable(file.path));
    out += printable(summary_of(file.doc));
    out += '\n';
    out += vantrel::format_size_status(file.doc);
    out += '\n';
    out += vantrel::format_checksum_status(file.doc);
    out += '\n';
    for (const EdidField* root : roots_of(file.doc)) print_node(out, *root, 0);
    return out;
}

Json json_dump(const LoadedFile& file) {
    const EdidData& doc = file.doc;
    Json obj = Json::object();
    obj["file"] = file.path;
    obj["bytes"] = doc.raw->size();
    obj["extension_count"] = vantrel::announced_extension_count(*doc.raw);
    obj["checksum"] = vantrel::block_checksum_valid(*doc.raw, 0) ? "Valid" : "INVALID";
    obj["summary"] = summary_of(doc);
    Json blocks = Json::array();
    for (const EdidField* root : roots_of(doc)) blocks.push_back(node_json(*root));
    obj["blocks"] = std::move(blocks);
    return obj;
}

void write_out(std::FILE* stream, std::string_view s) {
    std::fwrite(s.data(), 1, s.size(), stream);
}

int usage_error(std::string_view problem) {
    write_out(stderr, fmt::format("vantrel-cli: {}\n{}", problem, USAGE));
    return EXIT_USAGE;
}

int run_dump(const std::vector<std::string>& args) {
    bool as_json = false;
    bool options_done = false;
    std::vector<std::string> files;
    for (const std::string& a : args) {
        if (!options_done && a == "--") {
            options_done = true;
        } else if (!options_done && a == "--json") {
            as_json = true;
        } else if (!options_done && a.size() > 1 && a[0] == '-') {
            return usage_error(fmt::format("unknown option '{}'", a));
        } else {
            files.push_back(a);
        }
    }
    if (files.empty()) return usage_error("dump needs at least one FILE");

    int status = EXIT_LOADED;
    bool printed_any = false;
    Json all = Json::array();
    for (const std::string& path : files) {
        try {
            const vantrel::Bytes file_bytes = vantrel::read_file_bytes(path);
            vantrel::InputResult input = vantrel::read_edid_input(path, file_bytes);
            if (const auto* refusal = std::get_if<vantrel::InputError>(&input)) {
                write_out(stderr, fmt::format("{}: {}\n", path, refusal->message));
                status = EXIT_SOME_FAILED;
                continue;
            }
            LoadedFile loaded{path, vantrel::load_edid_document(
                                        std::make_shared<vantrel::Bytes>(std::move(std::get<vantrel::Bytes>(input))))};
            if (as_json) {
                all.push_back(json_dump(loaded));
            } else {
                if (printed_any) write_out(stdout, "\n");
                write_out(stdout, text_dump(loaded, files.size() > 1));
                printed_any = true;
            }
        } catch (const std::exception& e) {
            write_out(stderr, fmt::format("{}: Error reading file:\n{}\n", path, e.what()));
            status = EXIT_SOME_FAILED;
        }
    }
    if (as_json) {
        // Texts are valid UTF-8 by construction; replace anything else rather than fail the dump.
        write_out(stdout, all.dump(2, ' ', false, Json::error_handler_t::replace));
        write_out(stdout, "\n");
    }
    if (std::fflush(stdout) != 0) {
        write_out(stderr, "vantrel-cli: could not write the output\n");
        return EXIT_SOME_FAILED;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return usage_error("no command given");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        write_out(stdout, HELP);
        return EXIT_LOADED;
    }
    if (args[0] != "dump") return usage_error(fmt::format("unknown command '{}'", args[0]));
    args.erase(args.begin());
    for (const std::string& a : args) {
        if (a == "--") break;
        if (a == "--help" || a == "-h") {
            write_out(stdout, HELP);
            return EXIT_LOADED;
        }
    }
    return run_dump(args);
}
