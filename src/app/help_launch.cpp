#include "help_launch.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cerrno>
#include <chrono>
#include <vector>

#include "base/text_rules.h"
#include "system/system_commands.h"

extern char** environ;

std::string html_handler() {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    const char* argv[] = {"xdg-mime", "query", "default", "text/html", nullptr};
    pid_t pid = 0;
    const int err = posix_spawnp(&pid, argv[0], &actions, nullptr, const_cast<char**>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    if (err == 0) {
        // A shell script that answers at once; one that hangs is not waited for long.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        char buffer[512];
        while (std::chrono::steady_clock::now() < until && text.size() < 4096) {
            pollfd p{out[0], POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n <= 0) break;
            text.append(buffer, static_cast<std::size_t>(n));
        }
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == 0) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
        }
    }
    ::close(out[0]);
    return std::string(vantrel::text::trim(text));
}

bool open_with_desktop(const std::string& url) {
    if (!vantrel::system::find_program("xdg-open")) return false;
    wxLogNull quiet;
    const wxString program = "xdg-open";
    const wxString page = wxString::FromUTF8(url);
    const wchar_t* argv[] = {program.wc_str(), page.wc_str(), nullptr};
    return wxExecute(argv, wxEXEC_ASYNC) > 0;
}
