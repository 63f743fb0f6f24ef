#pragma once
// File > Open From Display...: the display connectors as `vantrel-cli list`
// shows them (name, status, EDID size, summary line), one to choose. A
// connector without an EDID cannot be chosen to load from; without any
// connector the dialog says so.

#include <wx/dialog.h>
#include <wx/listctrl.h>

#include <string>
#include <vector>

#include "system/drm_connectors.h"

class wxStaticText;

// What the choice is for: Open From Display by default. Display > Try on
// Display and the others take any connector, an EDID or none.
struct DisplayChoicePurpose {
    wxString title = wxT("Open From Display");
    wxString prompt = wxT("Choose a display connector to load its EDID:");
    bool needs_edid = true;
};

class DisplayChoiceDialog : public wxDialog {
public:
    DisplayChoiceDialog(wxWindow* parent, std::vector<vantrel::DrmConnector> connectors, const std::string& folder,
                        const DisplayChoicePurpose& purpose = {});

    // The chosen connector's index, or -1.
    [[nodiscard]] int get_choice() const;
    // Selects the row of `index` (what a click does).
    void set_choice(int index);

    [[nodiscard]] wxListCtrl* list() const { return _list; }
    [[nodiscard]] wxString message() const;
    [[nodiscard]] const std::vector<vantrel::DrmConnector>& connectors() const { return _connectors; }

private:
    void _update_ok();

    std::vector<vantrel::DrmConnector> _connectors;
    bool _needs_edid = true;
    wxStaticText* _message = nullptr;
    wxListCtrl* _list = nullptr;
};
