#pragma once
// File > Open From Display...: the display connectors as `vantrel-cli list`
// shows them (name, status, EDID size, summary line), one to choose. A
// connector without an EDID cannot be chosen; without any connector the
// dialog says so.

#include <wx/dialog.h>
#include <wx/listctrl.h>

#include <string>
#include <vector>

#include "drm_connectors.h"

class wxStaticText;

class DisplayChoiceDialog : public wxDialog {
public:
    DisplayChoiceDialog(wxWindow* parent, std::vector<vantrel::DrmConnector> connectors, const std::string& folder);

    // The chosen connector's index, or -1.
    int get_choice() const;
    // Selects the row of `index` (what a click does).
    void set_choice(int index);

    wxListCtrl* list() const { return _list; }
    wxString message() const;
    const std::vector<vantrel::DrmConnector>& connectors() const { return _connectors; }

private:
    void _update_ok();

    std::vector<vantrel::DrmConnector> _connectors;
    wxStaticText* _message = nullptr;
    wxListCtrl* _list = nullptr;
};
