#pragma once
// The one root of every place of the system that Vantrel reads or writes:
// /sys, /proc, /etc, /usr/lib/firmware and /lib/modules. $VANTREL_SYSTEM_ROOT
// moves them all under a folder, where the tests build a fake system; unset
// or empty, it is the machine's own /.

#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace vantrel::system {

inline constexpr const char* SYSTEM_ROOT_VARIABLE = "VANTREL_SYSTEM_ROOT";

// What stops a command that reads or writes the system: its what() is the
// whole message, naming the path concerned.
class SystemError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Where a command says what it changes, a line at a time, before it changes it.
using Say = std::function<void(std::string_view line)>;

class SystemRoot {
public:
    // The machine's own /.
    SystemRoot() = default;
    // `folder` holds the fake system; "" and "/" are the machine's own.
    explicit SystemRoot(std::string folder);
    // $VANTREL_SYSTEM_ROOT when set and not empty, else /.
    static SystemRoot from_environment();

    [[nodiscard]] bool is_machine_root() const { return folder_.empty(); }
    // The root folder itself: "/" or the fake system's folder.
    [[nodiscard]] std::string folder() const { return folder_.empty() ? "/" : folder_; }
    // `system_path` ("/sys/class/drm") under the root; itself for the machine's own.
    [[nodiscard]] std::string path(std::string_view system_path) const;
    // The running kernel's release as `uname -r` gives it, read from
    // {root}/proc/sys/kernel/osrelease (the same text); empty when unreadable.
    [[nodiscard]] std::string kernel_release() const;

private:
    std::string folder_;  // without a trailing '/'; empty for /
};

}  // namespace vantrel::system
