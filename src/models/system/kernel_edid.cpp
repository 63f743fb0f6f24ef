#include "system/kernel_edid.h"

#include <fcntl.h>
#include <fmt/format.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "base/text_rules.h"
#include "layout/displayid_layout.h"
#include "layout/edid_layout.h"
#include "system/safe_files.h"

namespace vantrel::system {

std::optional<std::string> kernel_edid_problem(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return "it is empty";
    if (bytes.size() % BLOCK_SIZE != 0)
        return fmt::format("{} bytes are no whole number of {}-byte blocks", bytes.size(), BLOCK_SIZE);
    const std::size_t blocks = bytes.size() / BLOCK_SIZE;
    if (blocks > MAX_KERNEL_EDID_BLOCKS)
        return fmt::format("{} blocks are more than an EDID has ({} at most)", blocks, MAX_KERNEL_EDID_BLOCKS);
    if (!std::equal(EDID_HEADER.begin(), EDID_HEADER.end(), bytes.begin()))
        return "the base block does not start with the EDID header 00 FF FF FF FF FF FF 00";
    for (std::size_t block = 0; block < blocks; ++block) {
        if (!block_checksum_valid(bytes, block * BLOCK_SIZE))
            return fmt::format("block {}'s checksum is wrong (byte 0x{:04X})", block, block * BLOCK_SIZE + 127);
        const auto data = bytes.subspan(block * BLOCK_SIZE, BLOCK_SIZE);
        if (block == 0 || data[0] != DISPLAYID_EXTENSION_TAG) continue;
        const DisplayIdLayout layout = read_displayid_layout(data);
        if (!layout.section_fits())
            return fmt::format("block {}'s DisplayID section runs past the block (length {})", block,
                               layout.section_length);
        if (!displayid_section_checksum_valid(data, layout))
            return fmt::format("block {}'s DisplayID section checksum is wrong (byte 0x{:04X})", block,
                               block * BLOCK_SIZE + *layout.checksum_pos);
    }
    return std::nullopt;
}

Bytes read_kernel_edid(const std::string& path) {
    const std::string shown = text::visible(path);
    // A device is not even opened (an open alone may act on one); what the
    // path names by the open is checked again from the descriptor.
    struct stat named {};
    if (::stat(path.c_str(), &named) != 0) throw SystemError(fmt::format("{}: {}", shown, error_text(errno)));
    if (!S_ISREG(named.st_mode)) throw SystemError(fmt::format("{}: not a regular file", shown));
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw SystemError(fmt::format("{}: {}", shown, error_text(errno)));
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer{fd};
    struct stat st {};
    if (::fstat(fd, &st) != 0) throw SystemError(fmt::format("{}: {}", shown, error_text(errno)));
    if (!S_ISREG(st.st_mode)) throw SystemError(fmt::format("{}: not a regular file", shown));
    constexpr std::size_t MAX_BYTES = MAX_KERNEL_EDID_BLOCKS * BLOCK_SIZE;
    Bytes out;
    std::uint8_t buffer[4096];
    for (;;) {
        const ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) throw SystemError(fmt::format("{}: {}", shown, error_text(errno)));
        if (got == 0) break;
        out.insert(out.end(), buffer, buffer + got);
        if (out.size() > MAX_BYTES)
            throw SystemError(fmt::format("{}: larger than an EDID ({} blocks of {} bytes at most)", shown,
                                          MAX_KERNEL_EDID_BLOCKS, BLOCK_SIZE));
    }
    if (const std::optional<std::string> problem = kernel_edid_problem(out))
        throw SystemError(fmt::format("{}: not an EDID the kernel may be given: {}", shown, *problem));
    return out;
}

}  // namespace vantrel::system
