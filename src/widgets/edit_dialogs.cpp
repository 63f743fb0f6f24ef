#include "edit_dialogs.h"

#include <fmt/format.h>
#include <wx/button.h>
#include <wx/statbox.h>

#include <algorithm>
#include <utility>

#include "edid_fields.h"
#include "view_events.h"

namespace {

// GTK puts both spin buttons beside the entry and clips them below its own
// minimum width, so the asked-for width is a floor, not a cap.
void set_spin_width(wxSpinCtrl* spin, int width) {
    spin->SetInitialSize(wxSize(std::max(width, spin->GetBestSize().x), -1));
}

}  // namespace

// --- CapabilitiesDialog

CapabilitiesDialog::CapabilitiesDialog(wxWindow* parent, const std::string& current_value)
    : wxDialog(parent, wxID_ANY, "Edit Capabilities") {
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* flags = new wxStaticBoxSizer(wxVERTICAL, this, "Capability Flags");
    for (const Flag& flag : _FLAGS) {
        auto* box = new wxCheckBox(flags->GetStaticBox(), wxID_ANY, to_wx(flag.label));
        box->SetToolTip(to_wx(flag.tooltip));
        // The same plain substring test the encoder applies.
        box->SetValue(current_value.find(flag.label) != std::string::npos);
        flags->Add(box, 0, wxALL, 4);
        _checks.emplace(std::string(flag.label), box);
    }
    top->Add(flags, 0, wxEXPAND | wxALL, 8);

    auto* count_row = new wxBoxSizer(wxHORIZONTAL);
    count_row->Add(new wxStaticText(this, wxID_ANY, "First N DTDs are preferred modes:"), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    const std::int64_t count = vantrel::find_native_dtd_count(current_value).value_or(0);
    _dtd_spin = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 15,
                               static_cast<int>(std::clamp<std::int64_t>(count, 0, 15)));
    set_spin_width(_dtd_spin, 60);
    count_row->Add(_dtd_spin, 0);
    top->Add(count_row, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);

    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
    SetSizerAndFit(top);
}

wxCheckBox* CapabilitiesDialog::check(const std::string& label) const {
    const auto it = _checks.find(label);
    return it == _checks.end() ? nullptr : it->second;
}

std::string CapabilitiesDialog::get_value() const {
    std::string text;
    for (const Flag& flag : _FLAGS) {
        if (!check(std::string(flag.label))->GetValue()) continue;
        if (!text.empty()) text += ", ";
        text += flag.label;
    }
    if (text.empty()) text = "None";
    return fmt::format("{}, {} native DTD(s)", text, _dtd_spin->GetValue());
}

// --- AddDtdDialog

AddDtdDialog::AddDtdDialog(wxWindow* parent)
    : wxDialog(parent, wxID_ANY, "Add Detailed Timing Descriptor", wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER) {
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* clock_row = new wxBoxSizer(wxHORIZONTAL);
    clock_row->Add(new wxStaticText(this, wxID_ANY, "Pixel Clock (MHz):"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    _pc = new wxSpinCtrlDouble(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                               vantrel::NEW_TIMING_CLOCK_MIN_MHZ, vantrel::NEW_TIMING_CLOCK_MAX_MHZ,
                               vantrel::NEW_TIMING_CLOCK_INITIAL_MHZ, 0.25);
    _pc->SetDigits(2);
    _pc->Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent&) { _update_refresh(); });
    clock_row->Add(_pc, 0);
    top->Add(clock_row, 0, wxALL, 8);

    auto make_group = [this, top](const wxString& title) {
        auto* box = new wxStaticBoxSizer(wxVERTICAL, this, title);
        auto* grid = new wxFlexGridSizer(4, 4, 6);
        grid->AddGrowableCol(1);
        grid->AddGrowableCol(3);
        box->Add(grid, 0, wxEXPAND | wxALL, 4);
        top->Add(box, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
        return std::pair{box->GetStaticBox(), grid};
    };

    const auto [h_box, h_grid] = make_group("Horizontal");
    _h_active = _add_spin_row(h_box, h_grid, "Active:", "h_active");
    _h_blank = _add_spin_row(h_box, h_grid, "Blank:", "h_blank");
    _h_sync_off = _add_spin_row(h_box, h_grid, "Sync Offset:", "h_sync_offset");
    _h_sync_w = _add_spin_row(h_box, h_grid, "Sync Width:", "h_sync_width");
    _h_image = _add_spin_row(h_box, h_grid, "Image (mm):", "h_image_mm");

    const auto [v_box, v_grid] = make_group("Vertical");
    _v_active = _add_spin_row(v_box, v_grid, "Active:", "v_active");
    _v_blank = _add_spin_row(v_box, v_grid, "Blank:", "v_blank");
    _v_sync_off = _add_spin_row(v_box, v_grid, "Sync Offset:", "v_sync_offset");
    _v_sync_w = _add_spin_row(v_box, v_grid, "Sync Width:", "v_sync_width");
    _v_image = _add_spin_row(v_box, v_grid, "Image (mm):", "v_image_mm");

    _interlaced = new wxCheckBox(this, wxID_ANY, "Interlaced");
    _interlaced->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) { _update_refresh(); });
    top->Add(_interlaced, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);

    _refresh_text = new wxStaticText(this, wxID_ANY, wxEmptyString);
    top->Add(_refresh_text, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);

    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
    _update_refresh();
    SetSizerAndFit(top);
}

wxSpinCtrl* AddDtdDialog::_add_spin_row(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label,
                                        std::string_view key) {
    const vantrel::TimingParameter& p = vantrel::NEW_TIMING_PARAMETERS[vantrel::new_timing_index(key)];
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* spin = new wxSpinCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                p.min, p.max, p.initial);
    set_spin_width(spin, 80);
    spin->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) { _update_refresh(); });
    grid->Add(spin, 0, wxEXPAND);
    return spin;
}

void AddDtdDialog::_update_refresh() {
    wxString text;
    const double p = _pc->GetValue();
    const long h_total = static_cast<long>(_h_active->GetValue()) + _h_blank->GetValue();
    const long v_total = static_cast<long>(_v_active->GetValue()) + _v_blank->GetValue();
    if (h_total > 0 && v_total > 0 && p > 0) {
        const double refresh = p * 1'000'000.0 / (static_cast<double>(h_total) * static_cast<double>(v_total));
        text = to_wx(fmt::format("Calculated: {}x{}{} @ {:.2f} Hz", _h_active->GetValue(), _v_active->GetValue(),
                                 _interlaced->GetValue() ? "i" : "p", refresh));
    } else {
        text = "Calculated: (enter valid values)";
    }
    _refresh_text->SetLabel(text);
    // The label is not stretched; let it take the width its new text needs.
    if (GetSizer() != nullptr) Layout();
}

vantrel::Bytes AddDtdDialog::get_dtd_bytes() const {
    vantrel::NewTiming t;
    t.pixel_clock_mhz = _pc->GetValue();
    const std::pair<const char*, wxSpinCtrl*> spins[] = {{"h_active", _h_active},        {"h_blank", _h_blank},
                                                         {"h_sync_offset", _h_sync_off}, {"h_sync_width", _h_sync_w},
                                                         {"h_image_mm", _h_image},       {"v_active", _v_active},
                                                         {"v_blank", _v_blank},          {"v_sync_offset", _v_sync_off},
                                                         {"v_sync_width", _v_sync_w},    {"v_image_mm", _v_image}};
    for (const auto& [key, spin] : spins) t[key] = spin->GetValue();
    t.interlaced = _interlaced->GetValue();
    return vantrel::encode_new_timing(t);
}
