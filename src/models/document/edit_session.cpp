#include "document/edit_session.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "base/text_rules.h"
#include "blocks/cta/cta_parser.h"
#include "document/edid_document.h"
#include "layout/edid_layout.h"
#include "tables/timing_tables.h"

namespace vantrel {

namespace {

// The nodes the edits take, told by their kind: one place to ask.
bool takes_svds(const EdidField& node) {
    return is_video_data_block(node);
}
std::optional<int> svd_code(const EdidField& node) {
    if (!is_svd(node) || node.value.kind() != ValueKind::integer) return std::nullopt;
    return static_cast<int>(node.value.as_int());
}

std::size_t block_of(std::size_t offset) {
    return offset / BLOCK_SIZE;
}

}  // namespace

std::set<int> video_codes_of(const EdidField& vdb) {
    std::set<int> codes;
    for (const EdidField* child : vdb.children)
        if (const std::optional<int> vic = svd_code(*child)) codes.insert(*vic);
    return codes;
}

void EditSession::open(std::shared_ptr<Bytes> raw, DocumentOrigin origin) {
    EdidData doc = load_edid_document(std::move(raw));
    _doc = std::move(doc);
    _history.clear();
    _origin = std::move(origin);
}

void EditSession::reparse() {
    if (_doc) _doc = load_edid_document(_doc->raw);
}

void EditSession::mark_saved(DocumentOrigin origin) {
    _history.mark_saved();
    _origin = std::move(origin);
}

void EditSession::_reparse_runs(EditResult& result) {
    std::vector<std::size_t> blocks;
    for (const ChangedRun& run : result.runs)
        for (std::size_t b = block_of(run.offset); b <= block_of(run.offset + run.length - 1); ++b)
            if (blocks.empty() || blocks.back() != b) blocks.push_back(b);
    const BlockReparse reparsed = reparse_blocks(*_doc, blocks);
    result.blocks_changed = reparsed.blocks_changed;
    result.layout_changed = reparsed.layout_changed;
}

EditResult EditSession::_apply(std::string label, std::size_t first_block, std::size_t last_block,
                               const std::function<std::optional<std::string>()>& change) {
    if (!_doc) return EditResult::stale();
    Bytes& raw = *_doc->raw;
    // The bytes the edit may write, kept aside: a block or two, never the buffer.
    const std::size_t begin = std::min(first_block * BLOCK_SIZE, raw.size());
    const std::size_t end = std::min((last_block + 1) * BLOCK_SIZE, raw.size());
    const auto from = raw.begin() + static_cast<std::ptrdiff_t>(begin);
    const Bytes kept(from, raw.begin() + static_cast<std::ptrdiff_t>(end));
    if (std::optional<std::string> why = change()) return EditResult::refusal(std::move(*why));

    std::vector<EditHistory::Run> runs =
        EditHistory::runs_between(kept, std::span<const std::uint8_t>(raw).subspan(begin, end - begin), begin);
    EditResult result;
    result.label = std::move(label);
    for (const EditHistory::Run& r : runs) result.runs.push_back({r.offset, r.before.size()});
    try {
        _reparse_runs(result);
    } catch (...) {
        std::copy(kept.begin(), kept.end(), from);
        throw;
    }
    (void)_history.record(result.label, std::move(runs));  // nothing when no byte changed
    return result;
}

EditResult EditSession::_apply_at(const EdidField& node, std::string label,
                                  const std::function<std::optional<std::string>()>& change) {
    if (!owns(node)) return EditResult::stale();
    const std::size_t last = node.byte_offset + std::max<std::size_t>(node.byte_length, 1) - 1;
    return _apply(std::move(label), block_of(node.byte_offset), block_of(last), change);
}

EditResult EditSession::edit_field(const EdidField& field, const std::string& text) {
    return _apply_at(field, text::visible(field.name) + " edit", [&]() -> std::optional<std::string> {
        std::string reason;
        if (!_doc->update_field(field, text, &reason)) return reason;
        return std::nullopt;
    });
}

EditResult EditSession::edit_byte(std::size_t offset, std::uint8_t value) {
    if (!_doc) return EditResult::stale();
    EditResult r = _apply(fmt::format("Byte 0x{:04X} edit", offset), block_of(offset), block_of(offset),
                          [&]() -> std::optional<std::string> {
                              std::string why;
                              if (!_doc->edit_byte(offset, value, &why)) return why;
                              return std::nullopt;
                          });
    // The test is of the header, not of the byte: every edit warns while it is wrong.
    if (r.done() && !_doc->header_valid()) r.warnings.push_back(HEADER_INVALID_WARNING);
    return r;
}

EditResult EditSession::add_svd(const EdidField& vdb, int vic) {
    return _apply_at(vdb, "Add SVD", [&]() -> std::optional<std::string> {
        if (find_cta_vic(vic) == nullptr)
            return fmt::format("VIC {} is no CTA-861 video code (1 to 127, 193 to 219)", vic);
        if (!takes_svds(vdb)) return std::string(MSG_SVD_ADD_REFUSED);
        if (video_codes_of(vdb).count(vic) != 0) return fmt::format("VIC {} is in the Video Data Block already", vic);
        if (!_doc->insert_svd(vdb, vic)) return std::string(MSG_SVD_ADD_REFUSED);
        return std::nullopt;
    });
}

EditResult EditSession::delete_svd(const EdidField& svd) {
    return _apply_at(svd, "Delete SVD", [&]() -> std::optional<std::string> {
        if (!svd_code(svd) || !_doc->delete_svd(svd)) return std::string(MSG_SVD_DELETE_REFUSED);
        return std::nullopt;
    });
}

EditResult EditSession::add_dtd(const EdidField& dtd_group, std::span<const std::uint8_t> dtd) {
    return _apply_at(dtd_group, "Add Extension DTD", [&]() -> std::optional<std::string> {
        if (!_doc->insert_dtd(dtd_group, dtd)) return std::string(MSG_DTD_ADD_REFUSED);
        return std::nullopt;
    });
}

EditResult EditSession::delete_dtd(const EdidField& dtd) {
    return _apply_at(dtd, "Delete Extension DTD", [&]() -> std::optional<std::string> {
        if (!_doc->delete_dtd(dtd)) return fmt::format("{} could not be deleted", text::visible(dtd.name));
        return std::nullopt;
    });
}

EditResult EditSession::replace_dtd(const EdidField& dtd, std::span<const std::uint8_t> dtd_bytes) {
    return _apply_at(dtd, "Edit Timing", [&]() -> std::optional<std::string> {
        if (!_doc->replace_dtd(dtd, dtd_bytes)) return std::string(MSG_DTD_REPLACE_REFUSED);
        return std::nullopt;
    });
}

EditResult EditSession::delete_data_block(const EdidField& data_block) {
    return _apply_at(data_block, "Delete Data Block", [&]() -> std::optional<std::string> {
        if (!_doc->delete_data_block(data_block)) return std::string(MSG_DATA_BLOCK_DELETE_REFUSED);
        return std::nullopt;
    });
}

EditResult EditSession::change_descriptor(const EdidField& slot, std::span<const std::uint8_t> bytes) {
    return _apply_at(slot, "Change Descriptor", [&] { return write_base_descriptor(*_doc, slot, bytes); });
}

EditResult EditSession::make_preferred(const EdidField& dtd) {
    return _apply_at(dtd, "Make Preferred", [&] { return move_timing_first(*_doc, dtd); });
}

EditResult EditSession::set_color_encodings(ColorEncodings encodings) {
    if (!_doc) return EditResult::stale();
    return _apply("Color Encodings edit", 0, 0, [&] { return write_color_encodings(*_doc, encodings); });
}

EditResult EditSession::undo() {
    return _step(true);
}

EditResult EditSession::redo() {
    return _step(false);
}

EditResult EditSession::_step(bool back) {
    if (!_doc) return EditResult::stale();
    const EditHistory::Step* step = back ? _history.undo_step() : _history.redo_step();
    if (step == nullptr) return EditResult::refusal(back ? "Nothing to undo." : "Nothing to redo.");
    EditResult result;
    for (const EditHistory::Run& r : step->runs) result.runs.push_back({r.offset, r.before.size()});
    Bytes& raw = *_doc->raw;
    const std::size_t size_before = raw.size();
    const bool resizes = step->resizes();
    const std::optional<std::string> label = back ? _history.undo(raw) : _history.redo(raw);
    if (!label) return EditResult::refusal("The step does not fit the bytes.");
    result.label = *label;
    // Every byte from a splice on moved.
    if (resizes) result.runs.back().length = std::max(size_before, raw.size()) - result.runs.back().offset;
    try {
        _reparse_runs(result);
    } catch (...) {
        // The bytes as they were, and the step where it was.
        (void)(back ? _history.redo(raw) : _history.undo(raw));
        throw;
    }
    return result;
}

}  // namespace vantrel
