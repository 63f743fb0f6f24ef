// The window's edits of the block structure: Edit > Fix Checksums, Edit >
// Add Extension Block > ..., "Delete Block" on a block's root in the tree,
// and the CTA-861 block offered for a timing no block has room for. Each is
// one edit of the session (the offer two: the block, then the timing).

#include <fmt/format.h>
#include <wx/msgdlg.h>

#include "blocks/displayid/displayid_timing.h"
#include "document/block_structure.h"
#include "edit_dialogs.h"
#include "timing/timing_calc.h"
#include "vantrel_frame.h"

using vantrel::EditResult;

void Vantrel_Frame::_build_block_menu(wxMenu* edit) {
    edit->AppendSeparator();
    _fix_checksums_id = NewControlId();
    edit->Append(_fix_checksums_id, wxT("Fix &Checksums"),
                 wxT("Make every wrong checksum right: each block's and each DisplayID section's"));
    Bind(wxEVT_MENU, &Vantrel_Frame::_on_fix_checksums, this, _fix_checksums_id);
    auto* add = new wxMenu();
    for (std::size_t i = 0; i < vantrel::NEW_BLOCK_NAMES.size(); ++i) {
        const vantrel::NewBlockName& n = vantrel::NEW_BLOCK_NAMES[i];
        _add_block_ids[i] = NewControlId();
        add->Append(_add_block_ids[i], to_wx(n.label), to_wx(fmt::format("Add an empty {} block", n.label)));
        Bind(
            wxEVT_MENU, [this, kind = n.kind](wxCommandEvent&) { _on_add_block(kind); }, _add_block_ids[i]);
    }
    edit->AppendSubMenu(add, wxT("Add Extension &Block"), wxT("Add an extension block behind the others"));
}

int Vantrel_Frame::add_block_id(vantrel::NewBlockKind kind) const {
    for (std::size_t i = 0; i < vantrel::NEW_BLOCK_NAMES.size(); ++i)
        if (vantrel::NEW_BLOCK_NAMES[i].kind == kind) return _add_block_ids[i];
    return wxID_ANY;
}

void Vantrel_Frame::_on_fix_checksums(wxCommandEvent&) {
    if (!document()) return;
    _guarded([&] {
        const EditResult result = _session.fix_checksums();
        if (!result.done()) return;
        _show_change(result);
        SetStatusText(result.runs.empty() ? wxT("Every checksum is right: nothing to fix.") : wxT("Checksums fixed"),
                      0);
    });
}

void Vantrel_Frame::_on_add_block(vantrel::NewBlockKind kind) {
    if (!document()) return;
    _guarded([&] {
        // The new block's number: behind the blocks parsed now.
        const std::size_t number = document()->extension_blocks.size() + 1;
        const EditResult result = _session.add_block(kind);
        _finish_edit(result,
                     to_wx(fmt::format("{} block added as block {}", vantrel::new_block_name(kind).label, number)));
    });
}

void Vantrel_Frame::_on_block_delete(BlockDeleteRequestEvent& event) {
    if (!event.block_root || !_session.owns(*event.block_root)) return;
    _guarded([&] {
        const std::size_t number = event.block_root->byte_offset / vantrel::BLOCK_SIZE;
        const std::string what = fmt::format("block {}, {}", number, event.block_root->name);
        if (_confirm_delete(what, "Delete Block"))
            _finish_edit(_session.delete_block(number), to_wx(fmt::format("Block {} deleted", number)));
    });
}

void Vantrel_Frame::_offer_cta_block_for(const vantrel::Bytes& dtd) {
    const int answer = wxMessageBox(
        "No CTA-861 block has room for the timing.\n\nAdd a CTA-861 block for it? The block and the timing are "
        "two steps to undo.",
        "Add Extension DTD", wxYES_NO | wxICON_QUESTION, this);
    if (answer != wxYES) return;
    const EditResult added = _session.add_block(vantrel::NewBlockKind::cta_861);
    if (!added.done()) {
        _finish_edit(added, {});
        return;
    }
    _show_change(added);
    const vantrel::EdidField* group = document()->extension_blocks.back()->find(vantrel::NodeKind::cta_dtds);
    if (group == nullptr) return;
    _finish_edit(_session.add_dtd(*group, dtd),
                 to_wx(fmt::format("CTA-861 block {} added with the timing", document()->extension_blocks.size())));
}

void Vantrel_Frame::_edit_displayid_timing(const vantrel::EdidField& timing, vantrel::Bytes bytes) {
    if (bytes.empty()) {
        if (timing.parent == nullptr || timing.raw_bytes.size() != vantrel::DISPLAYID_TIMING_LENGTH) return;
        const int unit = vantrel::displayid_clock_unit_khz((*document()->raw)[timing.parent->byte_offset]);
        std::string why;
        const std::optional<vantrel::Bytes> shown =
            vantrel::dtd_of_displayid_timing(std::span<const std::uint8_t, vantrel::DISPLAYID_TIMING_LENGTH>(
                                                 timing.raw_bytes.data(), vantrel::DISPLAYID_TIMING_LENGTH),
                                             unit, &why);
        if (!shown) {
            wxMessageBox(to_wx(fmt::format("{} cannot be opened in the timing dialog: {}.\n\nvantrel-cli set "
                                           "--edit-dtd takes a formula for it (cvt-rb2:7680x4320@60).",
                                           vantrel::text::visible(timing.name), why)),
                         "Edit Timing", wxOK | wxICON_INFORMATION, this);
            return;
        }
        const vantrel::NewTiming initial = vantrel::new_timing_of(vantrel::fixed_at<18>(*shown, 0));
        AddDtdDialog dialog(this, vantrel::timing_context(*document()->raw), initial, "Edit DisplayID Timing");
        if (dialog.ShowModal() != wxID_OK) return;
        bytes = dialog.get_dtd_bytes();
        if (bytes.empty() || bytes == *shown) return;
    }
    _finish_edit(_session.replace_displayid_timing(timing, bytes), "Timing updated");
}
