// The handlers that turn the views' edit events into document changes,
// each through the one edit path, _apply_edit, which makes it an undo step.
//
// Stale nodes. The views queue their events, so a node in an event can come
// from an earlier parse: another edit may have reloaded the document, or a new
// file may have replaced it, before the event is handled. A message box or
// choice dialog inside a handler also runs a nested event loop, in which
// another queued event can reload the document under the handler's feet. The
// event's handle keeps the old tree alive, so reading the node is always safe,
// but its offsets only describe the buffer it was parsed from. A handler
// therefore applies a node only while the current document owns it (it is a
// node of one of the current trees), checked on entry and again after every
// modal dialog returns; a stale node is dropped silently, with nothing
// changed and no message. The byte edit carries the buffer it was made on
// instead of a node: it is dropped unless that is still the document's, and
// after its header warning it goes on only if the document still has it. The
// block edits of the document refuse positions outside a fully present block
// on their own. Whatever the document work throws goes to one guard.

#include <fmt/format.h>
#include <wx/choicdlg.h>
#include <wx/evtloop.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "blocks/cta/cta_parser.h"
#include "tables/timing_tables.h"
#include "vantrel_frame.h"

void Vantrel_Frame::_on_hex_byte_edited(HexByteEditedEvent& event) {
    if (!edid_data || event.buffer.lock() != edid_data->raw) return;
    if (event.offset < 0 || event.new_byte < 0 || event.new_byte > 0xFF) return;
    // Typed after a byte whose box stopped the typing.
    if (hex_viewer->drop_typed(event.typed)) {
        _report_dropped_typing();
        return;
    }
    _guarded([&] {
        const std::shared_ptr<vantrel::Bytes> raw = edid_data->raw;
        const auto offset = static_cast<std::size_t>(event.offset);
        const auto new_byte = static_cast<std::uint8_t>(event.new_byte);
        // A value typed into a computed byte would be replaced at once, and a
        // section length that moves its checksum onto data would overwrite
        // it: refused, not reported as done.
        if (const std::optional<std::string> why = vantrel::byte_edit_refusal(*raw, offset, new_byte)) {
            _box_over_typing(event, [&] { wxMessageBox(to_wx(*why), "Edit Error", wxOK | wxICON_WARNING, this); });
            return;
        }
        bool warned = false;
        const bool changed = _apply_edit(fmt::format("Byte 0x{:04X} edit", offset), [&] {
            if (offset >= raw->size()) return false;
            const std::uint8_t previous = (*raw)[offset];
            edid_data->write_byte(offset, new_byte);
            if (!edid_data->header_valid()) {
                warned = true;
                _box_over_typing(event, [&] {
                    wxMessageBox(to_wx(vantrel::MSG_HEADER_INVALID), "Invalid EDID Header", wxOK | wxICON_WARNING,
                                 this);
                });
                // A new file may have replaced the document while the box was up;
                // the edit then went into the dropped buffer and is done with.
                if (!edid_data || edid_data->raw != raw) return false;
            }
            edid_data->recalculate_checksums_at(offset, previous);
            return true;
        });
        if (changed) SetStatusText(to_wx(fmt::format("Byte 0x{:04X} updated to 0x{:02X}", offset, new_byte)), 0);
        if (warned && event.typed) _report_dropped_typing();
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
    if (!edid_data || !event.field || !edid_data->owns(*event.field)) return;
    _guarded([&] {
        const vantrel::EdidField& field = *event.field;
        bool accepted = false;
        std::string reason;
        _apply_edit(vantrel::text::visible(field.name) + " edit", [&] {
            accepted = edid_data->update_field(field, event.new_value, &reason);
            return accepted;
        });
        if (accepted) {
            SetStatusText("Field updated", 0);
        } else {
            // The encoder's own message where it has one says what the field takes.
            const std::string field_name = vantrel::text::quoted_piece(event.field->name);
            const std::string message =
                reason.empty() || reason == vantrel::MSG_INVALID_VALUE
                    ? fmt::format("Could not update {}.\nCheck the value format and try again.", field_name)
                    : fmt::format("Could not update {}:\n{}", field_name, reason);
            wxMessageBox(to_wx(message), "Edit Error", wxOK | wxICON_WARNING, this);
        }
    });
}

void Vantrel_Frame::_on_svd_add(SvdAddRequestEvent& event) {
    if (!edid_data || !event.vdb_field || !edid_data->owns(*event.vdb_field)) return;
    _guarded([&] {
        const vantrel::EdidField& vdb = *event.vdb_field;
        std::set<std::int64_t> present;
        for (const vantrel::EdidField* child : vdb.children)
            if (child->value.kind() == vantrel::ValueKind::integer) present.insert(child->value.as_int());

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
        if (!edid_data || !edid_data->owns(vdb)) return;

        if (_apply_edit("Add SVD", [&] { return edid_data->insert_svd(vdb, vic); })) {
            SetStatusText(to_wx(fmt::format("Added SVD VIC {}", vic)), 0);
        } else {
            wxMessageBox(to_wx(vantrel::MSG_SVD_ADD_REFUSED), "Error", wxOK | wxICON_ERROR, this);
        }
    });
}

std::optional<bool> Vantrel_Frame::_delete_after_asking(const vantrel::EdidField& node, std::string_view what,
                                                        const std::string& caption,
                                                        const std::function<bool()>& change) {
    const int answer = wxMessageBox(to_wx(fmt::format("Delete {}?", vantrel::text::quoted_piece(what))), to_wx(caption),
                                    wxYES_NO | wxICON_QUESTION, this);
    if (answer != wxYES) return std::nullopt;
    if (!edid_data || !edid_data->owns(node)) return std::nullopt;
    return _apply_edit(caption, change);
}

void Vantrel_Frame::_on_svd_delete(SvdDeleteRequestEvent& event) {
    if (!edid_data || !event.svd_field || !edid_data->owns(*event.svd_field)) return;
    _guarded([&] {
        const vantrel::EdidField& svd = *event.svd_field;
        const std::optional<bool> done =
            _delete_after_asking(svd, svd.display_value, "Delete SVD", [&] { return edid_data->delete_svd(svd); });
        if (done == true)
            SetStatusText("SVD deleted", 0);
        else if (done == false)
            wxMessageBox(to_wx(vantrel::MSG_SVD_DELETE_REFUSED), "Error", wxOK | wxICON_ERROR, this);
    });
}

void Vantrel_Frame::_on_dtd_add(DtdAddRequestEvent& event) {
    if (!edid_data || !event.dtd_parent_field || !edid_data->owns(*event.dtd_parent_field)) return;
    _guarded([&] {
        const vantrel::EdidField& group = *event.dtd_parent_field;
        if (_apply_edit("Add Extension DTD", [&] { return edid_data->insert_dtd(group, event.dtd_bytes); })) {
            SetStatusText("Extension DTD added", 0);
        } else {
            wxMessageBox(to_wx(vantrel::MSG_DTD_ADD_REFUSED), "Error", wxOK | wxICON_ERROR, this);
        }
    });
}

void Vantrel_Frame::_on_dtd_delete(DtdDeleteRequestEvent& event) {
    if (!edid_data || !event.dtd_field || !edid_data->owns(*event.dtd_field)) return;
    _guarded([&] {
        const vantrel::EdidField& dtd = *event.dtd_field;
        // Never refused for a node of the current parse, whose block is present in full.
        if (_delete_after_asking(dtd, dtd.display_value, "Delete Extension DTD",
                                 [&] { return edid_data->delete_dtd(dtd); }) == true)
            SetStatusText("Extension DTD deleted", 0);
    });
}

void Vantrel_Frame::_on_dtd_edit(DtdEditRequestEvent& event) {
    if (!edid_data || !event.dtd_field || !edid_data->owns(*event.dtd_field)) return;
    _guarded([&] {
        const vantrel::EdidField& dtd = *event.dtd_field;
        if (_apply_edit("Edit Timing", [&] { return edid_data->replace_dtd(dtd, event.dtd_bytes); })) {
            SetStatusText("Timing updated", 0);
        } else {
            wxMessageBox(to_wx(vantrel::MSG_DTD_REPLACE_REFUSED), "Error", wxOK | wxICON_ERROR, this);
        }
    });
}

void Vantrel_Frame::_on_data_block_delete(DataBlockDeleteRequestEvent& event) {
    if (!edid_data || !event.data_block_field || !edid_data->owns(*event.data_block_field)) return;
    _guarded([&] {
        const vantrel::EdidField& block = *event.data_block_field;
        const std::optional<bool> done = _delete_after_asking(block, block.name, "Delete Data Block",
                                                              [&] { return edid_data->delete_data_block(block); });
        if (done == true)
            SetStatusText("Data block deleted", 0);
        else if (done == false)
            wxMessageBox(to_wx(vantrel::MSG_DATA_BLOCK_DELETE_REFUSED), "Error", wxOK | wxICON_ERROR, this);
    });
}
