// `vantrel-cli dump`: the summary, the status texts and the decoded field
// tree of each file, as text or as one JSON document.

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/text_rules.h"
#include "cli_commands.h"
#include "cli_support.h"
#include "document/edid_document.h"
#include "document/node_paths.h"
#include "layout/edid_layout.h"

namespace cli {

namespace {

using vantrel::EdidData;
using vantrel::EdidField;
using vantrel::Value;
using vantrel::ValueKind;
using Json = nlohmann::ordered_json;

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
            for (const auto& entry : v.as_record()) obj[std::string(entry.key.view())] = value_json(entry.value);
            return obj;
        }
    }
    return nullptr;
}

Json node_json(const EdidField& f, const vantrel::NodePaths& paths) {
    Json node = Json::object();
    node["name"] = std::string(f.name);
    node["path"] = std::string(paths.of(f));
    node["offset"] = f.byte_offset;
    node["length"] = f.byte_length;
    if (f.byte_ranges().size() > 1) {
        Json runs = Json::array();
        for (const vantrel::ByteRange& r : f.byte_ranges())
            runs.push_back({{"offset", r.offset}, {"length", r.length}});
        node["runs"] = std::move(runs);
    }
    node["display"] = std::string(f.display_value);
    node["description"] = std::string(f.description);
    node["editable"] = f.can_edit();
    node["value"] = value_json(f.value);
    Json children = Json::array();
    for (const EdidField* c : f.children) children.push_back(node_json(*c, paths));
    node["children"] = std::move(children);
    return node;
}

void print_node(std::string& out, const EdidField& f, int depth) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    out += vantrel::text::visible(f.name);
    if (!f.display_value.empty()) {
        out += ": ";
        out += vantrel::text::visible(f.display_value);
    }
    out += "  ";
    if (f.byte_ranges().size() > 1) {
        // A bit-packed field: the bytes its value lies in ("[0x003E, 0x0041]").
        out += '[';
        for (const vantrel::ByteRange& r : f.byte_ranges()) {
            if (out.back() != '[') out += ", ";
            out += r.length == 1 ? fmt::format("0x{:04X}", r.offset)
                                 : fmt::format("0x{:04X}-0x{:04X}", r.offset, r.end() - 1);
        }
        out += ']';
    } else {
        out += byte_range(f.byte_offset, f.byte_length);
    }
    out += '\n';
    for (const EdidField* c : f.children) print_node(out, *c, depth + 1);
}

std::string text_dump(const std::string& path, const EdidData& doc, bool with_header) {
    std::string out;
    if (with_header) out += fmt::format("== {} ==\n", vantrel::text::visible(path));
    out += vantrel::text::visible(vantrel::build_summary(*doc.base_block, doc.extension_blocks));
    out += '\n';
    out += vantrel::format_size_status(doc);
    out += '\n';
    out += vantrel::format_checksum_status(doc);
    out += '\n';
    for (const EdidField* root : doc.roots()) print_node(out, *root, 0);
    return out;
}

Json json_dump(const std::string& path, const EdidData& doc) {
    Json obj = Json::object();
    obj["file"] = path;
    obj["bytes"] = doc.raw->size();
    obj["extension_count"] = vantrel::announced_extension_count(*doc.raw);
    obj["checksum"] = vantrel::block_checksum_valid(*doc.raw, 0) ? "Valid" : "INVALID";
    obj["summary"] = vantrel::build_summary(*doc.base_block, doc.extension_blocks);
    const vantrel::NodePaths paths(doc);
    Json blocks = Json::array();
    for (const EdidField* root : doc.roots()) blocks.push_back(node_json(*root, paths));
    obj["blocks"] = std::move(blocks);
    return obj;
}

}  // namespace

int run_dump(const std::vector<std::string>& args) {
    const std::optional<Args> parsed = parse_args(args, {{"--json", false}});
    if (!parsed) return EXIT_USAGE;
    const std::vector<std::string>& files = parsed->operands;
    if (files.empty()) return usage_error("dump needs at least one FILE");
    if (!standard_input_once(files)) return EXIT_USAGE;
    const bool as_json = parsed->has("--json");

    int status = EXIT_OK;
    bool printed_any = false;
    // Each file is printed as soon as it is done, the JSON array's elements
    // too, so that the memory used stays that of one file.
    JsonArrayWriter array;
    for (const std::string& path : files) {
        const std::optional<EdidData> doc = load_file(path);
        if (!doc) {
            status = EXIT_FAILED;
            continue;
        }
        if (as_json) {
            array.add(json_dump(path, *doc));
        } else {
            if (printed_any) write_out(stdout, "\n");
            write_out(stdout, text_dump(path, *doc, files.size() > 1));
            printed_any = true;
        }
    }
    if (as_json) array.finish();
    return finish_output(status);
}

}  // namespace cli
