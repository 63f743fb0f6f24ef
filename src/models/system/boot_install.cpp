#include "system/boot_install.h"

#include <fmt/format.h>
#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "base/text_rules.h"
#include "io/file_io.h"
#include "system/change_journal.h"
#include "system/safe_files.h"
#include "system/system_commands.h"

namespace vantrel::system {

namespace {

namespace fs = std::filesystem;

constexpr std::string_view FILE_PREFIX = "vantrel-";
constexpr std::string_view FILE_SUFFIX = ".bin";
// The configuration files read for conflicts are short; a larger one is read this far.
constexpr std::size_t MAX_CONFIG_BYTES = std::size_t{1} << 20;

constexpr std::string_view OWN_FILE_HEADER =
    "# Written by vantrel-cli override install, removed by vantrel-cli override remove:\n"
    "# the EDID the kernel reads for each connector instead of what the display reports.\n";

// Runs in mkinitramfs: the EDID files go where the kernel's firmware loader
// looks in the initramfs (/lib/firmware; a merged /usr there is followed).
constexpr std::string_view HOOK_TEXT =
    "#!/bin/sh\n"
    "# Written by vantrel-cli override install, removed by vantrel-cli override remove:\n"
    "# the EDID files of /usr/lib/firmware/edid/vantrel-*.bin in the initramfs, where\n"
    "# the graphics driver may start and ask for them.\n"
    "PREREQ=\"\"\n"
    "prereqs() { echo \"$PREREQ\"; }\n"
    "case \"$1\" in\n"
    "prereqs)\n"
    "    prereqs\n"
    "    exit 0\n"
    "    ;;\n"
    "esac\n"
    ". /usr/share/initramfs-tools/hook-functions\n"
    "for f in /usr/lib/firmware/edid/vantrel-*.bin; do\n"
    "    [ -f \"$f\" ] && copy_file firmware \"$f\" \"/lib/firmware/edid/${f##*/}\"\n"
    "done\n"
    "exit 0\n";

std::optional<std::string> read_text(const std::string& path) {
    try {
        const Bytes b = read_file_head(path, MAX_CONFIG_BYTES);
        return std::string(b.begin(), b.end());
    } catch (const FileError&) {
        return std::nullopt;
    }
}

bool exists(const std::string& path) {
    std::error_code ec;
    return fs::exists(path, ec);
}

std::vector<std::string> split(std::string_view s, auto is_separator) {
    std::vector<std::string> out;
    std::size_t pos = 0;
    while (pos < s.size()) {
        while (pos < s.size() && is_separator(s[pos])) ++pos;
        std::size_t end = pos;
        while (end < s.size() && !is_separator(s[end])) ++end;
        if (end > pos) out.emplace_back(s.substr(pos, end - pos));
        pos = end;
    }
    return out;
}

std::vector<std::string> words(std::string_view s) {
    return split(s, [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; });
}

std::vector<std::string> lines(std::string_view s) {
    return split(s, [](char c) { return c == '\n'; });
}

// The kernel reads '-' and '_' in parameter and module names as one.
std::string normalized(std::string_view name) {
    std::string out(name);
    std::replace(out.begin(), out.end(), '-', '_');
    return out;
}

bool is_firmware_parameter(std::string_view name) {
    const std::string n = normalized(name);
    return n == "drm.edid_firmware" || n == "drm_kms_helper.edid_firmware";
}

// A value that names only this program's files, each for its own connector.
bool is_own_value(std::string_view value) {
    const std::vector<std::string> entries = split(value, [](char c) { return c == ','; });
    if (entries.empty()) return false;
    for (const std::string& e : entries) {
        const std::size_t colon = e.find(':');
        if (colon == std::string::npos) return false;
        const std::string connector = e.substr(0, colon);
        if (!is_kernel_connector_name(connector) || e.substr(colon + 1) != firmware_parameter_path(connector))
            return false;
    }
    return true;
}

// The *.conf or *.cfg files of a folder, followed as modprobe and GRUB follow them.
std::vector<std::string> files_in(const std::string& folder, std::string_view suffix) {
    std::vector<std::string> out;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > suffix.size() && name.ends_with(suffix)) out.push_back(it->path().string());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::string own_file_text(const std::vector<std::string>& connectors, bool grub) {
    const std::string value = parameter_value(connectors);
    if (!grub) return fmt::format("{}options drm edid_firmware={}\n", OWN_FILE_HEADER, value);
    return fmt::format(
        "{}# On the normal entries only: a recovery entry boots with what the display reports.\n"
        "GRUB_CMDLINE_LINUX_DEFAULT=\"$GRUB_CMDLINE_LINUX_DEFAULT drm.edid_firmware={}\"\n",
        OWN_FILE_HEADER, value);
}

std::string command_text(const std::vector<std::string>& argv) {
    std::string out;
    for (const std::string& a : argv) out += (out.empty() ? "" : " ") + a;
    return out;
}

void check_stop(const BootTools& tools) {
    if (tools.stop_requested && tools.stop_requested()) throw SystemError("stopped by a signal");
}

// Runs an update command, which on success runs again should a later step fail.
void run_update(ChangeJournal& journal, const BootTools& tools, const Say& say, const std::vector<std::string>& argv) {
    const std::string text = command_text(argv);
    say(fmt::format("Running {}", text));
    const int status = tools.run(argv);
    if (status != 0) throw SystemError(fmt::format("{} failed (exit status {})", text, status));
    journal.run_after_putting_back(text, [&tools, argv, text] {
        const int again = tools.run(argv);
        if (again != 0) throw SystemError(fmt::format("exit status {}", again));
    });
}

void require_programs(const BootTools& tools, const std::vector<std::string>& names, std::string_view nothing) {
    for (const std::string& name : names)
        if (!tools.available(name)) throw SystemError(fmt::format("{} is not on PATH: {}", name, nothing));
}

// Every installed connector's file, with `connector` among them or not.
std::vector<std::string> with(std::vector<std::string> connectors, const std::string& connector) {
    if (std::find(connectors.begin(), connectors.end(), connector) == connectors.end()) connectors.push_back(connector);
    std::sort(connectors.begin(), connectors.end());
    return connectors;
}

std::vector<std::string> own_connectors(const Folder& firmware) {
    std::vector<std::string> out;
    for (const std::string& name : firmware.names()) {
        if (name.size() <= FILE_PREFIX.size() + FILE_SUFFIX.size() || !name.starts_with(FILE_PREFIX) ||
            !name.ends_with(FILE_SUFFIX))
            continue;
        const std::string connector =
            name.substr(FILE_PREFIX.size(), name.size() - FILE_PREFIX.size() - FILE_SUFFIX.size());
        if (is_kernel_connector_name(connector) && firmware.entry(name).kind == EntryKind::file)
            out.push_back(connector);
    }
    return out;
}

// The entries a command will write, checked before anything is: each
// folder on the way reached without a link, and each file a file or missing.
std::optional<Folder> checked_folder(const SystemRoot& root, const char* path,
                                     std::initializer_list<const char*> files) {
    std::optional<Folder> f = Folder::open_if_present(root, path);
    if (f)
        for (const char* name : files) f->expect_file_or_missing(name);
    return f;
}

[[noreturn]] void after_roll_back(ChangeJournal& journal, const std::exception& e, std::string_view command) {
    const std::vector<std::string> left = journal.roll_back();
    if (left.empty()) throw SystemError(fmt::format("{}; everything {} changed is back as it was", e.what(), command));
    std::string list;
    for (const std::string& l : left) list += "\n  " + l;
    throw SystemError(fmt::format("{}; these could not be put back and need a look:{}", e.what(), list));
}

}  // namespace

bool is_kernel_connector_name(std::string_view name) {
    if (name.empty() || name.size() > 64 || name.front() == '-') return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
    });
}

std::string firmware_file_name(std::string_view connector) {
    return fmt::format("{}{}{}", FILE_PREFIX, connector, FILE_SUFFIX);
}

std::string firmware_parameter_path(std::string_view connector) {
    return "edid/" + firmware_file_name(connector);
}

std::string parameter_value(const std::vector<std::string>& connectors) {
    std::string out;
    for (const std::string& c : connectors)
        out += fmt::format("{}{}:{}", out.empty() ? "" : ",", c, firmware_parameter_path(c));
    return out;
}

std::optional<std::string> parameter_file_for(std::string_view value, std::string_view connector) {
    for (const std::string& e : split(value, [](char c) { return c == ','; })) {
        const std::size_t colon = e.find(':');
        if (colon == std::string::npos) return e;
        if (e.substr(0, colon) == connector) return e.substr(colon + 1);
    }
    return std::nullopt;
}

DrmKind find_drm_kind(const SystemRoot& root) {
    DrmKind out;
    out.release = root.kernel_release();
    if (out.release.empty() || out.release.find('/') != std::string::npos || out.release == "..") {
        out.evidence = fmt::format("{} gives no kernel release", root.path("/proc/sys/kernel/osrelease"));
        return out;
    }
    const std::string modules = root.path("/lib/modules/" + out.release);
    const std::string builtin = modules + "/modules.builtin";
    if (const std::optional<std::string> list = read_text(builtin)) {
        for (const std::string& line : lines(*list))
            if (text::trim(line) == "kernel/drivers/gpu/drm/drm.ko") {
                out.build = DrmBuild::built_in;
                out.evidence = builtin + " lists drm";
                return out;
            }
    }
    for (const char* suffix : {"", ".xz", ".zst", ".gz"}) {
        const std::string file = modules + "/kernel/drivers/gpu/drm/drm.ko" + suffix;
        if (exists(file)) {
            out.build = DrmBuild::module;
            out.evidence = file;
            return out;
        }
    }
    // A loaded module has an initstate; a built-in one with parameters has none.
    const std::string sys_module = root.path("/sys/module/drm");
    if (exists(sys_module + "/initstate")) {
        out.build = DrmBuild::module;
        out.evidence = sys_module + "/initstate";
    } else if (exists(sys_module)) {
        out.build = DrmBuild::built_in;
        out.evidence = sys_module + " without an initstate";
    } else {
        out.evidence = fmt::format("neither {} nor a drm.ko under {}/kernel/drivers/gpu/drm nor {} tells", builtin,
                                   modules, sys_module);
    }
    return out;
}

std::vector<Conflict> find_conflicts(const SystemRoot& root) {
    std::vector<Conflict> out;
    const std::string cmdline = root.path("/proc/cmdline");
    if (const std::optional<std::string> text = read_text(cmdline))
        for (const std::string& word : words(*text)) {
            const std::size_t eq = word.find('=');
            if (eq != std::string::npos && is_firmware_parameter(word.substr(0, eq)) &&
                !is_own_value(word.substr(eq + 1)))
                out.push_back({cmdline, word});
        }

    const std::string own_modprobe = root.path(MODPROBE_FOLDER) + "/" + MODPROBE_FILE;
    std::vector<std::string> folders = {root.path("/etc/modprobe.d"), root.path("/run/modprobe.d"),
                                        root.path("/usr/lib/modprobe.d")};
    // On a merged /usr, /lib/modprobe.d is /usr/lib/modprobe.d.
    std::error_code ec;
    const bool merged = fs::equivalent(root.path("/lib/modprobe.d"), root.path("/usr/lib/modprobe.d"), ec);
    if (ec ? exists(root.path("/lib/modprobe.d")) : !merged) folders.push_back(root.path("/lib/modprobe.d"));
    for (const std::string& folder : folders)
        for (const std::string& file : files_in(folder, ".conf")) {
            if (file == own_modprobe) continue;
            const std::optional<std::string> text = read_text(file);
            if (!text) continue;
            for (const std::string& line : lines(*text)) {
                const std::vector<std::string> w = words(line);
                if (w.size() < 3 || w[0] != "options") continue;
                const std::string module = normalized(w[1]);
                if (module != "drm" && module != "drm_kms_helper") continue;
                for (std::size_t i = 2; i < w.size(); ++i)
                    if (normalized(w[i].substr(0, w[i].find('='))) == "edid_firmware")
                        out.push_back({file, std::string(text::trim(line))});
            }
        }

    std::vector<std::string> grub_files = {root.path(GRUB_DEFAULTS)};
    const std::string own_grub = root.path(GRUB_FOLDER) + "/" + GRUB_FILE;
    for (const std::string& file : files_in(root.path(GRUB_FOLDER), ".cfg"))
        if (file != own_grub) grub_files.push_back(file);
    for (const std::string& file : grub_files) {
        const std::optional<std::string> text = read_text(file);
        if (!text) continue;
        for (const std::string& line : lines(*text)) {
            const std::string_view trimmed = text::trim(line);
            if (trimmed.starts_with('#')) continue;
            const std::string n = normalized(trimmed);
            if (n.find("drm.edid_firmware=") != std::string::npos ||
                n.find("drm_kms_helper.edid_firmware=") != std::string::npos)
                out.push_back({file, std::string(trimmed)});
        }
    }
    return out;
}

InstalledState read_installed(const SystemRoot& root) {
    InstalledState out;
    if (const std::optional<Folder> firmware = Folder::open_if_present(root, FIRMWARE_FOLDER))
        out.connectors = own_connectors(*firmware);
    const auto present = [&](const char* folder, const char* file) {
        const std::optional<Folder> f = Folder::open_if_present(root, folder);
        return f && f->entry(file).kind != EntryKind::missing;
    };
    out.modprobe_file = present(MODPROBE_FOLDER, MODPROBE_FILE);
    out.grub_file = present(GRUB_FOLDER, GRUB_FILE);
    out.hook_file = present(HOOK_FOLDER, HOOK_FILE);
    if (const std::optional<std::string> value = read_text(root.path(DRM_PARAMETER_FILE))) {
        const std::string v(text::trim(*value));
        out.running_value = v == "(null)" ? std::string() : v;
    }
    return out;
}

BootTools system_tools() {
    return {[](std::string_view name) { return find_program(name).has_value(); },
            [](const std::vector<std::string>& argv) { return run_program(argv); },
            {}};
}

void install_boot_edid(const SystemRoot& root, const std::string& connector, std::span<const std::uint8_t> edid,
                       const Say& say, const BootTools& tools) {
    if (!is_kernel_connector_name(connector))
        throw SystemError(fmt::format("'{}' is no connector name the kernel gives", text::visible(connector)));
    const std::string file = firmware_file_name(connector);
    const std::string firmware_path = root.path(FIRMWARE_FOLDER) + "/" + file;

    // Everything that can refuse runs before anything is written.
    const std::vector<Conflict> conflicts = find_conflicts(root);
    if (!conflicts.empty()) {
        std::string list;
        for (const Conflict& c : conflicts) list += fmt::format("\n  {}: {}", c.where, text::visible(c.text));
        throw SystemError(fmt::format(
            "drm.edid_firmware is already set elsewhere, and the kernel takes one list only:{}\nTake it out there "
            "(or add {} to it yourself); nothing was written",
            list, firmware_parameter_path(connector)));
    }
    const DrmKind kind = find_drm_kind(root);
    const std::optional<Folder> initramfs = Folder::open_if_present(root, INITRAMFS_FOLDER);
    const std::optional<Folder> defaults = Folder::open_if_present(root, "/etc/default");
    const bool grub = defaults && defaults->entry("grub").kind == EntryKind::file;
    std::optional<Folder> firmware = checked_folder(root, FIRMWARE_FOLDER, {});
    std::vector<std::string> connectors =
        with(firmware ? own_connectors(*firmware) : std::vector<std::string>{}, connector);
    const std::string value = parameter_value(connectors);
    if (kind.build == DrmBuild::unknown)
        throw SystemError(fmt::format(
            "cannot tell whether drm is a loadable module or built into the kernel ({}). Where it is a module, the "
            "parameter goes into {} as\n  options drm edid_firmware={}\nwhere it is built in, onto the kernel "
            "command line as\n  drm.edid_firmware={}\nwith the EDID as {}; nothing was installed",
            kind.evidence, MODPROBE_FOLDER, value, value, firmware_path));
    const bool built_in = kind.build == DrmBuild::built_in;
    if (built_in && !grub)
        throw SystemError(fmt::format(
            "drm is built into this kernel ({}), and without GRUB ({}) there is no boot configuration here to "
            "put the parameter on the command line. Add it to your boot loader's kernel command line yourself:\n"
            "  drm.edid_firmware={}\nwith the EDID as {} (and in the initramfs); nothing was installed",
            kind.evidence, root.path(GRUB_DEFAULTS), value, firmware_path));
    std::vector<std::string> programs;
    if (initramfs) programs.push_back("update-initramfs");
    if (built_in) programs.push_back("update-grub");
    require_programs(tools, programs, "nothing was installed");
    if (firmware) firmware->expect_file_or_missing(file);
    checked_folder(root, "/usr/lib/firmware", {});
    if (built_in)
        checked_folder(root, GRUB_FOLDER, {GRUB_FILE});
    else
        checked_folder(root, MODPROBE_FOLDER, {MODPROBE_FILE});
    if (initramfs) checked_folder(root, HOOK_FOLDER, {HOOK_FILE});
    const Folder usr_lib = Folder::open(root, "/usr/lib");
    const Folder etc = Folder::open(root, "/etc");

    say(fmt::format("drm is {} ({})", built_in ? "built into the kernel" : "a loadable module", kind.evidence));
    if (!initramfs)
        say(
            fmt::format("No initramfs-tools here ({}): where the graphics driver starts from an initramfs, it must "
                        "carry {} too",
                        root.path(INITRAMFS_FOLDER), firmware_path));
    ChangeJournal journal(say);
    try {
        const Folder firmware_root = journal.make_folder(usr_lib, "firmware");
        const Folder edid_folder = journal.make_folder(firmware_root, "edid");
        journal.write(edid_folder, file, edid, FILE_MODE, fmt::format("{} bytes", edid.size()));
        check_stop(tools);
        if (built_in) {
            const Folder grub_d = journal.make_folder(*defaults, "grub.d");
            journal.write(grub_d, GRUB_FILE, own_file_text(connectors, true), FILE_MODE, "drm.edid_firmware=" + value);
        } else {
            const Folder modprobe = journal.make_folder(etc, "modprobe.d");
            journal.write(modprobe, MODPROBE_FILE, own_file_text(connectors, false), FILE_MODE,
                          "options drm edid_firmware=" + value);
        }
        if (initramfs) {
            const Folder hooks = journal.make_folder(*initramfs, "hooks");
            journal.write(hooks, HOOK_FILE, HOOK_TEXT, PROGRAM_MODE, "copies the EDID files into the initramfs");
        }
        check_stop(tools);
        if (initramfs) run_update(journal, tools, say, {"update-initramfs", "-u"});
        check_stop(tools);
        if (built_in) run_update(journal, tools, say, {"update-grub"});
        check_stop(tools);
    } catch (const std::exception& e) {
        after_roll_back(journal, e, "install");
    }
    journal.commit();
    say(fmt::format("Installed for {}: the kernel reads {} from the next boot on", connector,
                    firmware_parameter_path(connector)));
}

void remove_boot_edid(const SystemRoot& root, const std::vector<std::string>& connectors, const Say& say,
                      const BootTools& tools) {
    for (const std::string& c : connectors)
        if (!is_kernel_connector_name(c))
            throw SystemError(fmt::format("'{}' is no connector name the kernel gives", text::visible(c)));
    const InstalledState state = read_installed(root);
    const std::vector<std::string> targets = connectors.empty() ? state.connectors : connectors;
    if (targets.empty() && !state.modprobe_file && !state.grub_file && !state.hook_file)
        throw SystemError("nothing of Vantrel's is installed; nothing was changed");
    for (const std::string& c : targets)
        if (std::find(state.connectors.begin(), state.connectors.end(), c) == state.connectors.end())
            throw SystemError(
                fmt::format("nothing of Vantrel's is installed for {} ({} is missing); nothing was "
                            "changed",
                            c, root.path(FIRMWARE_FOLDER) + "/" + firmware_file_name(c)));
    std::vector<std::string> remaining;
    for (const std::string& c : state.connectors)
        if (std::find(targets.begin(), targets.end(), c) == targets.end()) remaining.push_back(c);

    const std::optional<Folder> initramfs = Folder::open_if_present(root, INITRAMFS_FOLDER);
    std::vector<std::string> programs;
    if (initramfs) programs.push_back("update-initramfs");
    if (state.grub_file) programs.push_back("update-grub");
    require_programs(tools, programs, "nothing was changed");
    std::optional<Folder> firmware = checked_folder(root, FIRMWARE_FOLDER, {});
    for (const std::string& c : targets) firmware->expect_file_or_missing(firmware_file_name(c));
    const std::optional<Folder> modprobe = checked_folder(root, MODPROBE_FOLDER, {MODPROBE_FILE});
    const std::optional<Folder> grub_d = checked_folder(root, GRUB_FOLDER, {GRUB_FILE});
    const std::optional<Folder> hooks = checked_folder(root, HOOK_FOLDER, {HOOK_FILE});

    ChangeJournal journal(say);
    try {
        for (const std::string& c : targets) journal.remove(*firmware, firmware_file_name(c));
        const std::string value = parameter_value(remaining);
        if (state.modprobe_file) {
            if (remaining.empty())
                journal.remove(*modprobe, MODPROBE_FILE);
            else
                journal.write(*modprobe, MODPROBE_FILE, own_file_text(remaining, false), FILE_MODE,
                              "options drm edid_firmware=" + value);
        }
        if (state.grub_file) {
            if (remaining.empty())
                journal.remove(*grub_d, GRUB_FILE);
            else
                journal.write(*grub_d, GRUB_FILE, own_file_text(remaining, true), FILE_MODE,
                              "drm.edid_firmware=" + value);
        }
        if (remaining.empty() && hooks) journal.remove(*hooks, HOOK_FILE);
        check_stop(tools);
        if (initramfs) run_update(journal, tools, say, {"update-initramfs", "-u"});
        check_stop(tools);
        if (state.grub_file) run_update(journal, tools, say, {"update-grub"});
        check_stop(tools);
    } catch (const std::exception& e) {
        after_roll_back(journal, e, "remove");
    }
    journal.commit();
    std::string names;
    for (const std::string& c : targets) names += (names.empty() ? "" : ", ") + c;
    say(remaining.empty()
            ? fmt::format("Removed{}{}: nothing of Vantrel's is left for the boot", names.empty() ? "" : " for ", names)
            : fmt::format("Removed for {}: the kernel still reads {} from the next boot on", names,
                          parameter_value(remaining)));
}

}  // namespace vantrel::system
