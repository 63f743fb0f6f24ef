#pragma once
// The Problems pane: the checker's findings for the bytes on show, one row
// each (severity with its stock icon, node path, message), under a caption
// that counts them. Choosing a row posts ProblemSelectedEvent.

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/stattext.h>

#include <vector>

#include "check/edid_check.h"

class ProblemsPanel : public wxPanel {
public:
    explicit ProblemsPanel(wxWindow* parent);

    // Shows `findings`; rows that would not change are left as they are.
    void set_findings(const std::vector<vantrel::Finding>& findings);

    [[nodiscard]] wxListCtrl* list() const { return _list; }
    [[nodiscard]] wxString caption() const { return _caption->GetLabel(); }
    [[nodiscard]] const std::vector<vantrel::Finding>& findings() const { return _findings; }

private:
    void _on_selected(wxListEvent& event);

    wxStaticText* _caption = nullptr;
    wxListCtrl* _list = nullptr;
    std::vector<vantrel::Finding> _findings;
};
