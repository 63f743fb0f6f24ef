#include "field_tree_view.h"

#include <wx/dcclient.h>

#include <algorithm>
#include <string_view>
#include <unordered_map>

#include "wx_strings.h"

using vantrel::EdidField;

namespace {

// Recurses depth first. The children store this row's address before the row is moved into `out`;
// that stays right because moving the unique_ptr, or growing the vector, leaves the row itself in
// place.
void add_rows(const EdidField& node, FieldTreeModel::Row* parent,
              std::vector<std::unique_ptr<FieldTreeModel::Row>>& out) {
    auto row = std::make_unique<FieldTreeModel::Row>();
    row->node = &node;
    row->parent = parent;
    row->children.reserve(node.children.size());
    for (const EdidField* child : node.children) add_rows(*child, row.get(), row->children);
    out.push_back(std::move(row));
}

// The row's siblings: its parent's children, or the top rows.
const std::vector<std::unique_ptr<FieldTreeModel::Row>>& siblings_of(const FieldTreeModel& model,
                                                                     const FieldTreeModel::Row& row) {
    return row.parent ? row.parent->children : model.top_rows();
}

}  // namespace

// Item ids taken before this call dangle once it returns, because the old rows, swapped into
// `top`, are freed there.
void FieldTreeModel::rebuild(const std::vector<vantrel::FieldPtr>& roots) {
    std::vector<std::unique_ptr<Row>> top;
    top.reserve(roots.size());
    for (const vantrel::FieldPtr& r : roots) add_rows(*r, nullptr, top);
    // The previous rows go only once the view has let go of them.
    _top.swap(top);
    // The view reads the model afresh from here on, so `_top` must already hold the new rows.
    Cleared();
}

wxString FieldTreeModel::text(const Row& row, unsigned column) {
    switch (column) {
        case NAME:
            return shown(row.node->name);
        case VALUE:
            return shown(row.node->display_value);
        case DESCRIPTION:
            return shown(row.node->description);
        default:
            return {};
    }
}

wxString FieldTreeModel::cell_text(const Row& row, unsigned column) {
    wxString shown_text = text(row, column);
    if (column == VALUE && row.node->can_edit()) shown_text += EDITABLE_MARK;
    return shown_text;
}

void FieldTreeModel::GetValue(wxVariant& value, const wxDataViewItem& item, unsigned column) const {
    const Row* row = row_of(item);
    value = row ? cell_text(*row, column) : wxString();
}

wxDataViewItem FieldTreeModel::GetParent(const wxDataViewItem& item) const {
    const Row* row = row_of(item);
    return row && row->parent ? item_of(*row->parent) : wxDataViewItem();
}

// The hidden root counts as a container only while there are top rows.
bool FieldTreeModel::IsContainer(const wxDataViewItem& item) const {
    const Row* row = row_of(item);
    return row ? !row->children.empty() : !_top.empty();
}

unsigned FieldTreeModel::GetChildren(const wxDataViewItem& item, wxDataViewItemArray& children) const {
    const Row* row = row_of(item);
    const std::vector<std::unique_ptr<Row>>& rows = row ? row->children : _top;
    for (const std::unique_ptr<Row>& r : rows) children.Add(item_of(*r));
    return static_cast<unsigned>(rows.size());
}

FieldTreeView::FieldTreeView(wxWindow* parent)
    : wxDataViewCtrl(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxDV_SINGLE), _model(new FieldTreeModel) {
    AssociateModel(_model);
    // Fixed widths: GTK then sizes no column from its rows' texts.
    AppendTextColumn("Field", FieldTreeModel::NAME, wxDATAVIEW_CELL_INERT, 220);
    AppendTextColumn("Value", FieldTreeModel::VALUE, wxDATAVIEW_CELL_INERT, 280);
    AppendTextColumn("Description", FieldTreeModel::DESCRIPTION, wxDATAVIEW_CELL_INERT, 400);
    for (unsigned i = 0; i < GetColumnCount(); ++i) GetColumn(i)->GetRenderer()->EnableEllipsize(wxELLIPSIZE_END);
}

FieldTreeView::~FieldTreeView() {
    // Gives up the reference that `new` created; AssociateModel took a separate one for the
    // control, which the base class releases.
    _model->DecRef();
}

wxDataViewItem FieldTreeView::first_child(const wxDataViewItem& item) const {
    const FieldTreeModel::Row* row = FieldTreeModel::row_of(item);
    const auto& rows = row ? row->children : _model->top_rows();
    return rows.empty() ? wxDataViewItem() : FieldTreeModel::item_of(*rows.front());
}

wxDataViewItem FieldTreeView::next_sibling(const wxDataViewItem& item) const {
    const FieldTreeModel::Row* row = FieldTreeModel::row_of(item);
    if (!row) return {};
    const auto& rows = siblings_of(*_model, *row);
    // Stops one short of the end, so the last row, having no successor, falls through to the
    // invalid item.
    for (std::size_t i = 0; i + 1 < rows.size(); ++i)
        if (rows[i].get() == row) return FieldTreeModel::item_of(*rows[i + 1]);
    return {};
}

wxDataViewItem FieldTreeView::parent_of(const wxDataViewItem& item) const {
    return _model->GetParent(item);
}

// Pre-order step: the first child, else the next sibling of the nearest row, going upwards, that
// has one. With top rows A and D, and B and C under A, the walk is A, B, C, then up to A and on to
// D. After D it returns the invalid item, which passed back in would start again at A.
wxDataViewItem FieldTreeView::next_item(const wxDataViewItem& item) const {
    if (const wxDataViewItem child = first_child(item); child.IsOk()) return child;
    for (wxDataViewItem i = item; i.IsOk(); i = parent_of(i))
        if (const wxDataViewItem next = next_sibling(i); next.IsOk()) return next;
    return {};
}

wxString FieldTreeView::text(const wxDataViewItem& item, unsigned column) const {
    const FieldTreeModel::Row* row = FieldTreeModel::row_of(item);
    return row ? FieldTreeModel::text(*row, column) : wxString();
}

wxString FieldTreeView::cell_text(const wxDataViewItem& item, unsigned column) const {
    const FieldTreeModel::Row* row = FieldTreeModel::row_of(item);
    return row ? FieldTreeModel::cell_text(*row, column) : wxString();
}

namespace {

// The deepest level of each name: names repeat (every block has a
// Checksum), so each is measured once, however many rows a document has.
void deepest_levels(const std::vector<std::unique_ptr<FieldTreeModel::Row>>& rows, int depth,
                    std::unordered_map<std::string_view, int>& out) {
    for (const auto& row : rows) {
        int& deepest = out.try_emplace(row->node->name, depth).first->second;
        deepest = std::max(deepest, depth);
        if (!row->children.empty()) deepest_levels(row->children, depth + 1, out);
    }
}

}  // namespace

void FieldTreeView::fit_names() {
    // GTK indents each level by its expander's width and draws the expander
    // before the name at every level: about 18 pixels each at the usual
    // sizes, and some room after the text.
    const int indent = FromDIP(20);
    std::unordered_map<std::string_view, int> levels;
    deepest_levels(_model->top_rows(), 1, levels);
    wxClientDC dc(this);
    dc.SetFont(GetFont());
    int widest = 0;
    for (const auto& [name, depth] : levels)
        widest = std::max(widest, depth * indent + dc.GetTextExtent(shown(name)).x);
    const int wanted = widest + FromDIP(16);
    wxDataViewColumn* names = GetColumn(FieldTreeModel::NAME);
    const int width = std::min(wanted, FromDIP(MAX_NAME_WIDTH));
    if (width > names->GetWidth()) names->SetWidth(width);
}
