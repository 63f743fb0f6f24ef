#pragma once
// Reading and saving whole files, for the window and vantrel-cli alike. Paths
// are the file system's own bytes, UTF-8 or not. Every failure throws
// FileError, whose what() is a short plain reason ("Permission denied").

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>

#include "base/field_value.h"
#include "io/input_rules.h"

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

// The whole of standard input, at most MAX_READ_BYTES: a pipe, a file or a
// terminal, to its end.
Bytes read_standard_input();

// At most the first `max_bytes` of the regular file `path`: a short text
// such as a sysfs attribute, however large the file has grown.
Bytes read_file_head(const std::string& path, std::size_t max_bytes);

// A file read and read as EDID input, the way File > Open does: by `format`,
// or routed by the path's extension. A file that cannot be read gives
// read_error_message() of the reason.
InputResult open_edid_file(const std::string& path, ReadFrom from);
InputResult open_edid_file(const std::string& path, ReadFrom from, InputFormat format, InputNotes* notes = nullptr);
// Standard input read as EDID input, routed by its content.
InputResult open_standard_input(InputNotes* notes = nullptr);

// Both paths name one existing file (the same device and inode), through
// links or hard links or not.
bool same_file(const std::string& a, const std::string& b);

// Makes `bytes` the whole content of `path`.
//
// The kernel follows the path, symbolic links included (a dangling one gets
// the file it names created), and refuses what it refuses to follow
// (fs.protected_symlinks) with its own reason; everything after that is
// decided from the descriptor it gave, never from a path read back.
//
// An existing file keeps its identity: one the caller may not write is
// refused, and owner, group, mode, extended attributes (ACLs), inode flags
// and hard links stay. A new file gets what the umask and the folder's
// default ACL give it. Where a new file renamed over the old one keeps all of
// that, the save goes that way, so a failure leaves the old file whole;
// otherwise it writes in place, synced, and puts the old content back if the
// write fails. The new file has no name while it is written (O_TMPFILE, where
// the file system has that), so that even a kill no handler sees (SIGKILL)
// leaves nothing behind; it is named beside the target once whole and synced,
// just before the rename.
//
// While it runs, SIGXFSZ is ignored (a file size limit fails the write with
// EFBIG, and the old content is put back), and SIGINT, SIGTERM and SIGHUP,
// where they would end the program, first remove the file the save made;
// during a write in place they wait until the file is whole again. One save
// at a time per process.
void save_file(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace vantrel
