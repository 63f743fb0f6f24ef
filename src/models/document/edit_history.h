#pragma once
// The undo history of one document and whether its bytes differ from those
// last loaded or saved. A step keeps only the bytes an edit changed (runs of
// old and new values), never a copy of the buffer, and the steps together
// keep at most a fixed number of bytes: the oldest go first.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "base/field_value.h"

namespace vantrel {

class EditHistory {
public:
    // One run of changed bytes: the values before and after the edit. A run
    // of two lengths is a splice: `after` stands in for `before` and the
    // bytes behind it move (an extension block added or deleted). A step
    // holds at most one, as its last run: the runs before it lie in front of
    // it, where the bytes did not move.
    struct Run {
        std::size_t offset;
        Bytes before;
        Bytes after;
        [[nodiscard]] bool splice() const { return before.size() != after.size(); }
    };
    struct Step {
        std::string label;  // "Monitor Name edit", "Add SVD"
        std::vector<Run> runs;
        [[nodiscard]] std::size_t bytes() const;
        [[nodiscard]] bool resizes() const { return !runs.empty() && runs.back().splice(); }
    };

    static constexpr std::size_t DEFAULT_MAX_BYTES = std::size_t{16} << 20;
    static constexpr std::size_t DEFAULT_MAX_STEPS = 1000;

    explicit EditHistory(std::size_t max_bytes = DEFAULT_MAX_BYTES, std::size_t max_steps = DEFAULT_MAX_STEPS);

    // A new document: no steps, nothing modified.
    void clear();
    // One step from the difference of two buffers of one length; drops the
    // steps that could be redone. Nothing is recorded, and false returned,
    // when no byte changed.
    [[nodiscard]] bool record(std::string label, std::span<const std::uint8_t> before,
                              std::span<const std::uint8_t> after);
    // One step of the given runs, which lie apart in byte order; the same
    // rules. An edit that knows the few bytes it may have changed diffs only
    // those (runs_between with their offset), never a copy of the buffer.
    [[nodiscard]] bool record(std::string label, std::vector<Run> runs);
    // The runs where `after` differs from `before` (of one length), whose
    // first byte stands at `offset` of the buffer.
    [[nodiscard]] static std::vector<Run> runs_between(std::span<const std::uint8_t> before,
                                                       std::span<const std::uint8_t> after, std::size_t offset = 0);

    [[nodiscard]] bool can_undo() const { return _done > 0; }
    [[nodiscard]] bool can_redo() const { return _done < _steps.size(); }
    // The label of the step that undo or redo would act on; empty when none.
    [[nodiscard]] std::string_view undo_label() const;
    [[nodiscard]] std::string_view redo_label() const;
    // The step that undo or redo would act on; nullptr when none.
    [[nodiscard]] const Step* undo_step() const { return can_undo() ? &_steps[_done - 1] : nullptr; }
    [[nodiscard]] const Step* redo_step() const { return can_redo() ? &_steps[_done] : nullptr; }
    // Writes the step's old (undo) or new (redo) bytes into `bytes` and gives
    // its label; nullopt, with nothing written, when there is no step or the
    // buffer is too short for it.
    [[nodiscard]] std::optional<std::string> undo(Bytes& bytes);
    [[nodiscard]] std::optional<std::string> redo(Bytes& bytes);

    // The bytes differ from those of the last load or save. Across a step
    // that moved bytes the answer is yes, without comparing.
    [[nodiscard]] bool modified() const;
    // The bytes as they stand are those on disk now.
    void mark_saved() {
        _saved.clear();
        _saved_at = _done;
    }

    [[nodiscard]] std::size_t step_count() const { return _steps.size(); }
    std::size_t stored_bytes() const { return _stored; }

private:
    void _track(std::size_t offset, std::span<const std::uint8_t> from, std::span<const std::uint8_t> to);
    void _trim();
    // A step that moved bytes among steps [from, to).
    bool _resizes_between(std::size_t from, std::size_t to) const;
    // Writes one side of `step` into `bytes`, the splice first (it is last
    // in byte order); false, with nothing written, when it does not fit.
    bool _write(const Step& step, bool back, Bytes& bytes);

    std::size_t _max_bytes;
    std::size_t _max_steps;
    std::vector<Step> _steps;
    std::size_t _done = 0;  // steps applied; the rest can be redone
    std::size_t _stored = 0;
    // The saved value of every byte that differs from it now, by the runs of
    // equal length; a splice moves the offsets, so the map counts only while
    // no splice lies between the steps done and the saved ones.
    std::unordered_map<std::size_t, std::uint8_t> _saved;
    // The steps done when the bytes were last saved; none when that state
    // has left the history with a splice on the way.
    std::optional<std::size_t> _saved_at = 0;
};

}  // namespace vantrel
