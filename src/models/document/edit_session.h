#pragma once
// The edit session of one document, the one the window and `vantrel-cli set`
// both edit through: the bytes and their parse, the undo history, where the
// document came from and whether it is saved, and every edit the program
// makes, with every refusal. An edit either changes the bytes as one undo
// step and says which bytes changed, or changes nothing and says why; undo
// and redo say the same. The front ends only ask the user and show the
// result, so they edit alike by construction.
//
// An edit never copies or compares the whole buffer: it names the block (or
// blocks) it may write, keeps those bytes aside, and diffs only them; only
// the blocks it changed are parsed again.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/edid_fields.h"
#include "document/base_edits.h"
#include "document/block_structure.h"
#include "document/cta_edits.h"
#include "document/edid_data.h"
#include "document/edit_history.h"

namespace vantrel {

// Where a document came from: what the window's title names, and where its
// save proposes to write it.
struct DocumentOrigin {
    std::string name;  // the file's name, "Pasted EDID", or the connector's name
    std::string path;  // the file it was read from or saved to; empty for others
};

// Bytes [offset, offset + length) of the buffer.
struct ChangedRun {
    std::size_t offset = 0;
    std::size_t length = 0;
    bool operator==(const ChangedRun&) const = default;
};

// Something an edit that was made wants said: the window shows it in a box
// under `caption`, vantrel-cli on standard error.
struct EditWarning {
    std::string_view caption;
    std::string_view message;
};

inline constexpr EditWarning HEADER_INVALID_WARNING{"Invalid EDID Header", MSG_HEADER_INVALID};

// What an edit, an undo or a redo did.
struct EditResult {
    enum class Outcome {
        done,     // applied (a step recorded when a byte changed)
        refused,  // nothing changed: `message` says why
        stale,    // nothing changed: the node is not one of the document's now
    };
    Outcome outcome = Outcome::done;
    // Why it was refused, in the program's own words.
    std::string message;
    // The undo step's label: the edit's own, or the step undone or redone.
    std::string label;
    // The bytes that changed, in byte order and apart; empty for an edit that
    // wrote the bytes that were there.
    std::vector<ChangedRun> runs;
    // The load parses another number of blocks now.
    bool blocks_changed = false;
    // A block parsed anew has a tree of another shape: views of the tree
    // build their rows again rather than update their texts.
    bool layout_changed = false;
    std::vector<EditWarning> warnings;

    [[nodiscard]] bool done() const { return outcome == Outcome::done; }

    [[nodiscard]] static EditResult refusal(std::string why) {
        EditResult r;
        r.outcome = Outcome::refused;
        r.message = std::move(why);
        return r;
    }
    [[nodiscard]] static EditResult stale() {
        EditResult r;
        r.outcome = Outcome::stale;
        return r;
    }
};

// The codes of the short video descriptors of the video data block `vdb`:
// those an Add SVD may not add again.
[[nodiscard]] std::set<int> video_codes_of(const EdidField& vdb);

class EditSession {
public:
    // No document.
    EditSession() = default;

    // A new document from `raw`, which the session keeps (not a copy): a
    // fresh history, nothing modified. Throws InvalidValue as
    // load_edid_document does, with the session as it was.
    void open(std::shared_ptr<Bytes> raw, DocumentOrigin origin = {});
    // Parses the bytes again in full, keeping the history: every node of the
    // parse before is stale. Throws as open does, with the session as it was.
    void reparse();

    [[nodiscard]] const std::optional<EdidData>& document() const { return _doc; }
    [[nodiscard]] const EditHistory& history() const { return _history; }
    [[nodiscard]] const DocumentOrigin& origin() const { return _origin; }
    void set_origin(DocumentOrigin origin) { _origin = std::move(origin); }
    // The bytes differ from those last loaded or saved.
    [[nodiscard]] bool modified() const { return _history.modified(); }
    // The bytes were written to `path`; the document now comes from there.
    void mark_saved(DocumentOrigin origin);
    // `node` is a node of the document's trees as they stand.
    [[nodiscard]] bool owns(const EdidField& node) const { return _doc && _doc->owns(node); }

    // --- the edits. Each refuses a node that is not the document's (stale).
    // The text of `field` through its encoder; refused with the encoder's message.
    [[nodiscard]] EditResult edit_field(const EdidField& field, const std::string& text);
    // `value` at `offset`, then every checksum that covers it
    // (EdidData::edit_byte); refused for a byte byte_edit_refusal refuses.
    // Warns while the header is not EDID_HEADER.
    [[nodiscard]] EditResult edit_byte(std::size_t offset, std::uint8_t value);
    // A short video descriptor of `vic` at the end of the video data block
    // `vdb`; refused for a code of no CTA-861 format, one the block has, or
    // no room.
    [[nodiscard]] EditResult add_svd(const EdidField& vdb, int vic);
    [[nodiscard]] EditResult delete_svd(const EdidField& svd);
    // The 18 bytes of a timing in the first free slot of the descriptor area of
    // the CTA-861 block of `dtd_group`.
    [[nodiscard]] EditResult add_dtd(const EdidField& dtd_group, std::span<const std::uint8_t> dtd);
    [[nodiscard]] EditResult delete_dtd(const EdidField& dtd);
    // The timing of slot `dtd` (the base block's or a CTA-861 block's) replaced by `dtd_bytes`.
    [[nodiscard]] EditResult replace_dtd(const EdidField& dtd, std::span<const std::uint8_t> dtd_bytes);
    [[nodiscard]] EditResult delete_data_block(const EdidField& data_block);

    // --- CTA-861 data blocks and presets (edit_session_cta.cpp).
    // A data block of `bytes` (header byte and payload) behind the last data
    // block of the CTA-861 block that holds `node` (the block's root or any
    // node of it); refused for bytes of no data block or no room.
    [[nodiscard]] EditResult add_data_block(const EdidField& node, std::span<const std::uint8_t> bytes);
    // A short audio descriptor typed as the tree shows one, at the end of the
    // audio data block `audio_block`.
    [[nodiscard]] EditResult add_sad(const EdidField& audio_block, const std::string& text);
    [[nodiscard]] EditResult delete_sad(const EdidField& sad);
    // A YCbCr 4:2:0 block made from the codes `vics` of the video data blocks
    // of the CTA-861 block that holds `node` (make_ycbcr420_block).
    [[nodiscard]] EditResult make_ycbcr420_block(const EdidField& node, Ycbcr420Block kind,
                                                 const std::vector<int>& vics);
    // One row of PRESETS (cta_edits.h) over every block, one undo step.
    [[nodiscard]] EditResult apply_preset(const Preset& preset);
    // --- the base block's edits (base_edits.h).
    // The base block slot `slot`, whatever it holds, made the 18 bytes of
    // `bytes`: a detailed timing or a display descriptor (new_display_descriptor).
    [[nodiscard]] EditResult change_descriptor(const EdidField& slot, std::span<const std::uint8_t> bytes);
    // The detailed timing `dtd` moved to the first timing slot of its block
    // (the base block's or a CTA-861 block's): in the base block, the preferred timing.
    [[nodiscard]] EditResult make_preferred(const EdidField& dtd);
    // The EDID 1.4 color encodings of a digital base block: the Force RGB
    // preset's part of the base block is this with neither YCrCb encoding.
    [[nodiscard]] EditResult set_color_encodings(ColorEncodings encodings);

    // --- the block structure (edit_session_blocks.cpp)
    // Every wrong checksum of the blocks and the DisplayID sections made
    // right as one step; done with no runs when all were right.
    [[nodiscard]] EditResult fix_checksums();
    // A new extension block of `kind` behind the EDID's blocks, counted
    // where the EDID counts them (add_extension_block).
    [[nodiscard]] EditResult add_block(NewBlockKind kind);
    // Extension block `number` (1 the first) deleted (delete_extension_block).
    [[nodiscard]] EditResult delete_block(std::size_t number);

    // --- DisplayID timings (edit_session_displayid.cpp). `dtd` holds the 18
    // bytes of a detailed timing descriptor, as the timing dialog and
    // vantrel-cli give every timing; it is written as the 20 bytes of a type
    // I (1.x) or type VII (2.x) timing (displayid_timing_from_dtd). `where`
    // is a DisplayID block's root, whose first such data block takes it (one
    // made where there is none), or such a data block itself.
    [[nodiscard]] EditResult add_displayid_timing(const EdidField& where, std::span<const std::uint8_t> dtd);
    [[nodiscard]] EditResult replace_displayid_timing(const EdidField& timing, std::span<const std::uint8_t> dtd);
    // The same from a timing's numbers, which may pass what a descriptor holds.
    [[nodiscard]] EditResult add_displayid_timing(const EdidField& where, const DetailedTiming& t);
    [[nodiscard]] EditResult replace_displayid_timing(const EdidField& timing, const DetailedTiming& t);
    [[nodiscard]] EditResult delete_displayid_timing(const EdidField& timing);

    [[nodiscard]] EditResult undo();
    [[nodiscard]] EditResult redo();

private:
    // The one path of every edit. `change` writes into the buffer, within
    // the bytes of blocks [first_block, last_block] only, and gives nothing,
    // or why it refused, having written nothing. What changed becomes one
    // undo step named `label`, and the blocks it touched are parsed again.
    // A new edit is one function that names its blocks and calls this.
    [[nodiscard]] EditResult _apply(std::string label, std::size_t first_block, std::size_t last_block,
                                    const std::function<std::optional<std::string>()>& change);
    // The edit of a node: refused as stale unless the document owns it.
    [[nodiscard]] EditResult _apply_at(const EdidField& node, std::string label,
                                       const std::function<std::optional<std::string>()>& change);
    // _apply for an edit that moves bytes: `change` replaces `removed`
    // bytes at `at` by `inserted` others, and may write the blocks in front
    // of `at` (no further than block 1); the step is their runs and that
    // splice.
    [[nodiscard]] EditResult _apply_splice(std::string label, std::size_t at, std::size_t removed, std::size_t inserted,
                                           const std::function<std::optional<std::string>()>& change);
    [[nodiscard]] EditResult _step(bool back);
    // Parses the blocks `runs` touch again and says so in `result`.
    void _reparse_runs(EditResult& result);

    std::optional<EdidData> _doc;
    EditHistory _history;
    DocumentOrigin _origin;
};

}  // namespace vantrel
