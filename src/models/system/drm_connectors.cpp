#include "system/drm_connectors.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <system_error>
#include <variant>

#include "base/text_rules.h"
#include "document/edid_document.h"
#include "io/file_io.h"
#include "system/system_root.h"

namespace vantrel {

namespace {

namespace fs = std::filesystem;

// The longest text the kernel gives these attributes ("disconnected") with room to spare.
constexpr std::size_t ATTRIBUTE_MAX_BYTES = 32;

// A sysfs attribute's text, at most its first ATTRIBUTE_MAX_BYTES, or empty
// when it cannot be read.
std::string attribute_text(const std::string& path) {
    try {
        const Bytes b = read_file_head(path, ATTRIBUTE_MAX_BYTES);
        return std::string(text::trim(std::string_view(reinterpret_cast<const char*>(b.data()), b.size())));
    } catch (const FileError&) {
        return {};
    }
}

DrmConnector read_connector(std::string_view sysfs_root, const std::string& name) {
    const std::string folder = drm_folder(sysfs_root) + "/" + name + "/";
    DrmConnector c;
    c.name = name;
    c.status = attribute_text(folder + "status");
    c.enabled = attribute_text(folder + "enabled");
    // The kernel gives the attribute a size of 0 whatever it holds; the read goes to the end regardless.
    try {
        c.edid = read_file_bytes(folder + "edid");
    } catch (const FileError& e) {
        c.edid_error = e.what();
    }
    return c;
}

}  // namespace

std::string sysfs_root() {
    return system::SystemRoot::from_environment().path("/sys");
}

std::string drm_folder(std::string_view sysfs_root) {
    return std::string(sysfs_root) + "/class/drm";
}

namespace {

// The length of the "card{N}" that starts `name`, 0 when it does not start with one.
std::size_t card_prefix_length(std::string_view name) {
    if (!name.starts_with("card")) return 0;
    std::size_t pos = 4;
    while (pos < name.size() && name[pos] >= '0' && name[pos] <= '9') ++pos;
    return pos == 4 ? 0 : pos;
}

bool is_entry_text(std::string_view s) {
    return !s.empty() && s.find('/') == std::string_view::npos && s.find('\0') == std::string_view::npos;
}

}  // namespace

bool is_connector_name(std::string_view name) {
    const std::size_t pos = card_prefix_length(name);
    if (pos == 0 || pos + 1 >= name.size() || name[pos] != '-') return false;
    return is_entry_text(name);
}

bool is_connector_query(std::string_view query) {
    return is_connector_name(query) || (card_prefix_length(query) == 0 && is_entry_text(query));
}

std::optional<ConnectorName> split_connector_name(std::string_view entry) {
    if (!is_connector_name(entry)) return std::nullopt;
    const std::size_t pos = card_prefix_length(entry);
    // At most a few digits: a card number that overflows is no card of the kernel's.
    if (pos - 4 > 6) return std::nullopt;
    ConnectorName out;
    out.entry = std::string(entry);
    for (std::size_t i = 4; i < pos; ++i) out.card = out.card * 10 + static_cast<unsigned>(entry[i] - '0');
    out.kernel = std::string(entry.substr(pos + 1));
    return out;
}

std::vector<std::string> connectors_named(const std::vector<std::string>& names, std::string_view query) {
    if (!is_connector_query(query)) return {};
    if (std::find(names.begin(), names.end(), query) != names.end()) return {std::string(query)};
    std::vector<std::string> out;
    for (const std::string& name : names) {
        const std::size_t card = card_prefix_length(name);
        const std::string_view rest = std::string_view(name).substr(card);
        if (card != 0 && rest.size() == query.size() + 1 && rest[0] == '-' && rest.substr(1) == query)
            out.push_back(name);
    }
    return out;
}

std::vector<std::string> connector_names(std::string_view sysfs_root) {
    const fs::path folder = drm_folder(sysfs_root);
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory) return {};
    if (ec) throw FileError(ec.message());
    std::vector<std::string> names;
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        std::string name = it->path().filename().string();
        // is_directory() follows the link a real entry is.
        std::error_code kind_error;
        if (is_connector_name(name) && fs::is_directory(it->path(), kind_error)) names.push_back(std::move(name));
    }
    if (ec) throw FileError(ec.message());
    std::sort(names.begin(), names.end());
    return names;
}

std::optional<DrmConnector> find_connector(std::string_view sysfs_root, std::string_view name) {
    if (!is_connector_name(name)) return std::nullopt;
    const std::vector<std::string> names = connector_names(sysfs_root);
    const auto it = std::find(names.begin(), names.end(), name);
    if (it == names.end()) return std::nullopt;
    return read_connector(sysfs_root, *it);
}

std::vector<DrmConnector> read_connectors(std::string_view sysfs_root) {
    std::vector<DrmConnector> out;
    for (const std::string& name : connector_names(sysfs_root)) out.push_back(read_connector(sysfs_root, name));
    return out;
}

std::string describe_edid(const DrmConnector& connector) {
    if (!connector.edid_error.empty()) return "(EDID unreadable: " + connector.edid_error + ")";
    if (connector.edid.empty()) return {};
    InputResult input = read_edid_input(InputFormat::binary, connector.edid);
    if (const auto* refusal = std::get_if<InputError>(&input)) return "(not loaded: " + refusal->message + ")";
    try {
        const EdidData doc = load_edid_document(std::make_shared<Bytes>(std::move(std::get<Bytes>(input))));
        return build_summary(*doc.base_block, doc.extension_blocks);
    } catch (const std::exception& e) {
        return std::string("(not loaded: ") + e.what() + ")";
    }
}

}  // namespace vantrel
