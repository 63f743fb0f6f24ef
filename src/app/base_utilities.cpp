#include "base_utilities.h"

#include <fmt/format.h>

#include <system_error>

#include "diagnostics.h"
#include "vantrel_build.h"

namespace fs = std::filesystem;

namespace {

void log_debug(const std::string& message) {
    vantrel::diag::log(vantrel::diag::Level::debug, vantrel::diag::CHANNEL_BASE_UTILITIES, message);
}

}  // namespace

fs::path resource_root_for(const fs::path& executable, const fs::path& cwd) {
    std::error_code ec;
    if (!executable.empty()) {
        fs::path data = (executable.parent_path() / VANTREL_DATA_FROM_BIN).lexically_normal();
        if (fs::is_regular_file(data / "icon" / "vt.ico", ec)) return data;
    }
    return fs::absolute(cwd, ec);
}

fs::path resource_root() {
    std::error_code exe_error;
    std::error_code cwd_error;
    const fs::path exe = fs::read_symlink("/proc/self/exe", exe_error);
    const fs::path cwd = fs::current_path(cwd_error);
    fs::path root = resource_root_for(exe_error ? fs::path() : exe, cwd);
    log_debug(fmt::format("Resource root: {}", root.string()));
    return root;
}

fs::path resource_path(const fs::path& relative) {
    return resource_root() / relative;
}
