#pragma once
// The tree of decoded fields (name, value, description): its selection and
// copy operations, activation (edits and descriptor requests) and context menu.

#include <wx/dnd.h>
#include <wx/menu.h>
#include <wx/panel.h>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "field_tree_view.h"
#include "tree/edid_field.h"

class FieldTreePanel : public wxPanel {
public:
    explicit FieldTreePanel(wxWindow* parent);

    // Shows the trees, keeping the expansion by path and selecting nothing.
    // Trees of the same shape as those on show (same names, same structure)
    // keep the rows and their item ids; otherwise the rows are made anew.
    void populate(const vantrel::FieldPtr& base_block, const std::vector<vantrel::FieldPtr>& extension_blocks = {});
    // After an edit, the trees as the edit left them: the rows of each tree
    // parsed anew (one not on show) take its nodes and texts, the rows of the
    // trees kept stay as they are; `reshaped` (the edit said a tree changed
    // shape) makes every row anew. Keeps the expansion, selects nothing.
    void refresh(const vantrel::FieldPtr& base_block, const std::vector<vantrel::FieldPtr>& extension_blocks,
                 bool reshaped);
    // Selects and unfolds the row of a node of the current document, without a notification.
    void select_field(const vantrel::EdidField* field);
    void set_drop_target(wxDropTarget* drop_target);

    FieldTreeView* tree() const { return _tree; }
    // The node a row shows, or nullptr.
    const vantrel::EdidField* field_of(const wxDataViewItem& item) const;
    wxDataViewItem item_of(const vantrel::EdidField* field) const;

    // What a double-click or Enter on the row does: the node's editor, or
    // its dialog (Add SVD, the timing, a delete question); a read-only row
    // reports why it is so. Edit > Edit Field... calls it on the selected
    // row; false when no row is selected.
    void activate(const wxDataViewItem& item);
    bool activate_selection();

    void _on_copy(wxCommandEvent& event);
    void _on_copy_value(wxCommandEvent& event);
    void _on_copy_all(wxCommandEvent& event);

    // The popup menu for the selected row, with its actions bound on the
    // menu itself; `_show_context_menu` pops it up and destroys it.
    std::unique_ptr<wxMenu> _build_context_menu();
    void _show_context_menu();

    // Descriptor requests, posted for the main window, which asks the user
    // (the chooser, the timing dialog, the delete question) and edits.
    void _on_add_svd_request(const vantrel::EdidField& vdb_field);
    void _on_delete_svd_request(const vantrel::EdidField& svd_field);
    void _on_add_dtd_request(const vantrel::EdidField& dtd_parent_field);
    void _on_delete_dtd_request(const vantrel::EdidField& dtd_field);
    void _on_edit_timing_request(const vantrel::EdidField& dtd_field);
    void _on_delete_data_block_request(const vantrel::EdidField& data_block_field);
    void _add_cta_menu_items(const vantrel::FieldPtr& node,
                             const std::function<void(const char*, std::function<void()>)>& add_action, wxMenu& menu);
    void _on_delete_block_request(const vantrel::EdidField& block_root);
    void _on_change_descriptor_request(const vantrel::EdidField& slot_field);
    void _on_make_preferred_request(const vantrel::EdidField& dtd_field);

    // Expansion paths ("/EDID Base Block/Descriptor Blocks") of the expanded rows.
    std::unordered_set<std::string> _get_expanded_names() const;

private:
    void _on_selection(wxDataViewEvent& event);
    void _on_activated(wxDataViewEvent& event);
    void _on_right_down(wxDataViewEvent& event);

    // Same names in the same structure as the trees on show.
    bool _same_shape(const std::vector<vantrel::FieldPtr>& roots) const;
    // The rows of every tree of `roots` that is not the one on show take its
    // nodes; the rows whose texts changed are reported.
    void _update_rows(std::vector<vantrel::FieldPtr> roots);
    void _report_changed(const std::vector<wxDataViewItem>& rows);
    // `changed` gets the rows whose texts change, in display order.
    void _update_row(FieldTreeModel::Row& row, const vantrel::EdidField& fresh, std::vector<wxDataViewItem>& changed);
    void _rebuild_rows(std::vector<vantrel::FieldPtr> roots);
    void _map_rows(const FieldTreeModel::Row& row);
    void _collect_expanded(const FieldTreeModel::Row& row, std::string& path,
                           std::unordered_set<std::string>& out) const;
    void _restore_expanded_names(const std::unordered_set<std::string>& names);
    void _expand_matching(const vantrel::EdidField& node, std::string& path,
                          const std::unordered_set<std::string>& names);
    void _collect_visible_rows(const std::vector<std::unique_ptr<FieldTreeModel::Row>>& rows, int depth,
                               wxString& out) const;
    void _edit_field(const vantrel::EdidField& node);
    void _copy_to_clipboard(const wxString& text) const;

    FieldTreeView* _tree = nullptr;
    // The trees on show; they keep every node of the rows and the maps alive.
    std::vector<vantrel::FieldPtr> _roots;
    std::unordered_map<const void*, const vantrel::EdidField*> _item_to_field;
    std::unordered_map<const vantrel::EdidField*, wxDataViewItem> _field_to_item;
};
