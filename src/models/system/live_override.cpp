#include "system/live_override.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <system_error>

#include "system/safe_files.h"

namespace vantrel::system {

namespace {

namespace fs = std::filesystem;

constexpr std::size_t MAX_OVERRIDE_BYTES = std::size_t{256} * 128;

// A regular file at `path`, its last name no link. The folders on the way
// are the kernel's own (sysfs gives a link per connector) and are followed.
std::optional<std::string> kernel_file(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
    if (S_ISLNK(st.st_mode))
        throw SystemError(fmt::format("{} is a symbolic link: Vantrel follows no link here", path));
    if (!S_ISREG(st.st_mode)) throw SystemError(fmt::format("{} is not a file", path));
    return path;
}

bool is_folder(const std::string& path) {
    std::error_code ec;
    return fs::is_directory(path, ec);
}

bool is_empty_folder(const std::string& path) {
    std::error_code ec;
    return fs::is_empty(path, ec) || ec;
}

// One write of the whole text, as the kernel's files take it: appended, so
// a position does not matter and a test's plain file keeps every write.
void write_kernel_file(const std::string& path, std::span<const std::uint8_t> bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw SystemError(fmt::format("{}: {}", path, error_text(errno)));
    ssize_t n = 0;
    do {
        n = ::write(fd, bytes.data(), bytes.size());
    } while (n < 0 && errno == EINTR);
    const int err = n < 0 ? errno : 0;
    if (::close(fd) != 0 && n >= 0 && errno != EINTR) throw SystemError(fmt::format("{}: {}", path, error_text(errno)));
    if (n < 0) throw SystemError(fmt::format("{}: {}", path, error_text(err)));
    if (static_cast<std::size_t>(n) != bytes.size())
        throw SystemError(fmt::format("{}: the kernel took {} of {} bytes", path, n, bytes.size()));
}

void write_kernel_text(const std::string& path, std::string_view text) {
    write_kernel_file(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string connector_folder(const SystemRoot& root, const ConnectorName& c) {
    return fmt::format("{}/dri/{}/{}", root.path(DEBUGFS_PATH), c.card, c.kernel);
}

}  // namespace

std::string keep_question(std::string_view connector) {
    return fmt::format("Keep this EDID on {}?", connector);
}

LiveOverride LiveOverride::locate(const SystemRoot& root, const ConnectorName& c) {
    const std::string debugfs = root.path(DEBUGFS_PATH);
    const std::string dri = debugfs + "/dri";
    if (!is_folder(dri)) {
        if (!is_folder(debugfs) || is_empty_folder(debugfs))
            throw SystemError(
                fmt::format("debugfs is not mounted at {}, where the kernel takes an EDID at run time. Mount it with\n"
                            "  mount -t debugfs none {}\nand try again, or install the EDID for every boot instead "
                            "(vantrel-cli override install)",
                            debugfs, DEBUGFS_PATH));
        throw SystemError(fmt::format("{} has no dri folder: no DRM driver shows its connectors in debugfs", debugfs));
    }
    const std::string folder = connector_folder(root, c);
    LiveOverride out;
    out.entry_ = c.entry;
    const std::optional<std::string> override_file =
        is_folder(folder) ? kernel_file(folder + "/edid_override") : std::nullopt;
    if (!override_file)
        throw SystemError(fmt::format(
            "the kernel has no EDID override for {} ({}/edid_override is missing): it needs a kernel with debugfs "
            "for its DRM connectors. Install the EDID for every boot instead (vantrel-cli override install)",
            c.entry, folder));
    out.override_path_ = *override_file;
    const std::string status = fmt::format("{}/class/drm/{}/status", root.path("/sys"), c.entry);
    const std::optional<std::string> status_file = kernel_file(status);
    if (!status_file) throw SystemError(fmt::format("{} is missing: the connector cannot be probed", status));
    out.status_path_ = *status_file;
    out.trigger_path_ = kernel_file(folder + "/trigger_hotplug");
    return out;
}

Bytes LiveOverride::current() const {
    const int fd = ::open(override_path_.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) throw SystemError(fmt::format("{}: {}", override_path_, error_text(errno)));
    Bytes out;
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        out.insert(out.end(), buffer, buffer + got);
        if (out.size() > MAX_OVERRIDE_BYTES) break;
    }
    ::close(fd);
    return out;
}

void LiveOverride::set(std::span<const std::uint8_t> edid, const Say& say) const {
    say(fmt::format("Writing {} bytes to {}", edid.size(), override_path_));
    write_kernel_file(override_path_, edid);
}

void LiveOverride::reset(const Say& say) const {
    say(fmt::format("Writing reset to {}", override_path_));
    write_kernel_text(override_path_, "reset");
}

void LiveOverride::probe(const Say& say) const {
    say(trigger_path_ ? fmt::format("Probing {}: detect to {}, 1 to {}", entry_, status_path_, *trigger_path_)
                      : fmt::format("Probing {}: detect to {}", entry_, status_path_));
    write_kernel_text(status_path_, "detect");
    if (trigger_path_) write_kernel_text(*trigger_path_, "1");
}

void LiveOverride::restore(std::span<const std::uint8_t> previous, const Say& say) const {
    if (previous.empty())
        reset(say);
    else
        set(previous, say);
    probe(say);
}

LiveState read_live_state(const SystemRoot& root, const ConnectorName& c) {
    const std::string file = connector_folder(root, c) + "/edid_override";
    const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int err = errno;
        if (err == EACCES || err == EPERM) return {std::nullopt, "reading debugfs needs root"};
        if (!is_folder(root.path(DEBUGFS_PATH) + "/dri")) return {std::nullopt, "debugfs is not mounted"};
        return {std::nullopt, err == ENOENT ? "no override file in debugfs" : error_text(err)};
    }
    std::size_t total = 0;
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        total += static_cast<std::size_t>(got);
        if (total > MAX_OVERRIDE_BYTES) break;
    }
    ::close(fd);
    return {total, {}};
}

}  // namespace vantrel::system
