#include "system/system_root.h"

#include <cstdlib>

#include "base/text_rules.h"
#include "io/file_io.h"

namespace vantrel::system {

SystemRoot::SystemRoot(std::string folder) : folder_(std::move(folder)) {
    while (!folder_.empty() && folder_.back() == '/') folder_.pop_back();
}

SystemRoot SystemRoot::from_environment() {
    const char* root = std::getenv(SYSTEM_ROOT_VARIABLE);
    return SystemRoot(root != nullptr ? std::string(root) : std::string());
}

std::string SystemRoot::path(std::string_view system_path) const {
    return folder_ + std::string(system_path);
}

std::string SystemRoot::kernel_release() const {
    try {
        const Bytes b = read_file_head(path("/proc/sys/kernel/osrelease"), 256);
        return std::string(text::trim(std::string_view(reinterpret_cast<const char*>(b.data()), b.size())));
    } catch (const FileError&) {
        return {};
    }
}

}  // namespace vantrel::system
