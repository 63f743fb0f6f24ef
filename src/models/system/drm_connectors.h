#pragma once
// The display connectors the kernel's DRM subsystem lists in {sysfs}/class/drm:
// an entry "card{N}-{connector}" per connector (card0-HDMI-A-1), on a real
// system a symbolic link to its device folder, holding the files `status`,
// `enabled` and `edid`. The root is a parameter, so tests read a fake tree.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/field_value.h"

namespace vantrel {

// /sys under the system root ($VANTREL_SYSTEM_ROOT/sys, else /sys).
std::string sysfs_root();
// "{sysfs_root}/class/drm"
std::string drm_folder(std::string_view sysfs_root);

// "card", digits, '-', then at least one character and no '/': a single
// entry of the folder, never a path that leads out of it.
bool is_connector_name(std::string_view name);

struct DrmConnector {
    std::string name;
    // The files' text without the line break: "connected", "disconnected"
    // or "unknown"; "enabled" or "disabled". Empty when unreadable.
    std::string status;
    std::string enabled;
    // Empty when nothing is connected, or when the file cannot be read.
    Bytes edid;
    // Why `edid` could not be read; empty when it could.
    std::string edid_error;
};

// The connector entries of the folder (directories or links to them),
// sorted by name. None when the folder does not exist; throws FileError when
// it cannot be read.
std::vector<std::string> connector_names(std::string_view sysfs_root);

// The connector of that name, or nullopt when the folder has no such entry.
std::optional<DrmConnector> find_connector(std::string_view sysfs_root, std::string_view name);

// A name a user gives for a connector: a whole entry name (card0-HDMI-A-1),
// or one without its "card{N}-" prefix (HDMI-A-1, as the kernel's own
// parameters name it). Never a path, nor "card0" alone.
bool is_connector_query(std::string_view query);
// The entries of `names` that `query` names: the entry of that name when
// there is one, else every "card{N}-{query}". Several mean the short name is
// ambiguous; none, that there is no such connector.
std::vector<std::string> connectors_named(const std::vector<std::string>& names, std::string_view query);

// A connector entry's parts: "card0-HDMI-A-1" is card 0's "HDMI-A-1", the
// name the kernel's own parameters and debugfs give it.
struct ConnectorName {
    std::string entry;   // card0-HDMI-A-1
    unsigned card = 0;   // 0
    std::string kernel;  // HDMI-A-1
};
// nullopt unless `entry` is a connector name (is_connector_name).
std::optional<ConnectorName> split_connector_name(std::string_view entry);

// Every connector of the folder, in name order.
std::vector<DrmConnector> read_connectors(std::string_view sysfs_root);

// The summary line of the connector's EDID when it loads; empty without an
// EDID; otherwise a short note in parentheses.
std::string describe_edid(const DrmConnector& connector);

}  // namespace vantrel
