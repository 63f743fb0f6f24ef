// vantrel-cli override, run as a user runs it, against the fake system: the
// try with its way back on every way it can end, reset, install and remove
// with the fake update commands, list, and the refusals.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "fake_system.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

const char* const OVERRIDE = "sys/kernel/debug/dri/0/HDMI-A-1/edid_override";
const char* const STATUS = "sys/class/drm/card0-HDMI-A-1/status";
const char* const QUESTION = "Keep this EDID on card0-HDMI-A-1? [y/N] ";

Bytes sample_edid() {
    return read_bytes(fs::path(VANTREL_SAMPLES_DIR) / "office27-dp.bin");
}

std::string as_text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// vantrel-cli running while the test reads its output, writes its input and
// signals it. Every wait has a bound only so that a fault cannot hang the
// suite.
class RunningCli {
public:
    explicit RunningCli(std::vector<std::string> args) {
        args.insert(args.begin(), VANTREL_CLI_PATH);
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
        err_path_ = (dir_.path() / "err").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addopen(&actions, 2, err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            throw std::runtime_error("spawn");
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~RunningCli() {
        close_input();
        if (pid_ > 0 && exit_code_ == NOT_ENDED) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) ::close(output_);
    }
    RunningCli(const RunningCli&) = delete;
    RunningCli& operator=(const RunningCli&) = delete;

    // Reads the output until it holds `text`; false when the program ended first.
    bool wait_for(std::string_view text) {
        while (out_.find(text) == std::string::npos)
            if (!read_some()) return false;
        return true;
    }
    void send(std::string_view text) { (void)!::write(input_, text.data(), text.size()); }
    void close_input() {
        if (input_ >= 0) ::close(input_);
        input_ = -1;
    }
    void signal(int s) { ::kill(pid_, s); }
    // Its exit status once it ended (-1 when a signal ended it).
    int wait() {
        while (read_some()) {
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        const Bytes e = read_bytes(err_path_);
        err_.assign(e.begin(), e.end());
        return exit_code_;
    }
    const std::string& out() const { return out_; }
    const std::string& err() const { return err_; }

private:
    static constexpr int NOT_ENDED = -2;
    bool read_some() {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (std::chrono::steady_clock::now() < until) {
            pollfd p{output_, POLLIN, 0};
            if (::poll(&p, 1, 200) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(output_, buffer, sizeof buffer);
            if (n <= 0) return false;
            out_.append(buffer, static_cast<std::size_t>(n));
            return true;
        }
        ADD_FAILURE() << "vantrel-cli printed nothing more for a minute: " << out_;
        return false;
    }
    TempDir dir_{"vantrel-running"};
    std::string err_path_;
    pid_t pid_ = 0;
    int input_ = -1, output_ = -1;
    int exit_code_ = NOT_ENDED;
    std::string out_, err_;
};

class CliOverride : public ::testing::Test {
protected:
    CliOverride() { fake_.enter(); }
    std::string file(const std::string& n, const Bytes& b) const { return files_.write(n, b); }
    std::string path(const char* relative) const { return fake_.path(relative).string(); }

    FakeSystem fake_;
    TempDir files_{"vantrel-override-files"};
};

// ---- try

TEST_F(CliOverride, TryGoesBackOnEveryWayItEndsButYes) {
    const Bytes edid = sample_edid();
    const std::string tried = file("fixed.bin", edid);
    struct Case {
        const char* name;
        std::function<void(RunningCli&)> end;
        std::vector<std::string> args;
        const char* said;  // the line before the way back; nullptr: kept
    };
    const std::vector<Case> cases = {
        {"yes", [](RunningCli& r) { r.send("y\n"); }, {}, nullptr},
        {"yes in full", [](RunningCli& r) { r.send(" YES \n"); }, {}, nullptr},
        {"no", [](RunningCli& r) { r.send("n\n"); }, {}, "The answer was not yes: going back"},
        {"an empty answer", [](RunningCli& r) { r.send("\n"); }, {}, "The answer was not yes: going back"},
        {"timeout", [](RunningCli&) {}, {"--revert-after", "1"}, "\nNo yes in 1 seconds: going back"},
        {"end of input", [](RunningCli& r) { r.close_input(); }, {}, "\nStandard input ended: going back"},
        {"SIGINT", [](RunningCli& r) { r.signal(SIGINT); }, {}, "\nSIGINT came: going back"},
        {"SIGTERM", [](RunningCli& r) { r.signal(SIGTERM); }, {}, "\nSIGTERM came: going back"},
        {"SIGHUP", [](RunningCli& r) { r.signal(SIGHUP); }, {}, "\nSIGHUP came: going back"},
        // Neither a closed reader of the output nor Ctrl+Z stops the way back.
        {"SIGPIPE and SIGTSTP",
         [](RunningCli& r) {
             r.signal(SIGPIPE);
             r.signal(SIGTSTP);
             r.signal(SIGQUIT);
         },
         {},
         "\nSIGQUIT came: going back"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_.put(OVERRIDE, "");
        fake_.put(STATUS, "");
        std::vector<std::string> args = {"override", "try", "HDMI-A-1", tried};
        args.insert(args.end(), c.args.begin(), c.args.end());
        RunningCli run(args);
        ASSERT_TRUE(run.wait_for(QUESTION)) << run.out();
        // The EDID is in place while the question waits.
        EXPECT_EQ(fake_.text(OVERRIDE), as_text(edid));
        EXPECT_EQ(fake_.text(STATUS), "detect");
        c.end(run);
        const int status = run.wait();
        const std::string before = "Writing 256 bytes to " + path(OVERRIDE) + "\nProbing card0-HDMI-A-1: detect to " +
                                   path(STATUS) + "\nWithout a yes in " + (c.args.empty() ? "15" : "1") +
                                   " seconds, card0-HDMI-A-1 goes back by itself.\n" + QUESTION;
        if (!c.said) {
            EXPECT_EQ(status, 0) << run.err();
            EXPECT_EQ(run.out(), before +
                                     "Kept: card0-HDMI-A-1 uses this EDID until the next boot (vantrel-cli override "
                                     "reset card0-HDMI-A-1 drops it)\n");
            EXPECT_EQ(fake_.text(OVERRIDE), as_text(edid));
            EXPECT_EQ(fake_.text(STATUS), "detect");
        } else {
            EXPECT_EQ(status, 1) << run.err();
            EXPECT_EQ(run.out(), before + c.said + "\nWriting reset to " + path(OVERRIDE) +
                                     "\nProbing card0-HDMI-A-1: detect to " + path(STATUS) +
                                     "\ncard0-HDMI-A-1 is back to what its display reports\n");
            EXPECT_EQ(fake_.text(OVERRIDE), as_text(edid) + "reset");
            EXPECT_EQ(fake_.text(STATUS), "detectdetect");
        }
        EXPECT_EQ(run.err(), "");
    }
}

TEST_F(CliOverride, TryPutsBackTheOverrideThatWasThereAndUsesTheDriversHotplugTrigger) {
    Bytes earlier = sample_edid();
    earlier[10] = 0x77;
    fix_checksum(earlier, 0);
    fake_.put(OVERRIDE, earlier);
    fake_.put("sys/kernel/debug/dri/0/HDMI-A-1/trigger_hotplug", "");
    RunningCli run({"override", "try", "card0-HDMI-A-1", file("fixed.bin", sample_edid())});
    ASSERT_TRUE(run.wait_for(QUESTION));
    run.send("no\n");
    EXPECT_EQ(run.wait(), 1);
    EXPECT_EQ(fake_.text(OVERRIDE), as_text(earlier) + as_text(sample_edid()) + as_text(earlier));
    EXPECT_EQ(fake_.text("sys/kernel/debug/dri/0/HDMI-A-1/trigger_hotplug"), "11");
    EXPECT_THAT(run.out(), HasSubstr("Probing card0-HDMI-A-1: detect to " + path(STATUS) + ", 1 to " +
                                     path("sys/kernel/debug/dri/0/HDMI-A-1/trigger_hotplug") + "\n"));
    EXPECT_THAT(run.out(), HasSubstr("card0-HDMI-A-1 is back to the override it had\n"));
}

TEST_F(CliOverride, ResetDropsAKeptOverride) {
    const CommandResult r = run_cli({"override", "reset", "HDMI-A-1"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.out, "Writing reset to " + path(OVERRIDE) + "\nProbing card0-HDMI-A-1: detect to " + path(STATUS) +
                         "\ncard0-HDMI-A-1 uses what its display reports again\n");
    EXPECT_EQ(fake_.text(OVERRIDE), "reset");
    EXPECT_EQ(fake_.text(STATUS), "detect");
}

// What the root side is handed is checked before anything is written; the
// kernel's files are left as they were.
TEST_F(CliOverride, TryRefusesWhatItCannotTrustOrDo) {
    fake_.leave();
    Bytes bad = sample_edid();
    bad[127] ^= 1;
    const std::string good = file("good.bin", sample_edid());
    struct Case {
        const char* name;
        std::function<void(const FakeSystem&)> prepare;
        std::vector<std::string> args;
        int exit;
        std::function<std::string(const FakeSystem&)> err;  // its start
    };
    const auto at = [](const FakeSystem& f, const char* relative) { return f.path(relative).string(); };
    const auto link_at = [](const char* relative) {
        return [relative](const FakeSystem& f) {
            fs::remove(f.path(relative));
            fs::create_symlink(f.path("proc/cmdline"), f.path(relative));
        };
    };
    const std::vector<Case> cases = {
        {"bad checksum",
         {},
         {"HDMI-A-1", file("bad.bin", bad)},
         1,
         [&](const FakeSystem&) {
             return "vantrel-cli: " + files_.path().string() +
                    "/bad.bin: not an EDID the kernel may be given: block 0's checksum is wrong (byte 0x007F)\n";
         }},
        {"unknown connector",
         {},
         {"card0-VGA-9", good},
         1,
         [&](const FakeSystem& f) {
             return "vantrel-cli: no connector card0-VGA-9 in " + at(f, "sys/class/drm") +
                    " (vantrel-cli list shows them)\n";
         }},
        {"a path for a connector",
         {},
         {"../card0-HDMI-A-1", good},
         2,
         [](const FakeSystem&) { return std::string("vantrel-cli: '../card0-HDMI-A-1' is not"); }},
        {"revert-after 0",
         {},
         {"HDMI-A-1", good, "--revert-after", "0"},
         2,
         [](const FakeSystem&) {
             return std::string("vantrel-cli: --revert-after takes whole seconds from 1 to 3600, not '0'\n");
         }},
        {"revert-after words",
         {},
         {"HDMI-A-1", good, "--revert-after=ten"},
         2,
         [](const FakeSystem&) {
             return std::string("vantrel-cli: --revert-after takes whole seconds from 1 to 3600, not 'ten'\n");
         }},
        {"no debugfs",
         [](const FakeSystem& f) {
             fs::remove_all(f.path("sys/kernel/debug"));
             fs::create_directories(f.path("sys/kernel/debug"));
         },
         {"HDMI-A-1", good},
         1,
         [&](const FakeSystem& f) {
             return "vantrel-cli: debugfs is not mounted at " + at(f, "sys/kernel/debug") +
                    ", where the kernel takes an EDID at run time. Mount it with\n  mount -t debugfs none "
                    "/sys/kernel/debug\nand try again";
         }},
        {"no override file",
         [](const FakeSystem& f) { fs::remove(f.path(OVERRIDE)); },
         {"HDMI-A-1", good},
         1,
         [&](const FakeSystem& f) {
             return "vantrel-cli: the kernel has no EDID override for card0-HDMI-A-1 (" + at(f, OVERRIDE) +
                    " is missing)";
         }},
        {"a link for the override file",
         link_at(OVERRIDE),
         {"HDMI-A-1", good},
         1,
         [&](const FakeSystem& f) {
             return "vantrel-cli: " + at(f, OVERRIDE) + " is a symbolic link: Vantrel follows no link here\n";
         }},
        {"a link for the status file",
         link_at(STATUS),
         {"HDMI-A-1", good},
         1,
         [&](const FakeSystem& f) {
             return "vantrel-cli: " + at(f, STATUS) + " is a symbolic link: Vantrel follows no link here\n";
         }},
        // Standard input at its end before the question: nothing could say yes.
        {"no input",
         {},
         {"HDMI-A-1", good},
         1,
         [](const FakeSystem&) {
             return std::string(
                 "vantrel-cli: standard input has ended, so nothing could answer the question; nothing was tried\n");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeSystem fake;
        fake.enter();
        if (c.prepare) c.prepare(fake);
        const std::string cmdline = fake.text("proc/cmdline");
        std::vector<std::string> args = {"override", "try"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const CommandResult r = run_cli(args);
        EXPECT_EQ(r.exit_code, c.exit);
        const std::string err = c.err(fake);
        EXPECT_TRUE(r.err.starts_with(err)) << r.err << "\nwanted: " << err;
        EXPECT_EQ(r.out, "");
        // Nothing was written, nor through a link.
        EXPECT_EQ(fake.text("proc/cmdline"), cmdline);
        if (!fs::is_symlink(fake.path(STATUS))) {
            EXPECT_EQ(fake.text(STATUS), "");
        }
        if (!fs::is_symlink(fake.path(OVERRIDE)) && fake.exists(OVERRIDE)) {
            EXPECT_EQ(fake.text(OVERRIDE), "");
        }
    }
}

// ---- install, remove, list

TEST_F(CliOverride, InstallAndRemoveRunTheUpdateCommandsAndSayEachChange) {
    const std::string fixed = file("fixed.bin", sample_edid());
    const CommandResult installed = run_cli({"override", "install", "HDMI-A-1", fixed});
    EXPECT_EQ(installed.exit_code, 0) << installed.err;
    EXPECT_THAT(lines_of(installed.out),
                ElementsAre(HasSubstr("drm is a loadable module"), HasSubstr("Making the folder"),
                            "Writing " + path("usr/lib/firmware/edid/vantrel-HDMI-A-1.bin") + " (256 bytes)",
                            HasSubstr("Writing " + path("etc/modprobe.d/vantrel-edid.conf")),
                            HasSubstr("Writing " + path("etc/initramfs-tools/hooks/vantrel-edid")),
                            "Running update-initramfs -u",
                            "Installed for HDMI-A-1: the kernel reads edid/vantrel-HDMI-A-1.bin from the next boot "
                            "on"));
    EXPECT_THAT(fake_.calls(), ElementsAre("update-initramfs -u"));
    EXPECT_EQ(read_bytes(fake_.path("usr/lib/firmware/edid/vantrel-HDMI-A-1.bin")), sample_edid());

    fake_.put("sys/module/drm/parameters/edid_firmware", "HDMI-A-1:edid/vantrel-HDMI-A-1.bin\n");
    const CommandResult listed = run_cli({"override", "list", "--json"});
    EXPECT_EQ(listed.exit_code, 0) << listed.err;
    const Json list = Json::parse(listed.out);
    EXPECT_EQ(list["drm"], "module");
    EXPECT_EQ(list["kernel_release"], FakeSystem::RELEASE);
    EXPECT_EQ(list["running_parameter"], "HDMI-A-1:edid/vantrel-HDMI-A-1.bin");
    EXPECT_EQ(list["boot_files"],
              Json::array({path("etc/modprobe.d/vantrel-edid.conf"), path("etc/initramfs-tools/hooks/vantrel-edid")}));
    ASSERT_EQ(list["connectors"].size(), 2u);
    const Json& dp = list["connectors"][0];
    const Json& hdmi = list["connectors"][1];
    EXPECT_EQ(dp["name"], "card0-DP-1");
    EXPECT_EQ(dp["installed"], nullptr);
    EXPECT_EQ(dp["kernel_uses"], nullptr);
    EXPECT_EQ(hdmi["kernel_name"], "HDMI-A-1");
    EXPECT_EQ(hdmi["installed"], path("usr/lib/firmware/edid/vantrel-HDMI-A-1.bin"));
    EXPECT_EQ(hdmi["installed_bytes"], 256);
    EXPECT_THAT(hdmi["installed_summary"].get<std::string>(), HasSubstr("OFFICE 27"));
    EXPECT_EQ(hdmi["kernel_uses"], "edid/vantrel-HDMI-A-1.bin");
    EXPECT_EQ(hdmi["live_override_bytes"], 0);
    const CommandResult text = run_cli({"override", "list"});
    EXPECT_THAT(text.out, HasSubstr("card0-HDMI-A-1\n  installed:      " +
                                    path("usr/lib/firmware/edid/vantrel-HDMI-A-1.bin") + " (256 bytes: OFFICE 27"));
    EXPECT_THAT(text.out, HasSubstr("\n  kernel uses:    edid/vantrel-HDMI-A-1.bin\n  live override:  none\n"));
    EXPECT_THAT(text.out,
                HasSubstr("card0-DP-1\n  installed:      none\n  kernel uses:    what the display reports\n"));

    // A failing update puts the removed files back.
    fake_.make_fail("update-initramfs");
    const CommandResult failed = run_cli({"override", "remove", "--all"});
    EXPECT_EQ(failed.exit_code, 1);
    EXPECT_EQ(failed.err,
              "vantrel-cli: update-initramfs -u failed (exit status 1); everything remove changed is back as it was\n");
    EXPECT_THAT(failed.out, HasSubstr("Putting back " + path("etc/modprobe.d/vantrel-edid.conf")));
    EXPECT_EQ(read_bytes(fake_.path("usr/lib/firmware/edid/vantrel-HDMI-A-1.bin")), sample_edid());
    fake_.make_fail("update-initramfs", false);
    const CommandResult removed = run_cli({"override", "remove", "card0-HDMI-A-1"});
    EXPECT_EQ(removed.exit_code, 0) << removed.err;
    EXPECT_THAT(fake_.calls(), ElementsAre("update-initramfs -u", "update-initramfs -u", "update-initramfs -u"));
    for (const char* f : {"usr/lib/firmware/edid/vantrel-HDMI-A-1.bin", "etc/modprobe.d/vantrel-edid.conf",
                          "etc/initramfs-tools/hooks/vantrel-edid"})
        EXPECT_FALSE(fake_.exists(f)) << f;
}

// A stop signal during an install waits for the next step, which puts back
// what was changed; then it ends the program as it would have.
TEST_F(CliOverride, ASignalDuringAnInstallPutsBackWhatItChanged) {
    fake_.fake_tool("update-initramfs", "kill -TERM $PPID\n");
    const CommandResult r = run_cli({"override", "install", "HDMI-A-1", file("fixed.bin", sample_edid())});
    EXPECT_EQ(r.exit_code, -1);
    EXPECT_EQ(r.err, "vantrel-cli: stopped by a signal; everything install changed is back as it was\n");
    EXPECT_FALSE(fake_.exists("usr/lib/firmware/edid/vantrel-HDMI-A-1.bin"));
    EXPECT_FALSE(fake_.exists("etc/modprobe.d/vantrel-edid.conf"));
    EXPECT_THAT(fake_.calls(), ElementsAre("update-initramfs -u", "update-initramfs -u"));
}

TEST_F(CliOverride, UsageErrorsExitTwo) {
    const std::string good = file("good.bin", sample_edid());
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"override"},
             {"override", "frob"},
             {"override", "try", "HDMI-A-1"},
             {"override", "try", "HDMI-A-1", good, "extra"},
             {"override", "try", "HDMI-A-1", good, "--revert-after"},
             {"override", "reset"},
             {"override", "install", "HDMI-A-1"},
             {"override", "remove"},
             {"override", "remove", "--all", "HDMI-A-1"},
             {"override", "remove", "DP 1"},
             {"override", "list", "extra"},
             {"override", "list", "--json", "--json"},
         }) {
        const CommandResult r = run_cli(args);
        EXPECT_EQ(r.exit_code, 2) << ::testing::PrintToString(args);
        EXPECT_THAT(r.err, HasSubstr("Usage: vantrel-cli dump")) << ::testing::PrintToString(args);
        EXPECT_EQ(r.out, "");
    }
    const CommandResult help = run_cli({"override", "--help"});
    EXPECT_EQ(help.exit_code, 0);
    for (const char* text :
         {"  or:  vantrel-cli override try CONNECTOR FILE [--revert-after SECONDS]",
          "Example: vantrel-cli override try HDMI-A-1 fixed.bin --revert-after 30",
          "Example: vantrel-cli override install HDMI-A-1 fixed.bin", "Example: vantrel-cli override remove --all",
          "Example: vantrel-cli override list --json", "  VANTREL_SYSTEM_ROOT   "})
        EXPECT_THAT(help.out, HasSubstr(text));
}

}  // namespace
