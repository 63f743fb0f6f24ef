// `vantrel-cli dump`: the summary, the status texts and the decoded field
// tree of each file, as text or as one JSON array written as it is walked.

#include <fmt/format.h>

#include <span>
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

// The value as its kind reads in JSON, a record's entries in the decoder's order.
void write_value(JsonStream& out, const Value& v) {
    switch (v.kind()) {
        case ValueKind::nothing:
            out.null();
            return;
        case ValueKind::boolean:
            out.boolean(v.as_bool());
            return;
        case ValueKind::integer:
            out.number(v.as_int());
            return;
        case ValueKind::real:
            out.number(v.as_real());
            return;
        case ValueKind::text:
            out.text(v.as_text());
            return;
        case ValueKind::text_list:
            out.begin_array();
            for (const std::string& t : v.as_text_list()) {
                out.item();
                out.text(t);
            }
            out.end_array();
            return;
        case ValueKind::byte_string:
            out.text(vantrel::text::hex_pairs(v.as_bytes()));
            return;
        case ValueKind::record: {
            out.begin_object();
            for (const vantrel::RecordEntry& entry : v.as_record()) {
                out.key(entry.key.view());
                write_value(out, entry.value);
            }
            out.end_object();
            return;
        }
    }
    out.null();
}

// siblings[i] and its subtree; `path` holds their parent's path, and is
// given back as it came.
void write_node(JsonStream& out, std::span<const EdidField* const> siblings, std::size_t i, std::string& path) {
    const EdidField& f = *siblings[i];
    const std::size_t parent_path = path.size();
    vantrel::NodePaths::append_path(path, siblings, i);
    out.begin_object();
    out.plain_key("name");
    out.text(f.name);
    out.plain_key("path");
    out.text(path);
    out.plain_key("offset");
    out.number(static_cast<std::uint64_t>(f.byte_offset));
    out.plain_key("length");
    out.number(static_cast<std::uint64_t>(f.byte_length));
    if (f.byte_ranges().size() > 1) {
        out.plain_key("runs");
        out.begin_array();
        for (const vantrel::ByteRange& r : f.byte_ranges()) {
            out.item();
            out.begin_object();
            out.plain_key("offset");
            out.number(static_cast<std::uint64_t>(r.offset));
            out.plain_key("length");
            out.number(static_cast<std::uint64_t>(r.length));
            out.end_object();
        }
        out.end_array();
    }
    out.plain_key("display");
    out.text(f.display_value);
    out.plain_key("description");
    out.text(f.description);
    out.plain_key("editable");
    out.boolean(f.can_edit());
    out.plain_key("value");
    write_value(out, f.value);
    out.plain_key("children");
    out.begin_array();
    for (std::size_t c = 0; c < f.children.size(); ++c) {
        out.item();
        write_node(out, f.children, c, path);
    }
    out.end_array();
    out.end_object();
    path.resize(parent_path);
}

void print_node(std::string& out, const EdidField& f, int depth) {
    out.append(static_cast<std::size_t>(depth) * 2, ' ');
    vantrel::text::append_visible(out, f.name);
    if (!f.display_value.empty()) {
        out += ": ";
        vantrel::text::append_visible(out, f.display_value);
    }
    out += "  ";
    if (f.byte_ranges().size() > 1) {
        // A bit-packed field: the bytes its value lies in ("[0x003E, 0x0041]").
        out += '[';
        for (const vantrel::ByteRange& r : f.byte_ranges()) {
            if (out.back() != '[') out += ", ";
            if (r.length == 1)
                fmt::format_to(std::back_inserter(out), FMT_COMPILE("0x{:04X}"), r.offset);
            else
                fmt::format_to(std::back_inserter(out), FMT_COMPILE("0x{:04X}-0x{:04X}"), r.offset, r.end() - 1);
        }
        out += ']';
    } else {
        append_byte_range(out, f.byte_offset, f.byte_length);
    }
    out += '\n';
    for (const EdidField* c : f.children) print_node(out, *c, depth + 1);
}

// The three header texts are followed by the tree, with the roots at depth 0. base_block is
// dereferenced without a test, so `doc` has to be a document that load_file accepted.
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

// Written as the tree is walked.
void json_dump(JsonStream& out, const std::string& path, const EdidData& doc) {
    out.begin_object();
    out.plain_key("file");
    out.text(path);
    out.plain_key("bytes");
    out.number(static_cast<std::uint64_t>(doc.raw->size()));
    out.plain_key("extension_count");
    out.number(static_cast<std::int64_t>(vantrel::announced_extension_count(*doc.raw)));
    out.plain_key("checksum");
    out.text(vantrel::block_checksum_valid(*doc.raw, 0) ? "Valid" : "INVALID");
    out.plain_key("summary");
    out.text(vantrel::build_summary(*doc.base_block, doc.extension_blocks));
    out.plain_key("blocks");
    out.begin_array();
    const std::vector<const EdidField*> roots = doc.roots();
    std::string node_path;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        out.item();
        write_node(out, roots, i, node_path);
    }
    out.end_array();
    out.end_object();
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
            array.add([&](JsonStream& out) { json_dump(out, path, *doc); });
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
