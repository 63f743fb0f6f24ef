// `vantrel-cli override`: an EDID put to work on this machine. `try` gives it
// to the kernel for one connector until the next boot and goes back unless
// the answer is yes in time; `reset` drops one kept; `install` makes the
// kernel read it at every boot, `remove` takes that away, and `list` shows
// what is installed and what the kernel uses. Whatever runs as root trusts
// nothing it is given: the connector must be one /sys/class/drm lists, the
// file an EDID read once.

#include <fmt/format.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "base/text_rules.h"
#include "cli_commands.h"
#include "cli_support.h"
#include "io/file_io.h"
#include "system/boot_install.h"
#include "system/drm_connectors.h"
#include "system/kernel_edid.h"
#include "system/live_override.h"
#include "system/safe_files.h"
#include "system/system_root.h"

namespace cli {

namespace {

namespace sys = vantrel::system;
using vantrel::text::visible;
using Json = nlohmann::ordered_json;

// The signals that end a try with its way back, and stop an install or a
// removal with what it changed put back.
constexpr int STOP_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT};

void say(std::string_view line) {
    write_out(stdout, std::string(line) + "\n");
    std::fflush(stdout);
}

int fail(std::string_view message) {
    write_out(stderr, fmt::format("vantrel-cli: {}\n", message));
    return finish_output(EXIT_FAILED);
}

// Only root writes these places; a fake system root is the tests' own.
bool refuse_without_root(const sys::SystemRoot& root, std::string_view verb) {
    if (!root.is_machine_root() || ::geteuid() == 0) return false;
    fail(
        fmt::format("override {} changes the system and needs root: run it as root (su -c, sudo) or through "
                    "pkexec",
                    verb));
    return true;
}

// The connector entry a user's name gives, as `read` finds it; nullopt
// after saying why not. `any_card` takes a short name that several cards
// have (the boot parameter names them all alike).
std::optional<vantrel::ConnectorName> resolve_connector(const std::string& query, bool any_card, int& status) {
    if (!vantrel::is_connector_query(query)) {
        status = usage_error(fmt::format("'{}' is not a connector name such as card0-HDMI-A-1 or HDMI-A-1",
                                         vantrel::text::quoted_piece(query)));
        return std::nullopt;
    }
    const std::string root = vantrel::sysfs_root();
    const std::string folder = vantrel::drm_folder(root);
    std::vector<std::string> matches;
    try {
        matches = vantrel::connectors_named(vantrel::connector_names(root), query);
    } catch (const vantrel::FileError& e) {
        status = fail(fmt::format("cannot read {}: {}", folder, e.what()));
        return std::nullopt;
    }
    if (matches.size() > 1 && !any_card) {
        std::string candidates;
        for (const std::string& m : matches) candidates += (candidates.empty() ? "" : ", ") + visible(m);
        write_out(stderr, fmt::format("vantrel-cli: {} names {} connectors: {}; give one of these names\n",
                                      visible(query), matches.size(), candidates));
        status = finish_output(EXIT_USAGE);
        return std::nullopt;
    }
    std::optional<vantrel::ConnectorName> name =
        matches.empty() ? std::nullopt : vantrel::split_connector_name(matches.front());
    if (!name || !sys::is_kernel_connector_name(name->kernel)) {
        status = fail(fmt::format("no connector {} in {} (vantrel-cli list shows them)", visible(query), folder));
        return std::nullopt;
    }
    if (matches.size() > 1) {
        std::string all;
        for (const std::string& m : matches) all += (all.empty() ? "" : ", ") + m;
        say(fmt::format("The boot parameter names {} on every card alike: {}", name->kernel, all));
    }
    return name;
}

std::optional<vantrel::Bytes> read_edid_file(const std::string& path, int& status) {
    try {
        return sys::read_kernel_edid(path);
    } catch (const sys::SystemError& e) {
        status = fail(e.what());
        return std::nullopt;
    }
}

// ---- try: the wait for an answer

enum class Ending { yes, no, timeout, end_of_input, signal };

// While a try waits: the stop signals arrive through a descriptor instead of
// ending the program, a closed reader of the output does not end it either,
// and neither Ctrl+Z nor a read from the background stops it, so that the
// clock runs on and the way back is always taken.
class TrySignals {
public:
    TrySignals() {
        sigemptyset(&set_);
        for (int s : STOP_SIGNALS) sigaddset(&set_, s);
        ::sigprocmask(SIG_BLOCK, &set_, &old_mask_);
        fd_ = ::signalfd(-1, &set_, SFD_CLOEXEC | SFD_NONBLOCK);
        for (int s : {SIGPIPE, SIGTSTP, SIGTTIN, SIGTTOU}) ::signal(s, SIG_IGN);
    }
    ~TrySignals() {
        if (fd_ >= 0) ::close(fd_);
        ::sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    }
    TrySignals(const TrySignals&) = delete;
    TrySignals& operator=(const TrySignals&) = delete;
    [[nodiscard]] int fd() const { return fd_; }
    [[nodiscard]] bool ok() const { return fd_ >= 0; }

private:
    sigset_t set_{}, old_mask_{};
    int fd_ = -1;
};

long long now_ms() {
    timespec t{};
    ::clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<long long>(t.tv_sec) * 1000 + t.tv_nsec / 1000000;
}

bool is_yes(std::string_view line) {
    const std::string_view t = vantrel::text::trim(line);
    return t == "y" || t == "Y" || t == "yes" || t == "Yes" || t == "YES";
}

// Whether standard input has ended already; what is there is dropped, so
// that nothing typed before the question answers it.
bool input_ended() {
    for (;;) {
        pollfd p{STDIN_FILENO, POLLIN, 0};
        const int n = ::poll(&p, 1, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        if ((p.revents & POLLNVAL) != 0) return true;
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return errno != EAGAIN;
        if (got == 0) return true;
    }
}

Ending wait_for_answer(const TrySignals& signals, int seconds, int& signal_number) {
    const long long deadline = now_ms() + static_cast<long long>(seconds) * 1000;
    std::string line;
    for (;;) {
        const long long left = deadline - now_ms();
        if (left <= 0) return Ending::timeout;
        pollfd p[2] = {{STDIN_FILENO, POLLIN, 0}, {signals.fd(), POLLIN, 0}};
        const int n = ::poll(p, 2, static_cast<int>(std::min<long long>(left, 1000)));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return Ending::end_of_input;
        if ((p[1].revents & POLLIN) != 0) {
            signalfd_siginfo info{};
            if (::read(signals.fd(), &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
                signal_number = static_cast<int>(info.ssi_signo);
                return Ending::signal;
            }
        }
        if ((p[0].revents & POLLNVAL) != 0) return Ending::end_of_input;
        if ((p[0].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
        char buffer[256];
        const ssize_t got = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        // EIO: a read of the terminal from the background.
        if (got <= 0) return Ending::end_of_input;
        line.append(buffer, static_cast<std::size_t>(got));
        if (const std::size_t nl = line.find('\n'); nl != std::string::npos)
            return is_yes(line.substr(0, nl)) ? Ending::yes : Ending::no;
    }
}

std::string ending_text(Ending ending, int seconds, int signal_number) {
    switch (ending) {
        case Ending::yes:
            break;
        case Ending::no:
            return "The answer was not yes";
        case Ending::timeout:
            return fmt::format("No yes in {} seconds", seconds);
        case Ending::end_of_input:
            return "Standard input ended";
        case Ending::signal:
            return fmt::format("{} came", sigabbrev_np(signal_number)
                                              ? fmt::format("SIG{}", sigabbrev_np(signal_number))
                                              : fmt::format("Signal {}", signal_number));
    }
    return {};
}

int go_back(const sys::LiveOverride& live, const vantrel::Bytes& previous, const std::string& connector) {
    try {
        live.restore(previous, say);
    } catch (const std::exception& e) {
        return fail(fmt::format("{}\nThe tried EDID may still be in place: vantrel-cli override reset {} drops it",
                                e.what(), connector));
    }
    say(previous.empty() ? fmt::format("{} is back to what its display reports", connector)
                         : fmt::format("{} is back to the override it had", connector));
    return finish_output(EXIT_FAILED);
}

std::optional<int> revert_seconds(const Args& parsed, int& status) {
    const std::optional<std::string> text = parsed.value("--revert-after");
    if (!text) return sys::DEFAULT_REVERT_SECONDS;
    int value = 0;
    const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), value);
    if (ec != std::errc() || end != text->data() + text->size() || value < 1 || value > sys::MAX_REVERT_SECONDS) {
        status = usage_error(fmt::format("--revert-after takes whole seconds from 1 to {}, not '{}'",
                                         sys::MAX_REVERT_SECONDS, vantrel::text::quoted_piece(*text)));
        return std::nullopt;
    }
    return value;
}

int run_try(const std::vector<std::string>& args) {
    const std::optional<Args> parsed = parse_args(args, {{"--revert-after", true}});
    if (!parsed) return EXIT_USAGE;
    if (parsed->operands.size() != 2) return usage_error("override try needs a CONNECTOR and a FILE");
    int status = EXIT_FAILED;
    const std::optional<int> seconds = revert_seconds(*parsed, status);
    if (!seconds) return status;
    const sys::SystemRoot root = sys::SystemRoot::from_environment();
    if (refuse_without_root(root, "try")) return EXIT_FAILED;
    const std::optional<vantrel::ConnectorName> name = resolve_connector(parsed->operands[0], false, status);
    if (!name) return status;
    const std::optional<vantrel::Bytes> edid = read_edid_file(parsed->operands[1], status);
    if (!edid) return status;

    std::optional<sys::LiveOverride> live;
    vantrel::Bytes previous;
    try {
        live = sys::LiveOverride::locate(root, *name);
        previous = live->current();
    } catch (const sys::SystemError& e) {
        return fail(e.what());
    }
    const TrySignals signals;
    if (!signals.ok()) return fail(fmt::format("cannot wait for signals: {}", std::strerror(errno)));
    if (input_ended()) return fail("standard input has ended, so nothing could answer the question; nothing was tried");
    try {
        live->set(*edid, say);
        live->probe(say);
    } catch (const sys::SystemError& e) {
        write_out(stderr, fmt::format("vantrel-cli: {}\n", e.what()));
        return go_back(*live, previous, name->entry);
    }
    say(fmt::format("Without a yes in {} seconds, {} goes back by itself.", *seconds, name->entry));
    write_out(stdout, sys::keep_question(name->entry) + std::string(sys::KEEP_ANSWERS));
    std::fflush(stdout);
    int signal_number = 0;
    const Ending ending = wait_for_answer(signals, *seconds, signal_number);
    if (ending == Ending::yes) {
        say(fmt::format("Kept: {} uses this EDID until the next boot (vantrel-cli override reset {} drops it)",
                        name->entry, name->entry));
        return finish_output(EXIT_OK);
    }
    // The answer's line break, or a new line after the question.
    if (ending != Ending::no) write_out(stdout, "\n");
    say(ending_text(ending, *seconds, signal_number) + ": going back");
    return go_back(*live, previous, name->entry);
}

int run_reset(const std::vector<std::string>& args) {
    const std::optional<Args> parsed = parse_args(args, {});
    if (!parsed) return EXIT_USAGE;
    if (parsed->operands.size() != 1) return usage_error("override reset needs one CONNECTOR");
    const sys::SystemRoot root = sys::SystemRoot::from_environment();
    if (refuse_without_root(root, "reset")) return EXIT_FAILED;
    int status = EXIT_FAILED;
    const std::optional<vantrel::ConnectorName> name = resolve_connector(parsed->operands[0], false, status);
    if (!name) return status;
    ::signal(SIGPIPE, SIG_IGN);
    try {
        const sys::LiveOverride live = sys::LiveOverride::locate(root, *name);
        live.reset(say);
        live.probe(say);
    } catch (const sys::SystemError& e) {
        return fail(e.what());
    }
    say(fmt::format("{} uses what its display reports again", name->entry));
    return finish_output(EXIT_OK);
}

// ---- install and remove

// While they run, a stop signal waits for the next step, which puts back
// what was changed; the update commands get the signals as usual.
class BootSignals {
public:
    BootSignals() {
        sigemptyset(&set_);
        for (int s : STOP_SIGNALS) sigaddset(&set_, s);
        ::sigprocmask(SIG_BLOCK, &set_, &old_mask_);
        ::signal(SIGPIPE, SIG_IGN);
    }
    ~BootSignals() {
        // A stop signal that came is taken now, as the program ends anyway.
        ::sigprocmask(SIG_SETMASK, &old_mask_, nullptr);
    }
    BootSignals(const BootSignals&) = delete;
    BootSignals& operator=(const BootSignals&) = delete;
    [[nodiscard]] bool pending() const {
        sigset_t p;
        sigemptyset(&p);
        ::sigpending(&p);
        for (int s : STOP_SIGNALS)
            if (sigismember(&p, s) == 1) return true;
        return false;
    }

private:
    sigset_t set_{}, old_mask_{};
};

int run_install(const std::vector<std::string>& args) {
    const std::optional<Args> parsed = parse_args(args, {});
    if (!parsed) return EXIT_USAGE;
    if (parsed->operands.size() != 2) return usage_error("override install needs a CONNECTOR and a FILE");
    const sys::SystemRoot root = sys::SystemRoot::from_environment();
    if (refuse_without_root(root, "install")) return EXIT_FAILED;
    int status = EXIT_FAILED;
    const std::optional<vantrel::ConnectorName> name = resolve_connector(parsed->operands[0], true, status);
    if (!name) return status;
    const std::optional<vantrel::Bytes> edid = read_edid_file(parsed->operands[1], status);
    if (!edid) return status;
    const BootSignals signals;
    sys::BootTools tools = sys::system_tools();
    tools.stop_requested = [&signals] { return signals.pending(); };
    try {
        sys::install_boot_edid(root, name->kernel, *edid, say, tools);
    } catch (const sys::SystemError& e) {
        return fail(e.what());
    }
    return finish_output(EXIT_OK);
}

int run_remove(const std::vector<std::string>& args) {
    const std::optional<Args> parsed = parse_args(args, {{"--all", false}});
    if (!parsed) return EXIT_USAGE;
    const bool all = parsed->has("--all");
    if (all ? !parsed->operands.empty() : parsed->operands.size() != 1)
        return usage_error("override remove needs one CONNECTOR, or --all");
    const sys::SystemRoot root = sys::SystemRoot::from_environment();
    if (refuse_without_root(root, "remove")) return EXIT_FAILED;
    // What was installed for a connector is removed even when the connector
    // has gone (another graphics card): the name only picks files of the
    // program's own.
    std::vector<std::string> connectors;
    if (!all) {
        const std::string& query = parsed->operands[0];
        const std::optional<vantrel::ConnectorName> entry = vantrel::split_connector_name(query);
        const std::string kernel = entry ? entry->kernel : query;
        if (!sys::is_kernel_connector_name(kernel))
            return usage_error(fmt::format("'{}' is not a connector name such as card0-HDMI-A-1 or HDMI-A-1",
                                           vantrel::text::quoted_piece(query)));
        connectors.push_back(kernel);
    }
    const BootSignals signals;
    sys::BootTools tools = sys::system_tools();
    tools.stop_requested = [&signals] { return signals.pending(); };
    try {
        sys::remove_boot_edid(root, connectors, say, tools);
    } catch (const sys::SystemError& e) {
        return fail(e.what());
    }
    return finish_output(EXIT_OK);
}

// ---- list

const char* build_name(sys::DrmBuild b) {
    switch (b) {
        case sys::DrmBuild::module:
            return "module";
        case sys::DrmBuild::built_in:
            return "built-in";
        case sys::DrmBuild::unknown:
            break;
    }
    return "unknown";
}

struct ListedConnector {
    std::optional<vantrel::ConnectorName> entry;  // none: installed for a connector that is not there
    std::string kernel;
    std::optional<vantrel::Bytes> installed;
    std::string installed_path;
    std::optional<std::string> kernel_uses;
    sys::LiveState live;
};

int run_override_list(const std::vector<std::string>& args) {
    const std::optional<Args> parsed = parse_args(args, {{"--json", false}});
    if (!parsed) return EXIT_USAGE;
    if (!parsed->operands.empty()) return usage_error("override list takes no arguments");
    const sys::SystemRoot root = sys::SystemRoot::from_environment();
    std::vector<std::string> entries;
    sys::InstalledState state;
    std::optional<sys::Folder> firmware;
    try {
        entries = vantrel::connector_names(vantrel::sysfs_root());
        state = sys::read_installed(root);
        firmware = sys::Folder::open_if_present(root, sys::FIRMWARE_FOLDER);
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    const sys::DrmKind kind = sys::find_drm_kind(root);

    std::vector<ListedConnector> rows;
    const auto fill = [&](ListedConnector& row) {
        if (std::find(state.connectors.begin(), state.connectors.end(), row.kernel) != state.connectors.end() &&
            firmware) {
            const std::string file = sys::firmware_file_name(row.kernel);
            row.installed_path = firmware->path_of(file);
            try {
                row.installed = firmware->read(file, sys::MAX_KERNEL_EDID_BLOCKS * 128);
            } catch (const sys::SystemError&) {
                row.installed = vantrel::Bytes{};
            }
        }
        if (state.running_value) row.kernel_uses = sys::parameter_file_for(*state.running_value, row.kernel);
        if (row.entry) row.live = sys::read_live_state(root, *row.entry);
    };
    for (const std::string& e : entries) {
        ListedConnector row;
        row.entry = vantrel::split_connector_name(e);
        if (!row.entry) continue;
        row.kernel = row.entry->kernel;
        fill(row);
        rows.push_back(std::move(row));
    }
    for (const std::string& k : state.connectors) {
        bool listed = false;
        for (const ListedConnector& r : rows) listed = listed || r.kernel == k;
        if (listed) continue;
        ListedConnector row;
        row.kernel = k;
        row.live.unknown_because = "no such connector now";
        fill(row);
        rows.push_back(std::move(row));
    }
    std::vector<std::string> boot_files;
    if (state.modprobe_file) boot_files.push_back(root.path(sys::MODPROBE_FOLDER) + "/" + sys::MODPROBE_FILE);
    if (state.grub_file) boot_files.push_back(root.path(sys::GRUB_FOLDER) + "/" + sys::GRUB_FILE);
    if (state.hook_file) boot_files.push_back(root.path(sys::HOOK_FOLDER) + "/" + sys::HOOK_FILE);

    const auto summary = [](const vantrel::Bytes& b) {
        vantrel::DrmConnector c;
        c.edid = b;
        return vantrel::describe_edid(c);
    };
    if (parsed->has("--json")) {
        Json out = Json::object();
        out["drm"] = build_name(kind.build);
        out["drm_evidence"] = kind.evidence;
        out["kernel_release"] = kind.release.empty() ? Json(nullptr) : Json(kind.release);
        out["boot_files"] = boot_files;
        out["running_parameter"] = state.running_value ? Json(*state.running_value) : Json(nullptr);
        Json list = Json::array();
        for (const ListedConnector& r : rows) {
            Json c = Json::object();
            c["name"] = r.entry ? Json(r.entry->entry) : Json(nullptr);
            c["kernel_name"] = r.kernel;
            c["installed"] = r.installed ? Json(r.installed_path) : Json(nullptr);
            c["installed_bytes"] = r.installed ? Json(r.installed->size()) : Json(nullptr);
            c["installed_summary"] = r.installed ? Json(summary(*r.installed)) : Json(nullptr);
            c["kernel_uses"] = r.kernel_uses ? Json(*r.kernel_uses) : Json(nullptr);
            c["live_override_bytes"] = r.live.bytes ? Json(*r.live.bytes) : Json(nullptr);
            c["live_override_unknown"] = r.live.bytes ? Json(nullptr) : Json(r.live.unknown_because);
            list.push_back(std::move(c));
        }
        out["connectors"] = std::move(list);
        write_json(out);
        return finish_output(EXIT_OK);
    }
    std::string out;
    out += fmt::format("drm: {} ({})\n",
                       kind.build == sys::DrmBuild::module     ? "a loadable module"
                       : kind.build == sys::DrmBuild::built_in ? "built into the kernel"
                                                               : "not known whether a module or built in",
                       visible(kind.evidence));
    std::string files;
    for (const std::string& f : boot_files) files += (files.empty() ? "" : ", ") + visible(f);
    out += fmt::format("boot files: {}\n", files.empty() ? "none of Vantrel's" : files);
    out += fmt::format("running kernel: {}\n", !state.running_value ? "drm shows no edid_firmware"
                                               : state.running_value->empty()
                                                   ? "edid_firmware is empty"
                                                   : "edid_firmware=" + visible(*state.running_value));
    for (const ListedConnector& r : rows) {
        out += r.entry ? visible(r.entry->entry) + "\n" : r.kernel + " (no such connector now)\n";
        std::string installed = "none";
        if (r.installed) {
            const std::string s = summary(*r.installed);
            installed = fmt::format("{} ({} bytes{}{})", visible(r.installed_path), r.installed->size(),
                                    s.empty() ? "" : ": ", visible(s));
        }
        out += fmt::format("  installed:      {}\n", installed);
        out += fmt::format("  kernel uses:    {}\n",
                           r.kernel_uses ? visible(*r.kernel_uses) : std::string("what the display reports"));
        out += fmt::format("  live override:  {}\n", !r.live.bytes        ? "unknown (" + r.live.unknown_because + ")"
                                                     : *r.live.bytes == 0 ? std::string("none")
                                                                          : fmt::format("{} bytes", *r.live.bytes));
    }
    write_out(stdout, out);
    return finish_output(EXIT_OK);
}

}  // namespace

int run_override(const std::vector<std::string>& args) {
    if (args.empty()) return usage_error("override needs one of try, reset, install, remove or list");
    const std::string& verb = args[0];
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (verb == "try") return run_try(rest);
    if (verb == "reset") return run_reset(rest);
    if (verb == "install") return run_install(rest);
    if (verb == "remove") return run_remove(rest);
    if (verb == "list") return run_override_list(rest);
    return usage_error(fmt::format("unknown override command '{}': try, reset, install, remove or list",
                                   vantrel::text::quoted_piece(verb)));
}

}  // namespace cli
