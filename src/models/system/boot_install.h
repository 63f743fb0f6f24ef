#pragma once
// An EDID the kernel reads at every boot instead of what the display
// reports: the file /usr/lib/firmware/edid/vantrel-CONNECTOR.bin, the
// kernel parameter drm.edid_firmware naming it for its connector, and an
// initramfs-tools hook that copies the files into the initramfs, where the
// graphics driver often starts. Where drm is a loadable module the parameter
// goes into /etc/modprobe.d/vantrel-edid.conf; where it is built into the
// kernel, onto the command line through a GRUB drop-in. Every name written
// is the program's own; what it finds written by anyone else for the same
// parameter is a conflict, and then nothing is written.

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "system/system_root.h"

namespace vantrel::system {

inline constexpr const char* FIRMWARE_FOLDER = "/usr/lib/firmware/edid";
inline constexpr const char* MODPROBE_FOLDER = "/etc/modprobe.d";
inline constexpr const char* MODPROBE_FILE = "vantrel-edid.conf";
inline constexpr const char* GRUB_DEFAULTS = "/etc/default/grub";
inline constexpr const char* GRUB_FOLDER = "/etc/default/grub.d";
inline constexpr const char* GRUB_FILE = "vantrel-edid.cfg";
inline constexpr const char* INITRAMFS_FOLDER = "/etc/initramfs-tools";
inline constexpr const char* HOOK_FOLDER = "/etc/initramfs-tools/hooks";
inline constexpr const char* HOOK_FILE = "vantrel-edid";
inline constexpr const char* DRM_PARAMETER_FILE = "/sys/module/drm/parameters/edid_firmware";

// A connector as the kernel's parameter names it (HDMI-A-1): letters,
// digits and '-', as every connector type the kernel names has them.
bool is_kernel_connector_name(std::string_view name);
// "vantrel-HDMI-A-1.bin", and the parameter's path of it relative to the
// firmware folder, "edid/vantrel-HDMI-A-1.bin".
std::string firmware_file_name(std::string_view connector);
std::string firmware_parameter_path(std::string_view connector);
// "HDMI-A-1:edid/vantrel-HDMI-A-1.bin,DP-1:edid/vantrel-DP-1.bin": the one
// list the parameter is, for these connectors.
std::string parameter_value(const std::vector<std::string>& connectors);
// The file a value of the parameter gives `connector` ("NAME:FILE", or a
// FILE alone for every connector); nullopt for none.
std::optional<std::string> parameter_file_for(std::string_view value, std::string_view connector);

enum class DrmBuild { module, built_in, unknown };
struct DrmKind {
    DrmBuild build = DrmBuild::unknown;
    std::string release;   // the running kernel's, as uname -r gives it
    std::string evidence;  // what told: "/lib/modules/R/modules.builtin lists drm"
};
// From /lib/modules/RELEASE (modules.builtin, the module file) and /sys/module/drm.
DrmKind find_drm_kind(const SystemRoot& root);

// A drm.edid_firmware set by anyone but this program: where, and the text.
struct Conflict {
    std::string where;
    std::string text;
};
// On the running kernel's command line (/proc/cmdline; one of this
// program's own values there is none), in modprobe files other than its own
// (/etc, /run, /usr/lib and /lib modprobe.d), and in GRUB's defaults and
// drop-ins other than its own. The old name drm_kms_helper.edid_firmware
// counts too, and '-' for '_' as the kernel reads names.
std::vector<Conflict> find_conflicts(const SystemRoot& root);

struct InstalledState {
    std::vector<std::string> connectors;  // with a firmware file of this program's, sorted
    bool modprobe_file = false, grub_file = false, hook_file = false;
    // The running kernel's value of the parameter; nullopt when drm shows none.
    std::optional<std::string> running_value;
};
InstalledState read_installed(const SystemRoot& root);

// The update commands, run for install and remove; a test gives its own.
struct BootTools {
    // Whether `name` can be run (on PATH).
    std::function<bool(std::string_view name)> available;
    // Runs it and gives its exit status.
    std::function<int(const std::vector<std::string>& argv)> run;
    // True once the command should stop (a signal came): what it changed goes back.
    std::function<bool()> stop_requested;
};
// find_program and run_program, and never a request to stop.
BootTools system_tools();

// Installs `edid` (already checked) for `connector` (a kernel name). Throws
// SystemError when it installs nothing (a conflict, no way to set the
// parameter here, a link on a path), or after a failed step with everything
// put back.
void install_boot_edid(const SystemRoot& root, const std::string& connector, std::span<const std::uint8_t> edid,
                       const Say& say, const BootTools& tools);
// Removes exactly what install wrote for `connectors` (all that are
// installed when empty), writes the parameter without them and runs the
// same updates. Throws SystemError as install does, and when one of them has
// nothing installed.
void remove_boot_edid(const SystemRoot& root, const std::vector<std::string>& connectors, const Say& say,
                      const BootTools& tools);

}  // namespace vantrel::system
