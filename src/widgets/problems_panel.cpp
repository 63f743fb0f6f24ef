#include "problems_panel.h"

#include <wx/artprov.h>
#include <wx/imaglist.h>
#include <wx/sizer.h>

#include <algorithm>

#include "view_events.h"
#include "wx_strings.h"

namespace {

// Image list positions, in Severity's order.
int image_of(vantrel::Severity severity) {
    // The numbers follow the order in which the constructor adds the bitmaps; change both
    // together.
    switch (severity) {
        case vantrel::Severity::error:
            return 0;
        case vantrel::Severity::warning:
            return 1;
        case vantrel::Severity::note:
            break;
    }
    return 2;
}

bool same_rows(const std::vector<vantrel::Finding>& a, const std::vector<vantrel::Finding>& b) {
    if (a.size() != b.size()) return false;
    // The byte range has no column, but the selection event carries it, so a changed range counts
    // as a change.
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i].severity != b[i].severity || a[i].path != b[i].path || a[i].message != b[i].message ||
            a[i].first != b[i].first || a[i].last != b[i].last)
            return false;
    return true;
}

}  // namespace

ProblemsPanel::ProblemsPanel(wxWindow* parent) : wxPanel(parent) {
    _caption = new wxStaticText(this, wxID_ANY, to_wx(vantrel::count_findings({})));
    _list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLC_REPORT | wxLC_SINGLE_SEL);
    _list->AppendColumn("Severity", wxLIST_FORMAT_LEFT, 90);
    _list->AppendColumn("Where", wxLIST_FORMAT_LEFT, 300);
    _list->AppendColumn("Message", wxLIST_FORMAT_LEFT, 600);

    const wxSize icon = FromDIP(wxSize(16, 16));
    auto* images = new wxImageList(icon.x, icon.y);
    for (const char* id : {wxART_ERROR, wxART_WARNING, wxART_INFORMATION})
        images->Add(wxArtProvider::GetBitmap(id, wxART_LIST, icon));
    _list->AssignImageList(images, wxIMAGE_LIST_SMALL);

    // Read-only text a screen reader reads and a user can select and copy.
    _detail = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
                             wxTE_MULTILINE | wxTE_READONLY | wxTE_BESTWRAP | wxTE_NO_VSCROLL);
    _detail->SetMinSize(wxSize(-1, 3 * GetCharHeight() + FromDIP(8)));

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(_caption, 0, wxALL, 4);
    sizer->Add(_list, 1, wxEXPAND);
    sizer->Add(_detail, 0, wxEXPAND | wxTOP, 2);
    SetSizer(sizer);

    _list->Bind(wxEVT_LIST_ITEM_SELECTED, &ProblemsPanel::_on_selected, this);
    _list->Bind(wxEVT_SIZE, &ProblemsPanel::_on_size, this);
}

void ProblemsPanel::set_findings(const std::vector<vantrel::Finding>& findings) {
    if (same_rows(findings, _findings) && _list->GetItemCount() == static_cast<int>(findings.size())) return;
    _findings = findings;
    _caption->SetLabel(to_wx(vantrel::count_findings(_findings)));
    _detail->Clear();
    _list->Freeze();
    _list->DeleteAllItems();
    long row = 0;
    for (const vantrel::Finding& f : _findings) {
        const long item = _list->InsertItem(row++, to_wx(vantrel::severity_name(f.severity)), image_of(f.severity));
        _list->SetItem(item, 1, shown(f.path));
        _list->SetItem(item, 2, shown(f.message));
    }
    _list->Thaw();
    Layout();
}

void ProblemsPanel::_on_selected(wxListEvent& event) {
    const long row = event.GetIndex();
    if (row < 0 || static_cast<std::size_t>(row) >= _findings.size()) return;
    const vantrel::Finding& f = _findings[static_cast<std::size_t>(row)];
    const long offset = f.first ? static_cast<long>(*f.first) : -1;
    const long length = f.first && f.last ? static_cast<long>(*f.last - *f.first + 1) : 0;
    _detail->ChangeValue(to_wx(vantrel::severity_name(f.severity)) + (f.path.empty() ? "" : " in ") + shown(f.path) +
                         ":\n" + shown(f.message));
    post_view_event(this, new ProblemSelectedEvent(f.path, offset, length));
}

// The Message column takes the width the others leave.
void ProblemsPanel::_on_size(wxSizeEvent& event) {
    event.Skip();
    const int rest = _list->GetClientSize().x - _list->GetColumnWidth(0) - _list->GetColumnWidth(1);
    _list->SetColumnWidth(2, std::max(rest, FromDIP(300)));
}
