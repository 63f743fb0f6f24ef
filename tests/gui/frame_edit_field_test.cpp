// Edit > Edit Field... (F2) and Enter on the tree's selected row: the row's
// editor or dialog, an edit that undo takes back to the exact bytes, and on
// a read-only row the reason in the status bar.
#include <gtest/gtest.h>
#include <wx/textdlg.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <string>

#include "../test_support.h"
#include "edit_dialogs.h"
#include "frame_test_support.h"

namespace {

namespace vt = vantrel::testing;
using vantrel::Bytes;
using vantrel::EdidField;
using vantrel::NodeKind;

// The text editor of a field, answered with `value`.
class AnswerFieldEditor : public wxExpectModalBase<wxTextEntryDialog, AnswerFieldEditor> {
public:
    AnswerFieldEditor(wxString caption, wxString value) : caption_(std::move(caption)), value_(std::move(value)) {}

protected:
    int OnInvoked(wxTextEntryDialog* dlg) const override {
        EXPECT_EQ(dlg->GetTitle(), caption_);
        dlg->SetValue(value_);
        return wxID_OK;
    }

private:
    wxString caption_, value_;
};

class CancelTimingDialog : public wxExpectModalBase<AddDtdDialog, CancelTimingDialog> {
protected:
    int OnInvoked(AddDtdDialog*) const override { return wxID_CANCEL; }
};

class EditField : public gui::FrameTest {
protected:
    void SetUp() override {
        gui::FrameTest::SetUp();
        original = gui::read_file(std::filesystem::path(VANTREL_SAMPLES_DIR) / "office27-dp.bin");
        load_bytes(original);
    }

    const EdidField& node(NodeKind kind, std::size_t block = 0) const {
        const vantrel::EdidData& doc = *frame->document();
        const EdidField& root = block == 0 ? *doc.base_block : *doc.extension_blocks.at(block - 1);
        const EdidField* found = root.is(kind) ? &root : root.find(kind);
        EXPECT_NE(found, nullptr);
        return found ? *found : root;
    }
    void select(const EdidField& field) {
        frame->tree()->select_field(&field);
        gui::drain();
    }
    void menu(int id) {
        wxCommandEvent event(wxEVT_MENU, id);
        frame->ProcessWindowEvent(event);
        gui::drain();
    }
    void press(int key) {
        wxUIActionSimulator sim;
        sim.Char(key);
        gui::wait_until([] { return false; }, 60);
        gui::drain();
    }
    wxString status() const { return frame->status_text(0); }

    Bytes original;
};

TEST_F(EditField, OnAReadOnlyRowTheStatusBarSaysWhy) {
    struct Case {
        NodeKind kind;
        std::size_t block;
        const char* status;
    };
    const Case cases[] = {
        {NodeKind::header, 0, "Header cannot be edited: it is the fixed header that starts every EDID"},
        {NodeKind::checksum, 1,
         "Checksum cannot be edited: it is the block's checksum, computed from its bytes, and every edit keeps it "
         "right"},
        {NodeKind::layout_value, 1,
         "DTD Offset cannot be edited: it is computed from where the block's data lies, and the edits that add or "
         "remove data keep it right"},
        {NodeKind::timing_detail, 0,
         "Pixel Clock cannot be edited: it is part of a detailed timing: Edit Timing... on the timing changes it"},
        {NodeKind::descriptor_slots, 0, "Descriptor Blocks cannot be edited: it is a group: edit the fields under it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        frame->SetStatusText("marker", 0);
        select(node(c.kind, c.block));
        menu(frame->edit_field_id());
        EXPECT_EQ(status(), c.status);
        EXPECT_EQ(*frame->document()->raw, original);
    }
}

TEST_F(EditField, WithNoRowSelectedItAsksForOne) {
    frame->tree()->tree()->UnselectAll();
    menu(frame->edit_field_id());
    EXPECT_EQ(status(), "Select a field in the tree to edit it");
}

// F2 from the hex view and Enter in the tree open the selected row's editor;
// the edit is one step that undo takes back.
TEST_F(EditField, F2AndEnterOpenTheEditorOfTheSelectedRow) {
    for (const bool enter : {false, true}) {
        SCOPED_TRACE(enter ? "Enter" : "F2");
        select(node(NodeKind::manufacturer_id));
        frame->Raise();
        if (enter)
            frame->tree()->tree()->SetFocus();
        else
            frame->hex()->SetFocus();
        gui::drain();
        wxTEST_DIALOG(press(enter ? WXK_RETURN : WXK_F2), AnswerFieldEditor("Edit Manufacturer ID", "XYZ"));
        const unsigned word = (24u << 10) | (25u << 5) | 26u;
        EXPECT_EQ((*frame->document()->raw)[8], word >> 8);
        EXPECT_EQ((*frame->document()->raw)[9], word & 0xFF);
        EXPECT_TRUE(vantrel::block_checksum_valid(*frame->document()->raw, 0));
        menu(wxID_UNDO);
        EXPECT_EQ(*frame->document()->raw, original);
    }
}

// A timing of the base block has no value of its own: the timing dialog edits it.
TEST_F(EditField, OnABaseBlockTimingItOpensTheTimingDialog) {
    select(node(NodeKind::detailed_timing));
    wxTEST_DIALOG(menu(frame->edit_field_id()), CancelTimingDialog());
    EXPECT_EQ(*frame->document()->raw, original);
}

}  // namespace
