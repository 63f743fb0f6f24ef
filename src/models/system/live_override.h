#pragma once
// The EDID the kernel uses for a connector until the next boot, set through
// debugfs: {debugfs}/dri/N/CONNECTOR/edid_override takes the bytes, or
// "reset" to drop them, and shows the override in place. Writing "detect" to
// /sys/class/drm/cardN-CONNECTOR/status makes the kernel probe the connector
// again, which applies it and tells the desktop; a driver with a
// `trigger_hotplug` file in the connector's debugfs folder gets "1" there too.
// Nothing is mounted here: a missing debugfs is reported with what to do.

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/field_value.h"
#include "system/drm_connectors.h"
#include "system/system_root.h"

namespace vantrel::system {

inline constexpr const char* DEBUGFS_PATH = "/sys/kernel/debug";
// How long a try waits for a yes before it goes back, unless told otherwise.
inline constexpr int DEFAULT_REVERT_SECONDS = 15;
inline constexpr int MAX_REVERT_SECONDS = 3600;

// The question a try asks, "Keep this EDID on card0-HDMI-A-1?"; on a
// terminal the answers " [y/N] " follow it.
std::string keep_question(std::string_view connector);
inline constexpr std::string_view KEEP_ANSWERS = " [y/N] ";

class LiveOverride {
public:
    // The files of `connector`, each a regular file reached without a link
    // at its end. Throws SystemError saying what is missing and what to do.
    static LiveOverride locate(const SystemRoot& root, const ConnectorName& connector);

    [[nodiscard]] const std::string& override_path() const { return override_path_; }
    // The override in place: empty when there is none.
    [[nodiscard]] Bytes current() const;
    // Each says what it writes where, then writes it; a refusal of the
    // kernel's throws SystemError with its reason.
    void set(std::span<const std::uint8_t> edid, const Say& say) const;
    void reset(const Say& say) const;
    void probe(const Say& say) const;
    // Puts back `previous` (what current() gave before a change): the same
    // override, or none.
    void restore(std::span<const std::uint8_t> previous, const Say& say) const;

private:
    std::string entry_;
    std::string override_path_, status_path_;
    std::optional<std::string> trigger_path_;
};

// A connector's override for `list`: its size, or why it cannot be told
// (debugfs unreadable to users, not mounted, no override file).
struct LiveState {
    std::optional<std::size_t> bytes;  // 0: none in place
    std::string unknown_because;       // set when bytes is empty
};
LiveState read_live_state(const SystemRoot& root, const ConnectorName& connector);

}  // namespace vantrel::system
