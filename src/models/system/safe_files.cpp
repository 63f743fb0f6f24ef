#include "system/safe_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <fmt/format.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>

namespace vantrel::system {

struct Folder::Fd {
    explicit Fd(int f) : fd(f) {}
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int fd;
};

namespace {

constexpr int FOLDER_FLAGS = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

std::string joined(const std::string& folder, std::string_view name) {
    return folder == "/" ? "/" + std::string(name) : folder + "/" + std::string(name);
}

Entry entry_at(int folder, const std::string& name) {
    struct stat st {};
    if (::fstatat(folder, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT) return {EntryKind::missing, 0};
        return {EntryKind::other, 0};
    }
    const mode_t mode = st.st_mode & 07777;
    if (S_ISLNK(st.st_mode)) return {EntryKind::link, mode};
    if (S_ISREG(st.st_mode)) return {EntryKind::file, mode};
    if (S_ISDIR(st.st_mode)) return {EntryKind::folder, mode};
    return {EntryKind::other, mode};
}

// Why `path` cannot be used as the file or folder it should be.
[[noreturn]] void refuse_entry(const std::string& path, EntryKind kind, int err = 0) {
    switch (kind) {
        case EntryKind::link:
            throw SystemError(fmt::format("{} is a symbolic link: Vantrel follows no link here", path));
        case EntryKind::missing:
            throw SystemError(fmt::format("{} does not exist", path));
        case EntryKind::folder:
            throw SystemError(fmt::format("{} is a folder, not a file", path));
        case EntryKind::file:
            throw SystemError(fmt::format("{} is a file, not a folder", path));
        case EntryKind::other:
            break;
    }
    if (err != 0) throw SystemError(fmt::format("{}: {}", path, error_text(err)));
    throw SystemError(fmt::format("{} is neither a regular file nor a folder", path));
}

// 0, or the errno that stopped the write.
int write_all(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return errno;
        if (n == 0) return EIO;
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

std::string random_suffix() {
    std::uint64_t r = 0;
    if (::getrandom(&r, sizeof r, 0) != static_cast<ssize_t>(sizeof r))
        r = static_cast<std::uint64_t>(::getpid()) * 2654435761u ^ static_cast<std::uint64_t>(std::time(nullptr));
    return fmt::format("{:016x}", r);
}

}  // namespace

std::string error_text(int err) {
    return std::strerror(err);
}

int Folder::fd() const {
    return fd_->fd;
}

std::optional<Folder> Folder::open_if_present(const SystemRoot& root, std::string_view system_path) {
    const std::string top = root.folder();
    int fd = ::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw SystemError(fmt::format("{}: {}", top, error_text(errno)));
    }
    auto held = std::make_shared<Fd>(fd);
    std::string path = root.is_machine_root() ? std::string("/") : top;
    std::size_t pos = 0;
    while (pos < system_path.size()) {
        const std::size_t slash = system_path.find('/', pos);
        const std::size_t end = slash == std::string_view::npos ? system_path.size() : slash;
        const std::string name(system_path.substr(pos, end - pos));
        pos = end + 1;
        if (name.empty() || name == ".") continue;
        if (name == "..") throw SystemError(fmt::format("{}: no \"..\" in a path of Vantrel's", system_path));
        path = joined(path, name);
        const int next = ::openat(held->fd, name.c_str(), FOLDER_FLAGS);
        if (next < 0) {
            const int err = errno;
            const Entry e = entry_at(held->fd, name);
            if (e.kind == EntryKind::missing) return std::nullopt;
            refuse_entry(path, e.kind == EntryKind::folder ? EntryKind::other : e.kind, err);
        }
        held = std::make_shared<Fd>(next);
    }
    return Folder(std::move(held), std::move(path));
}

Folder Folder::open(const SystemRoot& root, std::string_view system_path) {
    std::optional<Folder> f = open_if_present(root, system_path);
    if (!f) refuse_entry(root.path(system_path), EntryKind::missing);
    return std::move(*f);
}

std::string Folder::path_of(std::string_view name) const {
    return joined(path_, name);
}

Entry Folder::entry(std::string_view name) const {
    return entry_at(fd(), std::string(name));
}

std::vector<std::string> Folder::names() const {
    const int copy = ::openat(fd(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    DIR* dir = copy < 0 ? nullptr : ::fdopendir(copy);
    if (dir == nullptr) {
        const int err = errno;
        if (copy >= 0) ::close(copy);
        throw SystemError(fmt::format("{}: {}", path_, error_text(err)));
    }
    std::vector<std::string> out;
    while (const dirent* e = ::readdir(dir)) {
        const std::string_view name = e->d_name;
        if (name != "." && name != "..") out.emplace_back(name);
    }
    ::closedir(dir);
    std::sort(out.begin(), out.end());
    return out;
}

void Folder::expect_file_or_missing(std::string_view name) const {
    const EntryKind kind = entry(name).kind;
    if (kind != EntryKind::missing && kind != EntryKind::file) refuse_entry(path_of(name), kind);
}

std::optional<Bytes> Folder::read(std::string_view name, std::size_t max_bytes) const {
    const std::string n(name);
    const int f = ::openat(fd(), n.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (f < 0) {
        const int err = errno;
        const Entry e = entry_at(fd(), n);
        if (e.kind == EntryKind::missing) return std::nullopt;
        refuse_entry(path_of(name), e.kind == EntryKind::file ? EntryKind::other : e.kind, err);
    }
    const Fd held(f);
    struct stat st {};
    if (::fstat(f, &st) != 0) throw SystemError(fmt::format("{}: {}", path_of(name), error_text(errno)));
    if (!S_ISREG(st.st_mode)) refuse_entry(path_of(name), S_ISDIR(st.st_mode) ? EntryKind::folder : EntryKind::other);
    Bytes out;
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t got = ::read(f, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw SystemError(fmt::format("{}: {}", path_of(name), error_text(errno)));
        if (got == 0) break;
        out.insert(out.end(), buffer, buffer + got);
        if (out.size() > max_bytes)
            throw SystemError(fmt::format("{} is larger than {} bytes", path_of(name), max_bytes));
    }
    return out;
}

void Folder::write(std::string_view name, std::span<const std::uint8_t> bytes, mode_t mode) const {
    expect_file_or_missing(name);
    const std::string target(name);
    std::string temp;
    int f = -1;
    for (int attempt = 0; attempt < 8 && f < 0; ++attempt) {
        temp = "." + target + "." + random_suffix();
        f = ::openat(fd(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (f < 0 && errno != EEXIST) break;
    }
    if (f < 0) throw SystemError(fmt::format("{}: {}", path_of(name), error_text(errno)));
    int err = 0;
    {
        const Fd held(f);
        // The mode asked for, whatever the umask.
        if (::fchmod(f, mode) != 0) err = errno;
        if (err == 0) err = write_all(f, bytes);
        if (err == 0 && ::fsync(f) != 0) err = errno;
    }
    if (err == 0 && ::renameat(fd(), temp.c_str(), fd(), target.c_str()) != 0) err = errno;
    if (err != 0) {
        ::unlinkat(fd(), temp.c_str(), 0);
        throw SystemError(fmt::format("{}: {}", path_of(name), error_text(err)));
    }
    ::fsync(fd());
}

void Folder::remove(std::string_view name) const {
    const Entry e = entry(name);
    if (e.kind == EntryKind::missing) return;
    if (e.kind != EntryKind::file) refuse_entry(path_of(name), e.kind);
    if (::unlinkat(fd(), std::string(name).c_str(), 0) != 0 && errno != ENOENT)
        throw SystemError(fmt::format("{}: {}", path_of(name), error_text(errno)));
    ::fsync(fd());
}

Folder Folder::make_folder(std::string_view name, bool& made) const {
    const std::string n(name);
    made = ::mkdirat(fd(), n.c_str(), FOLDER_MODE) == 0;
    if (!made && errno != EEXIST) throw SystemError(fmt::format("{}: {}", path_of(name), error_text(errno)));
    const int f = ::openat(fd(), n.c_str(), FOLDER_FLAGS);
    if (f < 0) {
        const int err = errno;
        const Entry e = entry_at(fd(), n);
        refuse_entry(path_of(name), e.kind == EntryKind::folder ? EntryKind::other : e.kind, err);
    }
    if (made) ::fchmod(f, FOLDER_MODE);
    return Folder(std::make_shared<Fd>(f), path_of(name));
}

void Folder::remove_folder(std::string_view name) const {
    if (::unlinkat(fd(), std::string(name).c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        throw SystemError(fmt::format("{}: {}", path_of(name), error_text(errno)));
}

}  // namespace vantrel::system
