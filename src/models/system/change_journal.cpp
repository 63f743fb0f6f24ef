#include "system/change_journal.h"

#include <fmt/format.h>

#include <exception>

namespace vantrel::system {

namespace {

// The files this journal keeps: small configuration and EDIDs.
constexpr std::size_t MAX_KEPT_BYTES = std::size_t{1} << 20;

std::span<const std::uint8_t> bytes_of(std::string_view text) {
    return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

ChangeJournal::~ChangeJournal() {
    if (!steps_.empty()) roll_back();
}

void ChangeJournal::record_file(const Folder& folder, const std::string& name) {
    Step step{Step::Kind::file, folder, name, std::nullopt, 0, {}};
    const Entry e = folder.entry(name);
    if (e.kind != EntryKind::missing) {
        folder.expect_file_or_missing(name);
        step.old = folder.read(name, MAX_KEPT_BYTES);
        step.old_mode = e.mode;
    }
    steps_.push_back(std::move(step));
}

void ChangeJournal::write(const Folder& folder, const std::string& name, std::span<const std::uint8_t> bytes,
                          mode_t mode, std::string_view about) {
    say_(about.empty() ? fmt::format("Writing {}", folder.path_of(name))
                       : fmt::format("Writing {} ({})", folder.path_of(name), about));
    record_file(folder, name);
    folder.write(name, bytes, mode);
}

void ChangeJournal::write(const Folder& folder, const std::string& name, std::string_view text, mode_t mode,
                          std::string_view about) {
    write(folder, name, bytes_of(text), mode, about);
}

void ChangeJournal::remove(const Folder& folder, const std::string& name) {
    if (folder.entry(name).kind == EntryKind::missing) return;
    say_(fmt::format("Removing {}", folder.path_of(name)));
    record_file(folder, name);
    folder.remove(name);
}

Folder ChangeJournal::make_folder(const Folder& parent, const std::string& name) {
    if (parent.entry(name).kind == EntryKind::missing) say_(fmt::format("Making the folder {}", parent.path_of(name)));
    bool made = false;
    Folder out = parent.make_folder(name, made);
    if (made) steps_.push_back({Step::Kind::folder, parent, name, std::nullopt, 0, {}});
    return out;
}

void ChangeJournal::run_after_putting_back(std::string what, std::function<void()> action) {
    steps_.push_back({Step::Kind::command, std::nullopt, std::move(what), std::nullopt, 0, std::move(action)});
}

std::vector<std::string> ChangeJournal::roll_back() {
    std::vector<std::string> left;
    // Files and folders first, the last change first; then the commands,
    // which read the files as they are back.
    std::vector<Step> steps = std::move(steps_);
    steps_.clear();
    for (auto it = steps.rbegin(); it != steps.rend(); ++it) {
        if (it->kind == Step::Kind::command) continue;
        const std::string path = it->folder->path_of(it->name);
        try {
            if (it->kind == Step::Kind::folder) {
                say_(fmt::format("Removing the folder {}", path));
                it->folder->remove_folder(it->name);
            } else if (it->old) {
                say_(fmt::format("Putting back {}", path));
                it->folder->write(it->name, *it->old, it->old_mode);
            } else {
                say_(fmt::format("Removing {}", path));
                it->folder->remove(it->name);
            }
        } catch (const std::exception& e) {
            say_(fmt::format("Could not put back {}: {}", path, e.what()));
            left.push_back(path);
        }
    }
    for (const Step& step : steps) {
        if (step.kind != Step::Kind::command) continue;
        say_(fmt::format("Running {} again", step.name));
        try {
            step.action();
        } catch (const std::exception& e) {
            say_(fmt::format("{} failed again: {}", step.name, e.what()));
            left.push_back(step.name);
        }
    }
    return left;
}

}  // namespace vantrel::system
