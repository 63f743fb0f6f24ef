#pragma once
// The Problems pane: the checker's findings for the bytes on show, one row
// each (severity with its stock icon, node path, message), under a caption
// that counts them. Choosing a row posts ProblemSelectedEvent and shows the
// finding whole, wrapped, under the list: a row cuts a long message.

#include <wx/listctrl.h>
#include <wx/panel.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <vector>

#include "check/edid_check.h"

class ProblemsPanel : public wxPanel {
public:
    explicit ProblemsPanel(wxWindow* parent);

    // Shows `findings`; rows that would not change are left as they are.
    void set_findings(const std::vector<vantrel::Finding>& findings);

    [[nodiscard]] wxListCtrl* list() const { return _list; }
    [[nodiscard]] wxString caption() const { return _caption->GetLabel(); }
    // The chosen finding, whole; empty with none chosen.
    [[nodiscard]] wxString detail() const { return _detail->GetValue(); }
    [[nodiscard]] const std::vector<vantrel::Finding>& findings() const { return _findings; }

private:
    void _on_selected(wxListEvent& event);
    void _on_size(wxSizeEvent& event);

    wxStaticText* _caption = nullptr;
    wxListCtrl* _list = nullptr;
    wxTextCtrl* _detail = nullptr;
    std::vector<vantrel::Finding> _findings;
};
