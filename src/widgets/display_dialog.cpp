#include "display_dialog.h"

#include <fmt/format.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include "wx_strings.h"

DisplayChoiceDialog::DisplayChoiceDialog(wxWindow* parent, std::vector<vantrel::DrmConnector> connectors,
                                         const std::string& folder, const DisplayChoicePurpose& purpose)
    : wxDialog(parent, wxID_ANY, purpose.title, wxDefaultPosition, wxDefaultSize,
               wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      _connectors(std::move(connectors)),
      _needs_edid(purpose.needs_edid) {
    _message = new wxStaticText(
        this, wxID_ANY,
        _connectors.empty() ? shown(fmt::format("No display connectors found in {}.", folder)) : purpose.prompt);
    _list = new wxListCtrl(this, wxID_ANY, wxDefaultPosition, wxSize(900, 200), wxLC_REPORT | wxLC_SINGLE_SEL);
    _list->AppendColumn("Connector", wxLIST_FORMAT_LEFT, 160);
    _list->AppendColumn("Status", wxLIST_FORMAT_LEFT, 110);
    _list->AppendColumn("EDID", wxLIST_FORMAT_RIGHT, 90);
    _list->AppendColumn("Display", wxLIST_FORMAT_LEFT, 520);
    long row = 0;
    for (const vantrel::DrmConnector& c : _connectors) {
        const long item = _list->InsertItem(row++, shown(c.name));
        _list->SetItem(item, 1, shown(c.status.empty() ? "?" : c.status));
        _list->SetItem(item, 2, to_wx(fmt::format("{} bytes", c.edid.size())));
        _list->SetItem(item, 3, shown(vantrel::describe_edid(c)));
    }

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(_message, 0, wxALL, 8);
    sizer->Add(_list, 1, wxEXPAND | wxLEFT | wxRIGHT, 8);
    sizer->Add(CreateStdDialogButtonSizer(wxOK | wxCANCEL), 0, wxEXPAND | wxALL, 8);
    SetSizerAndFit(sizer);
    CentreOnParent();

    _list->Bind(wxEVT_LIST_ITEM_SELECTED, [this](wxListEvent&) { _update_ok(); });
    _list->Bind(wxEVT_LIST_ITEM_DESELECTED, [this](wxListEvent&) { _update_ok(); });
    _list->Bind(wxEVT_LIST_ITEM_ACTIVATED, [this](wxListEvent&) {
        if (FindWindow(wxID_OK)->IsEnabled()) EndModal(wxID_OK);
    });
    // The first connector with an EDID (a display) stands chosen.
    for (std::size_t i = 0; i < _connectors.size(); ++i)
        if (!_connectors[i].edid.empty()) {
            set_choice(static_cast<int>(i));
            break;
        }
    if (!_needs_edid && get_choice() < 0 && !_connectors.empty()) set_choice(0);
    _update_ok();
}

int DisplayChoiceDialog::get_choice() const {
    // GetNextItem gives -1 when no row is selected; the size check below keeps the result usable
    // as an index into _connectors.
    const long row = _list->GetNextItem(-1, wxLIST_NEXT_ALL, wxLIST_STATE_SELECTED);
    return row < 0 || static_cast<std::size_t>(row) >= _connectors.size() ? -1 : static_cast<int>(row);
}

// Expects `index` to be a row of the list. OK is refreshed directly, without relying on the list
// to send a selection event.
void DisplayChoiceDialog::set_choice(int index) {
    _list->SetItemState(index, wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED,
                        wxLIST_STATE_SELECTED | wxLIST_STATE_FOCUSED);
    _update_ok();
}

wxString DisplayChoiceDialog::message() const {
    return _message->GetLabel();
}

void DisplayChoiceDialog::_update_ok() {
    const int choice = get_choice();
    const bool loadable = choice >= 0 && (!_needs_edid || !_connectors[static_cast<std::size_t>(choice)].edid.empty());
    if (wxWindow* ok = FindWindow(wxID_OK)) ok->Enable(loadable);
}
