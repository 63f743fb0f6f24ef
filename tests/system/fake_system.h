#pragma once
// A fake system for what vantrel-cli override reads and writes, built in a
// temporary folder that VANTREL_SYSTEM_ROOT names: two connectors in
// sys/class/drm, the kernel's debugfs files of card 0 (plain files, so each
// write stays in them), the kernel's release, its modules folder with drm as
// a module or built in, /etc with GRUB and initramfs-tools, and a folder of
// fake update-initramfs, update-grub and pkexec for PATH that record each
// call and fail on purpose while a file NAME.fail stands beside them.

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "base/field_value.h"
#include "test_support.h"

namespace vantrel::testing {

class FakeSystem {
public:
    static constexpr const char* RELEASE = "6.1.0-99-amd64";

    enum class Drm { module, built_in, unknown };

    explicit FakeSystem(Drm drm = Drm::module) {
        namespace fs = std::filesystem;
        connector("card0-HDMI-A-1");
        connector("card0-DP-1");
        put("sys/kernel/debug/dri/0/HDMI-A-1/edid_override", "");
        put("sys/kernel/debug/dri/0/DP-1/edid_override", "");
        put("proc/cmdline", "BOOT_IMAGE=/boot/vmlinuz-6.1.0-99-amd64 root=UUID=1234 ro quiet\n");
        put("proc/sys/kernel/osrelease", std::string(RELEASE) + "\n");
        put(modules() + "/modules.builtin", "kernel/drivers/video/fbdev/core/fb.ko\n");
        set_drm(drm);
        fs::create_directories(path("usr/lib/firmware"));
        fs::create_directories(path("etc/modprobe.d"));
        put("etc/modprobe.d/alsa-base.conf", "options snd-hda-intel model=auto\n");
        put("etc/default/grub", "GRUB_DEFAULT=0\nGRUB_CMDLINE_LINUX_DEFAULT=\"quiet\"\nGRUB_CMDLINE_LINUX=\"\"\n");
        fs::create_directories(path("etc/initramfs-tools/hooks"));
        for (const char* tool : {"update-initramfs", "update-grub"}) fake_tool(tool, "");
        fake_tool("pkexec", "exec \"$@\"\n");
    }

    const std::filesystem::path& root() const { return dir_.path(); }
    std::filesystem::path path(std::string_view relative) const { return dir_.path() / relative; }
    std::filesystem::path bin() const { return dir_.path() / "fake-bin"; }
    std::string modules() const { return std::string("lib/modules/") + RELEASE; }

    // Writes `content` as the file at `relative`, its folders made.
    void put(std::string_view relative, std::string_view content) const {
        std::filesystem::create_directories(path(relative).parent_path());
        std::ofstream(path(relative), std::ios::binary | std::ios::trunc)
            .write(content.data(), static_cast<std::streamsize>(content.size()));
    }
    void put(std::string_view relative, const Bytes& content) const {
        put(relative, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
    }
    // The file's content, or "(missing)".
    std::string text(std::string_view relative) const {
        std::error_code ec;
        if (!std::filesystem::exists(std::filesystem::symlink_status(path(relative), ec))) return "(missing)";
        const Bytes b = read_bytes(path(relative));
        return std::string(b.begin(), b.end());
    }
    bool exists(std::string_view relative) const {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::symlink_status(path(relative), ec));
    }
    mode_t mode(std::string_view relative) const {
        struct stat st {};
        return ::lstat(path(relative).c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    }

    void set_drm(Drm drm) const {
        std::error_code ec;
        std::filesystem::remove(path(modules() + "/kernel/drivers/gpu/drm/drm.ko"), ec);
        put(modules() + "/modules.builtin",
            drm == Drm::built_in ? "kernel/drivers/video/fbdev/core/fb.ko\nkernel/drivers/gpu/drm/drm.ko\n"
                                 : "kernel/drivers/video/fbdev/core/fb.ko\n");
        if (drm == Drm::module)
            put(modules() + "/kernel/drivers/gpu/drm/drm.ko",
                "\x7f"
                "ELF");
    }

    // The calls of the fake tools, one a line ("update-initramfs -u").
    std::vector<std::string> calls() const {
        return lines_of(text("calls.log") == "(missing)" ? "" : text("calls.log"));
    }
    // While set, `tool` exits 1 (pkexec: 126, a dismissed authentication).
    void make_fail(const char* tool, bool fail = true) const {
        if (fail)
            put(std::string("fake-bin/") + tool + ".fail", "");
        else
            std::filesystem::remove(bin() / (std::string(tool) + ".fail"));
    }

    // The environment the commands run in: this root and the fake tools first on PATH.
    void enter() {
        const char* path = std::getenv("PATH");
        old_path_ = path ? path : "";
        ::setenv("PATH", (bin().string() + ":" + old_path_).c_str(), 1);
        ::setenv("VANTREL_SYSTEM_ROOT", root().c_str(), 1);
        entered_ = true;
    }
    void leave() {
        if (!entered_) return;
        ::setenv("PATH", old_path_.c_str(), 1);
        ::unsetenv("VANTREL_SYSTEM_ROOT");
        entered_ = false;
    }
    ~FakeSystem() { leave(); }
    FakeSystem(const FakeSystem&) = delete;
    FakeSystem& operator=(const FakeSystem&) = delete;

private:
    // Its status file starts empty, so that it keeps what is written to it.
    void connector(const std::string& name) const {
        const std::string folder = "sys/class/drm/" + name + "/";
        put(folder + "status", "");
        put(folder + "enabled", "enabled\n");
        put(folder + "edid", "");
    }

public:
    // The fake `name` on PATH: records its call, fails while NAME.fail
    // stands, then runs the shell text `then`.
    void fake_tool(const std::string& name, const std::string& then) const {
        const std::filesystem::path file = bin() / name;
        const std::string code = name == "pkexec" ? "126" : "1";
        put("fake-bin/" + name, "#!/bin/sh\necho \"" + name + " $*\" >> '" + path("calls.log").string() + "'\n[ -e '" +
                                    file.string() + ".fail' ] && exit " + code + "\n" + then + "exit 0\n");
        std::filesystem::permissions(file, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                               std::filesystem::perms::group_exec);
    }

private:
    TempDir dir_{"vantrel-system"};
    std::string old_path_;
    bool entered_ = false;
};

}  // namespace vantrel::testing
