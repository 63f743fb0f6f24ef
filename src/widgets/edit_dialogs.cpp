#include "edit_dialogs.h"

#include <fmt/format.h>
#include <wx/button.h>
#include <wx/panel.h>
#include <wx/statbox.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "base/text_rules.h"
#include "codecs/edid_fields.h"
#include "timing_diagram.h"
#include "view_events.h"

namespace {

// GTK puts both spin buttons beside the entry and clips them below its own
// minimum width, so the asked-for width is a floor, not a cap.
void set_spin_width(wxSpinCtrl* spin, int width) {
    // The width is a minimum: a request of 60 on a control whose best width is 110 gives 110. The
    // height of -1 leaves that to the control.
    spin->SetInitialSize(wxSize(std::max(width, spin->GetBestSize().x), -1));
}

}  // namespace

// --- CapabilitiesDialog

CapabilitiesDialog::CapabilitiesDialog(wxWindow* parent, std::uint8_t current_byte)
    : wxDialog(parent, wxID_ANY, "Edit Capabilities") {
    auto* top = new wxBoxSizer(wxVERTICAL);

    auto* flags = new wxStaticBoxSizer(wxVERTICAL, this, "Capability Flags");
    for (const vantrel::CapabilityFlag& flag : vantrel::CTA_CAPABILITY_FLAGS) {
        auto* box = new wxCheckBox(flags->GetStaticBox(), wxID_ANY, to_wx(flag.name));
        box->SetToolTip(to_wx(flag.tooltip));
        box->SetValue((current_byte & flag.mask) != 0);
        flags->Add(box, 0, wxALL, 4);
        // The loop binds by reference, so &flag points at the table's own row and stays valid
        // after the loop. With a copy in the loop the stored pointer would dangle.
        _checks.emplace_back(&flag, box);
    }
    top->Add(flags, 0, wxEXPAND | wxALL, 8);

    auto* count_row = new wxBoxSizer(wxHORIZONTAL);
    count_row->Add(new wxStaticText(this, wxID_ANY, "First N DTDs are preferred modes:"), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    // The count is the low four bits of the byte, hence the range 0 to 15; the flags are read from
    // the same byte by their masks.
    _dtd_spin = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 0, 15,
                               current_byte & 0x0F);
    set_spin_width(_dtd_spin, 60);
    count_row->Add(_dtd_spin, 0);
    top->Add(count_row, 0, wxLEFT | wxRIGHT | wxBOTTOM, 12);

    top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);
    SetSizerAndFit(top);
}

// The label must equal the table's flag name exactly; any other text gives nullptr.
wxCheckBox* CapabilitiesDialog::check(std::string_view label) const {
    for (const auto& [flag, box] : _checks)
        if (flag->name == label) return box;
    return nullptr;
}

// Rebuilds the byte from the controls: the count first, then the mask of each ticked flag. A count
// of 2 with one ticked flag of mask 0x40 would give 0x42. The clamp keeps the count from spilling
// into the upper four bits.
std::uint8_t CapabilitiesDialog::get_byte() const {
    unsigned byte = static_cast<unsigned>(std::clamp(_dtd_spin->GetValue(), 0, 15));
    for (const auto& [flag, box] : _checks)
        if (box->GetValue()) byte |= flag->mask;
    return static_cast<std::uint8_t>(byte);
}

std::string CapabilitiesDialog::get_value() const {
    return vantrel::decode_cta_capabilities(get_byte());
}

// --- AddDtdDialog

namespace {

// The order is relied on elsewhere: _fill_numbers selects 0 for positive and 1 for negative, and
// _read_numbers takes index 1 as negative.
constexpr const char* POLARITIES[] = {"Positive (+)", "Negative (-)"};

// The calculator's methods the dialog lists; the HDMI VICs join the video codes' list.
bool listed_method(const vantrel::TimingMethodInfo& m) {
    // Both the loop that fills the method list and method(), which turns a selection back into a
    // method, use this filter. If they filtered differently, a selection would name the wrong
    // method.
    return m.method != vantrel::TimingMethod::hdmi_vic;
}

// A spin control's text as typed, as a whole number.
std::optional<std::int64_t> typed_integer(const wxSpinCtrl* spin) {
    // Reads the entry's text and not GetValue(), so an empty or half-typed entry comes back as no
    // number and can be reported, where the control would offer some value of its own.
    return vantrel::text::parse_decimal(from_wx(spin->GetTextValue()));
}

}  // namespace

AddDtdDialog::AddDtdDialog(wxWindow* parent, const vantrel::TimingContext& context,
                           const std::optional<vantrel::NewTiming>& initial, const wxString& title)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      _context(context) {
    _top = new wxBoxSizer(wxVERTICAL);

    // The method, and what it asks for.
    auto* method_row = new wxBoxSizer(wxHORIZONTAL);
    method_row->Add(new wxStaticText(this, wxID_ANY, "Method:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    _method = new wxChoice(this, wxID_ANY);
    _method->Append("Manual");
    for (const vantrel::TimingMethodInfo& m : vantrel::timing_methods())
        if (listed_method(m)) _method->Append(to_wx(m.label));
    _method->SetSelection(0);
    _method->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { _on_method_chosen(); });
    method_row->Add(_method, 0);
    _top->Add(method_row, 0, wxALL, 8);

    _formula_row = new wxBoxSizer(wxHORIZONTAL);
    const auto formula_spin = [this](const wxString& label, int max, int initial_value) {
        _formula_row->Add(new wxStaticText(this, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
        auto* spin = new wxSpinCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1,
                                    max, initial_value);
        set_spin_width(spin, 80);
        _formula_row->Add(spin, 0, wxRIGHT, 12);
        return spin;
    };
    _width = formula_spin("Width:", 65535, 1920);
    _height = formula_spin("Height:", 65535, 1080);
    _formula_row->Add(new wxStaticText(this, wxID_ANY, "Refresh (Hz):"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    _rate = new wxSpinCtrlDouble(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS, 1.0,
                                 1000.0, 60.0, 1.0);
    _rate->SetDigits(3);
    _formula_row->Add(_rate, 0);
    for (wxSpinCtrl* spin : {_width, _height}) {
        spin->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
            if (!_filling) _apply_method();
        });
        spin->Bind(wxEVT_SPINCTRL, [this](wxSpinEvent&) {
            if (!_filling) _apply_method();
        });
    }
    _rate->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (!_filling) _apply_method();
    });
    _rate->Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent&) {
        if (!_filling) _apply_method();
    });
    _top->Add(_formula_row, 0, wxLEFT | wxRIGHT | wxBOTTOM, 8);

    _list_row = new wxBoxSizer(wxHORIZONTAL);
    _list_row->Add(new wxStaticText(this, wxID_ANY, "Mode:"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    _mode_list = new wxChoice(this, wxID_ANY);
    _mode_list->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { _apply_method(); });
    _list_row->Add(_mode_list, 1);
    _top->Add(_list_row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);

    // The numbers beside their drawing.
    auto* body = new wxBoxSizer(wxHORIZONTAL);
    auto* numbers = new wxBoxSizer(wxVERTICAL);
    auto* clock_row = new wxBoxSizer(wxHORIZONTAL);
    clock_row->Add(new wxStaticText(this, wxID_ANY, "Pixel Clock (MHz):"), 0, wxALIGN_CENTER_VERTICAL | wxRIGHT, 6);
    _pc = new wxSpinCtrlDouble(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                               vantrel::NEW_TIMING_CLOCK_MIN_MHZ, vantrel::NEW_TIMING_CLOCK_MAX_MHZ,
                               vantrel::NEW_TIMING_CLOCK_INITIAL_MHZ, 0.25);
    _pc->SetDigits(2);
    _pc->Bind(wxEVT_SPINCTRLDOUBLE, [this](wxSpinDoubleEvent&) {
        if (!_filling) _update_refresh();
    });
    _pc->Bind(wxEVT_TEXT, [this](wxCommandEvent&) {
        if (_filling) return;
        _method_problem.clear();
        _update_refresh();
    });
    clock_row->Add(_pc, 0);
    numbers->Add(clock_row, 0, wxALL, 8);

    // Each group on a panel of its own: side by side in the dialog, GTK took
    // the title of the first group as the label of the second, and that of
    // the second as the label of the box behind it, for screen readers.
    auto make_group = [this, numbers](const wxString& group_title) {
        auto* panel = new wxPanel(this);
        auto* box = new wxStaticBoxSizer(wxVERTICAL, panel, group_title);
        auto* grid = new wxFlexGridSizer(4, 4, 6);
        grid->AddGrowableCol(1);
        grid->AddGrowableCol(3);
        box->Add(grid, 0, wxEXPAND | wxALL, 4);
        auto* panel_sizer = new wxBoxSizer(wxVERTICAL);
        panel_sizer->Add(box, 1, wxEXPAND);
        panel->SetSizer(panel_sizer);
        numbers->Add(panel, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 8);
        return std::pair{box->GetStaticBox(), grid};
    };

    const auto [h_box, h_grid] = make_group("Horizontal");
    _h_active = _add_spin_row(h_box, h_grid, "Active:", "h_active");
    _h_blank = _add_spin_row(h_box, h_grid, "Blank:", "h_blank");
    _h_sync_off = _add_spin_row(h_box, h_grid, "Sync Offset:", "h_sync_offset");
    _h_sync_w = _add_spin_row(h_box, h_grid, "Sync Width:", "h_sync_width");
    _h_image = _add_spin_row(h_box, h_grid, "Image (mm):", "h_image_mm");
    _h_polarity = _add_polarity_row(h_box, h_grid);

    const auto [v_box, v_grid] = make_group("Vertical");
    _v_active = _add_spin_row(v_box, v_grid, "Active:", "v_active");
    _v_blank = _add_spin_row(v_box, v_grid, "Blank:", "v_blank");
    _v_sync_off = _add_spin_row(v_box, v_grid, "Sync Offset:", "v_sync_offset");
    _v_sync_w = _add_spin_row(v_box, v_grid, "Sync Width:", "v_sync_width");
    _v_image = _add_spin_row(v_box, v_grid, "Image (mm):", "v_image_mm");
    _v_polarity = _add_polarity_row(v_box, v_grid);

    _interlaced = new wxCheckBox(this, wxID_ANY, "Interlaced (vertical lines per field)");
    // A formula works the interlaced frame out afresh; otherwise it is the descriptor's flag.
    _interlaced->Bind(wxEVT_CHECKBOX, [this](wxCommandEvent&) {
        const std::optional<vantrel::TimingMethod> m = method();
        if (m && vantrel::method_info(*m).formula)
            _apply_method();
        else
            _update_refresh();
    });
    numbers->Add(_interlaced, 0, wxLEFT | wxRIGHT | wxBOTTOM, 10);
    body->Add(numbers, 1, wxEXPAND);
    _diagram = new TimingDiagram(this);
    body->Add(_diagram, 0, wxEXPAND | wxTOP | wxRIGHT | wxBOTTOM, 8);
    _top->Add(body, 1, wxEXPAND);

    _refresh_text = new wxStaticText(this, wxID_ANY, wxEmptyString);
    _top->Add(_refresh_text, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    // Two lines kept free, so the warning comes and goes without the dialog changing its size.
    _warning_text = new wxStaticText(this, wxID_ANY, wxEmptyString);
    _warning_text->SetForegroundColour(wxColour(176, 64, 0));
    _warning_text->SetMinSize(wxSize(-1, 2 * _warning_text->GetCharHeight()));
    _top->Add(_warning_text, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);

    _top->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxALL | wxEXPAND, 8);

    _fill_numbers(initial.value_or(vantrel::new_timing_start(context)));
    if (initial) {
        // A formula chosen on a stored timing starts from its size and its
        // rate, to the whole hertz the formulas are asked for (59.95 is a
        // CVT timing of 60 Hz); an interlaced rate is of fields, as shown.
        const vantrel::VideoTiming t = vantrel::video_timing_of(*initial);
        const double rate_hz = t.rates().v_hz;
        _filling = true;
        _width->SetValue(std::clamp(t.h_active, 1, 65535));
        _height->SetValue(std::clamp(t.frame_height(), 1, 65535));
        _rate->SetValue(std::clamp(std::round(rate_hz), 1.0, 1000.0));
        _filling = false;
    }
    _top->Show(_formula_row, false, true);
    _top->Show(_list_row, false, true);
    _update_refresh();
    SetSizerAndFit(_top);
}

wxSpinCtrl* AddDtdDialog::_add_spin_row(wxWindow* parent, wxFlexGridSizer* grid, const wxString& label,
                                        std::string_view key) {
    // Range and initial value come from the parameter row of `key`, the same row _read_numbers
    // checks the typed text against, so control and check share their limits. `key` has to be one
    // that new_timing_index knows.
    const vantrel::TimingParameter& p = vantrel::NEW_TIMING_PARAMETERS[vantrel::new_timing_index(key)];
    grid->Add(new wxStaticText(parent, wxID_ANY, label), 0, wxALIGN_CENTER_VERTICAL);
    auto* spin = new wxSpinCtrl(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize, wxSP_ARROW_KEYS,
                                p.min, p.max, p.initial);
    set_spin_width(spin, 80);
    // Every keystroke, not only the arrows and Enter.
    const auto changed = [this] {
        // While _fill_numbers runs, the fields hold a mix of old and new values. Reacting to each
        // one would read that mix and would wipe the method's message.
        if (_filling) return;
        _method_problem.clear();
        _update_refresh();
    };
    spin->Bind(wxEVT_SPINCTRL, [changed](wxSpinEvent&) { changed(); });
    spin->Bind(wxEVT_TEXT, [changed](wxCommandEvent&) { changed(); });
    grid->Add(spin, 0, wxEXPAND);
    return spin;
}

wxChoice* AddDtdDialog::_add_polarity_row(wxWindow* parent, wxFlexGridSizer* grid) {
    grid->Add(new wxStaticText(parent, wxID_ANY, "Sync:"), 0, wxALIGN_CENTER_VERTICAL);
    auto* choice = new wxChoice(parent, wxID_ANY);
    for (const char* p : POLARITIES) choice->Append(p);
    choice->SetSelection(0);
    choice->SetToolTip("Sync polarity (digital separate sync)");
    choice->Bind(wxEVT_CHOICE, [this](wxCommandEvent&) { _update_refresh(); });
    grid->Add(choice, 0, wxEXPAND);
    return choice;
}

std::optional<vantrel::TimingMethod> AddDtdDialog::method() const {
    // Entry 0 is Manual and -1 means no selection; both give no method. Otherwise the index counts
    // down over the listed methods: a selection of 2 drops to 1 at the first listed method and to
    // 0 at the second, which is returned.
    int index = _method->GetSelection();
    if (index <= 0) return std::nullopt;
    for (const vantrel::TimingMethodInfo& m : vantrel::timing_methods())
        if (listed_method(m) && --index == 0) return m.method;
    return std::nullopt;
}

void AddDtdDialog::_on_method_chosen() {
    const std::optional<vantrel::TimingMethod> m = method();
    const bool formula = m && vantrel::method_info(*m).formula;
    // _list_rows runs parallel to the entries of _mode_list, so the selected position picks the
    // request directly. Both are emptied and refilled together, and for a formula or Manual they
    // stay empty.
    _list_rows.clear();
    if (m == vantrel::TimingMethod::dmt) {
        for (const vantrel::DmtMode& mode : vantrel::dmt_modes())
            _list_rows.push_back({vantrel::TimingMethod::dmt, 0, 0, 0, false, mode.id});
    } else if (m == vantrel::TimingMethod::cta_vic) {
        for (const vantrel::CtaVideoFormat& f : vantrel::cta_video_formats())
            _list_rows.push_back({vantrel::TimingMethod::cta_vic, 0, 0, 0, false, f.vic});
        // These rows carry hdmi_vic as their method although the list was opened by cta_vic.
        // _apply_method therefore takes the whole request from the row and not just its code.
        for (const vantrel::HdmiVic& h : vantrel::hdmi_vics())
            _list_rows.push_back({vantrel::TimingMethod::hdmi_vic, 0, 0, 0, false, h.hdmi_vic});
    }
    _mode_list->Clear();
    int select = 0;
    // Read before _apply_method overwrites the fields, since the size on screen decides the
    // starting row. It is empty when a field is unreadable or the last method failed, and then the
    // first row is chosen.
    const std::optional<vantrel::NewTiming> now = current_timing();
    for (std::size_t i = 0; i < _list_rows.size(); ++i) {
        _mode_list->Append(to_wx(vantrel::request_name(_list_rows[i])));
        // Start on the first row of the size the numbers have now.
        const vantrel::VideoTiming t = vantrel::calculate_timing(_list_rows[i]);
        // An interlaced row's v_active counts the lines of one field, so 1920x1080i matches fields
        // of 1920 and 540 with the interlaced box ticked.
        if (select == 0 && now && t.h_active == (*now)["h_active"] && t.v_active == (*now)["v_active"] &&
            t.interlaced == now->interlaced)
            select = static_cast<int>(i);
    }
    if (!_list_rows.empty()) _mode_list->SetSelection(select);
    _top->Show(_formula_row, formula, true);
    _top->Show(_list_row, !_list_rows.empty(), true);
    // Going back to Manual keeps the numbers the last method wrote as a starting point for
    // editing, and only drops its error.
    if (m)
        _apply_method();
    else
        _method_problem.clear();
    _update_refresh();
    // The rows shown changed: take the height they need, keep the width the user gave.
    Layout();
    const wxSize best = GetSizer()->ComputeFittingWindowSize(this);
    SetSize(wxSize(std::max(GetSize().x, best.x), best.y));
}

// Turns the chosen method and its inputs into field values. Bad input and a calculation that
// throws InvalidValue end in the same handler: the message is stored, the number fields keep their
// previous contents, and current_timing gives nothing until a later success or a manual edit
// clears it. With Manual selected it does nothing.
void AddDtdDialog::_apply_method() {
    const std::optional<vantrel::TimingMethod> m = method();
    if (!m) return;
    vantrel::TimingRequest request;
    request.method = *m;
    try {
        if (vantrel::method_info(*m).formula) {
            const std::optional<std::int64_t> w = typed_integer(_width), h = typed_integer(_height);
            const std::optional<double> hz = vantrel::text::parse_real(from_wx(_rate->GetTextValue()));
            if (!w || !h || !hz) throw vantrel::InvalidValue("enter the width, height and refresh rate");
            // Clamped while still 64 bits wide, because narrowing first could turn a huge entry
            // into a plausible one: 4294969216 would become 1920, whereas the clamp makes it
            // 65535.
            request.width = static_cast<int>(std::clamp<std::int64_t>(*w, 0, 65535));
            request.height = static_cast<int>(std::clamp<std::int64_t>(*h, 0, 65535));
            request.refresh_hz = *hz;
            request.interlaced = _interlaced->GetValue();
        } else {
            const int row = _mode_list->GetSelection();
            if (row < 0 || static_cast<std::size_t>(row) >= _list_rows.size())
                throw vantrel::InvalidValue("choose a mode");
            request = _list_rows[static_cast<std::size_t>(row)];
        }
        // The image size stays what the fields say.
        const vantrel::VideoTiming t = vantrel::calculate_timing(request);
        // A method knows nothing of the physical image size, so zeros are passed here and replaced
        // below by what the fields hold. If an image field's text is no number, the control's own
        // value stands in.
        vantrel::NewTiming n = vantrel::descriptor_fields(t, 0, 0);
        n["h_image_mm"] = static_cast<int>(typed_integer(_h_image).value_or(_h_image->GetValue()));
        n["v_image_mm"] = static_cast<int>(typed_integer(_v_image).value_or(_v_image->GetValue()));
        // Reached only when the calculation has succeeded, so an error stays visible until there
        // are new numbers to replace it.
        _method_problem.clear();
        _fill_numbers(n);
    } catch (const vantrel::InvalidValue& e) {
        _method_problem = e.what();
    }
    _update_refresh();
}

void AddDtdDialog::_fill_numbers(const vantrel::NewTiming& t) {
    // Setting a spin control can raise the same events as typing. The flag holds their handlers
    // back until the last field is written, so a caller has to run _update_refresh itself
    // afterwards.
    _filling = true;
    _pc->SetValue(t.pixel_clock_mhz);
    const std::pair<const char*, wxSpinCtrl*> spins[] = {{"h_active", _h_active},        {"h_blank", _h_blank},
                                                         {"h_sync_offset", _h_sync_off}, {"h_sync_width", _h_sync_w},
                                                         {"h_image_mm", _h_image},       {"v_active", _v_active},
                                                         {"v_blank", _v_blank},          {"v_sync_offset", _v_sync_off},
                                                         {"v_sync_width", _v_sync_w},    {"v_image_mm", _v_image}};
    for (const auto& [key, spin] : spins) spin->SetValue(t[key]);
    _h_polarity->SetSelection(t.h_sync_positive ? 0 : 1);
    _v_polarity->SetSelection(t.v_sync_positive ? 0 : 1);
    _interlaced->SetValue(t.interlaced);
    _filling = false;
}

AddDtdDialog::Reading AddDtdDialog::_read_numbers() const {
    Reading r;
    vantrel::NewTiming t;
    const std::optional<double> mhz = vantrel::text::parse_real(from_wx(_pc->GetTextValue()));
    if (!mhz || *mhz < vantrel::NEW_TIMING_CLOCK_MIN_MHZ || *mhz > vantrel::NEW_TIMING_CLOCK_MAX_MHZ) {
        r.problem = fmt::format("Pixel Clock must be {:.2f} to {:.2f} MHz", vantrel::NEW_TIMING_CLOCK_MIN_MHZ,
                                vantrel::NEW_TIMING_CLOCK_MAX_MHZ);
        return r;
    }
    t.pixel_clock_mhz = *mhz;
    struct Number {
        const char* key;
        const char* name;
        const wxSpinCtrl* spin;
    };
    const Number numbers[] = {
        {"h_active", "Horizontal Active", _h_active},
        {"h_blank", "Horizontal Blank", _h_blank},
        {"h_sync_offset", "Horizontal Sync Offset", _h_sync_off},
        {"h_sync_width", "Horizontal Sync Width", _h_sync_w},
        {"h_image_mm", "Horizontal Image (mm)", _h_image},
        {"v_active", "Vertical Active", _v_active},
        {"v_blank", "Vertical Blank", _v_blank},
        {"v_sync_offset", "Vertical Sync Offset", _v_sync_off},
        {"v_sync_width", "Vertical Sync Width", _v_sync_w},
        {"v_image_mm", "Vertical Image (mm)", _v_image},
    };
    for (const Number& n : numbers) {
        const vantrel::TimingParameter& p = vantrel::NEW_TIMING_PARAMETERS[vantrel::new_timing_index(n.key)];
        const std::optional<std::int64_t> v = typed_integer(n.spin);
        if (!v || *v < p.min || *v > p.max) {
            r.problem = fmt::format("{} must be {} to {}", n.name, p.min, p.max);
            return r;
        }
        t[n.key] = static_cast<int>(*v);
    }
    t.h_sync_positive = _h_polarity->GetSelection() != 1;
    t.v_sync_positive = _v_polarity->GetSelection() != 1;
    t.interlaced = _interlaced->GetValue();
    if (std::optional<std::string> why = vantrel::impossible_timing_reason(t)) {
        r.problem = std::move(*why);
        return r;
    }
    r.timing = t;
    return r;
}

std::optional<vantrel::NewTiming> AddDtdDialog::current_timing() const {
    // After a failed method the fields may still hold a valid but older timing. Returning it would
    // let OK accept numbers that don't belong to the method and inputs on screen.
    if (!_method_problem.empty()) return std::nullopt;
    return _read_numbers().timing;
}

void AddDtdDialog::_update_refresh() {
    const Reading r = _read_numbers();
    wxString text, warning;
    std::optional<vantrel::VideoTiming> drawn;
    if (!_method_problem.empty()) {
        text = to_wx(fmt::format("Calculated: ({})", _method_problem));
    } else if (!r.timing) {
        text = to_wx(fmt::format("Calculated: ({})", r.problem));
    } else {
        // A timing the numbers make has an active size and a clock: its totals are never 0.
        const vantrel::NewTiming& t = *r.timing;
        drawn = vantrel::video_timing_of(t);
        text = to_wx("Calculated: " + vantrel::timing_summary(*drawn));
        if (const std::string w = vantrel::range_warning(_context, *drawn); !w.empty())
            warning = to_wx(fmt::format("Warning: {}. It can still be added.", w));
    }
    _refresh_text->SetLabel(text);
    if (_warning != warning) {
        _warning = warning;
        _warning_text->SetLabel(warning);
        if (!warning.empty()) _warning_text->Wrap(std::max(300, GetClientSize().x - 20));
        // A warning longer than its two lines makes the dialog taller, never narrower.
        _warning_text->SetMinSize(
            wxSize(-1, std::max(2 * _warning_text->GetCharHeight(), _warning_text->GetBestSize().y)));
        if (GetSizer() != nullptr) {
            const wxSize need = GetSizer()->ComputeFittingWindowSize(this);
            if (need.y > GetSize().y) SetSize(wxSize(GetSize().x, need.y));
        }
    }
    _diagram->set_timing(drawn);
    if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(current_timing().has_value());
    if (GetSizer() != nullptr) Layout();
}

// Reads the fields anew, so the bytes match what is on screen at the time of the call. An empty
// result means there was no usable timing, and callers have to allow for it.
vantrel::Bytes AddDtdDialog::get_dtd_bytes() const {
    const std::optional<vantrel::NewTiming> t = current_timing();
    return t ? vantrel::encode_new_timing(*t) : vantrel::Bytes{};
}
