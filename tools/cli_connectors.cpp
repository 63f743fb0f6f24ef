// `vantrel-cli list` and `vantrel-cli read`: the EDIDs the kernel has read
// from the displays, one per connector under /sys/class/drm.

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/text_rules.h"
#include "cli_commands.h"
#include "cli_support.h"
#include "io/file_io.h"
#include "io/input_rules.h"
#include "system/drm_connectors.h"

namespace cli {

namespace {

using vantrel::DrmConnector;
using vantrel::text::visible;
using Json = nlohmann::ordered_json;

// Shared by list and read. A folder without connectors counts as a failure and is told on stderr,
// so `list --json` prints no empty array for it.
int no_connectors(const std::string& folder) {
    write_out(stderr, fmt::format("vantrel-cli: no display connectors in {}\n", folder));
    return finish_output(EXIT_FAILED);
}

// Both commands wrap their sysfs reads in a try block and return what this gives, so a FileError
// ends as one message and a failed status.
int unreadable_folder(const std::string& folder, const vantrel::FileError& e) {
    write_out(stderr, fmt::format("vantrel-cli: cannot read {}: {}\n", folder, e.what()));
    return finish_output(EXIT_FAILED);
}

// The text counterpart of the nulls in connector_json: an empty attribute shows as "?", which
// keeps its column from being blank.
std::string or_unknown(const std::string& s) {
    return s.empty() ? "?" : visible(s);
}

// The columns of list's text; an attribute that could not be read is null.
Json connector_json(const DrmConnector& c) {
    Json out = Json::object();
    out["name"] = c.name;
    out["status"] = c.status.empty() ? Json(nullptr) : Json(c.status);
    out["enabled"] = c.enabled.empty() ? Json(nullptr) : Json(c.enabled);
    // A connector without an EDID has 0 here, not null.
    out["bytes"] = c.edid.size();
    out["summary"] = vantrel::describe_edid(c);
    return out;
}

}  // namespace

// The connectors are read before anything is printed, so a failed read leaves stdout empty. The
// JSON form returns early; the text form makes two passes, one to measure the columns and one to
// print them.
int run_list(const std::vector<std::string>& args) {
    const std::optional<Args> parsed = parse_args(args, {{"--json", false}});
    if (!parsed) return EXIT_USAGE;
    if (!parsed->operands.empty()) return usage_error("list takes no arguments");

    const std::string root = vantrel::sysfs_root();
    std::vector<DrmConnector> connectors;
    try {
        connectors = vantrel::read_connectors(root);
    } catch (const vantrel::FileError& e) {
        return unreadable_folder(vantrel::drm_folder(root), e);
    }
    if (connectors.empty()) return no_connectors(vantrel::drm_folder(root));
    if (parsed->has("--json")) {
        Json list = Json::array();
        for (const DrmConnector& c : connectors) list.push_back(connector_json(c));
        write_json(list);
        return finish_output(EXIT_OK);
    }

    // The cells hold text that has already been through visible() or or_unknown(), because the
    // widths must be measured on the very text that is printed.
    struct Row {
        std::string name, status, enabled, size, edid;
    };
    std::vector<Row> rows;
    // Four widths for five columns: the EDID description comes last and needs no padding. With
    // sizes "128 bytes" and "0 bytes" the fourth width is 9, and the shorter cell is padded on the
    // left by two spaces.
    std::size_t widths[4] = {};
    for (const DrmConnector& c : connectors) {
        Row row{visible(c.name), or_unknown(c.status), or_unknown(c.enabled), fmt::format("{} bytes", c.edid.size()),
                visible(vantrel::describe_edid(c))};
        const std::string* cells[4] = {&row.name, &row.status, &row.enabled, &row.size};
        for (std::size_t i = 0; i < 4; ++i) widths[i] = std::max(widths[i], cells[i]->size());
        rows.push_back(std::move(row));
    }
    std::string out;
    for (const Row& r : rows) {
        std::string line = fmt::format("{:<{}}  {:<{}}  {:<{}}  {:>{}}  {}", r.name, widths[0], r.status, widths[1],
                                       r.enabled, widths[2], r.size, widths[3], r.edid);
        // Removes the padding that is left at the end when the description is empty. The size cell
        // always puts other characters in the line, so the search finds one.
        line.erase(line.find_last_not_of(' ') + 1);
        out += line + '\n';
    }
    write_out(stdout, out);
    return finish_output(EXIT_OK);
}

int run_read(const std::vector<std::string>& args) {
    const std::optional<Args> parsed = parse_args(args, {{"--output", true}});
    if (!parsed) return EXIT_USAGE;
    if (parsed->operands.size() != 1) return usage_error("read needs one CONNECTOR, as list shows it");
    const std::string& query = parsed->operands[0];
    if (!vantrel::is_connector_query(query))
        return usage_error(fmt::format("'{}' is not a connector name such as card0-HDMI-A-1 or HDMI-A-1",
                                       vantrel::text::quoted_piece(query)));
    const std::optional<std::string> output = parsed->value("--output");
    if (refuse_binary_to_terminal(output) || refuse_raw_save(output, [](std::string_view form, std::string_view out) {
            return fmt::format(
                "Give OUT a .bin name, or pipe the bytes on: | vantrel-cli export --format {} - "
                "--output {}",
                form, out);
        }))
        return EXIT_USAGE;

    const std::string root = vantrel::sysfs_root();
    const std::string folder = vantrel::drm_folder(root);
    std::optional<DrmConnector> connector;
    std::string name;
    try {
        const std::vector<std::string> names = vantrel::connector_names(root);
        if (names.empty()) return no_connectors(folder);
        const std::vector<std::string> matches = vantrel::connectors_named(names, query);
        if (matches.size() > 1) {
            std::string candidates;
            for (const std::string& m : matches) candidates += (candidates.empty() ? "" : ", ") + visible(m);
            write_out(stderr, fmt::format("vantrel-cli: {} names {} connectors: {}; give one of these names\n",
                                          visible(query), matches.size(), candidates));
            return finish_output(EXIT_USAGE);
        }
        if (matches.size() == 1) {
            name = matches[0];
            connector = vantrel::find_connector(root, name);
        }
    } catch (const vantrel::FileError& e) {
        return unreadable_folder(folder, e);
    }
    if (!connector) {
        write_out(stderr, fmt::format("vantrel-cli: no connector {} in {} (vantrel-cli list shows them)\n",
                                      visible(query), folder));
        return finish_output(EXIT_FAILED);
    }
    if (!connector->edid_error.empty()) {
        write_out(stderr, fmt::format("{}/{}/edid: {}\n", folder, visible(name),
                                      vantrel::one_line(vantrel::read_error_message(connector->edid_error))));
        return finish_output(EXIT_FAILED);
    }
    if (connector->edid.empty()) {
        write_out(stderr, fmt::format("vantrel-cli: {} has no EDID (status: {})\n", visible(name),
                                      or_unknown(connector->status)));
        return finish_output(EXIT_FAILED);
    }
    return write_output(output, connector->edid);
}

}  // namespace cli
