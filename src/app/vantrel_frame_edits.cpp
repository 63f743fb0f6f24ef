// The handlers that turn the views' edit events into edits of the session:
// each asks the user what it needs (the add-timing dialog, the Add SVD
// chooser, the delete questions), calls the session, and shows what the
// session says changed, or its refusal.
//
// Stale nodes. The views queue their events, so a node in an event can come
// from an earlier parse: another edit may have parsed its block again, or a
// new file may have replaced the document, before the event is handled. A
// message box or dialog inside a handler also runs a nested event loop, in
// which another queued event can change the document under the handler's
// feet. The event's handle keeps the old tree alive, so reading the node is
// always safe, but its offsets only describe the buffer it was parsed from.
// The session applies a node only while the document owns it (it is a node
// of one of the current trees), and says so otherwise; a handler checks on
// entry, before its questions, and drops a stale node silently, with nothing
// changed and no message. The byte edit carries the buffer it was made on
// instead of a node: it is dropped unless that is still the document's, and
// after its header warning the views are refreshed only if the document
// still has it. Whatever the document work throws goes to one guard.

#include <fmt/format.h>
#include <wx/choicdlg.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <array>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "blocks/cta/cta_parser.h"
#include "edit_dialogs.h"
#include "tables/timing_tables.h"
#include "timing/timing_calc.h"
#include "tree/read_only.h"
#include "vantrel_frame.h"

using vantrel::EditResult;

void Vantrel_Frame::_on_hex_byte_edited(HexByteEditedEvent& event) {
    if (!document() || event.buffer.lock() != document()->raw) return;
    if (event.offset < 0 || event.new_byte < 0 || event.new_byte > 0xFF) return;
    if (static_cast<std::size_t>(event.offset) >= document()->raw->size()) return;
    // Typed after a byte whose box stopped the typing.
    if (hex_viewer->drop_typed(event.typed)) {
        _report_dropped_typing();
        return;
    }
    _guarded([&] {
        const std::shared_ptr<vantrel::Bytes> raw = document()->raw;
        const auto offset = static_cast<std::size_t>(event.offset);
        const auto new_byte = static_cast<std::uint8_t>(event.new_byte);
        // A value typed into a computed byte would be replaced at once, and a
        // section length that moves its checksum onto data would overwrite
        // it: refused, not reported as done.
        const EditResult result = _session.edit_byte(offset, new_byte);
        if (result.outcome == EditResult::Outcome::refused) {
            _box_over_typing(event,
                             [&] { wxMessageBox(to_wx(result.message), "Edit Error", wxOK | wxICON_WARNING, this); });
            return;
        }
        if (!result.done()) return;
        // The edit stays; its warnings come before the views show it.
        for (const vantrel::EditWarning& warning : result.warnings)
            _box_over_typing(event, [&] {
                wxMessageBox(to_wx(warning.message), to_wx(warning.caption), wxOK | wxICON_WARNING, this);
            });
        // A new file may have replaced the document while a box was up; the
        // edit then went into the dropped buffer and is done with.
        if (!document() || document()->raw != raw) return;
        _show_change(result);
        SetStatusText(to_wx(fmt::format("Byte 0x{:04X} updated to 0x{:02X}", offset, new_byte)), 0);
        if (!result.warnings.empty() && event.typed) _report_dropped_typing();
    });
}

void Vantrel_Frame::_box_over_typing(const HexByteEditedEvent& event, const std::function<void()>& box) {
    if (!event.typed) {
        box();
        return;
    }
    hex_viewer->stop_typing(event.typed, event.offset);
    // Keys typed but not handled yet would go to the box, which takes the
    // keyboard: they come to the window first, which drops them.
    if (wxEventLoopBase* loop = wxEventLoopBase::GetActive()) loop->YieldFor(wxEVT_CATEGORY_USER_INPUT);
    box();
    hex_viewer->resume_typing();
    _report_dropped_typing();
}

void Vantrel_Frame::_report_dropped_typing() {
    const int digits = hex_viewer->dropped_digits();
    if (digits == 0) return;
    SetStatusText(
        to_wx(fmt::format("Byte 0x{:04X} stopped the typing: the {} hex digit{} typed after it {} dropped.",
                          hex_viewer->stopped_at(), digits, digits == 1 ? "" : "s", digits == 1 ? "was" : "were")),
        0);
}

void Vantrel_Frame::_on_field_edited(FieldEditedEvent& event) {
    if (!event.field || !_session.owns(*event.field)) return;
    _guarded([&] {
        const EditResult result = _session.edit_field(*event.field, event.new_value);
        if (result.done()) {
            _show_change(result);
            SetStatusText("Field updated", 0);
        } else if (result.outcome == EditResult::Outcome::refused) {
            // The encoder's own message where it has one says what the field takes.
            const std::string field_name = vantrel::text::quoted_piece(event.field->name);
            const std::string& reason = result.message;
            const std::string message =
                reason.empty() || reason == vantrel::MSG_INVALID_VALUE
                    ? fmt::format("Could not update {}.\nCheck the value format and try again.", field_name)
                    : fmt::format("Could not update {}:\n{}", field_name, reason);
            wxMessageBox(to_wx(message), "Edit Error", wxOK | wxICON_WARNING, this);
        }
    });
}

void Vantrel_Frame::_finish_edit(const EditResult& result, const wxString& done_status) {
    if (result.done()) {
        _show_change(result);
        SetStatusText(done_status, 0);
    } else if (result.outcome == EditResult::Outcome::refused) {
        wxMessageBox(to_wx(result.message), "Error", wxOK | wxICON_ERROR, this);
    }
}

bool Vantrel_Frame::_confirm_delete(std::string_view what, const wxString& caption) {
    return wxMessageBox(to_wx(fmt::format("Delete {}?", vantrel::text::quoted_piece(what))), caption,
                        wxYES_NO | wxICON_QUESTION, this) == wxYES;
}

void Vantrel_Frame::_on_svd_add(SvdAddRequestEvent& event) {
    if (!event.vdb_field || !_session.owns(*event.vdb_field)) return;
    _guarded([&] {
        const vantrel::EdidField& vdb = *event.vdb_field;
        const std::set<int> present = vantrel::video_codes_of(vdb);
        std::vector<int> codes;
        wxArrayString choices;
        for (const vantrel::CtaVideoFormat& entry : vantrel::cta_video_formats()) {  // the table ascends by code
            if (present.count(entry.vic)) continue;
            codes.push_back(entry.vic);
            choices.Add(to_wx(fmt::format("VIC {}: {}", entry.vic, entry.description)));
        }
        int vic = -1;
        {
            wxSingleChoiceDialog dialog(this, "Select a video format to add:", "Add SVD", choices);
            if (dialog.ShowModal() != wxID_OK) return;
            const int index = dialog.GetSelection();
            if (index < 0 || static_cast<std::size_t>(index) >= codes.size()) return;
            vic = codes[static_cast<std::size_t>(index)];
        }
        _finish_edit(_session.add_svd(vdb, vic), to_wx(fmt::format("Added SVD VIC {}", vic)));
    });
}

void Vantrel_Frame::_on_svd_delete(SvdDeleteRequestEvent& event) {
    if (!event.svd_field || !_session.owns(*event.svd_field)) return;
    _guarded([&] {
        const vantrel::EdidField& svd = *event.svd_field;
        if (_confirm_delete(svd.display_value, "Delete SVD")) _finish_edit(_session.delete_svd(svd), "SVD deleted");
    });
}

void Vantrel_Frame::_on_dtd_add(DtdAddRequestEvent& event) {
    if (!event.dtd_parent_field || !_session.owns(*event.dtd_parent_field)) return;
    _guarded([&] {
        vantrel::Bytes bytes = event.dtd_bytes;
        if (bytes.empty()) {
            // The screen size and range limits of the EDID on show.
            AddDtdDialog dialog(this, vantrel::timing_context(*document()->raw), std::nullopt,
                                vantrel::is_dtd_group(*event.dtd_parent_field) ? "Add Detailed Timing Descriptor"
                                                                               : "Add DisplayID Timing");
            if (dialog.ShowModal() != wxID_OK) return;
            bytes = dialog.get_dtd_bytes();
            if (bytes.empty()) return;  // OK is disabled while the numbers make no descriptor
        }
        if (!vantrel::is_dtd_group(*event.dtd_parent_field)) {
            // A DisplayID block or its timing data block (vantrel_frame_blocks.cpp).
            _finish_edit(_session.add_displayid_timing(*event.dtd_parent_field, bytes), "DisplayID timing added");
            return;
        }
        const EditResult result = _session.add_dtd(*event.dtd_parent_field, bytes);
        // No room in the block: a new CTA-861 block is offered for the timing.
        if (result.outcome == EditResult::Outcome::refused && result.message == vantrel::MSG_DTD_ADD_REFUSED) {
            _offer_cta_block_for(bytes);
            return;
        }
        _finish_edit(result, "Extension DTD added");
    });
}

void Vantrel_Frame::_on_dtd_delete(DtdDeleteRequestEvent& event) {
    if (!event.dtd_field || !_session.owns(*event.dtd_field)) return;
    _guarded([&] {
        const vantrel::EdidField& dtd = *event.dtd_field;
        if (dtd.is(vantrel::NodeKind::displayid_timing)) {
            if (_confirm_delete(dtd.display_value, "Delete DisplayID Timing"))
                _finish_edit(_session.delete_displayid_timing(dtd), "DisplayID timing deleted");
            return;
        }
        if (_confirm_delete(dtd.display_value, "Delete Extension DTD"))
            _finish_edit(_session.delete_dtd(dtd), "Extension DTD deleted");
    });
}

void Vantrel_Frame::_on_dtd_edit(DtdEditRequestEvent& event) {
    if (!event.dtd_field || !_session.owns(*event.dtd_field)) return;
    _guarded([&] {
        const vantrel::EdidField& dtd = *event.dtd_field;
        if (dtd.is(vantrel::NodeKind::displayid_timing)) return _edit_displayid_timing(dtd, event.dtd_bytes);
        vantrel::Bytes bytes = event.dtd_bytes;
        if (bytes.empty()) {
            if (dtd.raw_bytes.size() != vantrel::CTA_DTD_LENGTH) return;
            // The timing's bytes as they are now: the dialog's loop may let another document in.
            std::array<std::uint8_t, vantrel::CTA_DTD_LENGTH> stored{};
            std::copy(dtd.raw_bytes.begin(), dtd.raw_bytes.end(), stored.begin());
            const vantrel::NewTiming initial = vantrel::new_timing_of(stored);
            AddDtdDialog dialog(this, vantrel::timing_context(*document()->raw), initial,
                                "Edit Detailed Timing Descriptor");
            if (dialog.ShowModal() != wxID_OK) return;
            bytes = dialog.get_dtd_bytes();
            // Numbers left as they were are no edit, even where the stored bytes say
            // more than the dialog shows (borders, another kind of sync).
            if (bytes.empty() || bytes == vantrel::encode_new_timing(initial)) return;
            bytes = vantrel::keep_unshown_timing_parts(stored, std::move(bytes));
        }
        _finish_edit(_session.replace_dtd(dtd, bytes), "Timing updated");
    });
}

void Vantrel_Frame::_on_data_block_delete(DataBlockDeleteRequestEvent& event) {
    if (!event.data_block_field || !_session.owns(*event.data_block_field)) return;
    _guarded([&] {
        const vantrel::EdidField& block = *event.data_block_field;
        if (_confirm_delete(block.name, "Delete Data Block"))
            _finish_edit(_session.delete_data_block(block), "Data block deleted");
    });
}

// --- Edit > Edit Field...

void Vantrel_Frame::_on_edit_field(wxCommandEvent&) {
    if (!document()) return;
    if (!field_tree->activate_selection()) SetStatusText(wxT("Select a field in the tree to edit it"), 0);
}

void Vantrel_Frame::_on_field_read_only(FieldReadOnlyEvent& event) {
    SetStatusText(to_wx(vantrel::cannot_edit_message(vantrel::text::visible(event.field->name), *event.field)), 0);
}
