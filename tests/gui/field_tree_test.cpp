// The field tree panel in a real frame: building and expansion, selection in
// both directions, the copy operations, activation and the context menu.

#include "field_tree.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dataview.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "blocks/displayid/displayid.h"
#include "codecs/edid_fields.h"
#include "edit_dialogs.h"
#include "gui_test_support.h"
#include "view_events.h"

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using vantrel::EdidField;
using vantrel::FieldPtr;
using vantrel::FieldTree;
using vantrel::NodeKind;

namespace {

// Small hand-built trees with the names the panel recognises.
struct Trees {
    // Both members are owning handles. Assigning a new pair drops the fixture's hold on the old
    // trees, which the reload tests need before they check that a weak pointer to an old root has
    // expired.
    FieldPtr base;
    FieldPtr cta;
};

EdidField& leaf(FieldTree& t, EdidField& parent, NodeKind kind, const char* name, std::size_t off, std::size_t len,
                const char* display = "", const char* description = "") {
    EdidField& n = t.make(kind, name, off, len, {});
    n.display_value = display;
    n.description = description;
    return parent.add(n);
}

FieldPtr make_base_tree(const char* manufacturer = "ABC",
                        const char* serial_description = "Serial number, empty when unused") {
    auto t = FieldTree::create();
    EdidField& root = t->make(NodeKind::base_block, "EDID Base Block", 0, 128, {});
    root.description = "The 128-byte base block.";
    leaf(*t, root, NodeKind::header, "Header", 0, 8, "Valid", "Fixed header pattern");
    EdidField& id =
        leaf(*t, root, NodeKind::manufacturer_id, "Manufacturer ID", 8, 2, manufacturer, "Three-letter PNP ID");
    id.encoder = [](const std::string&) { return vantrel::Bytes{0, 0}; };
    EdidField& serial = leaf(*t, root, NodeKind::serial_number, "Serial Number", 12, 4, "", serial_description);
    serial.encoder = [](const std::string&) { return vantrel::Bytes(4, 0); };
    EdidField& descriptors = leaf(*t, root, NodeKind::descriptor_slots, "Descriptor Blocks", 54, 72);
    EdidField& d1 =
        leaf(*t, descriptors, NodeKind::detailed_timing, "Descriptor 1", 54, 18, "1920x1080p @ 60.00 Hz, 148.50 MHz");
    leaf(*t, d1, NodeKind::timing_detail, "Pixel Clock", 54, 18, "148.50 MHz", "Pixel clock frequency in MHz");
    leaf(*t, descriptors, NodeKind::monitor_name, "Descriptor 2", 72, 18, "Monitor Name: Test");
    leaf(*t, root, NodeKind::checksum, "Checksum", 127, 1, "0x00 (Valid)");
    return t->root_handle();
}

FieldPtr make_cta_tree(std::size_t at = 128, int svds = 3) {
    auto t = FieldTree::create();
    EdidField& root = t->make(NodeKind::cta_block, "CTA-861 Extension Block", at, 128, {});
    // The dialog reads the byte itself.
    static constexpr std::uint8_t CAPABILITIES_BYTE[] = {0x61};
    EdidField& caps = root.add(t->make(NodeKind::cta_capabilities, "Capabilities", at + 3, 1, CAPABILITIES_BYTE));
    caps.display_value = "Basic Audio, YCbCr 4:4:4, 1 native DTD(s)";
    caps.description = "Bits of the capabilities byte";
    caps.encoder = vantrel::encode_cta_capabilities;
    EdidField& blocks = leaf(*t, root, NodeKind::data_blocks, "Data Blocks", at + 4, 20);
    EdidField& vdb = leaf(*t, blocks, NodeKind::video_data_block, "Video Data Block", at + 4, 4, "3 SVDs");
    for (int i = 1; i <= svds; ++i)
        leaf(*t, vdb, NodeKind::svd, ("SVD " + std::to_string(i)).c_str(), at + 4 + static_cast<std::size_t>(i), 1,
             "VIC");
    EdidField& map = leaf(*t, blocks, NodeKind::cta_value, "YCbCr 4:2:0 Capability Map", at + 8, 3);
    leaf(*t, map, NodeKind::cta_value, "SVD 9", at + 10, 1, "listed");
    leaf(*t, blocks, NodeKind::cta_value, "YCbCr 4:2:0 SVD", at + 11, 2, "VIC 97");
    EdidField& dtds = leaf(*t, root, NodeKind::cta_dtds, "Detailed Timing Descriptors", at + 24, 103);
    leaf(*t, dtds, NodeKind::cta_dtd, "Extension DTD 1", at + 24, 18, "1280x720p @ 60.00 Hz, 74.25 MHz");
    leaf(*t, root, NodeKind::checksum, "Checksum", at + 127, 1, "0x00 (Valid)");
    return t->root_handle();
}

// Searches depth first, a node before its children, and returns the first match or nullptr. `root`
// must not be null. The result is a borrowed pointer that is valid as long as the tree lives, so
// tests look nodes up again after a reload.
const EdidField* find(const FieldPtr& root, std::string_view name) {
    // A lambda cannot call itself by name, so it is held in a std::function that it captures by
    // reference.
    std::function<const EdidField*(const EdidField&)> walk = [&](const EdidField& n) -> const EdidField* {
        if (n.name == name) return &n;
        for (const EdidField* c : n.children)
            if (const EdidField* f = walk(*c)) return f;
        return nullptr;
    };
    return walk(*root);
}

// Gives an empty string when the clipboard cannot be opened or holds no text, and also when it
// holds an empty text. Tests therefore put "sentinel" there first, to tell a clipboard left alone
// from one that received an empty copy.
wxString clipboard_text() {
    wxString text;
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data)) text = data.GetText();
        wxTheClipboard->Close();
    }
    return text;
}

// Returns void because ASSERT_TRUE needs that. A failed open is recorded as a failure but leaves
// this helper alone, and the calling test goes on.
void set_clipboard(const wxString& text) {
    ASSERT_TRUE(wxTheClipboard->Open());
    // The clipboard takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
}

// What the panel posted, in order.
struct Posted {
    std::string kind;
    // An owning handle, so a record can keep its node alive. Tests that check whether an old tree
    // was released must not leave records of it in the list.
    FieldPtr field;
    // Filled for "selected" records; the others keep -1 and 0, so a range that was not reported
    // cannot be mistaken for one at offset 0.
    long offset = -1;
    long length = 0;
    // Set for "edited" records, while `bytes` is set for "dtd add".
    std::string text;
    vantrel::Bytes bytes;
};

// Fills the two parts that all records share; a handler then adds what its own event carries.
Posted request(std::string kind, FieldPtr field) {
    Posted p;
    p.kind = std::move(kind);
    p.field = std::move(field);
    return p;
}

// The message of a text entry dialog as its lines show it, an empty line for a spacer.
wxString dialog_message(wxDialog* dialog) {
    // The first static text among the dialog's children leads to the sizer that lays out the
    // message. Without such a text, or if it is in no sizer, the result is empty and the
    // comparison in the caller fails.
    wxStaticText* first = nullptr;
    for (wxWindow* w : dialog->GetChildren())
        if ((first = dynamic_cast<wxStaticText*>(w)) != nullptr) break;
    if (first == nullptr || first->GetContainingSizer() == nullptr) return {};
    wxString message;
    bool begin = true;
    // Goes through the sizer rather than the child windows, because spacers are sizer items
    // without a window. GetWindow() is then null, the cast gives null, and just the line break is
    // added. A text, a spacer and another text become "Edit Manufacturer ID:\n\nThree-letter PNP
    // ID".
    for (wxSizerItem* item : first->GetContainingSizer()->GetChildren()) {
        if (!begin) message << '\n';
        begin = false;
        if (auto* text = dynamic_cast<wxStaticText*>(item->GetWindow())) message << text->GetLabelText();
    }
    return message;
}

// Checks the text editor's texts, then answers it.
class ExpectTextEdit : public wxExpectModalBase<wxTextEntryDialog, ExpectTextEdit> {
public:
    // `id` is the button the dialog is to report. With wxID_CANCEL the answer is still typed in,
    // so a test can show that a cancelled change is dropped.
    ExpectTextEdit(wxString message, wxString caption, wxString initial, wxString answer, int id = wxID_OK)
        : message_(std::move(message)),
          caption_(std::move(caption)),
          initial_(std::move(initial)),
          answer_(std::move(answer)),
          id_(id) {}

protected:
    // Called by wxTEST_DIALOG in place of showing the dialog; the returned id becomes the result
    // of ShowModal(). The initial value has to be compared before SetValue() replaces it.
    int OnInvoked(wxTextEntryDialog* dlg) const override {
        EXPECT_EQ(dialog_message(dlg), message_);
        EXPECT_EQ(dlg->GetTitle(), caption_);
        EXPECT_EQ(dlg->GetValue(), initial_);
        dlg->SetValue(answer_);
        return id_;
    }

private:
    wxString message_, caption_, initial_, answer_;
    int id_;
};

// Passes the open dialog to a callback that may check its controls, change them or both, then
// answers with `id`. The callback is called without a test for emptiness, so one must be given.
class AnswerCapabilities : public wxExpectModalBase<CapabilitiesDialog, AnswerCapabilities> {
public:
    AnswerCapabilities(std::function<void(CapabilitiesDialog*)> set, int id = wxID_OK)
        : set_(std::move(set)), id_(id) {}

protected:
    int OnInvoked(CapabilitiesDialog* dlg) const override {
        set_(dlg);
        return id_;
    }

private:
    std::function<void(CapabilitiesDialog*)> set_;
    int id_;
};

class FieldTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "Field tree test", wxPoint(0, 0), wxSize(1000, 700));
        host = new wxPanel(frame);
        panel = new FieldTreePanel(host);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(panel, 1, wxEXPAND);
        host->SetSizer(sizer);
        host->Bind(EVT_FIELD_SELECTED, [this](FieldSelectedEvent& e) {
            Posted p = request("selected", e.field);
            p.offset = e.offset;
            p.length = e.length;
            posted.push_back(p);
        });
        host->Bind(EVT_FIELD_EDITED, [this](FieldEditedEvent& e) {
            Posted p = request("edited", e.field);
            p.text = e.new_value;
            posted.push_back(p);
        });
        host->Bind(EVT_SVD_ADD_REQUEST,
                   [this](SvdAddRequestEvent& e) { posted.push_back(request("svd add", e.vdb_field)); });
        host->Bind(EVT_SVD_DELETE_REQUEST,
                   [this](SvdDeleteRequestEvent& e) { posted.push_back(request("svd delete", e.svd_field)); });
        host->Bind(EVT_DTD_ADD_REQUEST, [this](DtdAddRequestEvent& e) {
            Posted p = request("dtd add", e.dtd_parent_field);
            p.bytes = e.dtd_bytes;
            posted.push_back(p);
        });
        host->Bind(EVT_DTD_DELETE_REQUEST,
                   [this](DtdDeleteRequestEvent& e) { posted.push_back(request("dtd delete", e.dtd_field)); });
        host->Bind(EVT_FIELD_READ_ONLY,
                   [this](FieldReadOnlyEvent& e) { posted.push_back(request("read only", e.field)); });
        frame->Show();
        gui::drain();
    }
    void TearDown() override {
        frame->Destroy();
        gui::drain();
    }

    // Calling it again acts as a reload: the fixture drops its old trees and the panel gets new
    // nodes with the same names and shape. It leaves `posted` as it is, so a test that needs a
    // clean list clears it itself.
    void load() {
        trees = {make_base_tree(), make_cta_tree()};
        panel->populate(trees.base, {trees.cta});
        gui::drain();
    }
    FieldTreeView* tree() const { return panel->tree(); }
    // An unknown name gives an item that is not OK, because find() returns nullptr. The table
    // tests use this to find out which of the two trees has a row.
    wxDataViewItem item(const FieldPtr& root, std::string_view name) const { return panel->item_of(find(root, name)); }
    bool expanded(const FieldPtr& root, std::string_view name) const { return tree()->IsExpanded(item(root, name)); }

    // Activates a row the way the control reports a double-click or Enter.
    void activate(wxDataViewItem row) {
        wxDataViewCtrl* view = tree();
        wxDataViewEvent event(wxEVT_DATAVIEW_ITEM_ACTIVATED, view, wxDataViewItem(row.GetID()));
        // The handler runs inside this call and the drain below runs what it deferred. A dialog
        // opened either way appears before activate() returns, so the call can be wrapped in
        // wxTEST_DIALOG.
        view->ProcessWindowEvent(event);
        gui::drain();
    }

    // Centred vertically only: the point is 40 pixels in from the row's left edge. A row at y 60
    // with height 20 gives y 70. The result is in screen coordinates, as
    // wxUIActionSimulator::MouseMove() expects.
    wxPoint row_centre_on_screen(wxDataViewItem row) const {
        wxDataViewCtrl* view = tree();
        view->EnsureVisible(wxDataViewItem(row.GetID()));
        // Scrolling and layout have to settle first, or the rectangle could describe the row's
        // earlier place.
        gui::drain();
        const wxRect r = view->GetItemRect(wxDataViewItem(row.GetID()));
        return view->ClientToScreen(wxPoint(r.x + 40, r.y + r.height / 2));
    }

    std::vector<std::string> kinds() const {
        std::vector<std::string> out;
        for (const Posted& p : posted) out.push_back(p.kind);
        return out;
    }

    // Plain pointers, because wxWidgets owns the windows: deleting the frame deletes `host` and
    // `panel` with it.
    wxFrame* frame = nullptr;
    wxPanel* host = nullptr;
    FieldTreePanel* panel = nullptr;
    Trees trees;
    std::vector<Posted> posted;
};

// Separators become "-". GetItemLabel() keeps the shortcut after the tab, so the expected text for
// the first item is "Copy Row(s)\tCtrl+C".
std::vector<std::string> menu_labels(const wxMenu& menu) {
    std::vector<std::string> out;
    for (const wxMenuItem* item : menu.GetMenuItems())
        out.push_back(item->IsSeparator() ? "-" : std::string(item->GetItemLabel().utf8_str()));
    return out;
}

}  // namespace

// --- building and expansion

TEST_F(FieldTreeTest, FirstLoadShowsEveryNodeAndExpandsTopLevelRowsOnly) {
    load();
    // Rows are reported by path, starting with a slash and the name of the root. The match is
    // exact, so one more unfolded row would fail the test.
    EXPECT_THAT(panel->_get_expanded_names(), UnorderedElementsAre("/EDID Base Block", "/CTA-861 Extension Block"));
    EXPECT_FALSE(expanded(trees.base, "Descriptor Blocks"));
    EXPECT_FALSE(expanded(trees.cta, "Data Blocks"));
    EXPECT_FALSE(tree()->GetSelection().IsOk());

    const wxDataViewItem id = item(trees.base, "Manufacturer ID");
    EXPECT_EQ(tree()->text(id, 0), "Manufacturer ID");
    EXPECT_EQ(tree()->text(id, 1), "ABC");
    EXPECT_EQ(tree()->text(id, 2), "Three-letter PNP ID");
    EXPECT_EQ(panel->field_of(id), find(trees.base, "Manufacturer ID"));
    // Pre-order: the extension root follows the whole base tree.
    EXPECT_EQ(panel->field_of(tree()->first_item()), trees.base.get());
    EXPECT_EQ(panel->field_of(tree()->next_sibling(tree()->first_item())), trees.cta.get());
    EXPECT_EQ(tree()->GetColumnCount(), 3u);
    EXPECT_EQ(tree()->GetColumn(2)->GetTitle(), "Description");
}

// A reload keeps what was folded and unfolded but not the selection, and clearing the selection
// must not be reported as a user's choice.
TEST_F(FieldTreeTest, PopulateKeepsExpansionByPathAndReleasesTheOldTrees) {
    load();
    tree()->Expand(item(trees.base, "Descriptor Blocks"));
    tree()->Expand(item(trees.base, "Descriptor 1"));
    tree()->Collapse(item(trees.cta, "CTA-861 Extension Block"));
    panel->select_field(find(trees.base, "Pixel Clock"));
    // As after an edit from the tree: the control has the focus.
    tree()->SetFocus();
    gui::drain();
    posted.clear();
    // Taken before `trees` is replaced, and weak so that the test does not keep the old tree alive
    // itself.
    const std::weak_ptr<const EdidField> old_base = trees.base;

    // A reload brings new trees with the same names.
    trees = {make_base_tree(), make_cta_tree()};
    panel->populate(trees.base, {trees.cta});
    gui::drain();

    EXPECT_TRUE(old_base.expired()) << "the panel still holds a node of the previous parse";
    EXPECT_TRUE(expanded(trees.base, "EDID Base Block"));
    EXPECT_TRUE(expanded(trees.base, "Descriptor Blocks"));
    EXPECT_TRUE(expanded(trees.base, "Descriptor 1"));
    EXPECT_FALSE(expanded(trees.cta, "CTA-861 Extension Block"));
    EXPECT_FALSE(tree()->GetSelection().IsOk());
    EXPECT_TRUE(posted.empty());
}

// When names and structure match, the rows stay and are tied to the new nodes. Items saved before
// the reload must therefore still be the right ones afterwards, with new texts where the nodes
// differ.
TEST_F(FieldTreeTest, ReloadOfTheSameShapeKeepsTheRowsAndSetsChangedTexts) {
    load();
    tree()->Expand(item(trees.base, "Descriptor Blocks"));
    tree()->Collapse(item(trees.cta, "CTA-861 Extension Block"));
    const wxDataViewItem id_row = item(trees.base, "Manufacturer ID");
    const wxDataViewItem serial_row = item(trees.base, "Serial Number");
    const wxDataViewItem clock_row = item(trees.base, "Pixel Clock");
    const wxDataViewItem svd_row = item(trees.cta, "SVD 2");
    const std::weak_ptr<const EdidField> old_base = trees.base;
    const std::weak_ptr<const EdidField> old_cta = trees.cta;

    // Two texts change: the manufacturer value becomes "XYZ" and the serial description becomes
    // empty. The second shows that an old text is also cleared, not just overwritten by a longer
    // one.
    trees = {make_base_tree("XYZ", ""), make_cta_tree()};
    panel->populate(trees.base, {trees.cta});
    gui::drain();

    EXPECT_TRUE(old_base.expired()) << "a row still holds a node of the previous parse";
    EXPECT_TRUE(old_cta.expired()) << "a row still holds a node of the previous parse";
    EXPECT_EQ(item(trees.base, "Manufacturer ID"), id_row);
    EXPECT_EQ(item(trees.base, "Serial Number"), serial_row);
    EXPECT_EQ(item(trees.base, "Pixel Clock"), clock_row);
    EXPECT_EQ(item(trees.cta, "SVD 2"), svd_row);
    EXPECT_EQ(panel->field_of(id_row), find(trees.base, "Manufacturer ID"));
    EXPECT_EQ(panel->field_of(svd_row), find(trees.cta, "SVD 2"));
    EXPECT_EQ(tree()->text(id_row, 1), "XYZ");
    EXPECT_EQ(tree()->text(serial_row, 2), "");
    EXPECT_EQ(tree()->text(clock_row, 1), "148.50 MHz");
    EXPECT_TRUE(expanded(trees.base, "Descriptor Blocks"));
    EXPECT_FALSE(expanded(trees.cta, "CTA-861 Extension Block"));

    // The row's node is the new one: an edit from it names the new node.
    posted.clear();
    wxTEST_DIALOG(activate(id_row),
                  ExpectTextEdit("Edit Manufacturer ID:\n\nThree-letter PNP ID", "Edit Manufacturer ID", "XYZ", "QRS"));
    gui::drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].field.get(), find(trees.base, "Manufacturer ID"));
}

TEST_F(FieldTreeTest, ReloadOfAnotherShapeShowsTheNewRows) {
    load();
    tree()->Expand(item(trees.cta, "Data Blocks"));
    tree()->Expand(item(trees.cta, "Video Data Block"));

    // Four SVDs instead of three, so the old rows cannot be matched one to one with the new nodes.
    trees = {make_base_tree(), make_cta_tree(128, 4)};
    panel->populate(trees.base, {trees.cta});
    gui::drain();

    const wxDataViewItem vdb = item(trees.cta, "Video Data Block");
    std::vector<wxString> svds;
    for (wxDataViewItem c = tree()->first_child(vdb); c.IsOk(); c = tree()->next_sibling(c)) {
        svds.push_back(tree()->text(c, 0));
        // The mapping has to work both ways for each row: from row to node and back to the same
        // row.
        EXPECT_EQ(panel->item_of(panel->field_of(c)), c);
    }
    EXPECT_THAT(svds, ElementsAre("SVD 1", "SVD 2", "SVD 3", "SVD 4"));
    EXPECT_EQ(panel->field_of(item(trees.cta, "SVD 4")), find(trees.cta, "SVD 4"));
    EXPECT_TRUE(expanded(trees.cta, "Video Data Block"));
    EXPECT_TRUE(expanded(trees.cta, "Data Blocks"));
    EXPECT_FALSE(expanded(trees.base, "Descriptor Blocks"));
}

TEST_F(FieldTreeTest, SameNamedExtensionRootsShareOnePath) {
    trees = {make_base_tree(), make_cta_tree()};
    FieldPtr second = make_cta_tree(256);
    panel->populate(trees.base, {trees.cta, second});
    // Leaves the two extensions in opposite states: the root is unfolded in the first alone, "Data
    // Blocks" in the second alone. Both share the same paths, so each path counts as unfolded if
    // either tree has it so, and the reload unfolds both rows in both trees.
    tree()->Collapse(item(second, "CTA-861 Extension Block"));
    tree()->Expand(item(second, "Data Blocks"));
    EXPECT_FALSE(expanded(trees.cta, "Data Blocks"));

    trees = {make_base_tree(), make_cta_tree()};
    second = make_cta_tree(256);
    panel->populate(trees.base, {trees.cta, second});
    EXPECT_TRUE(expanded(trees.cta, "CTA-861 Extension Block"));
    EXPECT_TRUE(expanded(second, "CTA-861 Extension Block"));
    EXPECT_TRUE(expanded(trees.cta, "Data Blocks"));
    EXPECT_TRUE(expanded(second, "Data Blocks"));
}

// With everything folded there is no expansion to restore, so populate() falls back to what it
// does on a first load.
TEST_F(FieldTreeTest, AllCollapsedExpandsTopLevelRowsAgain) {
    load();
    tree()->Collapse(item(trees.base, "EDID Base Block"));
    tree()->Collapse(item(trees.cta, "CTA-861 Extension Block"));
    ASSERT_TRUE(panel->_get_expanded_names().empty());
    load();
    EXPECT_THAT(panel->_get_expanded_names(), UnorderedElementsAre("/EDID Base Block", "/CTA-861 Extension Block"));
}

TEST_F(FieldTreeTest, PopulateWithoutExtensionsAndEmptyTree) {
    trees.base = make_base_tree();
    panel->populate(trees.base, {});
    EXPECT_EQ(panel->field_of(tree()->first_item()), trees.base.get());
    EXPECT_FALSE(tree()->next_sibling(tree()->first_item()).IsOk());
    // An item that stands for no row has no node.
    EXPECT_EQ(panel->field_of(wxDataViewItem()), nullptr);
}

// --- selection

TEST_F(FieldTreeTest, SelectFieldUnfoldsAncestorsAndPostsNothing) {
    load();
    const EdidField* clock = find(trees.base, "Pixel Clock");
    panel->select_field(clock);
    // Draining first gives a wrongly posted selection event time to arrive, so the empty list
    // checked below means something.
    gui::drain();
    EXPECT_TRUE(expanded(trees.base, "Descriptor Blocks"));
    EXPECT_TRUE(expanded(trees.base, "Descriptor 1"));
    EXPECT_EQ(panel->field_of(tree()->GetSelection()), clock);
    EXPECT_TRUE(posted.empty());

    // A node of an earlier parse is not on show: the selection stays.
    const FieldPtr stale = make_base_tree();
    panel->select_field(find(stale, "Header"));
    panel->select_field(nullptr);
    EXPECT_EQ(panel->field_of(tree()->GetSelection()), clock);
}

// Uses real mouse input, which reaches the control through the event loop after the call has
// returned. The test therefore waits for the record instead of checking at once.
TEST_F(FieldTreeTest, ClickingARowPostsItsByteRange) {
    load();
    load();  // the rows of a reload answer just as well
    const EdidField* id = find(trees.base, "Manufacturer ID");
    wxUIActionSimulator sim;
    sim.MouseMove(row_centre_on_screen(panel->item_of(id)));
    gui::drain();
    sim.MouseClick();
    ASSERT_TRUE(gui::wait_until([&] { return !posted.empty() && posted.back().field.get() == id; }));
    EXPECT_EQ(posted.back().kind, "selected");
    // The range given to "Manufacturer ID" in make_base_tree(): offset 8, length 2.
    EXPECT_EQ(posted.back().offset, 8);
    EXPECT_EQ(posted.back().length, 2);
    EXPECT_EQ(panel->field_of(tree()->GetSelection()), id);
}

// --- copy

TEST_F(FieldTreeTest, CopyRowValueAndAllVisible) {
    wxCommandEvent none;
    set_clipboard("sentinel");
    // Runs before load(), while the panel has no rows.
    panel->_on_copy_all(none);
    EXPECT_EQ(clipboard_text(), "") << "an empty tree copies an empty text";

    load();
    set_clipboard("sentinel");
    panel->_on_copy(none);
    panel->_on_copy_value(none);
    EXPECT_EQ(clipboard_text(), "sentinel") << "no selected row leaves the clipboard alone";

    panel->select_field(find(trees.base, "Manufacturer ID"));
    panel->_on_copy(none);
    EXPECT_EQ(clipboard_text(), "Manufacturer ID\tABC\tThree-letter PNP ID");
    panel->_on_copy_value(none);
    EXPECT_EQ(clipboard_text(), "ABC");

    panel->select_field(find(trees.base, "Descriptor Blocks"));
    panel->_on_copy(none);
    // The three columns are joined by two tabs even when the value and description are empty, so
    // the column positions stay fixed.
    EXPECT_EQ(clipboard_text(), "Descriptor Blocks\t\t");
    panel->_on_copy_value(none);
    EXPECT_EQ(clipboard_text(), "") << "a selected row with no value copies an empty text";

    // "Descriptor Blocks" is now unfolded (select_field unfolded nothing else).
    tree()->Collapse(item(trees.cta, "CTA-861 Extension Block"));
    panel->_on_copy_all(none);
    // Each level is indented by two spaces, children of folded rows are left out, and the last row
    // has no line break. "Descriptor Blocks" is selected but still folded here, since
    // select_field() opens the ancestors of a row and not the row itself.
    EXPECT_EQ(clipboard_text(),
              "EDID Base Block\t\tThe 128-byte base block.\n"
              "  Header\tValid\tFixed header pattern\n"
              "  Manufacturer ID\tABC\tThree-letter PNP ID\n"
              "  Serial Number\t\tSerial number, empty when unused\n"
              "  Descriptor Blocks\t\t\n"
              "  Checksum\t0x00 (Valid)\t\n"
              "CTA-861 Extension Block\t\t");
    // Opens one level: "Descriptor 1" stays folded, so "Descriptor 2" must follow it directly
    // without "Pixel Clock" in between.
    tree()->Expand(item(trees.base, "Descriptor Blocks"));
    panel->_on_copy_all(none);
    EXPECT_THAT(std::string(clipboard_text().utf8_str()),
                ::testing::HasSubstr("  Descriptor Blocks\t\t\n"
                                     "    Descriptor 1\t1920x1080p @ 60.00 Hz, 148.50 MHz\t\n"
                                     "    Descriptor 2\tMonitor Name: Test\t\n"
                                     "  Checksum"));
}

TEST_F(FieldTreeTest, CtrlCInTheControlCopiesTheSelectedRow) {
    load();
    panel->select_field(find(trees.base, "Header"));
    set_clipboard("sentinel");
    wxUIActionSimulator sim;
    // The pointer rests on "Checksum" while "Header" is selected, so the copied text shows that
    // the selection decides and not the row under the mouse.
    sim.MouseMove(row_centre_on_screen(item(trees.base, "Checksum")));
    // Simulated keys go to the window that has the focus.
    tree()->SetFocus();
    gui::drain();
    sim.Char('C', wxMOD_CONTROL);
    EXPECT_TRUE(gui::wait_until([] { return clipboard_text() == "Header\tValid\tFixed header pattern"; }))
        << clipboard_text();
}

// --- activation

TEST_F(FieldTreeTest, ActivatingDescriptorRowsRaisesTheirRequests) {
    load();
    struct Case {
        const char* row;
        const char* kind;  // what is posted, naming the row's node
    };
    const Case cases[] = {
        {"Video Data Block", "svd add"},
        {"SVD 3", "svd delete"},
        {"Extension DTD 1", "dtd delete"},
        // The main window says why these cannot be edited.
        {"SVD 9", "read only"},            // parent is not a video data block, and read-only
        {"YCbCr 4:2:0 SVD", "read only"},  // no "SVD " prefix
        {"Data Blocks", "read only"},      // a group row
        {"Header", "read only"},           // read-only leaf
        {"Pixel Clock", "read only"},      // a detail of a timing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        posted.clear();
        const bool in_cta = item(trees.cta, c.row).IsOk();
        activate(in_cta ? item(trees.cta, c.row) : item(trees.base, c.row));
        ASSERT_EQ(posted.size(), 1u);
        EXPECT_EQ(posted[0].kind, c.kind);
        EXPECT_EQ(posted[0].field.get(), find(in_cta ? trees.cta : trees.base, c.row));
    }
}

// A video data block carried in DisplayID has the CTA names, but the CTA
// edits are for CTA-861 blocks: its rows offer the copies alone and raise
// nothing when activated.
TEST_F(FieldTreeTest, CtaRowsInsideDisplayIdOfferNoEdits) {
    vantrel::Bytes edid(256, 0);
    const vantrel::Bytes section = {0x70, 0x20, 0x06, 0x00, 0x00, 0x81, 0x00, 0x03, 0x42, 0x10, 0x04};
    std::copy(section.begin(), section.end(), edid.begin() + 128);
    const FieldPtr displayid = vantrel::parse_displayid_extension(edid, 128);
    trees = {make_base_tree(), make_cta_tree()};
    panel->populate(trees.base, {trees.cta, displayid});
    gui::drain();
    const std::vector<std::string> copies = {"Copy Row(s)\tCtrl+C", "Copy Value", "Copy All Visible"};
    for (const char* row : {"Video Data Block", "SVD 1"}) {
        SCOPED_TRACE(row);
        panel->select_field(find(displayid, row));
        EXPECT_EQ(menu_labels(*panel->_build_context_menu()), copies);
        activate(item(displayid, row));
    }
    for (const Posted& p : posted) EXPECT_THAT(p.kind, ::testing::AnyOf("selected", "read only"));
}

TEST_F(FieldTreeTest, ContextMenuActionsRaiseRequestsForTheRightNodes) {
    load();
    auto choose = [&](const char* row, const char* label) {
        panel->select_field(find(trees.cta, row));
        const std::unique_ptr<wxMenu> menu = panel->_build_context_menu();
        const int id = menu->FindItem(label);
        ASSERT_NE(id, wxNOT_FOUND) << label;
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(menu.get());
        menu->ProcessEvent(event);
        gui::drain();
    };
    choose("SVD 3", "Add SVD...");
    choose("SVD 3", "Delete SVD");
    choose("Extension DTD 1", "Delete Extension DTD");
    choose("Extension DTD 1", "Add Extension DTD...");
    choose("Detailed Timing Descriptors", "Add Extension DTD...");
    choose("Video Data Block", "Add SVD...");
    gui::drain();
    ASSERT_THAT(kinds(), ElementsAre("svd add", "svd delete", "dtd delete", "dtd add", "dtd add", "svd add"));
    EXPECT_EQ(posted[0].field.get(), find(trees.cta, "Video Data Block"));
    EXPECT_EQ(posted[1].field.get(), find(trees.cta, "SVD 3"));
    EXPECT_EQ(posted[2].field.get(), find(trees.cta, "Extension DTD 1"));
    // The window asks for the timing of both.
    for (const Posted& p : {posted[3], posted[4]}) {
        EXPECT_EQ(p.field.get(), find(trees.cta, "Detailed Timing Descriptors"));
        EXPECT_TRUE(p.bytes.empty());
    }

    set_clipboard("sentinel");
    choose("Capabilities", "Copy Value");
    EXPECT_EQ(clipboard_text(), "Basic Audio, YCbCr 4:4:4, 1 native DTD(s)");
}

TEST_F(FieldTreeTest, RightClickSelectsTheRowThenShowsItsMenu) {
    load();
    // Unfolds the block and selects a neighbour, so the right-click on "SVD 2" has to change the
    // selection.
    panel->select_field(find(trees.cta, "SVD 1"));
    const wxPoint target = row_centre_on_screen(item(trees.cta, "SVD 2"));
    posted.clear();

    // The menu runs its own loop; pick its fifth item ("Delete SVD") from the keyboard.
    wxTimer keys;
    int step = 0;
    keys.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        wxUIActionSimulator k;
        // Ticks 0 to 4 press Down five times and tick 5 presses Return. Down skips the separator,
        // so the stops are the three copy items, "Add SVD..." and "Delete SVD". A new item above
        // the last one needs one more step here.
        if (step < 5)
            k.Char(WXK_DOWN);
        else
            k.Char(WXK_RETURN);
        if (++step > 5) keys.Stop();
    });
    wxUIActionSimulator sim;
    sim.MouseMove(target);
    gui::drain();
    // Started before the click, because the click may not return to this code until the menu has
    // closed. Six ticks of 150 ms take about 0.9 s, well within the 5 s wait.
    keys.Start(150);
    sim.MouseClick(wxMOUSE_BTN_RIGHT);
    const bool done = gui::wait_until([&] { return !posted.empty() && posted.back().kind == "svd delete"; }, 5000);
    // Stops the key presses if the wait ran out before the last tick.
    keys.Stop();
    ASSERT_TRUE(done) << "menu not shown or item not chosen";
    // At least two records are needed for the first and the last to be different events: the
    // selection made by the press, then the request from the menu.
    ASSERT_GE(posted.size(), 2u);
    EXPECT_EQ(posted.front().kind, "selected") << "the press selects the row before the menu is built";
    EXPECT_EQ(posted.front().field.get(), find(trees.cta, "SVD 2"));
    EXPECT_EQ(posted.back().field.get(), find(trees.cta, "SVD 2"));
}

TEST_F(FieldTreeTest, DoubleClickOnTheThirdSvdAsksToDeleteIt) {
    load();
    // Opens the ancestors of "SVD 3"; inside a folded branch the row would have no rectangle to
    // click on.
    panel->select_field(find(trees.cta, "SVD 3"));
    wxUIActionSimulator sim;
    sim.MouseMove(row_centre_on_screen(item(trees.cta, "SVD 3")));
    gui::drain();
    sim.MouseDblClick();
    // A double-click may also report a selection, so the wait looks at the latest record and not
    // at the count.
    ASSERT_TRUE(gui::wait_until([&] { return !posted.empty() && posted.back().kind == "svd delete"; }));
    EXPECT_EQ(posted.back().field.get(), find(trees.cta, "SVD 3"));
}

// The tree asks nothing: the main window opens the timing dialog.
TEST_F(FieldTreeTest, DtdGroupPostsItsAddRequestWithoutAsking) {
    load();
    activate(item(trees.cta, "Detailed Timing Descriptors"));
    gui::drain();  // the safety net fails the test on any dialog
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].kind, "dtd add");
    EXPECT_EQ(posted[0].field.get(), find(trees.cta, "Detailed Timing Descriptors"));
    EXPECT_TRUE(posted[0].bytes.empty());
}

TEST_F(FieldTreeTest, EditableRowOpensTheTextEditorAndPostsOnlyAChange) {
    load();
    const wxDataViewItem row = item(trees.base, "Manufacturer ID");
    const wxString message = "Edit Manufacturer ID:\n\nThree-letter PNP ID";
    // Two ways to leave the value alone: confirm the same text, or type another and cancel. Both
    // run before the list is checked, so neither may post.
    wxTEST_DIALOG(activate(row), ExpectTextEdit(message, "Edit Manufacturer ID", "ABC", "ABC"));
    wxTEST_DIALOG(activate(row), ExpectTextEdit(message, "Edit Manufacturer ID", "ABC", "XYZ", wxID_CANCEL));
    gui::drain();
    EXPECT_TRUE(posted.empty());

    // Blanks around the text count as a change and travel as typed.
    wxTEST_DIALOG(activate(row), ExpectTextEdit(message, "Edit Manufacturer ID", "ABC", " ABC "));
    gui::drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].kind, "edited");
    EXPECT_EQ(posted[0].field.get(), find(trees.base, "Manufacturer ID"));
    EXPECT_EQ(posted[0].text, " ABC ");

    // No display text: the editor starts empty.
    posted.clear();
    wxTEST_DIALOG(
        activate(item(trees.base, "Serial Number")),
        ExpectTextEdit("Edit Serial Number:\n\nSerial number, empty when unused", "Edit Serial Number", "", "42"));
    gui::drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].text, "42");
}

TEST_F(FieldTreeTest, CapabilitiesRowOpensItsDialog) {
    load();
    const wxDataViewItem row = item(trees.cta, "Capabilities");
    // The callback only looks at the controls and then confirms. The expected states follow from
    // the node's byte 0x61, and confirming them unchanged must post nothing.
    wxTEST_DIALOG(activate(row), AnswerCapabilities([](CapabilitiesDialog* d) {
                      EXPECT_TRUE(d->check("Basic Audio")->GetValue());
                      EXPECT_TRUE(d->check("YCbCr 4:4:4")->GetValue());
                      EXPECT_FALSE(d->check("Underscan")->GetValue());
                      EXPECT_EQ(d->dtd_spin()->GetValue(), 1);
                  }));
    wxTEST_DIALOG(
        activate(row),
        AnswerCapabilities([](CapabilitiesDialog* d) { d->check("Underscan")->SetValue(true); }, wxID_CANCEL));
    gui::drain();
    EXPECT_TRUE(posted.empty()) << "unchanged or cancelled posts nothing";

    wxTEST_DIALOG(activate(row), AnswerCapabilities([](CapabilitiesDialog* d) {
                      d->check("Basic Audio")->SetValue(false);
                      d->dtd_spin()->SetValue(3);
                  }));
    gui::drain();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].kind, "edited");
    EXPECT_EQ(posted[0].field.get(), find(trees.cta, "Capabilities"));
    // The new value travels as text in the same form as the display value: basic audio is gone and
    // the count went from 1 to 3.
    EXPECT_EQ(posted[0].text, "YCbCr 4:4:4, 3 native DTD(s)");
}

TEST_F(FieldTreeTest, ContextMenuItemsFollowTheRowKind) {
    load();
    const std::vector<std::string> copies = {"Copy Row(s)\tCtrl+C", "Copy Value", "Copy All Visible"};
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> all = copies;
        all.insert(all.end(), extra.begin(), extra.end());
        return all;
    };
    struct Case {
        const char* row;  // nullptr: no selection
        std::vector<std::string> labels;
    };
    const Case cases[] = {
        {nullptr, copies},
        {"Header", copies},
        {"Capabilities", copies},
        {"YCbCr 4:2:0 SVD", with({"-", "Delete Data Block", "Add Data Block..."})},
        {"YCbCr 4:2:0 Capability Map", with({"-", "Delete Data Block", "Add Data Block..."})},
        {"SVD 9", copies},
        {"Video Data Block", with({"-", "Add SVD...", "Delete Data Block", "Make 4:2:0 Capability Map...",
                                   "Make 4:2:0 Video Data Block...", "Add Data Block..."})},
        {"SVD 3", with({"-", "Add SVD...", "Delete SVD"})},
        {"Detailed Timing Descriptors", with({"-", "Add Extension DTD..."})},
        {"Extension DTD 1", with({"-", "Add Extension DTD...", "Delete Extension DTD"})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row ? c.row : "(no selection)");
        if (c.row != nullptr) {
            const wxDataViewItem row = item(trees.cta, c.row).IsOk() ? item(trees.cta, c.row) : item(trees.base, c.row);
            panel->select_field(panel->field_of(row));
        }
        const std::unique_ptr<wxMenu> menu = panel->_build_context_menu();
        EXPECT_EQ(menu_labels(*menu), c.labels);
        EXPECT_EQ(menu->FindItemByPosition(0)->GetId(), wxID_COPY);
        for (const wxMenuItem* it : menu->GetMenuItems()) EXPECT_TRUE(it->IsSeparator() || it->IsEnabled());
    }
}

// --- the editable look

// An editable value is followed by the pencil in its cell (what is drawn and
// what a screen reader reads); Copy takes the value alone.
TEST_F(FieldTreeTest, EditableValuesShowThePencil) {
    load();
    struct Case {
        const char* row;
        bool editable;
    };
    const Case cases[] = {
        {"Manufacturer ID", true}, {"Capabilities", true}, {"Header", false},
        {"Descriptor 1", false},   {"Checksum", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const wxDataViewItem row = item(find(trees.cta, c.row) ? trees.cta : trees.base, c.row);
        const wxString value = tree()->text(row, FieldTreeModel::VALUE);
        wxVariant cell;
        tree()->model().GetValue(cell, row, FieldTreeModel::VALUE);
        EXPECT_EQ(cell.GetString(), c.editable ? value + EDITABLE_MARK : value);
        EXPECT_EQ(tree()->cell_text(row, FieldTreeModel::VALUE), cell.GetString());
        // The other columns are the node's own texts.
        tree()->model().GetValue(cell, row, FieldTreeModel::NAME);
        EXPECT_EQ(cell.GetString(), c.row);
    }
    panel->select_field(find(trees.base, "Manufacturer ID"));
    wxCommandEvent copy;
    panel->_on_copy_value(copy);
    EXPECT_EQ(clipboard_text(), "ABC");
}

// The Field column widens to show the names at their depth, up to its limit,
// and keeps a width the user gave it.
TEST_F(FieldTreeTest, FieldColumnWidensToTheNames) {
    wxDataViewColumn* names = tree()->GetColumn(FieldTreeModel::NAME);
    // GTK gives a column its new width when it lays the view out.
    auto settle = [&](int width) {
        gui::wait_until([&] { return names->GetWidth() == width; });
        gui::drain();
    };
    const int limit = tree()->FromDIP(FieldTreeView::MAX_NAME_WIDTH);
    const int before = names->GetWidth();
    load();
    // The short names need less than the limit; the column only ever widens.
    // (Its first width is GTK's and differs between builds.)
    EXPECT_GE(names->GetWidth(), before);
    EXPECT_LT(names->GetWidth(), limit);

    auto t = FieldTree::create();
    EdidField& root = t->make(NodeKind::cta_block, "CTA-861 Extension Block", 128, 128, {});
    EdidField& blocks = leaf(*t, root, NodeKind::data_blocks, "Data Blocks", 132, 20);
    EdidField& block = leaf(*t, blocks, NodeKind::cta_value, "HDMI Forum EDID Extension Override Data Block", 132, 3);
    const char* longest = "Maximum Fixed Rate Link Bandwidth of Every Lane";
    leaf(*t, block, NodeKind::cta_value, longest, 134, 1);
    panel->populate(trees.base, {t->root_handle()});
    settle(limit);
    // Four levels deep, the name needs more than the limit gives.
    wxClientDC dc(tree());
    dc.SetFont(tree()->GetFont());
    ASSERT_GT(dc.GetTextExtent(longest).x + 4 * tree()->FromDIP(18), limit);
    EXPECT_EQ(names->GetWidth(), limit);

    names->SetWidth(limit + 50);
    settle(limit + 50);
    panel->populate(make_base_tree(), {t->root_handle()});
    gui::wait_until([] { return false; }, 100);
    gui::drain();
    EXPECT_EQ(names->GetWidth(), limit + 50);
}
