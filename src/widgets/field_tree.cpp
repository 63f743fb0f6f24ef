#include "field_tree.h"

#include <fmt/format.h>
#include <wx/accel.h>
#include <wx/clipbrd.h>
#include <wx/dataview.h>
#include <wx/sizer.h>
#include <wx/textdlg.h>
#include <wx/windowid.h>

#include <functional>
#include <string_view>

#include "blocks/cta/cta_parser.h"
#include "blocks/extension_blocks.h"
#include "document/base_edits.h"
#include "document/edid_document.h"
#include "edit_dialogs.h"
#include "view_events.h"

using vantrel::EdidField;
using vantrel::FieldPtr;

namespace {

// A popup menu that owns the ids it allocated for its items.
class ContextMenu : public wxMenu {
public:
    int fresh_id() {
        ids_.emplace_back(wxWindow::NewControlId());
        return ids_.back().GetValue();
    }

private:
    std::vector<wxWindowIDRef> ids_;
};

using vantrel::is_capabilities;
using vantrel::is_cta_data_block;
using vantrel::is_detailed_timing;
using vantrel::is_dtd_group;
using vantrel::is_extension_dtd;
using vantrel::is_svd;
using vantrel::is_video_data_block;

wxString row_line(const FieldTreeModel::Row& row) {
    wxString line = FieldTreeModel::text(row, FieldTreeModel::NAME);
    line << '\t' << FieldTreeModel::text(row, FieldTreeModel::VALUE) << '\t'
         << FieldTreeModel::text(row, FieldTreeModel::DESCRIPTION);
    return line;
}

}  // namespace

FieldTreePanel::FieldTreePanel(wxWindow* parent) : wxPanel(parent) {
    _tree = new FieldTreeView(this);

    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(_tree, 1, wxEXPAND);
    SetSizer(sizer);

    _tree->Bind(wxEVT_DATAVIEW_SELECTION_CHANGED, &FieldTreePanel::_on_selection, this);
    _tree->Bind(wxEVT_DATAVIEW_ITEM_ACTIVATED, &FieldTreePanel::_on_activated, this);

    wxAcceleratorEntry copy_key(wxACCEL_CTRL, 'C', wxID_COPY);
    _tree->SetAcceleratorTable(wxAcceleratorTable(1, &copy_key));
    _tree->Bind(wxEVT_MENU, &FieldTreePanel::_on_copy, this, wxID_COPY);

    // GTK's tree view swallows right-button presses before wx sees them; the
    // control's context-menu notification comes after it has selected the
    // row under the pointer, which is the order the menu needs.
    _tree->Bind(wxEVT_DATAVIEW_ITEM_CONTEXT_MENU, &FieldTreePanel::_on_right_down, this);
}

void FieldTreePanel::set_drop_target(wxDropTarget* drop_target) {
    _tree->SetDropTarget(drop_target);
}

const EdidField* FieldTreePanel::field_of(const wxDataViewItem& item) const {
    if (!item.IsOk()) return nullptr;
    const auto it = _item_to_field.find(item.GetID());
    return it == _item_to_field.end() ? nullptr : it->second;
}

wxDataViewItem FieldTreePanel::item_of(const EdidField* field) const {
    const auto it = _field_to_item.find(field);
    return it == _field_to_item.end() ? wxDataViewItem() : it->second;
}

// --- building the tree

namespace {

std::vector<FieldPtr> roots_of(const FieldPtr& base_block, const std::vector<FieldPtr>& extension_blocks) {
    std::vector<FieldPtr> roots;
    if (base_block) roots.push_back(base_block);
    for (const FieldPtr& ext : extension_blocks)
        if (ext) roots.push_back(ext);
    return roots;
}

}  // namespace

void FieldTreePanel::populate(const FieldPtr& base_block, const std::vector<FieldPtr>& extension_blocks) {
    std::vector<FieldPtr> roots = roots_of(base_block, extension_blocks);
    if (_same_shape(roots))
        _update_rows(std::move(roots));
    else
        _rebuild_rows(std::move(roots));
}

void FieldTreePanel::refresh(const FieldPtr& base_block, const std::vector<FieldPtr>& extension_blocks, bool reshaped) {
    std::vector<FieldPtr> roots = roots_of(base_block, extension_blocks);
    bool same = !reshaped && roots.size() == _roots.size();
    // Only the trees parsed anew are compared: the rows of the others show them already.
    for (std::size_t i = 0; same && i < roots.size(); ++i)
        same = roots[i] == _roots[i] || vantrel::same_tree_shape(*roots[i], *_roots[i]);
    if (same)
        _update_rows(std::move(roots));
    else
        _rebuild_rows(std::move(roots));
}

bool FieldTreePanel::_same_shape(const std::vector<FieldPtr>& roots) const {
    if (roots.size() != _roots.size()) return false;
    for (std::size_t i = 0; i < roots.size(); ++i)
        if (!vantrel::same_tree_shape(*_roots[i], *roots[i])) return false;
    return true;
}

// A reload after an edit mostly brings trees of the same shape with a few
// texts changed. The rows stay: each takes its new node, and only the rows
// whose texts changed are reported changed, which redraws them and gives the
// accessible cells (what a screen reader reads) their new texts. The rows of
// a tree that is the one on show are left alone.
void FieldTreePanel::_update_rows(std::vector<FieldPtr> roots) {
    std::vector<wxDataViewItem> changed;
    const auto& rows = _tree->model().top_rows();
    for (std::size_t i = 0; i < roots.size(); ++i)
        if (roots[i] != _roots[i]) _update_row(*rows[i], *roots[i], changed);
    _report_changed(changed);
    // Only now may the previous trees go: neither the rows nor the maps point into them.
    _roots = std::move(roots);
    // As after a rebuild: no row selected, and the rows open by path.
    _tree->UnselectAll();
    _restore_expanded_names(_get_expanded_names());
}

// GTK repaints the bounding box of what changed: after a byte edit, the
// field's row, its block's checksum row and every row between. Where the
// rows between would cost more to draw than a paint of its own, the rows
// above are painted first.
void FieldTreePanel::_report_changed(const std::vector<wxDataViewItem>& rows) {
    constexpr int FAR_APART_ROWS = 8;
    const wxRect view(_tree->GetClientSize());
    int bottom = 0;
    bool painted_any = false;
    for (const wxDataViewItem& item : rows) {
        const wxRect r = _tree->GetItemRect(item);
        if (!r.IsEmpty() && r.Intersects(view)) {
            if (painted_any && r.GetTop() - bottom > FAR_APART_ROWS * r.GetHeight()) _tree->Update();
            bottom = r.GetBottom();
            painted_any = true;
        }
        _tree->model().ItemChanged(item);
    }
}

void FieldTreePanel::_update_row(FieldTreeModel::Row& row, const EdidField& fresh,
                                 std::vector<wxDataViewItem>& changed) {
    const EdidField& old = *row.node;
    const wxDataViewItem item = FieldTreeModel::item_of(row);
    row.node = &fresh;
    if (fresh.display_value != old.display_value || fresh.description != old.description ||
        fresh.can_edit() != old.can_edit())
        changed.push_back(item);
    // The old trees live until the update ends, so no fresh node shares an old one's address.
    _field_to_item.erase(&old);
    _item_to_field[item.GetID()] = &fresh;
    _field_to_item.emplace(&fresh, item);
    for (std::size_t i = 0; i < fresh.children.size(); ++i) _update_row(*row.children[i], *fresh.children[i], changed);
}

void FieldTreePanel::_rebuild_rows(std::vector<FieldPtr> roots) {
    const std::unordered_set<std::string> expanded = _get_expanded_names();
    const std::size_t rows = _item_to_field.size();

    _tree->Freeze();
    _item_to_field.clear();
    _field_to_item.clear();
    _tree->model().rebuild(roots);
    // Only now may the previous trees go: neither the rows nor the maps point into them.
    _roots = std::move(roots);

    _item_to_field.reserve(rows);
    _field_to_item.reserve(rows);
    for (const auto& row : _tree->model().top_rows()) _map_rows(*row);

    _restore_expanded_names(expanded);
    _tree->fit_names();
    _tree->Thaw();
}

void FieldTreePanel::_map_rows(const FieldTreeModel::Row& row) {
    const wxDataViewItem item = FieldTreeModel::item_of(row);
    _item_to_field.emplace(item.GetID(), row.node);
    _field_to_item.emplace(row.node, item);
    for (const auto& child : row.children) _map_rows(*child);
}

std::unordered_set<std::string> FieldTreePanel::_get_expanded_names() const {
    std::unordered_set<std::string> out;
    std::string path;
    for (const auto& row : _tree->model().top_rows()) _collect_expanded(*row, path, out);
    return out;
}

void FieldTreePanel::_collect_expanded(const FieldTreeModel::Row& row, std::string& path,
                                       std::unordered_set<std::string>& out) const {
    if (row.children.empty()) return;  // a leaf row cannot be expanded
    const std::size_t mark = path.size();
    path += '/';
    path += row.node->name;
    if (_tree->IsExpanded(FieldTreeModel::item_of(row))) out.insert(path);
    for (const auto& child : row.children) _collect_expanded(*child, path, out);
    path.resize(mark);
}

// Rows sharing a path (same-named extension roots) open and close together;
// with no row open, the top-level rows open.
void FieldTreePanel::_restore_expanded_names(const std::unordered_set<std::string>& names) {
    if (names.empty()) {
        for (const FieldPtr& r : _roots) _tree->Expand(_field_to_item.at(r.get()));
        return;
    }
    std::string path;
    for (const FieldPtr& r : _roots) _expand_matching(*r, path, names);
}

void FieldTreePanel::_expand_matching(const EdidField& node, std::string& path,
                                      const std::unordered_set<std::string>& names) {
    if (node.children.empty()) return;
    const std::size_t mark = path.size();
    path += '/';
    path += node.name;
    if (names.count(path) != 0) _tree->Expand(_field_to_item.at(&node));
    for (const EdidField* child : node.children) _expand_matching(*child, path, names);
    path.resize(mark);
}

// --- selection

void FieldTreePanel::select_field(const EdidField* field) {
    const auto it = _field_to_item.find(field);
    if (it == _field_to_item.end()) return;
    const wxDataViewItem item = it->second;
    for (wxDataViewItem p = _tree->parent_of(item); p.IsOk(); p = _tree->parent_of(p)) _tree->Expand(p);
    _tree->Select(item);
}

void FieldTreePanel::_on_selection(wxDataViewEvent& event) {
    const EdidField* node = field_of(event.GetItem());
    if (node == nullptr) return;
    post_view_event(this, new FieldSelectedEvent(static_cast<long>(node->byte_offset),
                                                 static_cast<long>(node->byte_length), node->handle()));
}

// --- copy

void FieldTreePanel::_copy_to_clipboard(const wxString& text) const {
    if (!wxTheClipboard->Open()) return;
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
}

void FieldTreePanel::_on_copy(wxCommandEvent&) {
    wxDataViewItemArray selected;
    if (_tree->GetSelections(selected) == 0) return;
    wxString text;
    for (const wxDataViewItem& item : selected) {
        if (!field_of(item)) continue;
        if (!text.empty()) text << '\n';
        text << row_line(*FieldTreeModel::row_of(item));
    }
    _copy_to_clipboard(text);
}

void FieldTreePanel::_on_copy_value(wxCommandEvent&) {
    wxDataViewItemArray selected;
    if (_tree->GetSelections(selected) == 0) return;
    wxString text;
    bool first = true;
    for (const wxDataViewItem& item : selected) {
        const wxString value = _tree->text(item, FieldTreeModel::VALUE);
        if (value.empty()) continue;
        if (!first) text << '\n';
        text << value;
        first = false;
    }
    _copy_to_clipboard(text);
}

void FieldTreePanel::_on_copy_all(wxCommandEvent&) {
    wxString text;
    _collect_visible_rows(_tree->model().top_rows(), 0, text);
    _copy_to_clipboard(text);
}

void FieldTreePanel::_collect_visible_rows(const std::vector<std::unique_ptr<FieldTreeModel::Row>>& rows, int depth,
                                           wxString& out) const {
    for (const auto& row : rows) {
        if (!out.empty()) out << '\n';
        out.append(2 * static_cast<std::size_t>(depth), ' ');
        out << row_line(*row);
        if (!row->children.empty() && _tree->IsExpanded(FieldTreeModel::item_of(*row)))
            _collect_visible_rows(row->children, depth + 1, out);
    }
}

// --- activation

void FieldTreePanel::_on_activated(wxDataViewEvent& event) {
    activate(event.GetItem());
}

bool FieldTreePanel::activate_selection() {
    const wxDataViewItem item = _tree->GetSelection();
    if (!item.IsOk()) return false;
    activate(item);
    return true;
}

void FieldTreePanel::activate(const wxDataViewItem& item) {
    const EdidField* node = field_of(item);
    if (node == nullptr) return;
    if (is_video_data_block(*node)) {
        _on_add_svd_request(*node);
    } else if (is_svd(*node)) {
        _on_delete_svd_request(*node);
    } else if (is_dtd_group(*node) || node->is(vantrel::NodeKind::displayid_timings)) {
        _on_add_dtd_request(*node);
    } else if (is_extension_dtd(*node)) {
        _on_delete_dtd_request(*node);
    } else if (node->can_edit()) {
        _edit_field(*node);
    } else if (vantrel::is_base_descriptor_slot(*node) && node->is(vantrel::NodeKind::display_descriptor)) {
        // A dummy or unknown descriptor has nothing to edit but its kind.
        _on_change_descriptor_request(*node);
    } else if (is_detailed_timing(*node) || node->is(vantrel::NodeKind::displayid_timing)) {
        // A timing of the base block or a DisplayID block is edited as one, in the timing dialog.
        _on_edit_timing_request(*node);
    } else {
        post_view_event(this, new FieldReadOnlyEvent(node->handle()));
    }
}

void FieldTreePanel::_edit_field(const EdidField& node) {
    // Holding the node keeps it valid while the dialog's loop runs.
    const FieldPtr field = node.handle();
    // The dialog shows the text as the tree does; taking it back unchanged is no edit.
    const std::string current = vantrel::text::visible(field->display_value);
    std::string entered;
    if (is_capabilities(*field)) {
        // The leaf's one byte.
        const std::uint8_t byte = field->raw_bytes.empty() ? 0 : field->raw_bytes.front();
        CapabilitiesDialog dialog(this, byte);
        if (dialog.ShowModal() != wxID_OK || dialog.get_byte() == byte) return;
        entered = dialog.get_value();
    } else {
        wxTextEntryDialog dialog(this,
                                 to_wx(fmt::format("Edit {}:\n\n{}", vantrel::text::visible(field->name),
                                                   vantrel::text::visible(field->description))),
                                 "Edit " + shown(field->name), to_wx(current));
        if (dialog.ShowModal() != wxID_OK) return;
        entered = from_wx(dialog.GetValue());
    }
    if (entered != current) post_view_event(this, new FieldEditedEvent(field, std::move(entered)));
}

// --- descriptor requests

void FieldTreePanel::_on_add_svd_request(const EdidField& vdb_field) {
    post_view_event(this, new SvdAddRequestEvent(vdb_field.handle()));
}

void FieldTreePanel::_on_delete_svd_request(const EdidField& svd_field) {
    post_view_event(this, new SvdDeleteRequestEvent(svd_field.handle()));
}

// The main window asks for the timing: the add-timing dialog opens there, as
// the Add SVD chooser and the delete questions do.
void FieldTreePanel::_on_add_dtd_request(const EdidField& dtd_parent_field) {
    post_view_event(this, new DtdAddRequestEvent(dtd_parent_field.handle()));
}

void FieldTreePanel::_on_delete_dtd_request(const EdidField& dtd_field) {
    post_view_event(this, new DtdDeleteRequestEvent(dtd_field.handle()));
}

void FieldTreePanel::_on_edit_timing_request(const EdidField& dtd_field) {
    post_view_event(this, new DtdEditRequestEvent(dtd_field.handle()));
}

void FieldTreePanel::_on_delete_data_block_request(const EdidField& data_block_field) {
    post_view_event(this, new DataBlockDeleteRequestEvent(data_block_field.handle()));
}

void FieldTreePanel::_on_delete_block_request(const EdidField& block_root) {
    post_view_event(this, new BlockDeleteRequestEvent(block_root.handle()));
}

void FieldTreePanel::_on_change_descriptor_request(const EdidField& slot_field) {
    post_view_event(this, new DescriptorChangeRequestEvent(slot_field.handle()));
}

void FieldTreePanel::_on_make_preferred_request(const EdidField& dtd_field) {
    post_view_event(this, new MakePreferredRequestEvent(dtd_field.handle()));
}

// --- context menu

void FieldTreePanel::_on_right_down(wxDataViewEvent& event) {
    event.Skip();
    CallAfter(&FieldTreePanel::_show_context_menu);
}

std::unique_ptr<wxMenu> FieldTreePanel::_build_context_menu() {
    auto menu = std::make_unique<ContextMenu>();
    const EdidField* selected = field_of(_tree->GetSelection());
    // The menu's actions hold their node, so a reload while the menu is up cannot pull it away.
    const FieldPtr node = selected ? selected->handle() : FieldPtr();

    menu->Append(wxID_COPY, "Copy Row(s)\tCtrl+C");
    menu->Bind(
        wxEVT_MENU, [this](wxCommandEvent& e) { _on_copy(e); }, wxID_COPY);
    const int copy_value = menu->fresh_id();
    menu->Append(copy_value, "Copy Value");
    menu->Bind(
        wxEVT_MENU, [this](wxCommandEvent& e) { _on_copy_value(e); }, copy_value);
    const int copy_all = menu->fresh_id();
    menu->Append(copy_all, "Copy All Visible");
    menu->Bind(
        wxEVT_MENU, [this](wxCommandEvent& e) { _on_copy_all(e); }, copy_all);

    auto add_action = [&menu](const char* label, std::function<void()> action) {
        const int id = menu->fresh_id();
        menu->Append(id, label);
        menu->Bind(
            wxEVT_MENU, [action = std::move(action)](wxCommandEvent&) { action(); }, id);
    };
    if (node && is_cta_data_block(*node)) {
        // Every data block of a CTA-861 block, of any kind, can go.
        menu->AppendSeparator();
        if (is_video_data_block(*node)) add_action("Add SVD...", [this, node] { _on_add_svd_request(*node); });
        add_action("Delete Data Block", [this, node] { _on_delete_data_block_request(*node); });
    } else if (node && is_svd(*node)) {
        menu->AppendSeparator();
        const FieldPtr vdb = node->parent->handle();
        add_action("Add SVD...", [this, vdb] { _on_add_svd_request(*vdb); });
        add_action("Delete SVD", [this, node] { _on_delete_svd_request(*node); });
    }
    _add_cta_menu_items(node, add_action, *menu);
    if (node && is_dtd_group(*node)) {
        menu->AppendSeparator();
        add_action("Add Extension DTD...", [this, node] { _on_add_dtd_request(*node); });
    } else if (node && is_extension_dtd(*node)) {
        menu->AppendSeparator();
        const FieldPtr group = node->parent->handle();
        add_action("Add Extension DTD...", [this, group] { _on_add_dtd_request(*group); });
        add_action("Delete Extension DTD", [this, node] { _on_delete_dtd_request(*node); });
    }
    // DisplayID timings, type I and VII: added to the block or its timing data block.
    if (node && (node->is(vantrel::NodeKind::displayid_block) || node->is(vantrel::NodeKind::displayid_timings))) {
        menu->AppendSeparator();
        add_action("Add DisplayID Timing...", [this, node] { _on_add_dtd_request(*node); });
    } else if (node && node->is(vantrel::NodeKind::displayid_timing) && node->parent) {
        menu->AppendSeparator();
        const FieldPtr group = node->parent->handle();
        add_action("Add DisplayID Timing...", [this, group] { _on_add_dtd_request(*group); });
        add_action("Edit Timing...", [this, node] { _on_edit_timing_request(*node); });
        add_action("Delete DisplayID Timing", [this, node] { _on_delete_dtd_request(*node); });
    }
    // The root of an extension block: the block itself can go.
    if (node && node->parent == nullptr && !node->is(vantrel::NodeKind::base_block)) {
        menu->AppendSeparator();
        add_action("Delete Block", [this, node] { _on_delete_block_request(*node); });
    }
    // A slot that holds a timing; one with a display descriptor has none to edit.
    if (node && is_detailed_timing(*node)) {
        if (!is_extension_dtd(*node)) menu->AppendSeparator();
        add_action("Edit Timing...", [this, node] { _on_edit_timing_request(*node); });
        add_action("Make Preferred", [this, node] { _on_make_preferred_request(*node); });
    }
    // Any of the base block's four slots can hold another kind of descriptor.
    if (node && vantrel::is_base_descriptor_slot(*node)) {
        if (!is_detailed_timing(*node)) menu->AppendSeparator();
        add_action("Change Descriptor...", [this, node] { _on_change_descriptor_request(*node); });
    }
    return menu;
}

// The data block edits of a CTA-861 block: on its data blocks and any of
// them "Add Data Block...", on an audio data block and its descriptors
// "Add SAD...", on a descriptor "Delete SAD".
void FieldTreePanel::_add_cta_menu_items(const FieldPtr& node,
                                         const std::function<void(const char*, std::function<void()>)>& add_action,
                                         wxMenu& menu) {
    if (!node || !in_cta_block(*node)) return;
    using Action = CtaEditRequestEvent::Action;
    const auto request = [this](Action action, const FieldPtr& at) {
        return [this, action, at] { post_view_event(this, new CtaEditRequestEvent(action, at)); };
    };
    const bool group = node->is(vantrel::NodeKind::data_blocks);
    if (!group && !is_cta_data_block(*node) && !is_sad(*node)) return;
    if (group) menu.AppendSeparator();
    if (is_audio_data_block(*node)) add_action("Add SAD...", request(Action::add_sad, node));
    if (is_video_data_block(*node)) {
        add_action("Make 4:2:0 Capability Map...", request(Action::ycbcr420_map, node));
        add_action("Make 4:2:0 Video Data Block...", request(Action::ycbcr420_vdb, node));
    }
    if (is_sad(*node)) {
        menu.AppendSeparator();
        add_action("Add SAD...", request(Action::add_sad, node->parent->handle()));
        add_action("Delete SAD", request(Action::delete_sad, node));
        return;
    }
    add_action("Add Data Block...", request(Action::add_data_block, node));
}

void FieldTreePanel::_show_context_menu() {
    const std::unique_ptr<wxMenu> menu = _build_context_menu();
    PopupMenu(menu.get());
}
