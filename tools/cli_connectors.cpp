// `vantrel-cli list` and `vantrel-cli read`: the EDIDs the kernel has read
// from the displays, one per connector under /sys/class/drm.

#include <fmt/format.h>

#include <algorithm>
#include <string>
#include <vector>

#include "cli_commands.h"
#include "cli_support.h"
#include "drm_connectors.h"
#include "file_io.h"
#include "text_rules.h"

namespace cli {

namespace {

using vantrel::DrmConnector;
using vantrel::text::visible;

int no_connectors(const std::string& folder) {
    write_out(stderr, fmt::format("vantrel-cli: no display connectors in {}\n", folder));
    return finish_output(EXIT_FAILED);
}

int unreadable_folder(const std::string& folder, const vantrel::FileError& e) {
    write_out(stderr, fmt::format("vantrel-cli: cannot read {}: {}\n", folder, e.what()));
    return finish_output(EXIT_FAILED);
}

std::string or_unknown(const std::string& s) {
    return s.empty() ? "?" : visible(s);
}

}  // namespace

int run_list(const std::vector<std::string>& args) {
    const std::optional<Args> parsed = parse_args(args, {});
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

    struct Row {
        std::string name, status, enabled, size, edid;
    };
    std::vector<Row> rows;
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
    const std::string& name = parsed->operands[0];
    if (!vantrel::is_connector_name(name))
        return usage_error(
            fmt::format("'{}' is not a connector name such as card0-HDMI-A-1", vantrel::text::quoted_piece(name)));

    const std::string root = vantrel::sysfs_root();
    const std::string folder = vantrel::drm_folder(root);
    std::optional<DrmConnector> connector;
    try {
        if (vantrel::connector_names(root).empty()) return no_connectors(folder);
        connector = vantrel::find_connector(root, name);
    } catch (const vantrel::FileError& e) {
        return unreadable_folder(folder, e);
    }
    if (!connector) {
        write_out(stderr, fmt::format("vantrel-cli: no connector {} in {} (vantrel-cli list shows them)\n",
                                      visible(name), folder));
        return finish_output(EXIT_FAILED);
    }
    if (!connector->edid_error.empty()) {
        write_out(stderr, fmt::format("{}/{}/edid: {}\n", folder, visible(name),
                                      vantrel::read_error_message(connector->edid_error)));
        return finish_output(EXIT_FAILED);
    }
    if (connector->edid.empty()) {
        write_out(stderr, fmt::format("vantrel-cli: {} has no EDID (status: {})\n", visible(name),
                                      or_unknown(connector->status)));
        return finish_output(EXIT_FAILED);
    }
    return write_output(parsed->value("--output"), connector->edid);
}

}  // namespace cli
