#pragma once
// Modal dialogs that collect structured input for CTA block edits.

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <array>
#include <map>
#include <string>
#include <string_view>

#include "field_value.h"

// The capabilities byte of a CTA-861 block: four flags and the native DTD count.
class CapabilitiesDialog : public wxDialog {
public:
    struct Flag {
        std::string_view label;  // also the text the capabilities leaf shows
        std::string_view tooltip;
    };
    static constexpr std::array<Flag, 4> _FLAGS = {{
        {"Underscan", "Bit 7: Display supports underscan"},
        {"Basic Audio", "Bit 6: Display supports basic audio"},
        {"YCbCr 4:4:4", "Bit 5: YCbCr 4:4:4 supported"},
        {"YCbCr 4:2:2", "Bit 4: YCbCr 4:2:2 supported"},
    }};

    CapabilitiesDialog(wxWindow* parent, const std::string& current_value);
    // Same form as the capabilities leaf's display text.
    std::string get_value() const;

    wxCheckBox* check(const std::string& label) const;
    wxSpinCtrl* dtd_spin() const { return _dtd_spin; }

private:
    std::map<std::string, wxCheckBox*, std::less<>> _checks;
    wxSpinCtrl* _dtd_spin = nullptr;
};

// The parameters of a new 18-byte detailed timing descriptor.
class AddDtdDialog : public wxDialog {
public:
    explicit AddDtdDialog(wxWindow* parent);
    vantrel::Bytes get_dtd_bytes() const;
    wxString refresh_text() const { return _refresh_text->GetLabel(); }

    // Controls, public for the window's tests.
    wxSpinCtrlDouble* _pc = nullptr;
    wxSpinCtrl* _h_active = nullptr;
    wxSpinCtrl* _h_blank = nullptr;
    wxSpinCtrl* _h_sync_off = nullptr;
    wxSpinCtrl* _h_sync_w = nullptr;
    wxSpinCtrl* _h_image = nullptr;
    wxSpinCtrl* _v_active = nullptr;
    wxSpinCtrl* _v_blank = nullptr;
    wxSpinCtrl* _v_sync_off = nullptr;
    wxSpinCtrl* _v_sync_w = nullptr;
    wxSpinCtrl* _v_image = nullptr;
    wxCheckBox* _interlaced = nullptr;
    wxStaticText* _refresh_text = nullptr;

    void _update_refresh();

private:
    // One label and spin control pair in `grid`; the controls are children of `parent`.
    // The range and starting value come from the parameter `key`'s row.
    wxSpinCtrl* _add_spin_row(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, std::string_view key);
};
