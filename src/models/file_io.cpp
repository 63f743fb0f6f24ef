#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <optional>
#include <random>
#include <system_error>
#include <vector>

namespace vantrel {

namespace {

constexpr const char* MSG_NOT_REGULAR = "Not a regular file";
constexpr const char* MSG_TOO_LARGE = "File is larger than 64 MiB";

FileError system_failure(int err) {
    return FileError(std::system_category().message(err));
}

// Closes a descriptor on every path out.
class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    Fd(Fd&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    ~Fd() {
        if (fd_ >= 0) ::close(fd_);
    }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    Fd& operator=(Fd&&) = delete;
    int get() const { return fd_; }
    // Closes now, reporting what close() says (a deferred write error, say).
    void close_checked() {
        const int r = ::close(fd_);
        fd_ = -1;
        if (r != 0) throw system_failure(errno);
    }

private:
    int fd_;
};

// Reads to the end, at most MAX_READ_BYTES; `size_hint` sizes the first buffer.
Bytes read_all(int fd, std::size_t size_hint) {
    Bytes out(size_hint > 0 ? size_hint + 1 : 65536);
    std::size_t used = 0;
    for (;;) {
        if (used == out.size()) out.resize(std::min(out.size() * 2, MAX_READ_BYTES + 1));
        const ssize_t n = ::read(fd, out.data() + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw system_failure(errno);
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
        if (used > MAX_READ_BYTES) throw FileError(MSG_TOO_LARGE);
    }
    out.resize(used);
    return out;
}

void write_all_at(int fd, std::span<const std::uint8_t> bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
        if (n < 0) {
            if (errno == EINTR) continue;
            throw system_failure(errno);
        }
        done += static_cast<std::size_t>(n);
    }
}

std::string folder_of(const std::string& path) {
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a path finally names: symbolic links followed one by one, a
// relative target read against its link's folder. A dangling link gives the
// path it points at, which the save then creates.
std::string follow_links(std::string path) {
    for (int hops = 0;; ++hops) {
        struct stat st {};
        if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
        if (hops == 40) throw system_failure(ELOOP);
        std::string target(PATH_MAX, '\0');
        const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
        if (n < 0) throw system_failure(errno);
        target.resize(static_cast<std::size_t>(n));
        path = target.starts_with('/') ? target : folder_of(path) + "/" + target;
    }
}

// A uniquely named file beside the target; removed again unless it was renamed into place.
class TempFile {
public:
    // Created with `mode` as open() takes it, so a new file gets what the
    // umask and the folder's default ACL make of 0666, as any new file does.
    // Gives nullopt when the folder takes no new file (EACCES, EROFS and the
    // like); the caller may then write in place.
    static std::optional<TempFile> create(const std::string& target, mode_t mode, int& error) {
        const std::size_t slash = target.find_last_of('/');
        const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
        // The target's name, cut so that the temporary one stays within NAME_MAX.
        const std::string base = target.substr(slash == std::string::npos ? 0 : slash + 1).substr(0, 200);
        std::random_device seed;
        std::mt19937 random(seed());
        std::uniform_int_distribution<int> digit(0, 35);
        for (int attempt = 0; attempt < 100; ++attempt) {
            std::string name = folder + "." + base + ".";
            for (int i = 0; i < 6; ++i) name += "0123456789abcdefghijklmnopqrstuvwxyz"[digit(random)];
            const int fd = ::open(name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, mode);
            if (fd >= 0) return std::optional<TempFile>(std::in_place, std::move(name), fd);
            if (errno != EEXIST) break;
        }
        error = errno;
        return std::nullopt;
    }
    TempFile(std::string path, int fd) : path_(std::move(path)), fd_(fd) {}
    ~TempFile() {
        if (!renamed_) ::unlink(path_.c_str());
    }
    TempFile(TempFile&& other) noexcept
        : path_(std::move(other.path_)), fd_(std::move(other.fd_)), renamed_(other.renamed_) {
        other.renamed_ = true;
    }
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    TempFile& operator=(TempFile&&) = delete;

    int fd() const { return fd_.get(); }
    void sync_and_close() {
        if (::fsync(fd_.get()) != 0) throw system_failure(errno);
        fd_.close_checked();
    }
    // 0, or the errno of the failed rename.
    int rename_to(const std::string& target) {
        if (::rename(path_.c_str(), target.c_str()) != 0) return errno;
        renamed_ = true;
        return 0;
    }

private:
    std::string path_;
    Fd fd_;
    bool renamed_ = false;
};

void sync_folder(const std::string& folder) {
    // Makes the rename durable; a folder that cannot be synced is no failure of the save.
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

std::vector<std::string> xattr_names(const std::string& path, int fd) {
    const ssize_t size = fd >= 0 ? ::flistxattr(fd, nullptr, 0) : ::listxattr(path.c_str(), nullptr, 0);
    if (size < 0) return {};  // no extended attributes on this file system
    std::string list(static_cast<std::size_t>(size), '\0');
    const ssize_t got =
        fd >= 0 ? ::flistxattr(fd, list.data(), list.size()) : ::listxattr(path.c_str(), list.data(), list.size());
    std::vector<std::string> names;
    for (std::size_t at = 0; got > 0 && at < static_cast<std::size_t>(got);) {
        names.emplace_back(list.c_str() + at);
        at += names.back().size() + 1;
    }
    return names;
}

// Takes from the new file the extended attributes the target has not (an
// ACL from the folder's default one, say). False where one stays.
bool drop_foreign_xattrs(const std::string& target, int fd) {
    const std::vector<std::string> wanted = xattr_names(target, -1);
    for (const std::string& name : xattr_names("", fd))
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() && ::fremovexattr(fd, name.c_str()) != 0)
            return false;
    return true;
}

// Gives the new file the target's extended attributes, its ACL among them.
// False where one cannot be copied.
bool copy_xattrs(const std::string& target, int fd) {
    for (const std::string& name : xattr_names(target, -1)) {
        const ssize_t size = ::getxattr(target.c_str(), name.c_str(), nullptr, 0);
        if (size < 0) return false;
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::getxattr(target.c_str(), name.c_str(), value.data(), value.size());
        if (got < 0 || ::fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0) return false;
    }
    return true;
}

// Writes the new content over the old in the same inode. The old content is
// read first and written back should the write fail half-way.
void write_in_place(const std::string& target, std::span<const std::uint8_t> bytes) {
    Fd fd(::open(target.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) throw system_failure(errno);
    const Bytes old = read_all(fd.get(), 0);
    try {
        write_all_at(fd.get(), bytes);
        if (::ftruncate(fd.get(), static_cast<off_t>(bytes.size())) != 0) throw system_failure(errno);
        if (::fsync(fd.get()) != 0) throw system_failure(errno);
    } catch (const FileError&) {
        try {
            write_all_at(fd.get(), old);
            if (::ftruncate(fd.get(), static_cast<off_t>(old.size())) == 0) ::fsync(fd.get());
        } catch (const FileError&) {
            // The first failure is the one to report.
        }
        throw;
    }
    fd.close_checked();
}

}  // namespace

Bytes read_file_bytes(const std::string& path, ReadFrom from) {
    if (from == ReadFrom::regular_files) {
        // Looked at before it is opened: opening a FIFO blocks until a writer
        // comes, and opening a device can have effects of its own.
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) throw system_failure(errno);
        if (S_ISDIR(st.st_mode)) throw system_failure(EISDIR);
        if (!S_ISREG(st.st_mode)) throw FileError(MSG_NOT_REGULAR);
    }
    // O_NONBLOCK in case the path was swapped for a FIFO since; checked again below.
    const int flags = O_RDONLY | O_CLOEXEC | (from == ReadFrom::regular_files ? O_NONBLOCK : 0);
    Fd fd(::open(path.c_str(), flags));
    if (fd.get() < 0) throw system_failure(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw system_failure(errno);
    if (S_ISDIR(st.st_mode)) throw system_failure(EISDIR);
    const bool regular = S_ISREG(st.st_mode);
    if (!regular && from == ReadFrom::regular_files) throw FileError(MSG_NOT_REGULAR);
    if (regular && static_cast<std::uintmax_t>(st.st_size) > MAX_READ_BYTES) throw FileError(MSG_TOO_LARGE);
    return read_all(fd.get(), regular ? static_cast<std::size_t>(st.st_size) : 0);
}

InputResult open_edid_file(const std::string& path, ReadFrom from) {
    return open_edid_file(path, from, route_by_extension(path));
}

InputResult open_edid_file(const std::string& path, ReadFrom from, InputFormat format, InputNotes* notes) {
    Bytes file;
    try {
        file = read_file_bytes(path, from);
    } catch (const FileError& e) {
        return InputError{read_error_message(e.what())};
    }
    return read_edid_input(format, file, notes);
}

void save_file(const std::string& path, std::span<const std::uint8_t> bytes) {
    const std::string target = follow_links(path);
    struct stat existing {};
    const bool exists = ::stat(target.c_str(), &existing) == 0;
    if (!exists && errno != ENOENT) throw system_failure(errno);
    if (exists) {
        if (S_ISDIR(existing.st_mode)) throw system_failure(EISDIR);
        if (!S_ISREG(existing.st_mode)) throw FileError(MSG_NOT_REGULAR);
        // What the user may not write is refused, even where the folder would
        // let a new file take its name.
        if (::faccessat(AT_FDCWD, target.c_str(), W_OK, AT_EACCESS) != 0) throw system_failure(errno);
        if (static_cast<std::uintmax_t>(existing.st_size) > MAX_READ_BYTES) throw FileError(MSG_TOO_LARGE);
    }

    int temp_error = 0;
    std::optional<TempFile> temp = TempFile::create(target, exists ? 0600 : 0666, temp_error);
    if (!temp) {
        // A folder that takes no new file can still hold a file the user may write.
        if (exists) return write_in_place(target, bytes);
        throw system_failure(temp_error);
    }
    bool same_identity = true;
    if (exists) {
        // A new inode breaks hard links, and only its owner (or root) can
        // give it the old owner and group. The mode goes after fchown, which
        // clears set-id bits, and between the ACLs, which hold the mode's bits.
        struct stat made {};
        same_identity = existing.st_nlink == 1 && ::fstat(temp->fd(), &made) == 0 &&
                        ((made.st_uid == existing.st_uid && made.st_gid == existing.st_gid) ||
                         ::fchown(temp->fd(), existing.st_uid, existing.st_gid) == 0) &&
                        drop_foreign_xattrs(target, temp->fd()) &&
                        ::fchmod(temp->fd(), existing.st_mode & 07777) == 0 && copy_xattrs(target, temp->fd());
    }
    if (!same_identity) {
        temp.reset();
        return write_in_place(target, bytes);
    }
    write_all_at(temp->fd(), bytes);
    temp->sync_and_close();
    if (const int err = temp->rename_to(target); err != 0) {
        // A target that is a mount point of its own, or on another file
        // system than its folder, takes no rename but can be written.
        if (!exists || (err != EBUSY && err != EXDEV)) throw system_failure(err);
        temp.reset();
        return write_in_place(target, bytes);
    }
    sync_folder(folder_of(target));
}

}  // namespace vantrel
