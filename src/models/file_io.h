#pragma once
// Reading and saving whole files, for the window and vantrel-cli alike. Paths
// are the file system's own bytes, UTF-8 or not. Every failure throws
// FileError, whose what() is a short plain reason ("Permission denied").

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "field_value.h"
#include "input_rules.h"

namespace vantrel {

class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No EDID, nor any dump of one, comes near this; a read stops here instead
// of filling memory from /dev/zero.
inline constexpr std::size_t MAX_READ_BYTES = std::size_t{64} << 20;

enum class ReadFrom {
    // Anything else (a FIFO, a socket, a device) is refused before it is
    // opened, so nothing can block: what the window's loaders want.
    regular_files,
    // Pipes and devices are read too (`dump /dev/stdin`), within the bound.
    any_file,
};

// The whole content of `path`, at most MAX_READ_BYTES.
Bytes read_file_bytes(const std::string& path, ReadFrom from = ReadFrom::regular_files);

// A file read and read as EDID input, the way File > Open does: by `format`,
// or routed by the path's extension. A file that cannot be read gives
// read_error_message() of the reason.
InputResult open_edid_file(const std::string& path, ReadFrom from);
InputResult open_edid_file(const std::string& path, ReadFrom from, InputFormat format, InputNotes* notes = nullptr);

// Makes `bytes` the whole content of `path`. A symbolic link is followed to
// the file it names, dangling or not. An existing file keeps its identity:
// one the caller may not write is refused, and owner, group, mode, extended
// attributes (ACLs) and hard links stay. A new file gets what the umask and
// the folder's default ACL give it. Where a new file renamed over the old one keeps all of that,
// the save goes that way, so a failure leaves the old file whole; otherwise
// it writes in place, synced, and puts the old content back if the write fails.
void save_file(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace vantrel
