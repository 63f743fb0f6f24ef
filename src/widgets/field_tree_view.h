#pragma once
// The rows of the field tree: a GTK tree view fed by a model of its own.
// Each row reads its texts from the node it shows at the moment it is drawn,
// so a reload that keeps the rows stores no text: the rows take their new
// nodes, and only those whose texts differ are reported changed. (Setting a
// stored text made GTK redraw every visible row of the view.)

#include <wx/dataview.h>

#include <memory>
#include <vector>

#include "tree/edid_field.h"

// Follows the value of a row that can be edited.
inline const wxString EDITABLE_MARK = wxString::FromUTF8(" \u270E");

class FieldTreeModel : public wxDataViewModel {
public:
    enum Column : unsigned { NAME, VALUE, DESCRIPTION, COLUMN_COUNT };

    struct Row {
        const vantrel::EdidField* node = nullptr;
        Row* parent = nullptr;
        std::vector<std::unique_ptr<Row>> children;
    };

    // Rows for the trees' nodes, in their order; the view starts again.
    void rebuild(const std::vector<vantrel::FieldPtr>& roots);
    [[nodiscard]] const std::vector<std::unique_ptr<Row>>& top_rows() const { return _top; }

    static Row* row_of(const wxDataViewItem& item) { return static_cast<Row*>(item.GetID()); }
    static wxDataViewItem item_of(const Row& row) { return wxDataViewItem(const_cast<Row*>(&row)); }
    // The node's own text, as Copy takes it.
    static wxString text(const Row& row, unsigned column);
    // What the cell shows and a screen reader reads: the text, and after an
    // editable node's value the pencil of EDITABLE_MARK.
    [[nodiscard]] static wxString cell_text(const Row& row, unsigned column);

    [[nodiscard]] unsigned GetColumnCount() const override { return COLUMN_COUNT; }
    [[nodiscard]] wxString GetColumnType(unsigned) const override { return "string"; }
    void GetValue(wxVariant& value, const wxDataViewItem& item, unsigned column) const override;
    bool SetValue(const wxVariant&, const wxDataViewItem&, unsigned) override { return false; }
    [[nodiscard]] wxDataViewItem GetParent(const wxDataViewItem& item) const override;
    [[nodiscard]] bool IsContainer(const wxDataViewItem& item) const override;
    // A row with children shows its value and description too.
    [[nodiscard]] bool HasContainerColumns(const wxDataViewItem&) const override { return true; }
    unsigned GetChildren(const wxDataViewItem& item, wxDataViewItemArray& children) const override;

private:
    std::vector<std::unique_ptr<Row>> _top;
};

// The view, with the walk over its rows that the panel and the tests need.
// The hidden root is the invalid item: first_child(wxDataViewItem()) is the
// first top-level row.
class FieldTreeView : public wxDataViewCtrl {
public:
    explicit FieldTreeView(wxWindow* parent);
    ~FieldTreeView() override;

    [[nodiscard]] FieldTreeModel& model() const { return *_model; }

    [[nodiscard]] wxDataViewItem first_child(const wxDataViewItem& item) const;
    [[nodiscard]] wxDataViewItem next_sibling(const wxDataViewItem& item) const;
    [[nodiscard]] wxDataViewItem parent_of(const wxDataViewItem& item) const;
    // Every row in display order, expanded or not.
    [[nodiscard]] wxDataViewItem first_item() const { return first_child(wxDataViewItem()); }
    [[nodiscard]] wxDataViewItem next_item(const wxDataViewItem& item) const;
    [[nodiscard]] wxString text(const wxDataViewItem& item, unsigned column = FieldTreeModel::NAME) const;
    [[nodiscard]] wxString cell_text(const wxDataViewItem& item, unsigned column) const;
    // Widens the Field column to the widest name at its depth, up to a
    // limit; never narrows it (the user's width stays).
    void fit_names();

    static constexpr int MAX_NAME_WIDTH = 320;

private:
    FieldTreeModel* _model;
};
