#pragma once
// Fixtures for the core tests: small EDIDs built from bytes, and the real corpus.

#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <numeric>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "base/field_value.h"
#include "layout/edid_layout.h"

namespace vantrel::testing {

inline void fix_checksum(Bytes& b, std::size_t block) {
    const std::size_t s = block * 128;
    const unsigned sum = std::accumulate(b.begin() + static_cast<std::ptrdiff_t>(s),
                                         b.begin() + static_cast<std::ptrdiff_t>(s + 127), 0u);
    b[s + 127] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

// A 128-byte base block with the header, EDID 1.4 and a right checksum; every other byte 0.
inline Bytes make_base_block() {
    Bytes b(128, 0);
    std::copy(EDID_HEADER.begin(), EDID_HEADER.end(), b.begin());
    b[18] = 1;
    b[19] = 4;
    fix_checksum(b, 0);
    return b;
}

// Writes `bytes` at `offset` and fixes the checksum of that block.
inline void put(Bytes& b, std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
    fix_checksum(b, offset / 128);
}

// A CTA-861 block (tag 02, revision 3) with DTD offset `d` and the given
// data block bytes from block byte 4; the rest zero, checksum right.
inline Bytes make_cta_block(std::uint8_t d, std::initializer_list<std::uint8_t> data_blocks = {}) {
    Bytes b(128, 0);
    b[0] = 0x02;
    b[1] = 0x03;
    b[2] = d;
    std::copy(data_blocks.begin(), data_blocks.end(), b.begin() + 4);
    fix_checksum(b, 0);
    return b;
}

// A DisplayID extension block (tag 70): a section of `version` (0x12 is
// 1.2, 0x20 is 2.0) with `data_blocks` from byte 5, zero padding up to
// `section_length` bytes, then the section checksum; the block checksum right.
inline Bytes make_displayid_block(std::uint8_t version, const Bytes& data_blocks, std::uint8_t section_length = 121) {
    Bytes b(128, 0);
    b[0] = 0x70;
    b[1] = version;
    b[2] = section_length;
    std::copy(data_blocks.begin(), data_blocks.end(), b.begin() + 5);
    const std::size_t checksum = 5u + section_length;
    if (checksum < 127) {
        const unsigned sum = std::accumulate(b.begin() + 1, b.begin() + static_cast<std::ptrdiff_t>(checksum), 0u);
        b[checksum] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
    }
    fix_checksum(b, 0);
    return b;
}

// A base block announcing `blocks.size()` extensions, followed by them.
inline Bytes make_edid(const std::vector<Bytes>& blocks = {}) {
    Bytes b = make_base_block();
    b[126] = static_cast<std::uint8_t>(blocks.size());
    fix_checksum(b, 0);
    for (const Bytes& x : blocks) b.insert(b.end(), x.begin(), x.end());
    return b;
}

// The bytes as a fixed-size field; `b` must hold exactly N of them.
template <std::size_t N>
std::span<const std::uint8_t, N> field_bytes(const Bytes& b) {
    if (b.size() != N)
        throw std::length_error("field_bytes: " + std::to_string(b.size()) + " bytes, not " + std::to_string(N));
    return std::span<const std::uint8_t, N>(b.data(), N);
}
template <std::size_t N>
std::span<const std::uint8_t, N> field_bytes(std::span<const std::uint8_t> b) {
    if (b.size() != N)
        throw std::length_error("field_bytes: " + std::to_string(b.size()) + " bytes, not " + std::to_string(N));
    return b.first<N>();
}

inline std::filesystem::path corpus_dir() {
    return VANTREL_CORPUS_DIR;
}

inline std::vector<std::filesystem::path> corpus_files() {
    std::vector<std::filesystem::path> files;
    for (const auto& e : std::filesystem::directory_iterator(corpus_dir()))
        if (e.path().extension() == ".bin") files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
}

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes (permissions a test took away given back first).
class TempDir {
public:
    explicit TempDir(std::string_view prefix = "vantrel-test") {
        std::string templ = (std::filesystem::temp_directory_path() / (std::string(prefix) + "-XXXXXX")).string();
        if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("cannot make a temporary folder");
        path_ = templ;
    }
    ~TempDir() {
        namespace fs = std::filesystem;
        std::error_code ec;
        fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
        for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec))
            if (!it->is_symlink(ec)) fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Writes `content` as the file `name` in the folder; gives its path.
    std::string write(const std::string& name, std::string_view content) const {
        const std::filesystem::path p = path_ / name;
        std::ofstream(p, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
        return p.string();
    }
    std::string write(const std::string& name, const Bytes& content) const {
        return write(name, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
    }

private:
    std::filesystem::path path_;
};

inline Bytes read_bytes(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace vantrel::testing

// ---- Running a built program (vantrel-cli) ----------------------------------

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <optional>

namespace vantrel::testing {

struct CommandResult {
    int exit_code = -1;  // -1 when the program did not exit normally
    std::string out;
    std::string err;
};

// What a command gets besides its arguments.
struct CommandStreams {
    // Standard input, through a pipe that holds all of it (at most 64 KiB);
    // without it, /dev/null.
    std::optional<std::string> input = std::nullopt;
    // Standard output a terminal (a pseudo-terminal's other end) instead of a file.
    bool terminal_output = false;
};

// Runs `argv` (argv[0] is the program's path) with stdout and stderr captured
// in files, so neither stream can block the other.
inline CommandResult run_command(const std::vector<std::string>& argv, const CommandStreams& streams = {}) {
    namespace fs = std::filesystem;
    std::string dir_template = (fs::temp_directory_path() / "vantrel-run-XXXXXX").string();
    const fs::path dir = ::mkdtemp(dir_template.data());
    const std::string out_path = (dir / "out").string(), err_path = (dir / "err").string();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int pipe_fds[2] = {-1, -1};
    if (streams.input) {
        // Written whole before the program starts: a pipe's buffer takes 64 KiB without a reader.
        if (streams.input->size() > 65536 || ::pipe2(pipe_fds, O_CLOEXEC) != 0 ||
            ::write(pipe_fds[1], streams.input->data(), streams.input->size()) !=
                static_cast<ssize_t>(streams.input->size()))
            throw std::runtime_error("cannot feed standard input");
        ::close(pipe_fds[1]);
        posix_spawn_file_actions_adddup2(&actions, pipe_fds[0], 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    }
    int terminal = -1;
    if (streams.terminal_output) {
        terminal = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
        if (terminal < 0 || ::grantpt(terminal) != 0 || ::unlockpt(terminal) != 0)
            throw std::runtime_error("cannot open a pseudo-terminal");
        posix_spawn_file_actions_addopen(&actions, 1, ::ptsname(terminal), O_WRONLY | O_NOCTTY, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 1, out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    posix_spawn_file_actions_addopen(&actions, 2, err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    CommandResult r;
    pid_t pid = 0;
    if (posix_spawn(&pid, args[0], &actions, nullptr, args.data(), environ) == 0) {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    if (pipe_fds[0] >= 0) ::close(pipe_fds[0]);
    if (terminal >= 0) {
        // Whatever reached the terminal, read without waiting for more.
        char buffer[4096];
        for (ssize_t n; (n = ::read(terminal, buffer, sizeof buffer)) > 0;)
            r.out.append(buffer, static_cast<std::size_t>(n));
        ::close(terminal);
    }
    const Bytes out = read_bytes(out_path), err = read_bytes(err_path);
    r.out.append(out.begin(), out.end());
    r.err.assign(err.begin(), err.end());
    fs::remove_all(dir);
    return r;
}

#ifdef VANTREL_CLI_PATH
// Runs the built vantrel-cli with `args`.
inline CommandResult run_cli(std::vector<std::string> args, const CommandStreams& streams = {}) {
    args.insert(args.begin(), VANTREL_CLI_PATH);
    return run_command(args, streams);
}
#endif

// The lines of `s`, without their line breaks.
inline std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(s.substr(start, nl - start));
    if (start < s.size()) out.push_back(s.substr(start));
    return out;
}

}  // namespace vantrel::testing

// ---- Permission bits when the tests run as root ------------------------------

#include <linux/capability.h>
#include <sys/syscall.h>

namespace vantrel::testing {

// While alive, the calling thread works without root's override of file
// permission bits (CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH), so an unreadable
// file or a read-only folder refuses root too. For other users nothing needs
// dropping. active() is false when the override could not be dropped; a test
// of permission bits then skips.
class WithoutPermissionOverride {
public:
    WithoutPermissionOverride() {
        if (::geteuid() != 0) {
            active_ = true;
            return;
        }
        if (::syscall(SYS_capget, &header_, saved_) != 0) return;
        __user_cap_data_struct lowered[2] = {saved_[0], saved_[1]};
        lowered[0].effective &= ~(1u << CAP_DAC_OVERRIDE | 1u << CAP_DAC_READ_SEARCH);
        dropped_ = ::syscall(SYS_capset, &header_, lowered) == 0;
        active_ = dropped_;
    }
    ~WithoutPermissionOverride() {
        if (dropped_) ::syscall(SYS_capset, &header_, saved_);
    }
    WithoutPermissionOverride(const WithoutPermissionOverride&) = delete;
    WithoutPermissionOverride& operator=(const WithoutPermissionOverride&) = delete;
    bool active() const { return active_; }

private:
    __user_cap_header_struct header_{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct saved_[2]{};
    bool dropped_ = false;
    bool active_ = false;
};

}  // namespace vantrel::testing
