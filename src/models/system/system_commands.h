#pragma once
// The programs that rebuild what the boot reads (update-initramfs,
// update-grub), found on PATH and run with their output going where the
// command's goes.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel::system {

// `name` in the folders of $PATH that are absolute paths (an empty or
// relative entry would name the working folder), as an executable regular
// file; nullopt when there is none.
std::optional<std::string> find_program(std::string_view name);

// Runs `argv` (argv[0] found with find_program) with the signals the caller
// blocks unblocked, and waits for it. Gives its exit status, 128 + N when
// signal N ended it; throws SystemError when it cannot be started.
int run_program(const std::vector<std::string>& argv);

}  // namespace vantrel::system
