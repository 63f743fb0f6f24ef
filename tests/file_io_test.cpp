#include "file_io.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>

#include "test_support.h"

using namespace vantrel;
using vantrel::testing::read_bytes;
using vantrel::testing::TempDir;
namespace fs = std::filesystem;

namespace {

Bytes counting_bytes(std::size_t n) {
    Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i);
    return b;
}

class FileIo : public ::testing::Test {
protected:
    static void write(const fs::path& p, std::string_view content) { std::ofstream(p, std::ios::binary) << content; }
    static std::string reason(const std::function<void()>& f) {
        try {
            f();
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "<no error>";
    }
    static mode_t mode_of(const fs::path& p) {
        struct stat st {};
        ::stat(p.c_str(), &st);
        return st.st_mode & 07777;
    }
    std::vector<fs::path> entries() const {
        std::vector<fs::path> out;
        for (const auto& e : fs::directory_iterator(dir_)) out.push_back(e.path().filename());
        std::sort(out.begin(), out.end());
        return out;
    }
    TempDir temp_{"vantrel-io"};
    const fs::path& dir_ = temp_.path();
};

TEST_F(FileIo, ReadGivesTheSystemsReason) {
    write(dir_ / "a.bin", "abc");
    EXPECT_EQ(read_file_bytes((dir_ / "a.bin").string()), (Bytes{'a', 'b', 'c'}));
    EXPECT_EQ(reason([&] { read_file_bytes(dir_.string()); }), "Is a directory");
    EXPECT_EQ(reason([&] { read_file_bytes((dir_ / "missing.bin").string()); }), "No such file or directory");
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
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(mode_of(target), static_cast<mode_t>(0666 & ~mask));

    fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    save_file(target.string(), Bytes(128, 7));
    EXPECT_EQ(read_bytes(target), Bytes(128, 7));
    EXPECT_EQ(mode_of(target), 0640u);
    EXPECT_EQ(entries(), std::vector<fs::path>{"out.bin"});  // no temporary left behind
}

TEST_F(FileIo, NewFilesTakeTheUmaskAndAnyNameExistingOnesKeepTheirExtendedAttributes) {
    const mode_t before = ::umask(077);
    save_file((dir_ / "private.bin").string(), counting_bytes(128));
    ::umask(before);
    EXPECT_EQ(mode_of(dir_ / "private.bin"), 0600u);

    const std::string longest(255 - 4, 'n');  // NAME_MAX with ".bin"
    save_file((dir_ / (longest + ".bin")).string(), counting_bytes(128));
    EXPECT_EQ(read_bytes(dir_ / (longest + ".bin")), counting_bytes(128));

    const fs::path noted = dir_ / "noted.bin";
    write(noted, "old");
    if (::setxattr(noted.c_str(), "user.note", "keep", 4, 0) != 0)
        GTEST_SKIP() << "no user extended attributes here: " << std::strerror(errno);
    save_file(noted.string(), counting_bytes(128));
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
    EXPECT_TRUE(fs::is_symlink(dir_ / "link.bin"));
    EXPECT_EQ(read_bytes(dir_ / "real.bin"), Bytes(128, 1));
}

TEST_F(FileIo, FailedSaveLeavesTheTargetAlone) {
    EXPECT_EQ(reason([&] { save_file(dir_.string(), Bytes(128, 1)); }), "Is a directory");
    EXPECT_EQ(reason([&] { save_file((dir_ / "no" / "x.bin").string(), Bytes(128, 1)); }), "No such file or directory");
    if (::geteuid() != 0) {
        write(dir_ / "keep.bin", "old");
        fs::permissions(dir_, fs::perms::owner_read | fs::perms::owner_exec);
        EXPECT_EQ(reason([&] { save_file((dir_ / "keep.bin").string(), Bytes(128, 1)); }), "Permission denied");
        fs::permissions(dir_, fs::perms::owner_all);
        EXPECT_EQ(read_bytes(dir_ / "keep.bin"), (Bytes{'o', 'l', 'd'}));
    }
    std::vector<fs::path> left = entries();
    EXPECT_TRUE(left.empty() || left == std::vector<fs::path>{"keep.bin"});
}

// Runs `body` in a child process, as the unprivileged user `nobody` when
// `as_nobody` is set (the tests run as root in CI); gives its exit code, or
// -1 when the child could not drop to that user.
int in_child(const std::function<int()>& body, bool as_nobody) {
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (as_nobody && (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
                          ::setresuid(65534, 65534, 65534) != 0))
            ::_exit(255);
        ::_exit(body());
    }
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) == 255) return -1;
    return WEXITSTATUS(status);
}

// 0 when the save went through, 1 for "Permission denied", 2 for "File too large", 3 for anything else.
int save_outcome(const fs::path& target, const Bytes& bytes) {
    try {
        save_file(target.string(), bytes);
        return 0;
    } catch (const FileError& e) {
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
    EXPECT_EQ(reason([&] { read_file_bytes((dir_ / "fifo.bin").string()); }), "Not a regular file");
    EXPECT_EQ(reason([&] { read_file_bytes("/dev/zero"); }), "Not a regular file");
    EXPECT_EQ(reason([&] { read_file_bytes("/dev/null"); }), "Not a regular file");
}

TEST_F(FileIo, ReadStopsAtItsBound) {
    // A sparse file just over the bound is refused before a byte is read.
    const fs::path big = dir_ / "big.bin";
    write(big, "");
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
    ASSERT_EQ(::write(fds[1], sent.data(), sent.size()), 300);
    ::close(fds[1]);
    EXPECT_EQ(read_file_bytes("/dev/fd/" + std::to_string(fds[0]), ReadFrom::any_file), sent);
    ::close(fds[0]);
}

TEST_F(FileIo, OpenEdidFileGivesTheProgramsMessages) {
    const auto message = [](const InputResult& r) {
        return std::holds_alternative<InputError>(r) ? std::get<InputError>(r).message : "<loaded>";
    };
    EXPECT_EQ(message(open_edid_file("/dev/zero", ReadFrom::regular_files)), "Error reading file:\nNot a regular file");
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
    EXPECT_EQ(read_bytes(dir_ / "sub" / "made.bin"), counting_bytes(128));

    fs::create_symlink("loop.bin", dir_ / "loop.bin");
    EXPECT_EQ(reason([&] { save_file((dir_ / "loop.bin").string(), counting_bytes(128)); }),
              "Too many levels of symbolic links");
}

TEST_F(FileIo, SaveRefusesAFileTheUserMayNotWrite) {
    write(dir_ / "locked.bin", "old");
    fs::permissions(dir_ / "locked.bin", fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    {
        vantrel::testing::WithoutPermissionOverride no_override;
        if (!no_override.active()) GTEST_SKIP() << "root's permission override could not be dropped";
        EXPECT_EQ(reason([&] { save_file((dir_ / "locked.bin").string(), counting_bytes(128)); }), "Permission denied");
    }
    EXPECT_EQ(read_bytes(dir_ / "locked.bin"), (Bytes{'o', 'l', 'd'}));
    EXPECT_EQ(mode_of(dir_ / "locked.bin"), 0444u);
}

TEST_F(FileIo, AnotherUsersFileInAFolderTheUserMayWriteIsRefused) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to make a file of another user";
    fs::permissions(dir_, fs::perms::all);  // anyone may add files here
    write(dir_ / "root_owned.bin", "old");
    fs::permissions(dir_ / "root_owned.bin",
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
    const int outcome = in_child([&] { return save_outcome(dir_ / "root_owned.bin", counting_bytes(128)); }, true);
    if (outcome < 0) GTEST_SKIP() << "could not drop to the user nobody";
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
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(read_bytes(dir_ / "users.bin"), counting_bytes(128));
}

TEST_F(FileIo, FailedWriteInPlacePutsTheOldContentBack) {
    // A hard link makes the save write in place; a file size limit makes the write fail half-way.
    const Bytes old = counting_bytes(100);
    write(dir_ / "a.bin", std::string(old.begin(), old.end()));
    fs::create_hard_link(dir_ / "a.bin", dir_ / "b.bin");
    const int outcome = in_child(
        [&] {
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{200, 200};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            return save_outcome(dir_ / "a.bin", counting_bytes(300));
        },
        false);
    EXPECT_EQ(outcome, 2);
    EXPECT_EQ(read_bytes(dir_ / "b.bin"), old);
}

}  // namespace
