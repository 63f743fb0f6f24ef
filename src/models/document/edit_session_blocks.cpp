// The edit session's edits of the block structure: checksums made right, an
// extension block added or deleted (document/block_structure.h).
#include <fmt/format.h>

#include <algorithm>

#include "document/edid_document.h"
#include "document/edit_session.h"
#include "layout/edid_layout.h"

namespace vantrel {

EditResult EditSession::fix_checksums() {
    if (!_doc) return EditResult::stale();
    const std::size_t blocks = std::max<std::size_t>(parsed_block_count(*_doc->raw), 1);
    return _apply("Fix Checksums", 0, blocks - 1, [&]() -> std::optional<std::string> {
        (void)fix_all_checksums(*_doc->raw);
        return std::nullopt;
    });
}

EditResult EditSession::add_block(NewBlockKind kind) {
    if (!_doc) return EditResult::stale();
    const std::array<std::uint8_t, BLOCK_SIZE> block = new_extension_block(kind);
    const std::size_t at = extension_insert_offset(*_doc->raw);
    return _apply_splice(fmt::format("Add {} Block", new_block_name(kind).label), at, 0, BLOCK_SIZE,
                         [&] { return add_extension_block(*_doc->raw, block); });
}

EditResult EditSession::delete_block(std::size_t number) {
    if (!_doc) return EditResult::stale();
    if (number == 0 || number >= parsed_block_count(*_doc->raw))
        return EditResult::refusal(*delete_extension_block(*_doc->raw, number));  // refuses, writing nothing
    return _apply_splice(fmt::format("Delete Block {}", number), number * BLOCK_SIZE, BLOCK_SIZE, 0,
                         [&] { return delete_extension_block(*_doc->raw, number); });
}

EditResult EditSession::_apply_splice(std::string label, std::size_t at, std::size_t removed, std::size_t inserted,
                                      const std::function<std::optional<std::string>()>& change) {
    Bytes& raw = *_doc->raw;
    if (at > raw.size() || raw.size() - at < removed) return EditResult::refusal("the block lies outside the buffer");
    // The blocks in front that the edit may write, and the bytes it takes out.
    const std::size_t front = std::min(at, 2 * BLOCK_SIZE);
    const Bytes kept_front(raw.begin(), raw.begin() + static_cast<std::ptrdiff_t>(front));
    const auto from = raw.begin() + static_cast<std::ptrdiff_t>(at);
    const Bytes kept_out(from, from + static_cast<std::ptrdiff_t>(removed));
    const std::size_t size_before = raw.size();
    if (std::optional<std::string> why = change()) return EditResult::refusal(std::move(*why));

    std::vector<EditHistory::Run> runs =
        EditHistory::runs_between(kept_front, std::span<const std::uint8_t>(raw).first(std::min(front, raw.size())), 0);
    const auto put = raw.begin() + static_cast<std::ptrdiff_t>(at);
    runs.push_back({at, kept_out, Bytes(put, put + static_cast<std::ptrdiff_t>(inserted))});
    EditResult result;
    result.label = std::move(label);
    for (const EditHistory::Run& r : runs) result.runs.push_back({r.offset, r.before.size()});
    // Every byte from the splice on moved.
    result.runs.back().length = std::max(size_before, raw.size()) - at;
    try {
        _reparse_runs(result);
    } catch (...) {
        // The bytes as they were: the step written back on a history of its own.
        EditHistory scratch;
        (void)scratch.record(result.label, std::move(runs));
        (void)scratch.undo(raw);
        throw;
    }
    (void)_history.record(result.label, std::move(runs));
    return result;
}

}  // namespace vantrel
