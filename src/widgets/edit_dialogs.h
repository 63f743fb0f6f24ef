#pragma once
// Modal dialogs that collect structured input for CTA block edits.

#include <wx/checkbox.h>
#include <wx/choice.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/spinctrl.h>
#include <wx/stattext.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/field_value.h"
#include "codecs/edid_fields.h"
#include "timing/timing_calc.h"

class TimingDiagram;

// The capabilities byte of a CTA-861 block: a check box for each flag of the
// core's flag table, and the native DTD count.
class CapabilitiesDialog : public wxDialog {
public:
    CapabilitiesDialog(wxWindow* parent, std::uint8_t current_byte);
    [[nodiscard]] std::uint8_t get_byte() const;
    // The byte as the capabilities leaf shows it, which its encoder reads back.
    [[nodiscard]] std::string get_value() const;

    [[nodiscard]] wxCheckBox* check(std::string_view label) const;
    [[nodiscard]] wxSpinCtrl* dtd_spin() const { return _dtd_spin; }

private:
    std::vector<std::pair<const vantrel::CapabilityFlag*, wxCheckBox*>> _checks;
    wxSpinCtrl* _dtd_spin = nullptr;
};

// The parameters of an 18-byte detailed timing descriptor. A method at the
// top fills the numbers from a formula (width, height, refresh rate and the
// interlaced box) or from a row of the DMT or CTA-861 tables; the numbers
// stay editable. The "Calculated:" line, the range limits warning and the
// drawing follow every keystroke.
class AddDtdDialog : public wxDialog {
public:
    // `context` gives the image size (the EDID's screen size, where it has
    // one) and the range limits. `initial` opens the dialog on a timing of
    // its own, as an edit of a stored timing does; otherwise it starts from
    // the parameters' initial values with the Manual method.
    explicit AddDtdDialog(wxWindow* parent, const vantrel::TimingContext& context = {},
                          const std::optional<vantrel::NewTiming>& initial = std::nullopt,
                          const wxString& title = "Add Detailed Timing Descriptor");

    // The descriptor for the numbers as they stand; nullopt while one of them
    // is not a number within its field's range (OK is disabled then).
    [[nodiscard]] std::optional<vantrel::NewTiming> current_timing() const;
    [[nodiscard]] vantrel::Bytes get_dtd_bytes() const;
    [[nodiscard]] wxString refresh_text() const { return _refresh_text->GetLabel(); }
    // The warning line as one line; the label wraps it.
    [[nodiscard]] wxString warning_text() const { return _warning; }

    // The rows of the table methods' list, in the list's order.
    [[nodiscard]] const std::vector<vantrel::TimingRequest>& list_rows() const { return _list_rows; }

    // Controls, public for the window's tests.
    wxChoice* _method = nullptr;  // Manual, then the methods of the timing calculator
    wxSpinCtrl* _width = nullptr;
    wxSpinCtrl* _height = nullptr;
    wxSpinCtrlDouble* _rate = nullptr;
    wxChoice* _mode_list = nullptr;  // the DMT modes or the video codes
    wxSpinCtrlDouble* _pc = nullptr;
    wxSpinCtrl* _h_active = nullptr;
    wxSpinCtrl* _h_blank = nullptr;
    wxSpinCtrl* _h_sync_off = nullptr;
    wxSpinCtrl* _h_sync_w = nullptr;
    wxSpinCtrl* _h_image = nullptr;
    wxChoice* _h_polarity = nullptr;  // 0 positive, 1 negative
    wxSpinCtrl* _v_active = nullptr;
    wxSpinCtrl* _v_blank = nullptr;
    wxSpinCtrl* _v_sync_off = nullptr;
    wxSpinCtrl* _v_sync_w = nullptr;
    wxSpinCtrl* _v_image = nullptr;
    wxChoice* _v_polarity = nullptr;
    wxCheckBox* _interlaced = nullptr;
    wxStaticText* _refresh_text = nullptr;
    wxStaticText* _warning_text = nullptr;
    TimingDiagram* _diagram = nullptr;

    // Recomputes the "Calculated:" line, the warning line and the drawing
    // from the numbers as typed, and enables OK while they make a descriptor.
    void _update_refresh();
    // Fills the numbers from the chosen method and its inputs.
    void _apply_method();

    // The method the choice stands on; nullopt for Manual.
    [[nodiscard]] std::optional<vantrel::TimingMethod> method() const;

private:
    // One label and spin control pair in `grid`; the controls are children of `parent`.
    // The range and starting value come from the parameter `key`'s row.
    wxSpinCtrl* _add_spin_row(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label, std::string_view key);
    wxChoice* _add_polarity_row(wxWindow* parent, wxFlexGridSizer* grid);
    void _on_method_chosen();
    void _fill_numbers(const vantrel::NewTiming& t);
    // The numbers, or why they make no descriptor.
    struct Reading {
        std::optional<vantrel::NewTiming> timing;
        std::string problem;
    };
    [[nodiscard]] Reading _read_numbers() const;

    vantrel::TimingContext _context;
    std::vector<vantrel::TimingRequest> _list_rows;
    wxBoxSizer* _formula_row = nullptr;
    wxBoxSizer* _list_row = nullptr;
    wxBoxSizer* _top = nullptr;
    // Why the method gave no numbers (its inputs make no timing, or one that
    // fits no descriptor); shown until the numbers change again.
    std::string _method_problem;
    wxString _warning;
    bool _filling = false;
};
