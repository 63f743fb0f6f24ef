#include "system/boot_install.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "fake_system.h"
#include "system/safe_files.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace sys = vantrel::system;
namespace fs = std::filesystem;

namespace {

const char* const FIRMWARE = "usr/lib/firmware/edid/vantrel-HDMI-A-1.bin";
const char* const MODPROBE = "etc/modprobe.d/vantrel-edid.conf";
const char* const GRUB = "etc/default/grub.d/vantrel-edid.cfg";
const char* const HOOK = "etc/initramfs-tools/hooks/vantrel-edid";
const char* const HEADER =
    "# Written by vantrel-cli override install, removed by vantrel-cli override remove:\n"
    "# the EDID the kernel reads for each connector instead of what the display reports.\n";

// A sample's bytes with its own product code.
Bytes edid(std::uint8_t product) {
    Bytes b = read_bytes(fs::path(VANTREL_SAMPLES_DIR) / "office27-dp.bin");
    b[10] = product;
    fix_checksum(b, 0);
    return b;
}

// Every entry under the root but the fake tools' own: its kind, mode and content.
using Tree = std::map<std::string, std::string>;
Tree tree_of(const FakeSystem& fake) {
    Tree out;
    for (auto it = fs::recursive_directory_iterator(fake.root()); it != fs::recursive_directory_iterator(); ++it) {
        const std::string rel = fs::relative(it->path(), fake.root()).string();
        if (rel.starts_with("fake-bin") || rel == "calls.log") continue;
        if (it->is_symlink())
            out[rel] = "link to " + fs::read_symlink(it->path()).string();
        else if (it->is_directory())
            out[rel] = fmt::format("folder {:o}", fake.mode(rel));
        else
            out[rel] = fmt::format("{:o} {}", fake.mode(rel), fake.text(rel));
    }
    return out;
}

class BootInstall : public ::testing::Test {
protected:
    void install(const std::string& connector, const Bytes& bytes) {
        sys::install_boot_edid(root_, connector, bytes, say_, tools_);
    }
    void remove(const std::vector<std::string>& connectors) { sys::remove_boot_edid(root_, connectors, say_, tools_); }
    // The message of the refusal `work` throws.
    std::string refusal(const std::function<void()>& work) {
        try {
            work();
        } catch (const sys::SystemError& e) {
            return e.what();
        }
        ADD_FAILURE() << "not refused";
        return {};
    }
    // Every file of the program's own anywhere under the root.
    std::vector<std::string> own_files() const {
        std::vector<std::string> out;
        for (const auto& [path, what] : tree_of(fake_))
            if (path.find("vantrel") != std::string::npos) out.push_back(path);
        return out;
    }

    FakeSystem fake_;
    sys::SystemRoot root_{fake_.root().string()};
    std::vector<std::string> said_;
    sys::Say say_ = [this](std::string_view line) { said_.emplace_back(line); };
    std::vector<std::string> calls_;
    std::vector<std::string> failing_;  // commands that exit 1
    std::vector<std::string> missing_;  // commands not on PATH
    bool stop_ = false;
    sys::BootTools tools_{
        [this](std::string_view name) { return std::find(missing_.begin(), missing_.end(), name) == missing_.end(); },
        [this](const std::vector<std::string>& argv) {
            std::string call;
            for (const std::string& a : argv) call += (call.empty() ? "" : " ") + a;
            // What the command finds: the firmware file is there before the initramfs is made.
            calls_.push_back(call + (fake_.exists(FIRMWARE) ? " (with the file)" : " (without the file)"));
            return std::find(failing_.begin(), failing_.end(), argv[0]) != failing_.end() ? 1 : 0;
        },
        [this] { return stop_; }};
};

TEST_F(BootInstall, AModuleGetsItsParameterFromModprobeAndTheFilesGoIntoTheInitramfs) {
    install("HDMI-A-1", edid(1));
    EXPECT_EQ(read_bytes(fake_.path(FIRMWARE)), edid(1));
    EXPECT_EQ(fake_.mode(FIRMWARE), 0644u);
    EXPECT_EQ(fake_.text(MODPROBE),
              std::string(HEADER) + "options drm edid_firmware=HDMI-A-1:edid/vantrel-HDMI-A-1.bin\n");
    EXPECT_EQ(fake_.mode(MODPROBE), 0644u);
    EXPECT_THAT(fake_.text(HOOK), HasSubstr("copy_file firmware \"$f\" \"/lib/firmware/edid/${f##*/}\""));
    EXPECT_THAT(fake_.text(HOOK), HasSubstr("for f in /usr/lib/firmware/edid/vantrel-*.bin; do"));
    EXPECT_EQ(fake_.mode(HOOK), 0755u);
    EXPECT_FALSE(fake_.exists(GRUB));
    EXPECT_THAT(calls_, ElementsAre("update-initramfs -u (with the file)"));
    // Each change is said before it is made.
    const std::string r = fake_.root().string();
    EXPECT_THAT(
        said_,
        ElementsAre(
            "drm is a loadable module (" + r + "/lib/modules/" + FakeSystem::RELEASE +
                "/kernel/drivers/gpu/drm/drm.ko)",
            "Making the folder " + r + "/usr/lib/firmware/edid", "Writing " + r + "/" + FIRMWARE + " (256 bytes)",
            "Writing " + r + "/" + MODPROBE + " (options drm edid_firmware=HDMI-A-1:edid/vantrel-HDMI-A-1.bin)",
            "Writing " + r + "/" + HOOK + " (copies the EDID files into the initramfs)", "Running update-initramfs -u",
            "Installed for HDMI-A-1: the kernel reads edid/vantrel-HDMI-A-1.bin from the next "
            "boot on"));

    // The parameter is one list: a second connector joins the first.
    install("DP-1", edid(2));
    EXPECT_EQ(fake_.text(MODPROBE), std::string(HEADER) +
                                        "options drm edid_firmware=DP-1:edid/vantrel-DP-1.bin,HDMI-A-1:edid/"
                                        "vantrel-HDMI-A-1.bin\n");
    const sys::InstalledState state = sys::read_installed(root_);
    EXPECT_THAT(state.connectors, ElementsAre("DP-1", "HDMI-A-1"));
    EXPECT_TRUE(state.modprobe_file);
    EXPECT_TRUE(state.hook_file);
    EXPECT_FALSE(state.grub_file);
}

TEST_F(BootInstall, BuiltInDrmGetsItsParameterOnTheNormalBootEntriesThroughGrub) {
    fake_.set_drm(FakeSystem::Drm::built_in);
    install("HDMI-A-1", edid(1));
    EXPECT_EQ(fake_.text(GRUB), std::string(HEADER) +
                                    "# On the normal entries only: a recovery entry boots with what the display "
                                    "reports.\nGRUB_CMDLINE_LINUX_DEFAULT=\"$GRUB_CMDLINE_LINUX_DEFAULT "
                                    "drm.edid_firmware=HDMI-A-1:edid/vantrel-HDMI-A-1.bin\"\n");
    EXPECT_EQ(fake_.mode(GRUB), 0644u);
    EXPECT_FALSE(fake_.exists(MODPROBE));
    EXPECT_TRUE(fake_.exists(HOOK));
    EXPECT_THAT(calls_, ElementsAre("update-initramfs -u (with the file)", "update-grub (with the file)"));
    // After the reboot the command line holds the program's own value: no conflict.
    fake_.put("proc/cmdline", "root=/dev/sda1 drm.edid_firmware=HDMI-A-1:edid/vantrel-HDMI-A-1.bin quiet\n");
    EXPECT_TRUE(sys::find_conflicts(root_).empty());
    install("DP-1", edid(2));
    EXPECT_THAT(fake_.text(GRUB), HasSubstr("drm.edid_firmware=DP-1:edid/vantrel-DP-1.bin,HDMI-A-1:edid/"));
}

TEST_F(BootInstall, WhereNeitherFitsTheExactParameterIsShownAndNothingInstalled) {
    const std::string value = "HDMI-A-1:edid/vantrel-HDMI-A-1.bin";
    fake_.set_drm(FakeSystem::Drm::built_in);
    fs::remove(fake_.path("etc/default/grub"));
    Tree before = tree_of(fake_);
    std::string message = refusal([&] { install("HDMI-A-1", edid(1)); });
    EXPECT_THAT(message, HasSubstr("drm is built into this kernel"));
    EXPECT_THAT(message, HasSubstr("\n  drm.edid_firmware=" + value + "\n"));
    EXPECT_THAT(message, HasSubstr("nothing was installed"));
    EXPECT_EQ(tree_of(fake_), before);

    fake_.set_drm(FakeSystem::Drm::unknown);
    before = tree_of(fake_);
    message = refusal([&] { install("HDMI-A-1", edid(1)); });
    EXPECT_THAT(message, HasSubstr("cannot tell whether drm is a loadable module or built into the kernel"));
    EXPECT_THAT(message, HasSubstr("\n  options drm edid_firmware=" + value + "\n"));
    EXPECT_THAT(message, HasSubstr("\n  drm.edid_firmware=" + value + "\n"));
    EXPECT_EQ(tree_of(fake_), before);
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(said_.empty());
}

TEST_F(BootInstall, ADrmEdidFirmwareSetElsewhereIsAConflictAndNothingIsWritten) {
    struct Case {
        const char* file;
        const char* content;
        const char* shown;
    };
    const Case cases[] = {
        {"proc/cmdline", "root=/dev/sda1 drm.edid_firmware=edid/1920x1080.bin quiet\n",
         "drm.edid_firmware=edid/1920x1080.bin"},
        // The old name, and '-' for '_' as the kernel reads names.
        {"proc/cmdline", "ro drm_kms_helper.edid-firmware=DP-1:edid/x.bin\n",
         "drm_kms_helper.edid-firmware=DP-1:edid/x.bin"},
        {"etc/modprobe.d/mine.conf", "# by hand\noptions drm edid_firmware=HDMI-A-1:edid/mine.bin\n",
         "options drm edid_firmware=HDMI-A-1:edid/mine.bin"},
        {"usr/lib/modprobe.d/local.conf", "options drm_kms_helper poll=0 edid_firmware=edid/x.bin\n",
         "options drm_kms_helper poll=0 edid_firmware=edid/x.bin"},
        {"etc/default/grub", "GRUB_CMDLINE_LINUX=\"drm.edid_firmware=edid/x.bin\"\n",
         "GRUB_CMDLINE_LINUX=\"drm.edid_firmware=edid/x.bin\""},
        {"etc/default/grub.d/50-edid.cfg",
         "GRUB_CMDLINE_LINUX_DEFAULT=\"$GRUB_CMDLINE_LINUX_DEFAULT drm.edid_firmware=x\"\n",
         "GRUB_CMDLINE_LINUX_DEFAULT=\"$GRUB_CMDLINE_LINUX_DEFAULT drm.edid_firmware=x\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string old = fake_.text(c.file);
        fake_.put(c.file, c.content);
        const Tree before = tree_of(fake_);
        const std::string message = refusal([&] { install("HDMI-A-1", edid(1)); });
        EXPECT_THAT(message, HasSubstr(fake_.path(c.file).string() + ": " + c.shown));
        EXPECT_THAT(message, HasSubstr("nothing was written"));
        EXPECT_EQ(tree_of(fake_), before);
        if (old == "(missing)")
            fs::remove(fake_.path(c.file));
        else
            fake_.put(c.file, old);
    }
    EXPECT_TRUE(calls_.empty());
    // None of these is one.
    fake_.put("etc/default/grub.d/50-note.cfg", "# GRUB_CMDLINE_LINUX=\"drm.edid_firmware=edid/x.bin\"\n");
    fake_.put("etc/modprobe.d/other.conf", "options i915 edid_firmware=x\n");
    fake_.put("proc/cmdline", "ro drm.edid_firmware=DP-1:edid/vantrel-DP-1.bin,HDMI-A-1:edid/vantrel-HDMI-A-1.bin\n");
    EXPECT_TRUE(sys::find_conflicts(root_).empty());
    fake_.put("proc/cmdline", "ro drm.edid_firmware=DP-1:edid/vantrel-HDMI-A-1.bin\n");
    EXPECT_EQ(sys::find_conflicts(root_).size(), 1u);
}

TEST_F(BootInstall, AFailedUpdatePutsBackEverythingTheInstallChanged) {
    struct Case {
        FakeSystem::Drm drm;
        const char* failing;
        std::vector<std::string> calls;
    };
    const Case cases[] = {
        {FakeSystem::Drm::module, "update-initramfs", {"update-initramfs -u (with the file)"}},
        // update-grub fails after the initramfs was made with the new file:
        // it is made again from the files as they are back.
        {FakeSystem::Drm::built_in,
         "update-grub",
         {"update-initramfs -u (with the file)", "update-grub (with the file)",
          "update-initramfs -u (without the file)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        fake_.set_drm(c.drm);
        calls_.clear();
        failing_ = {c.failing};
        const Tree before = tree_of(fake_);
        const std::string message = refusal([&] { install("HDMI-A-1", edid(1)); });
        EXPECT_THAT(message, HasSubstr(std::string(c.failing) + (c.calls.size() == 1 ? " -u" : "") +
                                       " failed (exit status 1); everything install changed is back as it was"));
        EXPECT_EQ(tree_of(fake_), before);
        EXPECT_EQ(calls_, c.calls);
    }

    // Over an installed EDID, its bytes come back, and the other's line.
    fake_.set_drm(FakeSystem::Drm::module);
    failing_.clear();
    install("HDMI-A-1", edid(1));
    install("DP-1", edid(2));
    failing_ = {"update-initramfs"};
    const Tree before = tree_of(fake_);
    refusal([&] { install("HDMI-A-1", edid(3)); });
    EXPECT_EQ(tree_of(fake_), before);
    EXPECT_EQ(read_bytes(fake_.path(FIRMWARE)), edid(1));
}

TEST_F(BootInstall, AStopRequestPutsBackWhatWasChanged) {
    const Tree before = tree_of(fake_);
    stop_ = true;
    EXPECT_THAT(refusal([&] { install("HDMI-A-1", edid(1)); }),
                HasSubstr("stopped by a signal; everything install changed is back as it was"));
    EXPECT_EQ(tree_of(fake_), before);
    EXPECT_TRUE(calls_.empty());
}

TEST_F(BootInstall, AMissingUpdateCommandStopsBeforeAnythingIsWritten) {
    missing_ = {"update-initramfs"};
    const Tree before = tree_of(fake_);
    EXPECT_EQ(refusal([&] { install("HDMI-A-1", edid(1)); }), "update-initramfs is not on PATH: nothing was installed");
    EXPECT_EQ(tree_of(fake_), before);
}

// A link planted at any path of the program's own is refused before
// anything is written, and nothing is written through it.
TEST_F(BootInstall, ALinkAtAnyOfItsPathsIsRefused) {
    struct Case {
        const char* path;
        bool folder;
        FakeSystem::Drm drm;
    };
    const Case cases[] = {
        {"usr/lib/firmware", true, FakeSystem::Drm::module},
        {"usr/lib/firmware/edid", true, FakeSystem::Drm::module},
        {FIRMWARE, false, FakeSystem::Drm::module},
        {"etc/modprobe.d", true, FakeSystem::Drm::module},
        {MODPROBE, false, FakeSystem::Drm::module},
        {"etc/initramfs-tools/hooks", true, FakeSystem::Drm::module},
        {HOOK, false, FakeSystem::Drm::module},
        {"etc/default/grub.d", true, FakeSystem::Drm::built_in},
        {GRUB, false, FakeSystem::Drm::built_in},
    };
    const fs::path elsewhere = fake_.path("elsewhere");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FakeSystem fake(c.drm);
        const sys::SystemRoot root(fake.root().string());
        fs::create_directories(fake.path("elsewhere"));
        fake.put("elsewhere/target", "keep me");
        fs::remove_all(fake.path(c.path));
        fs::create_directories(fake.path(c.path).parent_path());
        fs::create_symlink(c.folder ? fake.path("elsewhere") : fake.path("elsewhere/target"), fake.path(c.path));
        const Tree before = tree_of(fake);
        try {
            sys::install_boot_edid(root, "HDMI-A-1", edid(1), say_, tools_);
            ADD_FAILURE() << "installed";
        } catch (const sys::SystemError& e) {
            EXPECT_EQ(std::string(e.what()),
                      fake.path(c.path).string() + " is a symbolic link: Vantrel follows no link here");
        }
        EXPECT_EQ(tree_of(fake), before);
    }
    EXPECT_TRUE(calls_.empty());
    EXPECT_TRUE(said_.empty());
}

TEST_F(BootInstall, RemoveTakesAwayExactlyWhatInstallWrote) {
    fake_.put("usr/lib/firmware/edid/monitor.bin", edid(9));  // someone else's
    const Tree clean = tree_of(fake_);
    install("HDMI-A-1", edid(1));
    install("DP-1", edid(2));
    calls_.clear();
    said_.clear();
    remove({"DP-1"});
    EXPECT_FALSE(fake_.exists("usr/lib/firmware/edid/vantrel-DP-1.bin"));
    EXPECT_EQ(fake_.text(MODPROBE),
              std::string(HEADER) + "options drm edid_firmware=HDMI-A-1:edid/vantrel-HDMI-A-1.bin\n");
    EXPECT_TRUE(fake_.exists(HOOK));
    EXPECT_THAT(calls_, ElementsAre("update-initramfs -u (with the file)"));
    EXPECT_EQ(said_.back(),
              "Removed for DP-1: the kernel still reads HDMI-A-1:edid/vantrel-HDMI-A-1.bin from the "
              "next boot on");

    // Nothing of the program's is left; the other file stays.
    remove({"HDMI-A-1"});
    EXPECT_TRUE(own_files().empty()) << ::testing::PrintToString(own_files());
    EXPECT_EQ(tree_of(fake_), clean);
    EXPECT_EQ(said_.back(), "Removed for HDMI-A-1: nothing of Vantrel's is left for the boot");

    const Tree before = tree_of(fake_);
    EXPECT_EQ(refusal([&] { remove({}); }), "nothing of Vantrel's is installed; nothing was changed");
    install("DP-1", edid(2));
    EXPECT_THAT(refusal([&] { remove({"HDMI-A-1"}); }), HasSubstr("nothing of Vantrel's is installed for HDMI-A-1 ("));
    remove({});
    EXPECT_EQ(tree_of(fake_), before);
}

TEST_F(BootInstall, RemoveWithBuiltInDrmRunsUpdateGrubAndAFailurePutsItAllBack) {
    fake_.set_drm(FakeSystem::Drm::built_in);
    const Tree clean = tree_of(fake_);
    install("HDMI-A-1", edid(1));
    const Tree installed = tree_of(fake_);
    calls_.clear();
    failing_ = {"update-grub"};
    EXPECT_THAT(refusal([&] { remove({}); }),
                HasSubstr("update-grub failed (exit status 1); everything remove changed is back as it was"));
    EXPECT_EQ(tree_of(fake_), installed);
    EXPECT_THAT(calls_, ElementsAre("update-initramfs -u (without the file)", "update-grub (without the file)",
                                    "update-initramfs -u (with the file)"));
    failing_.clear();
    calls_.clear();
    remove({"HDMI-A-1"});
    EXPECT_THAT(calls_, ElementsAre("update-initramfs -u (without the file)", "update-grub (without the file)"));
    EXPECT_TRUE(own_files().empty());
}

TEST(BootParameter, NamesAndValues) {
    for (const char* name : {"HDMI-A-1", "DP-1", "eDP-1", "DVI-I-2", "Virtual-1", "9PinDIN-1"})
        EXPECT_TRUE(sys::is_kernel_connector_name(name)) << name;
    for (const char* name : {"", "-DP-1", "DP 1", "DP-1/..", "../x", "DP-1.bin", "DP_1"})
        EXPECT_FALSE(sys::is_kernel_connector_name(name)) << name;
    EXPECT_EQ(sys::parameter_value({"DP-1", "HDMI-A-1"}),
              "DP-1:edid/vantrel-DP-1.bin,HDMI-A-1:edid/vantrel-HDMI-A-1.bin");
    EXPECT_EQ(sys::parameter_file_for("DP-1:edid/a.bin,HDMI-A-1:edid/b.bin", "HDMI-A-1"), "edid/b.bin");
    EXPECT_EQ(sys::parameter_file_for("DP-1:edid/a.bin", "HDMI-A-1"), std::nullopt);
    EXPECT_EQ(sys::parameter_file_for("edid/all.bin", "HDMI-A-1"), "edid/all.bin");
    EXPECT_EQ(sys::parameter_file_for("", "HDMI-A-1"), std::nullopt);
}

TEST(DrmKind, FromTheModulesOfTheRunningKernel) {
    FakeSystem fake;
    const sys::SystemRoot root(fake.root().string());
    EXPECT_EQ(sys::find_drm_kind(root).build, sys::DrmBuild::module);
    EXPECT_EQ(sys::find_drm_kind(root).release, FakeSystem::RELEASE);
    fake.set_drm(FakeSystem::Drm::built_in);
    EXPECT_EQ(sys::find_drm_kind(root).build, sys::DrmBuild::built_in);
    fake.set_drm(FakeSystem::Drm::unknown);
    EXPECT_EQ(sys::find_drm_kind(root).build, sys::DrmBuild::unknown);
    // Without the modules folder, /sys/module/drm tells: a loaded module has an initstate.
    fake.put("sys/module/drm/parameters/edid_firmware", "\n");
    EXPECT_EQ(sys::find_drm_kind(root).build, sys::DrmBuild::built_in);
    fake.put("sys/module/drm/initstate", "live\n");
    EXPECT_EQ(sys::find_drm_kind(root).build, sys::DrmBuild::module);
    // Another release's modules say nothing of the running kernel.
    fake.put("proc/sys/kernel/osrelease", "6.2.0-1\n");
    fs::remove(fake.path("sys/module/drm/initstate"));
    fake.set_drm(FakeSystem::Drm::module);
    EXPECT_EQ(sys::find_drm_kind(root).build, sys::DrmBuild::built_in);
}

}  // namespace
