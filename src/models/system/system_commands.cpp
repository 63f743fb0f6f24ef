#include "system/system_commands.h"

#include <fmt/format.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "system/safe_files.h"
#include "system/system_root.h"

extern char** environ;

namespace vantrel::system {

std::optional<std::string> find_program(std::string_view name) {
    const char* path = std::getenv("PATH");
    const std::string_view folders = path != nullptr ? path : "/usr/sbin:/usr/bin:/sbin:/bin";
    std::size_t pos = 0;
    while (pos <= folders.size()) {
        const std::size_t colon = std::min(folders.find(':', pos), folders.size());
        const std::string_view folder = folders.substr(pos, colon - pos);
        pos = colon + 1;
        if (folder.empty() || folder[0] != '/') continue;
        const std::string candidate = std::string(folder) + "/" + std::string(name);
        struct stat st {};
        if (::stat(candidate.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(candidate.c_str(), X_OK) == 0)
            return candidate;
    }
    return std::nullopt;
}

int run_program(const std::vector<std::string>& argv) {
    const std::optional<std::string> program = find_program(argv.at(0));
    if (!program) throw SystemError(fmt::format("{} is not on PATH", argv[0]));
    std::fflush(stdout);
    std::fflush(stderr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attr, &none);
    // Signals this process ignores stay ignored in the program otherwise.
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTSTP, SIGTTIN, SIGTTOU}) sigaddset(&defaults, s);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<char*> args;
    args.reserve(argv.size() + 1);
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    const int err = posix_spawn(&pid, program->c_str(), nullptr, &attr, args.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (err != 0) throw SystemError(fmt::format("{}: {}", *program, error_text(err)));
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) throw SystemError(fmt::format("{}: {}", *program, error_text(errno)));
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return 255;
}

}  // namespace vantrel::system
