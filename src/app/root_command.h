#pragma once
// What the window runs as root: `pkexec vantrel-cli override ...`, pkexec
// (and its polkit agent) asking for an administrator's password first. The
// window itself runs as the user and writes nothing of the system's.

#include <sys/types.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/field_value.h"
#include "command_dialog.h"

// The vantrel-cli beside the program `executable`: in the same folder once
// installed (/usr/bin), else where the build tree puts it. Empty when there
// is none.
std::string cli_program_for(const std::filesystem::path& executable);

class RootCommand : public CommandChannel {
public:
    // Starts pkexec (from PATH) with `cli` and `args`, its standard input a
    // socket the dialog writes to, its output and errors one pipe.
    RootCommand(const std::string& cli, const std::vector<std::string>& args);
    // A command still running has its input closed (a try goes back) and is waited for.
    ~RootCommand() override;
    RootCommand(const RootCommand&) = delete;
    RootCommand& operator=(const RootCommand&) = delete;

    // Why it could not start; empty when it runs.
    [[nodiscard]] const std::string& start_error() const { return start_error_; }

    void poll() override;
    [[nodiscard]] const std::string& output() const override { return output_; }
    [[nodiscard]] bool running() const override { return pid_ > 0 && !ended_; }
    [[nodiscard]] int exit_status() const override { return status_; }
    void send(std::string_view text) override;
    void close_input() override;

private:
    void read_available();
    pid_t pid_ = -1;
    int input_ = -1, output_fd_ = -1;
    bool ended_ = false;
    int status_ = -1;
    std::string output_, start_error_;
};

// The bytes in a file of the user's own (mode 0600) for the root side to
// read once, removed with the object.
class PrivateCopy {
public:
    explicit PrivateCopy(const vantrel::Bytes& bytes);
    ~PrivateCopy();
    PrivateCopy(const PrivateCopy&) = delete;
    PrivateCopy& operator=(const PrivateCopy&) = delete;
    // Empty, with error() saying why, when it could not be written.
    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] const std::string& error() const { return error_; }

private:
    std::string path_, error_;
};
