// The handlers of the base block's slot and timing requests: Change
// Descriptor... asks which kind the slot becomes, then its text or its
// timing (the timing dialog), and Make Preferred moves a timing first. As
// every handler, each drops a stale node silently and edits through the
// session (see vantrel_frame_edits.cpp).

#include <fmt/format.h>
#include <wx/choicdlg.h>
#include <wx/msgdlg.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string>

#include "document/base_edits.h"
#include "edit_dialogs.h"
#include "layout/edid_layout.h"
#include "timing/timing_calc.h"
#include "vantrel_frame.h"

namespace {

// The kind a slot holds now, as the choice offers it.
std::size_t kind_index_of(const vantrel::EdidField& slot) {
    vantrel::DescriptorKind kind = vantrel::DescriptorKind::dummy;
    switch (slot.kind) {
        case vantrel::NodeKind::detailed_timing:
            kind = vantrel::DescriptorKind::detailed_timing;
            break;
        case vantrel::NodeKind::range_limits:
            kind = vantrel::DescriptorKind::range_limits;
            break;
        case vantrel::NodeKind::monitor_name:
            kind = vantrel::DescriptorKind::monitor_name;
            break;
        case vantrel::NodeKind::monitor_serial:
            kind = vantrel::DescriptorKind::monitor_serial;
            break;
        case vantrel::NodeKind::text_descriptor:
            kind = vantrel::DescriptorKind::text;
            break;
        default:
            break;
    }
    for (std::size_t i = 0; i < vantrel::DESCRIPTOR_KINDS.size(); ++i)
        if (vantrel::DESCRIPTOR_KINDS[i].kind == kind) return i;
    return 0;
}

}  // namespace

void Vantrel_Frame::_on_descriptor_change(DescriptorChangeRequestEvent& event) {
    if (!event.slot_field || !_session.owns(*event.slot_field)) return;
    _guarded([&] {
        const vantrel::EdidField& slot = *event.slot_field;
        if (slot.raw_bytes.size() != vantrel::DESCRIPTOR_LENGTH) return;
        // The slot's bytes as they are now: a dialog's loop may let another document in.
        std::array<std::uint8_t, vantrel::DESCRIPTOR_LENGTH> stored{};
        std::copy(slot.raw_bytes.begin(), slot.raw_bytes.end(), stored.begin());
        const vantrel::Bytes base(document()->raw->begin(), document()->raw->begin() + vantrel::BLOCK_SIZE);
        const vantrel::TimingContext context = vantrel::timing_context(*document()->raw);

        std::size_t choice = 0;
        {
            wxArrayString kinds;
            for (const vantrel::DescriptorKindName& k : vantrel::DESCRIPTOR_KINDS) kinds.Add(to_wx(k.name));
            wxSingleChoiceDialog dialog(this, to_wx(fmt::format("Make {} a descriptor of the kind:", slot.name)),
                                        "Change Descriptor", kinds);
            dialog.SetSelection(static_cast<int>(kind_index_of(slot)));
            // Room for every kind without scrolling.
            dialog.SetSize(dialog.GetSize() + wxSize(0, dialog.FromDIP(44)));
            if (dialog.ShowModal() != wxID_OK) return;
            const int index = dialog.GetSelection();
            if (index < 0 || static_cast<std::size_t>(index) >= kinds.size()) return;
            choice = static_cast<std::size_t>(index);
        }
        const vantrel::DescriptorKindName& kind = vantrel::DESCRIPTOR_KINDS[choice];

        vantrel::Bytes bytes;
        if (kind.kind == vantrel::DescriptorKind::detailed_timing) {
            // A timing opens on its own numbers; any other slot where a new timing starts.
            const bool timing = vantrel::slot_holds_timing(stored.data());
            const vantrel::NewTiming initial =
                timing ? vantrel::new_timing_of(stored) : vantrel::new_timing_start(context);
            AddDtdDialog dialog(this, context, initial, "Detailed Timing in Descriptor Slot");
            if (dialog.ShowModal() != wxID_OK) return;
            bytes = dialog.get_dtd_bytes();
            // A timing's numbers left as they were are no edit (see _on_dtd_edit).
            if (bytes.empty() || (timing && bytes == vantrel::encode_new_timing(initial))) return;
            if (timing) bytes = vantrel::keep_unshown_timing_parts(stored, std::move(bytes));
        } else {
            std::string text;
            if (kind.takes_text) {
                // The text the slot holds when it is of the kind already.
                const std::string current =
                    kind_index_of(slot) == choice ? vantrel::text::visible(slot.display_value) : std::string();
                wxTextEntryDialog dialog(this, to_wx(fmt::format("{} (up to 13 ASCII characters):", kind.name)),
                                         "Change Descriptor", to_wx(current));
                if (dialog.ShowModal() != wxID_OK) return;
                text = from_wx(dialog.GetValue());
            }
            try {
                bytes = vantrel::new_display_descriptor(kind.kind, text, base);
            } catch (const vantrel::InvalidValue& e) {
                wxMessageBox(to_wx(e.what()), "Edit Error", wxOK | wxICON_WARNING, this);
                return;
            }
        }
        if (std::equal(bytes.begin(), bytes.end(), stored.begin(), stored.end())) return;
        _finish_edit(_session.change_descriptor(slot, bytes), to_wx(fmt::format("Descriptor slot made {}", kind.name)));
    });
}

void Vantrel_Frame::_on_make_preferred(MakePreferredRequestEvent& event) {
    if (!event.dtd_field || !_session.owns(*event.dtd_field)) return;
    _guarded([&] {
        const vantrel::EdidField& dtd = *event.dtd_field;
        _finish_edit(_session.make_preferred(dtd),
                     to_wx(fmt::format("{} moved to the first timing slot", vantrel::text::visible(dtd.name))));
    });
}
