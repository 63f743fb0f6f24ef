#pragma once
// The tree of decoded fields (name, value, description), its selection and
// copy operations, activation and context menu, and the two edit dialogs of
// CTA blocks.

#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include <wx/dialog.h>
#include <wx/dnd.h>
#include <wx/panel.h>
#include <wx/treelist.h>

#include "edid_model.h"

class FieldTreePanel : public wxPanel {
public:
    explicit FieldTreePanel(wxWindow* parent);

    void populate(const vantrel::FieldPtr& base_block, const std::vector<vantrel::FieldPtr>& extension_blocks);
    // Selects and unfolds the row of a node of the current document, without a notification.
    void select_field(const vantrel::EdidField* field);
    void set_drop_target(wxDropTarget* drop_target);

    wxTreeListCtrl* tree() const { return _tree; }
    // The node a row shows, or nullptr.
    const vantrel::EdidField* field_of(wxTreeListItem item) const;
    wxTreeListItem item_of(const vantrel::EdidField* field) const;

    void _on_copy(wxCommandEvent& event);
    void _on_copy_value(wxCommandEvent& event);
    void _on_copy_all(wxCommandEvent& event);

private:
    // (the implementation adds its handlers and helpers here)
    wxTreeListCtrl* _tree = nullptr;
};
