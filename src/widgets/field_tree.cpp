// Placeholder until the field tree lands.
#include "field_tree.h"

#include <wx/sizer.h>

FieldTreePanel::FieldTreePanel(wxWindow* parent) : wxPanel(parent) {
    _tree = new wxTreeListCtrl(this, wxID_ANY);
    auto* s = new wxBoxSizer(wxVERTICAL);
    s->Add(_tree, 1, wxEXPAND);
    SetSizer(s);
}
void FieldTreePanel::populate(const vantrel::FieldPtr&, const std::vector<vantrel::FieldPtr>&) {}
void FieldTreePanel::select_field(const vantrel::EdidField*) {}
void FieldTreePanel::set_drop_target(wxDropTarget* drop_target) { _tree->SetDropTarget(drop_target); }
const vantrel::EdidField* FieldTreePanel::field_of(wxTreeListItem) const { return nullptr; }
wxTreeListItem FieldTreePanel::item_of(const vantrel::EdidField*) const { return {}; }
void FieldTreePanel::_on_copy(wxCommandEvent&) {}
void FieldTreePanel::_on_copy_value(wxCommandEvent&) {}
void FieldTreePanel::_on_copy_all(wxCommandEvent&) {}
