#pragma once
// What a command changed on the system, step by step, so that a failed
// step puts everything back: a file's old bytes and mode or its absence, a
// folder it made, and a command to run again once the files are back
// (update-grub after grub.cfg was made from files that are gone again).
// Each change is said before it is made, and so is each step back.

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/field_value.h"
#include "system/safe_files.h"
#include "system/system_root.h"

namespace vantrel::system {

class ChangeJournal {
public:
    explicit ChangeJournal(Say say) : say_(std::move(say)) {}
    // Whatever was not committed is put back.
    ~ChangeJournal();
    ChangeJournal(const ChangeJournal&) = delete;
    ChangeJournal& operator=(const ChangeJournal&) = delete;

    // "Writing PATH" (and `about`, when given), then the write.
    void write(const Folder& folder, const std::string& name, std::span<const std::uint8_t> bytes, mode_t mode,
               std::string_view about = {});
    void write(const Folder& folder, const std::string& name, std::string_view text, mode_t mode,
               std::string_view about = {});
    // "Removing PATH", then the removal; nothing for a name that is missing.
    void remove(const Folder& folder, const std::string& name);
    // The sub-folder, made (and said) when missing.
    Folder make_folder(const Folder& parent, const std::string& name);
    // `what` ("update-initramfs -u") runs again after the files are back.
    void run_after_putting_back(std::string what, std::function<void()> action);

    // Puts back every change, the last first; gives the paths or commands it
    // could not put back (empty when all went back).
    std::vector<std::string> roll_back();
    // The changes stay.
    void commit() { steps_.clear(); }

private:
    struct Step {
        enum class Kind { file, folder, command } kind;
        std::optional<Folder> folder;
        std::string name;
        std::optional<Bytes> old;  // a file's bytes before; none when it did not exist
        mode_t old_mode = 0;
        std::function<void()> action;
    };
    void record_file(const Folder& folder, const std::string& name);
    Say say_;
    std::vector<Step> steps_;
};

}  // namespace vantrel::system
