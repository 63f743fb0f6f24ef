#include "system/safe_files.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;
using ::testing::HasSubstr;
namespace sys = vantrel::system;
namespace fs = std::filesystem;

namespace {

class SafeFiles : public ::testing::Test {
protected:
    SafeFiles() {
        fs::create_directories(dir_.path() / "etc/modprobe.d");
        fs::create_directories(dir_.path() / "elsewhere");
        dir_.write("elsewhere/target", "keep me");
    }
    sys::Folder folder(const char* path) const { return sys::Folder::open(root_, path); }
    std::string text(const char* relative) const {
        const Bytes b = read_bytes(dir_.path() / relative);
        return std::string(b.begin(), b.end());
    }
    mode_t mode(const char* relative) const {
        struct stat st {};
        return ::lstat((dir_.path() / relative).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }
    TempDir dir_{"vantrel-safe-files"};
    sys::SystemRoot root_{dir_.path().string()};
};

TEST_F(SafeFiles, AWriteReplacesTheFileWholeWithTheModeAskedFor) {
    const sys::Folder f = folder("/etc/modprobe.d");
    EXPECT_EQ(f.path(), dir_.path().string() + "/etc/modprobe.d");
    const mode_t old_umask = ::umask(0077);
    f.write("a.conf", std::span(reinterpret_cast<const std::uint8_t*>("one\n"), 4), sys::FILE_MODE);
    f.write("a.conf", std::span(reinterpret_cast<const std::uint8_t*>("two\n"), 4), sys::FILE_MODE);
    ::umask(old_umask);
    EXPECT_EQ(text("etc/modprobe.d/a.conf"), "two\n");
    EXPECT_EQ(mode("etc/modprobe.d/a.conf"), 0644u);
    // No temporary file is left beside it.
    EXPECT_EQ(f.names(), std::vector<std::string>{"a.conf"});
    EXPECT_EQ(f.read("a.conf", 16), Bytes({'t', 'w', 'o', '\n'}));
    EXPECT_EQ(f.read("b.conf", 16), std::nullopt);
    EXPECT_THROW(f.read("a.conf", 3), sys::SystemError);
    f.remove("a.conf");
    EXPECT_TRUE(f.names().empty());
}

TEST_F(SafeFiles, NoLinkIsFollowedOnTheWayOrAtTheEnd) {
    // A link as a folder on the way, and as the file itself.
    fs::create_symlink(dir_.path() / "elsewhere", dir_.path() / "etc/default");
    fs::create_symlink(dir_.path() / "elsewhere/target", dir_.path() / "etc/modprobe.d/vantrel-edid.conf");
    try {
        sys::Folder::open(root_, "/etc/default/grub.d");
        ADD_FAILURE() << "opened through a link";
    } catch (const sys::SystemError& e) {
        EXPECT_EQ(std::string(e.what()),
                  dir_.path().string() + "/etc/default is a symbolic link: Vantrel follows no link here");
    }
    const sys::Folder f = folder("/etc/modprobe.d");
    EXPECT_EQ(f.entry("vantrel-edid.conf").kind, sys::EntryKind::link);
    const auto bytes = std::span(reinterpret_cast<const std::uint8_t*>("x"), 1);
    EXPECT_THROW(f.write("vantrel-edid.conf", bytes, sys::FILE_MODE), sys::SystemError);
    EXPECT_THROW(f.read("vantrel-edid.conf", 100), sys::SystemError);
    EXPECT_THROW(f.remove("vantrel-edid.conf"), sys::SystemError);
    EXPECT_THROW(f.expect_file_or_missing("vantrel-edid.conf"), sys::SystemError);
    bool made = false;
    fs::create_symlink(dir_.path() / "elsewhere", dir_.path() / "etc/modprobe.d/sub");
    EXPECT_THROW(f.make_folder("sub", made), sys::SystemError);
    EXPECT_EQ(text("elsewhere/target"), "keep me");
    EXPECT_TRUE(fs::is_symlink(dir_.path() / "etc/modprobe.d/vantrel-edid.conf"));
}

TEST_F(SafeFiles, FoldersAreMadeOnceAndMissingOnesAreNoError) {
    EXPECT_FALSE(sys::Folder::open_if_present(root_, "/etc/initramfs-tools/hooks").has_value());
    EXPECT_THROW(sys::Folder::open(root_, "/etc/initramfs-tools"), sys::SystemError);
    const sys::Folder etc = folder("/etc");
    bool made = false;
    const sys::Folder made_folder = etc.make_folder("initramfs-tools", made);
    EXPECT_TRUE(made);
    EXPECT_EQ(mode("etc/initramfs-tools"), 0755u);
    etc.make_folder("initramfs-tools", made);
    EXPECT_FALSE(made);
    etc.remove_folder("initramfs-tools");
    EXPECT_FALSE(fs::exists(dir_.path() / "etc/initramfs-tools"));
}

}  // namespace
