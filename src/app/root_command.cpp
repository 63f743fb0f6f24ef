#include "root_command.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

extern char** environ;

namespace fs = std::filesystem;

std::string cli_program_for(const fs::path& executable) {
    const fs::path folder = executable.parent_path();
    for (const fs::path& candidate : {folder / "vantrel-cli", (folder / VANTREL_CLI_FROM_APP / "vantrel-cli")}) {
        std::error_code ec;
        const fs::path p = candidate.lexically_normal();
        if (fs::is_regular_file(p, ec) && ::access(p.c_str(), X_OK) == 0) return p.string();
    }
    return {};
}

RootCommand::RootCommand(const std::string& cli, const std::vector<std::string>& args) {
    int socket[2] = {-1, -1}, out[2] = {-1, -1};
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, socket) != 0 || ::pipe2(out, O_CLOEXEC) != 0) {
        start_error_ = std::strerror(errno);
        for (int fd : {socket[0], socket[1], out[0], out[1]})
            if (fd >= 0) ::close(fd);
        return;
    }
    std::vector<std::string> argv = {"pkexec", cli};
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<char*> raw;
    raw.reserve(argv.size() + 1);
    for (std::string& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, socket[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDERR_FILENO);
    // The toolkit's own signal dispositions and mask are not the command's.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (int s : {SIGPIPE, SIGINT, SIGTERM, SIGHUP, SIGCHLD}) sigaddset(&defaults, s);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    const int err = posix_spawnp(&pid_, "pkexec", &actions, &attr, raw.data(), environ);
    posix_spawnattr_destroy(&attr);
    posix_spawn_file_actions_destroy(&actions);
    ::close(socket[1]);
    ::close(out[1]);
    if (err != 0) {
        pid_ = -1;
        start_error_ = err == ENOENT ? std::string("pkexec is not installed (the Debian package pkexec)")
                                     : std::string("pkexec: ") + std::strerror(err);
        ::close(socket[0]);
        ::close(out[0]);
        return;
    }
    input_ = socket[0];
    output_fd_ = out[0];
    ::fcntl(output_fd_, F_SETFL, ::fcntl(output_fd_, F_GETFL) | O_NONBLOCK);
}

RootCommand::~RootCommand() {
    close_input();
    if (pid_ > 0 && !ended_) {
        int status = 0;
        while (::waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
    }
    if (output_fd_ >= 0) ::close(output_fd_);
}

void RootCommand::read_available() {
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(output_fd_, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        output_.append(buffer, static_cast<std::size_t>(n));
    }
}

void RootCommand::poll() {
    if (pid_ <= 0 || ended_) return;
    read_available();
    int status = 0;
    const pid_t done = ::waitpid(pid_, &status, WNOHANG);
    if (done != pid_) return;
    // What it printed last, up to the end of the pipe (a child of its own
    // holding the pipe open is not waited for).
    for (int i = 0; i < 20; ++i) {
        pollfd p{output_fd_, POLLIN, 0};
        if (::poll(&p, 1, 50) <= 0) break;
        char buffer[4096];
        const ssize_t n = ::read(output_fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        output_.append(buffer, static_cast<std::size_t>(n));
    }
    ended_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    close_input();
}

void RootCommand::send(std::string_view text) {
    if (input_ < 0) return;
    // No SIGPIPE for the window when the command has gone already.
    (void)::send(input_, text.data(), text.size(), MSG_NOSIGNAL);
}

void RootCommand::close_input() {
    if (input_ >= 0) ::close(input_);
    input_ = -1;
}

PrivateCopy::PrivateCopy(const vantrel::Bytes& bytes) {
    std::error_code ec;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    fs::path folder = runtime != nullptr && *runtime != '\0' && fs::is_directory(runtime, ec)
                          ? fs::path(runtime)
                          : fs::temp_directory_path(ec);
    std::string name = (folder / "vantrel-edid-XXXXXX").string();
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error_ = name + ": " + std::strerror(errno);
        return;
    }
    ::fchmod(fd, 0600);
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool closed = ::close(fd) == 0;
    if (done != bytes.size() || !closed) {
        error_ = name + ": " + std::strerror(errno);
        ::unlink(name.c_str());
        return;
    }
    path_ = name;
}

PrivateCopy::~PrivateCopy() {
    if (!path_.empty()) ::unlink(path_.c_str());
}
