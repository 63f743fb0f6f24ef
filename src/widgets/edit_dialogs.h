#pragma once
// Modal dialogs that collect structured input for CTA block edits.

#include <map>
#include <string>

#include <wx/checkbox.h>
#include <wx/dialog.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include "field_value.h"

class CapabilitiesDialog : public wxDialog {
public:
    CapabilitiesDialog(wxWindow* parent, const std::string& current_value);
    // Same form as the capabilities leaf's display text.
    std::string get_value() const;

    wxCheckBox* check(const std::string& label) const;
    wxSpinCtrl* dtd_spin() const { return _dtd_spin; }

private:
    std::map<std::string, wxCheckBox*> _checks;
    wxSpinCtrl* _dtd_spin = nullptr;
};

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
};
