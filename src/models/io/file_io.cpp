#include "io/file_io.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <pthread.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <optional>
#include <system_error>
#include <vector>

namespace vantrel {

namespace {

constexpr const char* MSG_TOO_LARGE = "File is larger than 64 MiB";

FileError system_failure(int err) {
    return FileError(std::system_category().message(err));
}

// What a file that is not a regular one is, for the user who named it.
FileError not_regular(const struct stat& st) {
    const char* what = S_ISFIFO(st.st_mode)   ? ": a FIFO (named pipe)"
                       : S_ISCHR(st.st_mode)  ? ": a character device"
                       : S_ISBLK(st.st_mode)  ? ": a block device"
                       : S_ISSOCK(st.st_mode) ? ": a socket"
                                              : "";
    return FileError(std::string("Not a regular file") + what);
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
    [[nodiscard]] int get() const { return fd_; }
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

std::string proc_fd_path(int fd) {
    return "/proc/self/fd/" + std::to_string(fd);
}

// ---- Signals mid-save

constexpr std::array<int, 3> ENDING_SIGNALS = {SIGINT, SIGTERM, SIGHUP};

// The files a save has made and not handed over yet, for the signal handler,
// which may run on any thread: the name is written before its folder is
// published, and the folder withdrawn before the name goes.
struct MadeName {
    std::atomic<int> folder{-1};
    char name[NAME_MAX + 1] = {};
};
static_assert(std::atomic<int>::is_always_lock_free);
enum MadeSlot { TEMPORARY = 0, NEW_FILE = 1 };
MadeName made_names[2];
// Set while a file is written in place: an ending signal then waits until
// the file is whole again.
std::atomic<int> deferring{0};
std::atomic<int> deferred_signal{0};

void end_as_the_signal_would(int sig) {
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(sig, &fallback, nullptr);
    // Blocked while the handler runs, so it ends the program as the handler returns.
    ::raise(sig);
}

// Async-signal-safe: unlinkat, sigaction and raise only.
extern "C" void on_ending_signal(int sig) {
    if (deferring.load() != 0) {
        deferred_signal.store(sig);
        return;
    }
    for (MadeName& made : made_names) {
        const int folder = made.folder.exchange(-1);
        if (folder >= 0) ::unlinkat(folder, made.name, 0);
    }
    end_as_the_signal_would(sig);
}

// For the whole save: SIGXFSZ ignored, so that a file size limit fails the
// write (EFBIG) instead of ending the program half-way; the ending signals
// that would end the program taken by on_ending_signal. A signal the
// program ignores or handles itself is left to it.
class SaveSignals {
public:
    SaveSignals() {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGXFSZ, &ignore, &old_xfsz_);
        struct sigaction mine {};
        mine.sa_handler = on_ending_signal;
        sigemptyset(&mine.sa_mask);
        for (int sig : ENDING_SIGNALS) sigaddset(&mine.sa_mask, sig);
        for (std::size_t i = 0; i < ENDING_SIGNALS.size(); ++i) {
            ::sigaction(ENDING_SIGNALS[i], nullptr, &old_[i]);
            installed_[i] = (old_[i].sa_flags & SA_SIGINFO) == 0 && old_[i].sa_handler == SIG_DFL;
            if (installed_[i]) ::sigaction(ENDING_SIGNALS[i], &mine, nullptr);
        }
    }
    ~SaveSignals() {
        for (std::size_t i = 0; i < ENDING_SIGNALS.size(); ++i)
            if (installed_[i]) ::sigaction(ENDING_SIGNALS[i], &old_[i], nullptr);
        ::sigaction(SIGXFSZ, &old_xfsz_, nullptr);
    }
    SaveSignals(const SaveSignals&) = delete;
    SaveSignals& operator=(const SaveSignals&) = delete;

private:
    struct sigaction old_xfsz_ {};
    std::array<struct sigaction, ENDING_SIGNALS.size()> old_{};
    std::array<bool, ENDING_SIGNALS.size()> installed_{};
};

// Holds an ending signal back while a file is rewritten in place, and ends
// the program with it once the file holds the new content or the old again.
class DeferredEndingSignals {
public:
    DeferredEndingSignals() { deferring.store(1); }
    ~DeferredEndingSignals() {
        deferring.store(0);
        if (const int sig = deferred_signal.exchange(0); sig != 0) {
            on_ending_signal(sig);
        }
    }
    DeferredEndingSignals(const DeferredEndingSignals&) = delete;
    DeferredEndingSignals& operator=(const DeferredEndingSignals&) = delete;
};

// A name the save made in `folder`, removed again should the save fail or a
// signal end it, unless kept.
class MadeEntry {
public:
    MadeEntry(MadeSlot slot, int folder, const std::string& name) : slot_(slot), folder_(folder), name_(name) {
        MadeName& made = made_names[slot_];
        std::memcpy(made.name, name.c_str(), std::min(name.size() + 1, sizeof made.name));
        made.name[sizeof made.name - 1] = '\0';
        made.folder.store(folder);
    }
    ~MadeEntry() {
        if (made_names[slot_].folder.exchange(-1) >= 0 && !kept_) ::unlinkat(folder_, name_.c_str(), 0);
    }
    MadeEntry(const MadeEntry&) = delete;
    MadeEntry& operator=(const MadeEntry&) = delete;

    // The name now holds what the save wanted: nothing to remove.
    void keep() {
        made_names[slot_].folder.store(-1);
        kept_ = true;
    }
    [[nodiscard]] const std::string& name() const { return name_; }

private:
    MadeSlot slot_;
    int folder_;
    std::string name_;
    bool kept_ = false;
};

// ---- Where the file lives

// The folder that holds `fd`'s file, opened, with the file's name in it. The
// kernel names the file (/proc/self/fd); the name is trusted only once the
// opened folder holds that very inode under it. Nothing when it does not
// (a file renamed meanwhile, or /proc missing): the save then writes in place.
struct Folder {
    Fd fd;
    std::string name;
};
std::optional<Folder> folder_of(int fd, const struct stat& st) {
    std::string path(PATH_MAX, '\0');
    const ssize_t n = ::readlink(proc_fd_path(fd).c_str(), path.data(), path.size());
    if (n <= 0 || static_cast<std::size_t>(n) >= path.size() || path[0] != '/') return std::nullopt;
    path.resize(static_cast<std::size_t>(n));
    const std::size_t slash = path.find_last_of('/');
    std::string name = path.substr(slash + 1);
    Fd folder(::open(slash == 0 ? "/" : path.substr(0, slash).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    struct stat entry {};
    if (folder.get() < 0 || name.empty() || ::fstatat(folder.get(), name.c_str(), &entry, AT_SYMLINK_NOFOLLOW) != 0 ||
        entry.st_dev != st.st_dev || entry.st_ino != st.st_ino)
        return std::nullopt;
    return Folder{std::move(folder), std::move(name)};
}

void sync_folder(int folder) {
    // Makes the rename durable; a folder that cannot be synced is no failure of the save.
    const int fd = ::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// Six letters and digits for a temporary name. Never throws: without the
// kernel's random bytes (too early in boot), the clock and a counter serve.
std::string random_letters() {
    static unsigned counter = 0;
    std::array<unsigned char, 6> raw{};
    if (::getrandom(raw.data(), raw.size(), GRND_NONBLOCK) != static_cast<ssize_t>(raw.size())) {
        timespec now{};
        ::clock_gettime(CLOCK_MONOTONIC, &now);
        std::uint64_t v = static_cast<std::uint64_t>(now.tv_nsec) ^ (static_cast<std::uint64_t>(now.tv_sec) << 30) ^
                          (static_cast<std::uint64_t>(::getpid()) << 17) ^
                          (std::uint64_t{++counter} * 0x9E3779B97F4A7C15u);
        for (unsigned char& r : raw) {
            r = static_cast<unsigned char>(v);
            v >>= 8;
        }
    }
    std::string out;
    for (unsigned char r : raw) out += "0123456789abcdefghijklmnopqrstuvwxyz"[r % 36];
    return out;
}

// The ending signals held back while a name is made and published, so that
// a name the handler may remove is always one the save made.
class EndingSignalsHeld {
public:
    EndingSignalsHeld() {
        sigset_t held;
        sigemptyset(&held);
        for (int sig : ENDING_SIGNALS) sigaddset(&held, sig);
        ::pthread_sigmask(SIG_BLOCK, &held, &old_);
    }
    ~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
    EndingSignalsHeld(const EndingSignalsHeld&) = delete;
    EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

private:
    sigset_t old_{};
};

// The new content's file beside the target, created 0600. Unnamed
// (O_TMPFILE) while it is written, so that a save killed before the rename
// leaves nothing behind; it takes a name ".NAME.xxxxxx" only once whole, just
// before the rename. Where the file system has no unnamed files, it is named
// from the start, as before them. A name it took is removed again unless the
// file was renamed into place. Nothing when the folder takes no new file
// (EACCES, EROFS and the like); the caller may then write in place.
class TempFile {
public:
    static std::optional<TempFile> create(const Folder& folder) {
        // Any failure (EOPNOTSUPP where the file system has none, EISDIR or
        // EINVAL from a kernel without them, or what a named file would meet
        // too) leaves it to the named way, which decides as it always has.
        if (const int fd = ::openat(folder.fd.get(), ".", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600); fd >= 0)
            return std::optional<TempFile>(std::in_place, Fd(fd));
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string name = temporary_name(folder);
            const EndingSignalsHeld held;
            const int fd = ::openat(folder.fd.get(), name.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
            if (fd >= 0) return std::optional<TempFile>(std::in_place, Fd(fd), folder.fd.get(), name);
            if (errno != EEXIST) break;
        }
        return std::nullopt;
    }
    explicit TempFile(Fd fd) : fd_(std::move(fd)) {}
    TempFile(Fd fd, int folder, const std::string& name) : fd_(std::move(fd)) {
        entry_.emplace(TEMPORARY, folder, name);
    }

    [[nodiscard]] int fd() const { return fd_.get(); }
    // Makes the content durable and gives an unnamed file its name beside the
    // target. False when the folder took no name: the file goes as it closes.
    bool sync_and_name(const Folder& folder) {
        if (::fsync(fd_.get()) != 0) throw system_failure(errno);
        for (int attempt = 0; !entry_ && attempt < 100; ++attempt) {
            const std::string name = temporary_name(folder);
            const EndingSignalsHeld held;
            // Through /proc: naming the descriptor itself (AT_EMPTY_PATH) takes a privilege.
            const std::string unnamed = proc_fd_path(fd_.get());
            if (::linkat(AT_FDCWD, unnamed.c_str(), folder.fd.get(), name.c_str(), AT_SYMLINK_FOLLOW) == 0)
                entry_.emplace(TEMPORARY, folder.fd.get(), name);
            else if (errno != EEXIST)
                return false;
        }
        if (!entry_) return false;
        fd_.close_checked();
        return true;
    }
    // 0, or the errno of the failed rename.
    int rename_over(int folder, const std::string& target) {
        if (::renameat(folder, entry_->name().c_str(), folder, target.c_str()) != 0) return errno;
        entry_->keep();
        return 0;
    }

private:
    // ".NAME.xxxxxx": the target's name, cut so that this one stays within NAME_MAX.
    static std::string temporary_name(const Folder& folder) {
        return "." + folder.name.substr(0, 200) + "." + random_letters();
    }

    Fd fd_;
    std::optional<MadeEntry> entry_;
};

// ---- What makes a file the same file

std::vector<std::string> xattr_names(int fd) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) return {};  // no extended attributes on this file system
    std::string list(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    std::vector<std::string> names;
    for (std::size_t at = 0; got > 0 && at < static_cast<std::size_t>(got);) {
        names.emplace_back(list.c_str() + at);
        at += names.back().size() + 1;
    }
    return names;
}

// Takes from the new file the extended attributes the target has not (an
// ACL from the folder's default one, say). False where one stays.
bool drop_foreign_xattrs(int target, int fd) {
    const std::vector<std::string> wanted = xattr_names(target);
    for (const std::string& name : xattr_names(fd))
        if (std::find(wanted.begin(), wanted.end(), name) == wanted.end() && ::fremovexattr(fd, name.c_str()) != 0)
            return false;
    return true;
}

// Gives the new file the target's extended attributes, its ACL among them.
// False where one cannot be copied.
bool copy_xattrs(int target, int fd) {
    for (const std::string& name : xattr_names(target)) {
        const ssize_t size = ::fgetxattr(target, name.c_str(), nullptr, 0);
        if (size < 0) return false;
        std::string value(static_cast<std::size_t>(size), '\0');
        const ssize_t got = ::fgetxattr(target, name.c_str(), value.data(), value.size());
        if (got < 0 || ::fsetxattr(fd, name.c_str(), value.data(), static_cast<std::size_t>(got), 0) != 0) return false;
    }
    return true;
}

// Gives the new file the target's inode flags (chattr's attributes: no
// dump, no atime, ...). False where they end up different, as with a flag
// the file system sets on its own.
bool copy_inode_flags(int target, int fd) {
    // The kernel reads and writes an int, whatever the request's type says.
    int wanted = 0, have = 0;
    if (::ioctl(target, FS_IOC_GETFLAGS, &wanted) != 0) return true;  // no flags on this file system
    if (::ioctl(fd, FS_IOC_GETFLAGS, &have) != 0) return false;
    if (have == wanted) return true;
    return ::ioctl(fd, FS_IOC_SETFLAGS, &wanted) == 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &have) == 0 && have == wanted;
}

// Makes the new file `fd` the same file as `target` but for its content.
// False where that cannot be done: a new inode breaks hard links, and only
// its owner (or root) can give it the old owner and group.
bool take_identity(int target, const struct stat& st, int fd) {
    if (st.st_nlink != 1 || !copy_inode_flags(target, fd)) return false;
    // The mode goes after fchown, which clears set-id bits, and between the
    // ACLs, which hold the mode's bits.
    struct stat made {};
    return ::fstat(fd, &made) == 0 &&
           ((made.st_uid == st.st_uid && made.st_gid == st.st_gid) || ::fchown(fd, st.st_uid, st.st_gid) == 0) &&
           drop_foreign_xattrs(target, fd) && ::fchmod(fd, st.st_mode & 07777) == 0 && copy_xattrs(target, fd);
}

// ---- Saving

// Writes the new content over the old in the same inode. The old content is
// read first and written back should the write fail half-way.
void write_in_place(Fd& file, std::size_t old_size, std::span<const std::uint8_t> bytes) {
    const Bytes old = read_all(file.get(), old_size);
    {
        const DeferredEndingSignals whole_first;
        try {
            write_all_at(file.get(), bytes);
            if (::ftruncate(file.get(), static_cast<off_t>(bytes.size())) != 0) throw system_failure(errno);
            if (::fsync(file.get()) != 0) throw system_failure(errno);
        } catch (const FileError&) {
            try {
                write_all_at(file.get(), old);
                if (::ftruncate(file.get(), static_cast<off_t>(old.size())) == 0) ::fsync(file.get());
            } catch (const FileError&) {
                // The first failure is the one to report.
            }
            throw;
        }
    }
    file.close_checked();
}

// The file `path` names, open for reading and writing, and whether the save
// made it. The kernel walks the path and follows its links; an existing file
// is reopened through the descriptor of that walk, so that the kernel checks
// this very file (its mode, ACL, flags and mount) for writing.
std::optional<Fd> open_existing(const std::string& path) {
    const Fd where(::open(path.c_str(), O_PATH | O_CLOEXEC));
    if (where.get() < 0) {
        if (errno == ENOENT) return std::nullopt;
        throw system_failure(errno);
    }
    struct stat st {};
    if (::fstat(where.get(), &st) != 0) throw system_failure(errno);
    if (S_ISDIR(st.st_mode)) throw system_failure(EISDIR);
    if (!S_ISREG(st.st_mode)) throw not_regular(st);
    Fd file(::open(proc_fd_path(where.get()).c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY));
    if (file.get() < 0) throw system_failure(errno);
    return file;
}

Fd open_target(const std::string& path, bool& made) {
    made = false;
    if (std::optional<Fd> existing = open_existing(path)) return std::move(*existing);
    Fd fresh(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666));
    if (fresh.get() >= 0) {
        made = true;
        return fresh;
    }
    if (errno != EEXIST) throw system_failure(errno);
    // The name is there and leads nowhere: a link to a file yet to be, which
    // the kernel follows and makes, as for any program that writes it (or a
    // file that came meanwhile, which it opens).
    if (std::optional<Fd> existing = open_existing(path)) return std::move(*existing);
    Fd through(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666));
    if (through.get() < 0) throw system_failure(errno);
    struct stat st {};
    if (::fstat(through.get(), &st) != 0) throw system_failure(errno);
    if (!S_ISREG(st.st_mode)) throw not_regular(st);
    made = st.st_size == 0;
    return through;
}

}  // namespace

Bytes read_file_bytes(const std::string& path, ReadFrom from) {
    if (from == ReadFrom::regular_files) {
        // Looked at before it is opened: opening a FIFO blocks until a writer
        // comes, and opening a device can have effects of its own.
        struct stat st {};
        if (::stat(path.c_str(), &st) != 0) throw system_failure(errno);
        if (S_ISDIR(st.st_mode)) throw system_failure(EISDIR);
        if (!S_ISREG(st.st_mode)) throw not_regular(st);
    }
    // O_NONBLOCK in case the path was swapped for a FIFO since; checked again below.
    const int flags = O_RDONLY | O_CLOEXEC | (from == ReadFrom::regular_files ? O_NONBLOCK : 0);
    Fd fd(::open(path.c_str(), flags));
    if (fd.get() < 0) throw system_failure(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw system_failure(errno);
    if (S_ISDIR(st.st_mode)) throw system_failure(EISDIR);
    const bool regular = S_ISREG(st.st_mode);
    if (!regular && from == ReadFrom::regular_files) throw not_regular(st);
    if (regular && static_cast<std::uintmax_t>(st.st_size) > MAX_READ_BYTES) throw FileError(MSG_TOO_LARGE);
    return read_all(fd.get(), regular ? static_cast<std::size_t>(st.st_size) : 0);
}

Bytes read_standard_input() {
    struct stat st {};
    if (::fstat(STDIN_FILENO, &st) != 0) throw system_failure(errno);
    if (S_ISDIR(st.st_mode)) throw system_failure(EISDIR);
    const bool regular = S_ISREG(st.st_mode);
    // What is left of a regular file from where the descriptor stands.
    const off_t at = regular ? ::lseek(STDIN_FILENO, 0, SEEK_CUR) : 0;
    const std::uintmax_t left =
        regular && at >= 0 && at < st.st_size ? static_cast<std::uintmax_t>(st.st_size - at) : 0;
    if (left > MAX_READ_BYTES) throw FileError(MSG_TOO_LARGE);
    return read_all(STDIN_FILENO, static_cast<std::size_t>(left));
}

Bytes read_file_head(const std::string& path, std::size_t max_bytes) {
    // O_NONBLOCK: a FIFO opens at once and is refused below.
    Fd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (fd.get() < 0) throw system_failure(errno);
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) throw system_failure(errno);
    if (S_ISDIR(st.st_mode)) throw system_failure(EISDIR);
    if (!S_ISREG(st.st_mode)) throw not_regular(st);
    Bytes out(max_bytes);
    std::size_t used = 0;
    while (used < out.size()) {
        const ssize_t n = ::read(fd.get(), out.data() + used, out.size() - used);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw system_failure(errno);
        }
        if (n == 0) break;
        used += static_cast<std::size_t>(n);
    }
    out.resize(used);
    return out;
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
    return read_edid_input(format, std::move(file), notes);
}

InputResult open_standard_input(InputNotes* notes) {
    Bytes input;
    try {
        input = read_standard_input();
    } catch (const FileError& e) {
        return InputError{read_error_message(e.what())};
    }
    const InputFormat format = route_by_content(input);
    return read_edid_input(format, std::move(input), notes);
}

bool same_file(const std::string& a, const std::string& b) {
    struct stat sa {
    }, sb{};
    return ::stat(a.c_str(), &sa) == 0 && ::stat(b.c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

void save_file(const std::string& path, std::span<const std::uint8_t> bytes) {
    const SaveSignals signals;
    bool made = false;
    Fd file = open_target(path, made);
    struct stat st {};
    if (::fstat(file.get(), &st) != 0) throw system_failure(errno);
    // The old content is kept in memory to put it back should a write in place fail.
    if (static_cast<std::uintmax_t>(st.st_size) > MAX_READ_BYTES) throw FileError(MSG_TOO_LARGE);
    const std::optional<Folder> folder = folder_of(file.get(), st);
    // A file made for this save goes again unless the save completes.
    std::optional<MadeEntry> made_entry;
    if (made && folder) made_entry.emplace(NEW_FILE, folder->fd.get(), folder->name);

    // A folder that takes no new file can still hold a file the user may write.
    if (std::optional<TempFile> temp = folder ? TempFile::create(*folder) : std::nullopt;
        temp && take_identity(file.get(), st, temp->fd())) {
        write_all_at(temp->fd(), bytes);
        if (temp->sync_and_name(*folder)) {
            const int err = temp->rename_over(folder->fd.get(), folder->name);
            if (err == 0) {
                if (made_entry) made_entry->keep();
                sync_folder(folder->fd.get());
                return;
            }
            // A target that is a mount point of its own, or on another file
            // system than its folder, takes no rename but can be written.
            if (err != EBUSY && err != EXDEV) throw system_failure(err);
        }
    }
    write_in_place(file, static_cast<std::size_t>(st.st_size), bytes);
    if (made_entry) made_entry->keep();
}

}  // namespace vantrel
