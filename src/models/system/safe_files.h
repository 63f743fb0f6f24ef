#pragma once
// The files that run as root writes, and how: each folder is opened from the
// system root one name at a time, none of them through a symbolic link
// (O_NOFOLLOW, O_DIRECTORY), and every file in it is reached from that open
// folder by its own name alone. A file is written whole under a temporary
// name, synced, then renamed over the old one (renameat), so a reader sees
// the old bytes or the new, never a part; an entry that is a link, or not a
// regular file, is refused, never followed or replaced.

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/field_value.h"
#include "system/system_root.h"

namespace vantrel::system {

inline constexpr mode_t FILE_MODE = 0644;
inline constexpr mode_t PROGRAM_MODE = 0755;
inline constexpr mode_t FOLDER_MODE = 0755;

enum class EntryKind { missing, file, folder, link, other };

// What stands at an entry, and its mode, read without following a link.
struct Entry {
    EntryKind kind = EntryKind::missing;
    mode_t mode = 0;
};

class Folder {
public:
    // `system_path` ("/etc/modprobe.d") under `root`: the root folder as it
    // is given, every name below it without following a link. Throws
    // SystemError naming the path when a name is missing, a link or no folder.
    static Folder open(const SystemRoot& root, std::string_view system_path);
    // The same, nullopt when the path (or a folder on the way) does not exist.
    static std::optional<Folder> open_if_present(const SystemRoot& root, std::string_view system_path);

    // The folder's path as shown in messages, and of an entry in it.
    [[nodiscard]] const std::string& path() const { return path_; }
    [[nodiscard]] std::string path_of(std::string_view name) const;

    [[nodiscard]] Entry entry(std::string_view name) const;
    // The names in the folder but "." and "..", sorted.
    [[nodiscard]] std::vector<std::string> names() const;
    // Throws SystemError unless `name` is missing or a regular file: the
    // check made before anything is written.
    void expect_file_or_missing(std::string_view name) const;

    // The regular file's bytes, at most `max_bytes` (more is refused);
    // nullopt when it does not exist. A link or anything else throws.
    [[nodiscard]] std::optional<Bytes> read(std::string_view name, std::size_t max_bytes) const;
    // Makes `bytes` the content of `name` with `mode`, atomically; refuses
    // an entry that is a link or not a regular file.
    void write(std::string_view name, std::span<const std::uint8_t> bytes, mode_t mode) const;
    // Removes the regular file `name`; a link or anything else is refused.
    void remove(std::string_view name) const;
    // The sub-folder `name`, made with FOLDER_MODE when missing; `made`
    // learns whether it was.
    Folder make_folder(std::string_view name, bool& made) const;
    // Removes the empty sub-folder `name`.
    void remove_folder(std::string_view name) const;

private:
    struct Fd;
    Folder(std::shared_ptr<Fd> fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}
    [[nodiscard]] int fd() const;
    std::shared_ptr<Fd> fd_;
    std::string path_;
};

// The text of errno `err` ("Permission denied").
std::string error_text(int err);

}  // namespace vantrel::system
