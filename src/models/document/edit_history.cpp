#include "document/edit_history.h"

#include <algorithm>
#include <utility>

namespace vantrel {

namespace {

// Changes closer than this share one run: a run's offset and vectors cost
// more than a few unchanged bytes.
constexpr std::size_t RUN_GAP = 16;

}  // namespace

std::vector<EditHistory::Run> EditHistory::runs_between(std::span<const std::uint8_t> before,
                                                        std::span<const std::uint8_t> after, std::size_t offset) {
    std::vector<Run> runs;
    const std::size_t n = std::min(before.size(), after.size());
    std::size_t i = 0;
    while (i < n) {
        const auto rest = before.first(n).subspan(i);
        const auto diff = std::mismatch(rest.begin(), rest.end(), after.subspan(i).begin());
        i += static_cast<std::size_t>(diff.first - rest.begin());
        if (i >= n) break;
        std::size_t end = i + 1;  // one past the last changed byte of the run
        for (std::size_t k = end; k < n && k < end + RUN_GAP; ++k)
            if (before[k] != after[k]) end = k + 1;
        const auto was = before.subspan(i, end - i);
        const auto now = after.subspan(i, end - i);
        runs.push_back({offset + i, Bytes(was.begin(), was.end()), Bytes(now.begin(), now.end())});
        i = end;
    }
    return runs;
}

std::size_t EditHistory::Step::bytes() const {
    std::size_t total = label.size();
    for (const Run& r : runs) total += r.before.size() + r.after.size() + sizeof(Run);
    return total;
}

EditHistory::EditHistory(std::size_t max_bytes, std::size_t max_steps)
    : _max_bytes(max_bytes), _max_steps(std::max<std::size_t>(1, max_steps)) {}

void EditHistory::clear() {
    _steps.clear();
    _done = 0;
    _stored = 0;
    _saved.clear();
    _saved_at = 0;
}

bool EditHistory::_resizes_between(std::size_t from, std::size_t to) const {
    for (std::size_t i = std::min(from, to); i < std::max(from, to) && i < _steps.size(); ++i)
        if (_steps[i].resizes()) return true;
    return false;
}

bool EditHistory::modified() const {
    if (!_saved_at) return true;
    if (_resizes_between(*_saved_at, _done)) return true;
    return !_saved.empty();
}

bool EditHistory::record(std::string label, std::span<const std::uint8_t> before, std::span<const std::uint8_t> after) {
    return record(std::move(label), runs_between(before, after));
}

bool EditHistory::record(std::string label, std::vector<Run> runs) {
    if (runs.empty()) return false;
    // Saved in a state of the steps dropped: reachable no more across a splice.
    if (_saved_at && *_saved_at > _done) {
        if (_resizes_between(_done, *_saved_at))
            _saved_at.reset();
        else
            _saved_at = _done;
    }
    while (_steps.size() > _done) {
        _stored -= _steps.back().bytes();
        _steps.pop_back();
    }
    for (const Run& r : runs)
        if (!r.splice()) _track(r.offset, r.before, r.after);
    _steps.push_back({std::move(label), std::move(runs)});
    _stored += _steps.back().bytes();
    ++_done;
    _trim();
    return true;
}

void EditHistory::_trim() {
    // The newest step always stays, however large.
    std::size_t drop = 0;
    while (_steps.size() - drop > 1 && (_steps.size() - drop > _max_steps || _stored > _max_bytes)) {
        _stored -= _steps[drop].bytes();
        ++drop;
    }
    if (drop == 0) return;
    if (_saved_at && *_saved_at < drop) {
        if (_resizes_between(*_saved_at, drop))
            _saved_at.reset();
        else
            _saved_at = drop;
    }
    if (_saved_at) *_saved_at -= drop;
    _steps.erase(_steps.begin(), _steps.begin() + static_cast<std::ptrdiff_t>(drop));
    _done -= std::min(_done, drop);
}

void EditHistory::_track(std::size_t offset, std::span<const std::uint8_t> from, std::span<const std::uint8_t> to) {
    for (std::size_t k = 0; k < from.size(); ++k) {
        const std::size_t at = offset + k;
        const auto it = _saved.find(at);
        const std::uint8_t saved = it == _saved.end() ? from[k] : it->second;
        if (to[k] == saved) {
            if (it != _saved.end()) _saved.erase(it);
        } else if (it == _saved.end()) {
            _saved.emplace(at, saved);
        }
    }
}

std::string_view EditHistory::undo_label() const {
    return can_undo() ? std::string_view(_steps[_done - 1].label) : std::string_view();
}

std::string_view EditHistory::redo_label() const {
    return can_redo() ? std::string_view(_steps[_done].label) : std::string_view();
}

bool EditHistory::_write(const Step& step, bool back, Bytes& bytes) {
    // Back to front: the splice, last in byte order, moves nothing the others write.
    for (const Run& r : step.runs) {
        const Bytes& now = back ? r.after : r.before;
        if (r.offset > bytes.size() || bytes.size() - r.offset < now.size()) return false;
    }
    for (auto it = step.runs.rbegin(); it != step.runs.rend(); ++it) {
        const Run& r = *it;
        const Bytes& from = back ? r.after : r.before;
        const Bytes& to = back ? r.before : r.after;
        const auto at = bytes.begin() + static_cast<std::ptrdiff_t>(r.offset);
        if (r.splice()) {
            bytes.erase(at, at + static_cast<std::ptrdiff_t>(from.size()));
            bytes.insert(bytes.begin() + static_cast<std::ptrdiff_t>(r.offset), to.begin(), to.end());
        } else {
            _track(r.offset, from, to);
            std::copy(to.begin(), to.end(), at);
        }
    }
    return true;
}

std::optional<std::string> EditHistory::undo(Bytes& bytes) {
    if (!can_undo()) return std::nullopt;
    const Step& step = _steps[_done - 1];
    if (!_write(step, true, bytes)) return std::nullopt;
    --_done;
    return step.label;
}

std::optional<std::string> EditHistory::redo(Bytes& bytes) {
    if (!can_redo()) return std::nullopt;
    const Step& step = _steps[_done];
    if (!_write(step, false, bytes)) return std::nullopt;
    ++_done;
    return step.label;
}

}  // namespace vantrel
