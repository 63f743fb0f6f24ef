#include "io/file_io.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/fs.h>
#include <linux/seccomp.h>
#include <linux/userfaultfd.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/ptrace.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>
// The kernel's headers name a macro that the EDID layout has as a constant.
#undef BLOCK_SIZE

#include <bit>
#include <csignal>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "test_support.h"

using namespace vantrel;
using vantrel::testing::read_bytes;
using vantrel::testing::TempDir;
namespace fs = std::filesystem;

namespace {

Bytes counting_bytes(std::size_t n) {
    Bytes b(n);
    // Values start again at 0 after 255, so byte 256 of a longer buffer is 0 again.
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i);
    return b;
}

class FileIo : public ::testing::Test {
protected:
    static void write(const fs::path& p, std::string_view content) { std::ofstream(p, std::ios::binary) << content; }
    // Gives the message of the runtime_error that `f` throws. A call that succeeds gives a text no
    // system message has, so the comparison fails with something readable.
    static std::string reason(const std::function<void()>& f) {
        try {
            f();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "<no error>";
    }
    static mode_t mode_of(const fs::path& p) {
        // Zeroed first, so a file that can't be examined reads as mode 0.
        struct stat st {};
        ::stat(p.c_str(), &st);
        // Keeps the permission, set-id and sticky bits and drops the file type.
        return st.st_mode & 07777;
    }
    // Sorted because directory order is unspecified. Hidden names are listed too, so a temporary
    // left behind under any name would show.
    std::vector<fs::path> entries() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
    // Must stay in front of dir_, which refers into it: members are initialized in the order they
    // are declared.
    TempDir temp_{"vantrel-io"};
    const fs::path& dir_ = temp_.path();
};

TEST_F(FileIo, ReadGivesTheSystemsReason) {
    write(dir_ / "a.bin", "abc");
    EXPECT_EQ(read_file_bytes((dir_ / "a.bin").string()), (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(reason([&] { read_file_bytes(dir_.string()); }), "Is a directory");
    EXPECT_EQ(reason([&] { read_file_bytes((dir_ / "missing.bin").string()); }), "No such file or directory");
    // Root reads through the permission bits, so the refusal can only be seen as another user.
    if (::geteuid() != 0) {
        fs::permissions(dir_ / "a.bin", fs::perms::none);
        EXPECT_EQ(reason([&] { read_file_bytes((dir_ / "a.bin").string()); }), "Permission denied");
    }
}

TEST_F(FileIo, SaveReplacesContentAndKeepsPermissions) {
    const fs::path target = dir_ / "out.bin";
    const Bytes data = counting_bytes(300);
    save_file(target.string(), data);
    EXPECT_EQ(read_bytes(target), data);
    // The umask can only be read by setting it, so it is set to 0 for a moment and put back.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    // With a mask of 022 this is 0644.
    EXPECT_EQ(mode_of(target), static_cast<mode_t>(0666 & ~mask));

    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    save_file(target.string(), Bytes(128, 7));
    EXPECT_EQ(read_bytes(target), Bytes(128, 7));
    // The second save must keep the 0640 set above and not fall back to the mode of a new file.
    EXPECT_EQ(mode_of(target), 0640u);
    EXPECT_EQ(entries(), std::vector<fs::path>{"out.bin"});  // no temporary left behind
}

TEST_F(FileIo, NewFilesTakeTheUmaskAndAnyNameExistingOnesKeepTheirExtendedAttributes) {
    const mode_t before = ::umask(077);
    save_file((dir_ / "private.bin").string(), counting_bytes(128));
    ::umask(before);
    // 0666 without the bits of 077 leaves 0600.
    EXPECT_EQ(mode_of(dir_ / "private.bin"), 0600u);

    // The name is already as long as it may be, so a temporary can't be named by adding to it.
    const std::string longest(255 - 4, 'n');  // NAME_MAX with ".bin"
    save_file((dir_ / (longest + ".bin")).string(), counting_bytes(128));
    EXPECT_EQ(read_bytes(dir_ / (longest + ".bin")), counting_bytes(128));

    const fs::path noted = dir_ / "noted.bin";
    write(noted, "old");
    if (::setxattr(noted.c_str(), "user.note", "keep", 4, 0) != 0)
        GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);
    save_file(noted.string(), counting_bytes(128));
    // The attribute is stored without a terminator; the zeroed rest of the buffer ends the string
    // for the comparison below.
    char value[8] = {};
    EXPECT_EQ(::getxattr(noted.c_str(), "user.note", value, sizeof value), 4);
    EXPECT_STREQ(value, "keep");
    EXPECT_EQ(read_bytes(noted), counting_bytes(128));
    EXPECT_EQ(entries().size(), 3u);  // no temporary left behind
}

TEST_F(FileIo, SaveGoesThroughSymbolicLinks) {
    write(dir_ / "real.bin", "old");
    fs::create_symlink("real.bin", dir_ / "link.bin");
    save_file((dir_ / "link.bin").string(), Bytes(128, 1));
    // The link itself must survive: replacing by the given name would turn it into a regular file
    // and leave real.bin old.
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.bin"));
    EXPECT_EQ(read_bytes(dir_ / "real.bin"), Bytes(128, 1));
}

TEST_F(FileIo, FailedSaveLeavesTheTargetAlone) {
    EXPECT_EQ(reason([&] { save_file(dir_.string(), Bytes(128, 1)); }), "Is a directory");
    EXPECT_EQ(reason([&] { save_file((dir_ / "no" / "x.bin").string(), Bytes(128, 1)); }), "No such file or directory");
    if (::geteuid() != 0) {
        write(dir_ / "keep.bin", "old");
        // keep.bin itself stays writable; it is the folder that takes no new entries now.
        fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(reason([&] { save_file((dir_ / "keep.bin").string(), Bytes(128, 1)); }), "Permission denied");
        // Given back so that the folder's entries can be changed and removed again.
        fs::permissions(dir_, fs::perms::owner_all);
        EXPECT_EQ(read_bytes(dir_ / "keep.bin"), (Bytes{'o', 'l', 'd'}));
    }
    // As root the case with keep.bin did not run and the folder is empty. Either way no temporary
    // may remain.
    std::vector<fs::path> left = entries();
    EXPECT_TRUE(left.empty() || left == std::vector<fs::path>{"keep.bin"});
}

// Runs `body` in a child process, as the unprivileged user `nobody` when
// `as_nobody` is set (the tests run as root in CI); gives its exit code, or
// -1 when the child could not drop to that user.
int in_child(const std::function<int()>& body, bool as_nobody) {
    const pid_t pid = ::fork();
    // The child leaves by _exit, so it runs no destructors or exit handlers of the test program
    // and the fixture's folder stays for the parent.
    if (pid == 0) {
        // The order matters: groups first, user id last, since a process that has given up root
        // may no longer change its groups.
        if (as_nobody && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                          ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(255);
        ::_exit(body());
    }
    int status = 0;
    // A signal can interrupt the wait without the child having ended, so it is tried again.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // 255 is taken as the sign of a failed drop, so `body` must not return it. A child ended by a
    // signal gives -1 as well.
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

// 0 when the save went through, 1 for "Permission denied", 2 for "File too large", 3 for anything else.
int save_outcome(const fs::path& target, const Bytes& bytes) {
    try {
        save_file(target.string(), bytes);
        return 0;
    } catch (const FileError& e) {
        // Only a small number can cross from the child to the parent, so the message is reduced to
        // one.
        const std::string what = e.what();
        return what == "Permission denied" ? 1 : what == "File too large" ? 2 : 3;
    }
}

struct stat stat_of(const fs::path& p) {
    struct stat st {};
    ::stat(p.c_str(), &st);
    return st;
}

TEST_F(FileIo, ReadRefusesWhatIsNotARegularFileWithoutBlocking) {
    // Opening a FIFO without a writer would block for ever.
    ASSERT_EQ(::mkfifo((dir_ / "fifo.bin").c_str(), 0600), 0);
    // The reason says what it is instead.
    EXPECT_EQ(reason([&] { read_file_bytes((dir_ / "fifo.bin").string()); }),
              "Not a regular file: a FIFO (named pipe)");
    EXPECT_EQ(reason([&] { read_file_bytes("/dev/zero"); }), "Not a regular file: a character device");
    EXPECT_EQ(reason([&] { read_file_head("/dev/null", 16); }), "Not a regular file: a character device");
    EXPECT_EQ(reason([&] { save_file((dir_ / "fifo.bin").string(), Bytes(128, 1)); }),
              "Not a regular file: a FIFO (named pipe)");
    const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un where{};
    where.sun_family = AF_UNIX;
    const std::string socket_path = (dir_ / "socket.bin").string();
    if (sock >= 0 && socket_path.size() < sizeof where.sun_path) {
        std::memcpy(where.sun_path, socket_path.c_str(), socket_path.size() + 1);
        if (::bind(sock, reinterpret_cast<const sockaddr*>(&where), sizeof where) == 0) {
            EXPECT_EQ(reason([&] { read_file_bytes(socket_path); }), "Not a regular file: a socket");
        }
    }
    if (sock >= 0) ::close(sock);
}

TEST_F(FileIo, ReadStopsAtItsBound) {
    // A sparse file just over the bound is refused before a byte is read.
    const fs::path big = dir_ / "big.bin";
    write(big, "");
    // Growing the file leaves a hole, so the 64 MiB and one byte take no disk space.
    fs::resize_file(big, MAX_READ_BYTES + 1);
    EXPECT_EQ(reason([&] { read_file_bytes(big.string()); }), "File is larger than 64 MiB");
    EXPECT_EQ(reason([&] { read_file_bytes(big.string(), ReadFrom::any_file); }), "File is larger than 64 MiB");
    // A stream without end stops there too.
    EXPECT_EQ(reason([&] { read_file_bytes("/dev/zero", ReadFrom::any_file); }), "File is larger than 64 MiB");
}

TEST_F(FileIo, AnyFileReadsAPipe) {
    int fds[2];
    ASSERT_EQ(::pipe(fds), 0);
    const Bytes sent = counting_bytes(300);
    // Nobody reads yet, but 300 bytes fit in the pipe's buffer, so the write returns at once.
    ASSERT_EQ(::write(fds[1], sent.data(), sent.size()), 300);
    ::close(fds[1]);
    // The write end is closed by now, so the reader meets the end after 300 bytes instead of
    // waiting for more.
    EXPECT_EQ(read_file_bytes("/dev/fd/" + std::to_string(fds[0]), ReadFrom::any_file), sent);
    ::close(fds[0]);
}

TEST_F(FileIo, OpenEdidFileGivesTheProgramsMessages) {
    const auto message = [](const InputResult& r) {
        return std::holds_alternative<InputError>(r) ? std::get<InputError>(r).message : "<loaded>";
    };
    EXPECT_EQ(message(open_edid_file("/dev/zero", ReadFrom::regular_files)),
              "Error reading file:\nNot a regular file: a character device");
    write(dir_ / "short.txt", "00 FF");
    EXPECT_EQ(message(open_edid_file((dir_ / "short.txt").string(), ReadFrom::regular_files)),
              "Data is too short to be a valid EDID (need at least 128 bytes).");
    const Bytes edid = counting_bytes(128);
    write(dir_ / "plain", std::string(edid.begin(), edid.end()));
    EXPECT_EQ(message(open_edid_file((dir_ / "plain").string(), ReadFrom::regular_files)), "<loaded>");
}

TEST_F(FileIo, SaveKeepsHardLinks) {
    write(dir_ / "a.bin", "old");
    fs::create_hard_link(dir_ / "a.bin", dir_ / "b.bin");
    // A rename would give a.bin a new inode and leave b.bin with the old content. The same inode
    // and a link count of 2 show that the save wrote into the existing file.
    const ino_t inode = stat_of(dir_ / "a.bin").st_ino;
    save_file((dir_ / "a.bin").string(), counting_bytes(128));
    EXPECT_EQ(read_bytes(dir_ / "b.bin"), counting_bytes(128));
    EXPECT_EQ(stat_of(dir_ / "a.bin").st_ino, inode);
    EXPECT_EQ(stat_of(dir_ / "a.bin").st_nlink, 2u);
    EXPECT_EQ(entries(), (std::vector<fs::path>{"a.bin", "b.bin"}));
}

TEST_F(FileIo, SaveFollowsADanglingLinkToTheFileItNames) {
    fs::create_directory(dir_ / "sub");
    fs::create_symlink("sub/next.bin", dir_ / "first.bin");     // to a link, relative to its own folder
    fs::create_symlink("made.bin", dir_ / "sub" / "next.bin");  // to nothing yet
    save_file((dir_ / "first.bin").string(), counting_bytes(128));
    EXPECT_TRUE(fs::is_symlink(dir_ / "first.bin"));
    EXPECT_TRUE(fs::is_symlink(dir_ / "sub" / "next.bin"));
    // The target "made.bin" counts from the folder of the link that names it. Resolved from the
    // first link's folder, the file would land in dir_ instead.
    EXPECT_EQ(read_bytes(dir_ / "sub" / "made.bin"), counting_bytes(128));

    // A link to itself has no end to follow, so the save must give up with the system's error.
    fs::create_symlink("loop.bin", dir_ / "loop.bin");
    EXPECT_EQ(reason([&] { save_file((dir_ / "loop.bin").string(), counting_bytes(128)); }),
              "Too many levels of symbolic links");
}

TEST_F(FileIo, SaveRefusesAFileTheUserMayNotWrite) {
    write(dir_ / "locked.bin", "old");
    fs::permissions(dir_ / "locked.bin", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    {
        // Root ignores the mode bits, so that power is dropped for this scope only. Replacing by
        // rename asks for rights on the folder and not on the file, so the refusal must come from
        // the file's own mode.
        vantrel::testing::WithoutPermissionOverride no_override;
        if (!no_override.active()) GTEST_SKIP() << "root's permission override could not be dropped";
        EXPECT_EQ(reason([&] { save_file((dir_ / "locked.bin").string(), counting_bytes(128)); }), "Permission denied");
    }
    EXPECT_EQ(read_bytes(dir_ / "locked.bin"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(mode_of(dir_ / "locked.bin"), 0444u);
}

TEST_F(FileIo, AnotherUsersFileInAFolderTheUserMayWriteIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
    // With this the folder's rights would let the other user rename a new file over root's. Only
    // the file's mode of 0644 stands against it.
    fs::permissions(dir_, fs::perms::all);  // anyone may add files here
    write(dir_ / "root_owned.bin", "old");
    fs::permissions(dir_ / "root_owned.bin",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    const int outcome = in_child([&] { return save_outcome(dir_ / "root_owned.bin", counting_bytes(128)); }, true);
    if (outcome < 0) GTEST_SKIP() << "could not drop to the user nobody";
    // 1 is save_outcome's number for "Permission denied".
    EXPECT_EQ(outcome, 1);
    EXPECT_EQ(read_bytes(dir_ / "root_owned.bin"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(stat_of(dir_ / "root_owned.bin").st_uid, 0u);
}

TEST_F(FileIo, RootSavingAUsersFileKeepsItsOwnerGroupAndMode) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to save another user's file";
    write(dir_ / "users.bin", "old");
    ASSERT_EQ(::chown((dir_ / "users.bin").c_str(), 65534, 65534), 0);
    fs::permissions(dir_ / "users.bin", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    save_file((dir_ / "users.bin").string(), counting_bytes(128));
    const struct stat st = stat_of(dir_ / "users.bin");
    // A file newly made by root would belong to root, so owner and group have to be carried over
    // to whatever replaces the old one.
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(read_bytes(dir_ / "users.bin"), counting_bytes(128));
}

TEST_F(FileIo, FailedWriteInPlacePutsTheOldContentBack) {
    // A hard link makes the save write in place; a file size limit makes the
    // write fail half-way, with SIGXFSZ, which would end the program there.
    const Bytes old = counting_bytes(100);
    write(dir_ / "a.bin", std::string(old.begin(), old.end()));
    fs::create_hard_link(dir_ / "a.bin", dir_ / "b.bin");
    // In a child, because the size limit and the signal setting would otherwise stay for the tests
    // that follow.
    const int outcome = in_child(
        [&] {
            std::signal(SIGXFSZ, SIG_DFL);
            // The limit lies between the 100 old bytes and the 300 new ones: the write runs out at
            // 200, while putting the old content back stays within it.
            const rlimit limit{200, 200};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            const int saved = save_outcome(dir_ / "a.bin", counting_bytes(300));
            // The program's own choice for the signal is back after the save.
            struct sigaction after {};
            ::sigaction(SIGXFSZ, nullptr, &after);
            // 4 is none of save_outcome's numbers, so a signal setting that was not restored shows
            // as a failure of its own.
            return after.sa_handler == SIG_DFL ? saved : 4;
        },
        false);
    EXPECT_EQ(outcome, 2);
    // Read through the other name, which still leads to the file that was written in place. The
    // length must be back at 100 too.
    EXPECT_EQ(read_bytes(dir_ / "b.bin"), old);
    EXPECT_EQ(entries(), (std::vector<fs::path>{"a.bin", "b.bin"}));
}

// Whether the kernel refuses to follow links in sticky folders that anyone
// may write, where the link's owner is neither the follower nor the folder's.
bool kernel_protects_links() {
    std::ifstream in("/proc/sys/fs/protected_symlinks");
    int on = 0;
    // A setting that can't be opened or read counts as off, and the test that asks is skipped.
    return (in >> on) && on != 0;
}

TEST_F(FileIo, ALinkTheKernelWillNotFollowIsNotFollowed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to plant a link of another user";
    if (!kernel_protects_links()) GTEST_SKIP() << "fs.protected_symlinks is off";
    const fs::path shared = dir_ / "shared";
    fs::create_directory(shared);
    // The kernel's rule applies only in a folder that is both sticky and writable by anyone.
    fs::permissions(shared, fs::perms::all | fs::perms::sticky_bit);
    write(dir_ / "existing.bin", "old");
    struct Planted {
        const char* name;
        fs::path target;
    };
    // One link would make a new file outside the folder, the other would overwrite one that is
    // there; neither may happen.
    for (const Planted& p :
         {Planted{"to-nothing.bin", dir_ / "planted.bin"}, Planted{"to-a-file.bin", dir_ / "existing.bin"}}) {
        SCOPED_TRACE(p.name);
        fs::create_symlink(p.target, shared / p.name);
        // lchown changes the link and not what it points to. The owner is then neither root, who
        // follows the link, nor root as the folder's owner.
        ASSERT_EQ(::lchown((shared / p.name).c_str(), 65534, 65534), 0);
        EXPECT_EQ(reason([&] { save_file((shared / p.name).string(), counting_bytes(128)); }), "Permission denied");
    }
    EXPECT_FALSE(fs::exists(dir_ / "planted.bin"));
    EXPECT_EQ(read_bytes(dir_ / "existing.bin"), (Bytes{'o', 'l', 'd'}));
    // Just the two links: no temporary was left in the shared folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(shared), fs::directory_iterator()), 2);
}

TEST_F(FileIo, SaveKeepsTheInodeFlags) {
    const fs::path target = dir_ / "flagged.bin";
    write(target, "old");
    int flags = 0;
    {
        const int fd = ::open(target.c_str(), O_RDONLY);
        ASSERT_GE(fd, 0);
        int set = 0;
        const bool has_flags = ::ioctl(fd, FS_IOC_GETFLAGS, &set) == 0;
        // Setting flags replaces the whole word, so the new ones are added to those the file
        // already has.
        set |= FS_NODUMP_FL | FS_NOATIME_FL;
        // Read back after setting, so that the later comparison uses what the file system really
        // took.
        const bool took =
            has_flags && ::ioctl(fd, FS_IOC_SETFLAGS, &set) == 0 && ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        ::close(fd);
        if (!took) GTEST_SKIP() << "no inode flags on this file system: " << std::strerror(errno);
    }
    ASSERT_NE(flags & FS_NODUMP_FL, 0);
    save_file(target.string(), counting_bytes(128));
    EXPECT_EQ(read_bytes(target), counting_bytes(128));
    const int fd = ::open(target.c_str(), O_RDONLY);
    int after = 0;
    EXPECT_EQ(::ioctl(fd, FS_IOC_GETFLAGS, &after), 0);
    ::close(fd);
    // Compares the whole word, so flags that the file system set by itself must be kept as well.
    EXPECT_EQ(after, flags);
    EXPECT_EQ(entries(), std::vector<fs::path>{"flagged.bin"});
}

// A file that is a mount point of its own takes no rename: written in place.
TEST_F(FileIo, SaveOverAMountedFileWritesInPlace) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to mount";
    write(dir_ / "source.bin", "old");
    write(dir_ / "mounted.bin", "other");
    // The child gets a mount namespace of its own, and making the tree private keeps the bind
    // mount from spreading back to the parent. 5 is none of save_outcome's numbers, so a failed
    // mount is told from a failed save.
    const int outcome = in_child(
        [&] {
            // A mount of the child's own, gone with it.
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount((dir_ / "source.bin").c_str(), (dir_ / "mounted.bin").c_str(), nullptr, MS_BIND, nullptr) != 0)
                return 5;
            return save_outcome(dir_ / "mounted.bin", counting_bytes(128));
        },
        false);
    if (outcome == 5) GTEST_SKIP() << "could not bind-mount a file here";
    EXPECT_EQ(outcome, 0);
    // In the child mounted.bin stood for the file source.bin, so the new bytes land there. The
    // parent has no such mount and still sees "other" under the second name.
    EXPECT_EQ(read_bytes(dir_ / "source.bin"), counting_bytes(128));
    EXPECT_EQ(read_bytes(dir_ / "mounted.bin"), (Bytes{'o', 't', 'h', 'e', 'r'}));
    EXPECT_EQ(entries(), (std::vector<fs::path>{"mounted.bin", "source.bin"}));
}

// From now on in the calling process, openat() of an unnamed file (O_TMPFILE)
// fails with `err`, as on a file system or kernel without them. False where
// the filter could not be set.
bool refuse_unnamed_files(int err) {
    // The flags are the third argument; a filter reads its low 32 bits.
    const std::uint32_t flags_low = static_cast<std::uint32_t>(offsetof(seccomp_data, args[2])) +
                                    (std::endian::native == std::endian::big ? 4u : 0u);
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat, 0, 3),
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, flags_low),
        BPF_STMT(BPF_ALU | BPF_AND | BPF_K, O_TMPFILE),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, O_TMPFILE, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | (static_cast<std::uint32_t>(err) & SECCOMP_RET_DATA)),
    };
    const sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 && ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

bool folder_takes_unnamed_files(const fs::path& folder) {
    const int fd = ::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    ::close(fd);
    return true;
}

// Where the file system or the kernel has no unnamed files, a save names its
// new file from the start and still leaves nothing behind, the old mode kept.
TEST_F(FileIo, SaveWithoutUnnamedFilesTakesANamedOne) {
    for (int err : {EOPNOTSUPP, EISDIR, EINVAL}) {
        SCOPED_TRACE(std::strerror(err));
        write(dir_ / "a.bin", "old");
        fs::permissions(dir_ / "a.bin", fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        const ino_t before = stat_of(dir_ / "a.bin").st_ino;
        const int outcome = in_child(
            [&] {
                if (!refuse_unnamed_files(err)) return 9;
                if (folder_takes_unnamed_files(dir_)) return 8;
                return save_outcome(dir_ / "a.bin", counting_bytes(300));
            },
            false);
        if (outcome == 9) GTEST_SKIP() << "no seccomp filter here";
        EXPECT_EQ(outcome, 0);
        EXPECT_EQ(read_bytes(dir_ / "a.bin"), counting_bytes(300));
        EXPECT_EQ(mode_of(dir_ / "a.bin"), 0640u);
        EXPECT_NE(stat_of(dir_ / "a.bin").st_ino, before);  // renamed over, not written in place
        EXPECT_EQ(entries(), std::vector<fs::path>{"a.bin"});
    }
}

// Saves `bytes` over `target` in a child that the test follows through its
// system calls, and SIGKILLs it at its `stop`th stop (a call stops on its way
// in and on its way out). nullopt where the child cannot be followed; else
// whether the kill came before the child's end, and whether a link the save
// made (the name of its unnamed file) was there by then.
struct KilledSave {
    bool killed = false;
    bool linked = false;
};
std::optional<KilledSave> save_killed_at(const fs::path& target, const Bytes& bytes, int stop) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::ptrace(PTRACE_TRACEME, 0, nullptr, nullptr) != 0) ::_exit(99);
        ::raise(SIGSTOP);
        ::_exit(save_outcome(target, bytes));
    }
    const auto wait_for_child = [pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        return status;
    };
    int status = wait_for_child();
    if (!WIFSTOPPED(status)) return std::nullopt;
    ::ptrace(PTRACE_SETOPTIONS, pid, nullptr, PTRACE_O_TRACESYSGOOD | PTRACE_O_EXITKILL);
    KilledSave out;
    std::uint64_t entered = 0;
    int pass_on = 0;
    for (int n = 0;;) {
        ::ptrace(PTRACE_SYSCALL, pid, nullptr, pass_on);
        status = wait_for_child();
        if (WIFEXITED(status) || WIFSIGNALED(status)) return out;
        pass_on = 0;
        if (WSTOPSIG(status) != (SIGTRAP | 0x80)) {
            pass_on = WSTOPSIG(status);  // a signal, not a system call
            continue;
        }
        __ptrace_syscall_info info{};
        if (::ptrace(PTRACE_GET_SYSCALL_INFO, pid, sizeof info, &info) <= 0) {
            ::kill(pid, SIGKILL);
            wait_for_child();
            return std::nullopt;
        }
        if (info.op == PTRACE_SYSCALL_INFO_ENTRY) entered = info.entry.nr;
        if (info.op == PTRACE_SYSCALL_INFO_EXIT && entered == SYS_linkat && info.exit.rval == 0) out.linked = true;
        if (n++ == stop) {
            ::kill(pid, SIGKILL);
            wait_for_child();
            out.killed = true;
            return out;
        }
    }
}

// A save killed at any of its system calls (SIGKILL, which no handler
// sees) leaves no file but the target, whole, with its old or its new
// content: the new content is written into a file without a name, which
// takes one only once the content is whole and synced, just before the
// rename. Only in those last steps can a kill leave that file behind.
TEST_F(FileIo, ASaveKilledAtAnySystemCallLeavesNoPartOfItBehind) {
    if (!folder_takes_unnamed_files(dir_)) GTEST_SKIP() << "no unnamed files on this file system";
    const Bytes old = counting_bytes(1000), fresh(std::size_t{1} << 18, 0xA5);
    const fs::path target = dir_ / "big.bin";
    int kills = 0;
    for (int stop = 0;; ++stop) {
        SCOPED_TRACE(::testing::Message() << "killed at stop " << stop);
        write(target, std::string(old.begin(), old.end()));
        const std::optional<KilledSave> killed = save_killed_at(target, fresh, stop);
        if (!killed) GTEST_SKIP() << "the test cannot follow a child's system calls here";
        if (!killed->killed) {
            EXPECT_EQ(read_bytes(target), fresh);  // it ran to its end
            break;
        }
        ++kills;
        const Bytes now = read_bytes(target);
        EXPECT_TRUE(now == old || now == fresh) << now.size() << " bytes";
        for (const fs::path& name : entries()) {
            if (name == "big.bin") continue;
            EXPECT_TRUE(killed->linked) << name << " left before the content was whole";
            EXPECT_EQ(read_bytes(dir_ / name), fresh) << name;
            fs::remove(dir_ / name);
        }
        if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(kills, 20);
}

// Runs save_file(target, bytes) in a child, with the bytes in memory that
// userfaultfd holds back: the save stops in the write of its new content,
// `sig` comes to the saving thread there, and then the memory is given.
// With `named`, as where there are no unnamed files: the new content's file
// has its name from the start. Gives the child's wait status, or -1 where
// userfaultfd (or the filter) cannot be had.
int save_held_and_signalled(const fs::path& target, const Bytes& bytes, int sig, bool named) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        for (int s : {SIGINT, SIGTERM, SIGHUP}) std::signal(s, SIG_DFL);
        if (named && !refuse_unnamed_files(EOPNOTSUPP)) ::_exit(99);
        const std::size_t page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
        const std::size_t length = (bytes.size() + page - 1) / page * page;
        void* area = ::mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        const int uffd = static_cast<int>(::syscall(SYS_userfaultfd, O_CLOEXEC));
        uffdio_api api{UFFD_API, 0, 0};
        uffdio_register reg{{reinterpret_cast<std::uintptr_t>(area), length}, UFFDIO_REGISTER_MODE_MISSING, 0};
        if (area == MAP_FAILED || uffd < 0 || ::ioctl(uffd, UFFDIO_API, &api) != 0 ||
            ::ioctl(uffd, UFFDIO_REGISTER, &reg) != 0)
            ::_exit(99);
        const pthread_t saver = ::pthread_self();
        std::thread holder([&] {
            pollfd p{uffd, POLLIN, 0};
            uffd_msg msg{};
            if (::poll(&p, 1, -1) != 1 || ::read(uffd, &msg, sizeof msg) != sizeof msg) return;
            // The signal is pending before the memory comes: the kernel
            // finishes the write (a signal the program handles does not cut
            // a fault of the kernel's short), and it is taken on the way out.
            ::pthread_kill(saver, sig);
            Bytes filled(length, 0);
            std::copy(bytes.begin(), bytes.end(), filled.begin());
            uffdio_copy copy{reinterpret_cast<std::uintptr_t>(area), reinterpret_cast<std::uintptr_t>(filled.data()),
                             length, 0, 0};
            ::ioctl(uffd, UFFDIO_COPY, &copy);
        });
        holder.detach();
        try {
            save_file(target.string(),
                      std::span<const std::uint8_t>(static_cast<const std::uint8_t*>(area), bytes.size()));
        } catch (const FileError&) {
            ::_exit(3);
        }
        ::_exit(0);
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 99 ? -1 : status;
}

// SIGINT, SIGTERM and SIGHUP in the middle of a save end the program as they
// would, and leave the folder as it was: the files the save made go first,
// and a write in place is finished before the signal takes effect.
TEST_F(FileIo, SignalsMidSaveLeaveTheFolderAsItWas) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to hold the kernel's copy of the bytes";
    const Bytes old = counting_bytes(100);
    enum class Target { renamed_over, written_in_place, new_file };
    for (const auto& [sig, named] : {std::pair{SIGINT, false},
                                     {SIGTERM, false},
                                     {SIGHUP, false},
                                     {SIGINT, true},
                                     {SIGTERM, true},
                                     {SIGHUP, true}}) {
        for (Target target : {Target::renamed_over, Target::written_in_place, Target::new_file}) {
            SCOPED_TRACE(::testing::Message() << strsignal(sig) << ", case " << static_cast<int>(target)
                                              << (named ? ", named temporary file" : ""));
            TempDir dir("vantrel-signal");
            std::vector<fs::path> before;
            if (target != Target::new_file) {
                write(dir.path() / "a.bin", std::string(old.begin(), old.end()));
                before.push_back("a.bin");
            }
            if (target == Target::written_in_place) {
                fs::create_hard_link(dir.path() / "a.bin", dir.path() / "b.bin");
                before.push_back("b.bin");
            }
            const int status = save_held_and_signalled(dir.path() / "a.bin", counting_bytes(300), sig, named);
            if (status == -1) GTEST_SKIP() << "no userfaultfd here";
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << "wait status " << status;
            std::vector<fs::path> after;
            for (const auto& e : fs::directory_iterator(dir.path())) after.push_back(e.path().filename());
            std::sort(after.begin(), after.end());
            EXPECT_EQ(after, before);
            if (target == Target::renamed_over) {
                EXPECT_EQ(read_bytes(dir.path() / "a.bin"), old);
            }
            if (target == Target::written_in_place) {
                EXPECT_EQ(read_bytes(dir.path() / "a.bin"), counting_bytes(300));
                EXPECT_EQ(stat_of(dir.path() / "a.bin").st_nlink, 2u);
            }
        }
    }
}

}  // namespace
