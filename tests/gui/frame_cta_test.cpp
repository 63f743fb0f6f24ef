// The CTA-861 editors in the real window: a field of each kind edited by a
// double-click with its dialog answered, Edit > Presets > Force RGB, and the
// data block items of the tree's context menu; each one undo step that
// gives back the exact bytes.

#include <gtest/gtest.h>
#include <wx/choicdlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/textdlg.h>

#include <string>
#include <vector>

#include "../test_support.h"
#include "blocks/cta/cta_parser.h"
#include "document/edit_session.h"
#include "frame_test_support.h"

namespace {

namespace vt = vantrel::testing;
using vantrel::Bytes;
using vantrel::EdidField;
using vantrel::FieldPtr;

// Answers a text dialog with `answer` (or cancels), noting the text it opened with.
class AnswerText : public wxExpectModalBase<wxTextEntryDialog, AnswerText> {
public:
    AnswerText(wxString answer, wxString* opened_with = nullptr, int id = wxID_OK)
        : answer_(std::move(answer)), opened_with_(opened_with), id_(id) {}

protected:
    int OnInvoked(wxTextEntryDialog* dlg) const override {
        if (opened_with_) *opened_with_ = dlg->GetValue();
        dlg->SetValue(answer_);
        return id_;
    }

private:
    wxString answer_;
    wxString* opened_with_;
    int id_;
};

const EdidField* find_named(const EdidField& node, std::string_view name) {
    for (const EdidField* c : node.children) {
        if (c->name == name) return c;
        if (const EdidField* f = find_named(*c, name)) return f;
    }
    return nullptr;
}

class FrameCta : public gui::FrameTest {
protected:
    const Bytes& bytes() const { return *frame->document()->raw; }
    FieldPtr node(std::string_view name) const {
        const EdidField* f = find_named(*frame->document()->extension_blocks.at(0), name);
        EXPECT_TRUE(f) << "no node " << name;
        return f ? f->handle() : FieldPtr();
    }
    FieldPtr node_of_kind(vantrel::NodeKind kind) const {
        const EdidField* f = frame->document()->extension_blocks.at(0)->find(kind);
        EXPECT_TRUE(f);
        return f ? f->handle() : FieldPtr();
    }
    void double_click(const FieldPtr& field) {
        const wxDataViewItem row = frame->tree()->item_of(field.get());
        ASSERT_TRUE(row.IsOk());
        wxDataViewEvent event(wxEVT_DATAVIEW_ITEM_ACTIVATED, frame->tree()->tree(), row);
        frame->tree()->tree()->ProcessWindowEvent(event);
    }
    // Chooses `label` from the row's context menu; false when it has none.
    bool choose(const FieldPtr& field, const wxString& label) {
        frame->tree()->select_field(field.get());
        gui::drain();
        const std::unique_ptr<wxMenu> menu = frame->tree()->_build_context_menu();
        const int id = menu->FindItem(label);
        if (id == wxNOT_FOUND) return false;
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(menu.get());
        menu->ProcessEvent(event);
        return true;
    }
    void undo_once() {
        wxCommandEvent e;
        frame->_on_undo(e);
        gui::drain();
    }
    // The bytes the core's own session makes of `before` with `edit`.
    static Bytes session_result(const Bytes& before, const std::function<void(vantrel::EditSession&)>& edit) {
        vantrel::EditSession s;
        s.open(std::make_shared<Bytes>(before));
        edit(s);
        return *s.document()->raw;
    }
};

const std::string HF = "Vendor-Specific Data Block (HDMI Forum (HDMI 2.x))";

// One editor of each kind on a gaming monitor's EDID: a number with its
// unit, a flag, a code by name, a luminance, an audio descriptor.
TEST_F(FrameCta, DoubleClickEditsEachKindOfField) {
    const Bytes original = vt::read_bytes(vt::corpus_dir() / "071.bin");
    struct Case {
        const char* leaf;
        const char* text;
        std::size_t at;  // the byte the edit writes, from the leaf's first
        std::uint8_t value;
    };
    const Case cases[] = {
        {"Minimum Refresh Rate", "40 Hz", 0, 40},
        {"ALLM", "No", 0, static_cast<std::uint8_t>(original[0xB7] & ~0x02)},
        {"Max FRL Rate", "6 Gbps x 4 lanes", 0, static_cast<std::uint8_t>((original[0xB6] & 0x0F) | 0x30)},
        {"Max Luminance", "1000 cd/m2", 0, 138},
        {"SAD 1: Linear PCM (LPCM)", "LPCM, 2ch, 48 kHz, 24-bit", 2, 0x04},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leaf);
        load_bytes(original);
        const FieldPtr field = node(c.leaf);
        ASSERT_TRUE(field);
        ASSERT_TRUE(field->can_edit());
        wxString opened_with;
        wxTEST_DIALOG(
            {
                double_click(field);
                gui::drain();
            },
            AnswerText(c.text, &opened_with));
        // The dialog opens on the text the row shows.
        EXPECT_EQ(opened_with, to_wx(field->display_value));
        EXPECT_EQ(bytes()[field->byte_offset + c.at], c.value);
        EXPECT_EQ(bytes(), session_result(original, [&](vantrel::EditSession& s) {
                      (void)s.edit_field(*find_named(*s.document()->extension_blocks.at(0), c.leaf), c.text);
                  }));
        EXPECT_EQ(frame->status_text(0), "Field updated");
        undo_once();
        EXPECT_EQ(bytes(), original);
    }
}

TEST_F(FrameCta, ForceRgbFromTheEditMenuIsOneUndoStep) {
    const Bytes original = vt::read_bytes(vt::corpus_dir() / "049.bin");
    load_bytes(original);
    const int id = frame->GetMenuBar()->FindMenuItem("Edit", "Force RGB");
    ASSERT_NE(id, wxNOT_FOUND);
    wxCommandEvent event(wxEVT_MENU, id);
    frame->ProcessWindowEvent(event);
    gui::drain();
    EXPECT_EQ(bytes(), session_result(original, [](vantrel::EditSession& s) {
                  (void)s.apply_preset(*vantrel::find_preset("force-rgb"));
              }));
    EXPECT_NE(bytes(), original);
    EXPECT_EQ(frame->status_text(0), "Force RGB applied");
    EXPECT_EQ(frame->undo_item()->GetItemLabel(), "&Undo Force RGB\tCtrl+Z");
    EXPECT_FALSE(find_named(*frame->document()->extension_blocks.at(0), "YCbCr 4:2:0 Video Data Block"));
    undo_once();
    EXPECT_EQ(bytes(), original);
}

TEST_F(FrameCta, ContextMenuOffersTheDataBlockEdits) {
    load_bytes(vt::read_bytes(vt::corpus_dir() / "049.bin"));
    struct Case {
        FieldPtr row;
        bool add_data_block, add_sad, delete_sad;
    };
    const Case cases[] = {
        {node_of_kind(vantrel::NodeKind::data_blocks), true, false, false},
        {node_of_kind(vantrel::NodeKind::video_data_block), true, false, false},
        {node_of_kind(vantrel::NodeKind::audio_data_block), true, true, false},
        {node_of_kind(vantrel::NodeKind::sad), false, true, true},
        {node_of_kind(vantrel::NodeKind::cta_capabilities), false, false, false},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(c.row);
        SCOPED_TRACE(std::string(c.row->name));
        frame->tree()->select_field(c.row.get());
        gui::drain();
        const std::unique_ptr<wxMenu> menu = frame->tree()->_build_context_menu();
        EXPECT_EQ(menu->FindItem("Add Data Block...") != wxNOT_FOUND, c.add_data_block);
        EXPECT_EQ(menu->FindItem("Add SAD...") != wxNOT_FOUND, c.add_sad);
        EXPECT_EQ(menu->FindItem("Delete SAD") != wxNOT_FOUND, c.delete_sad);
    }
}

TEST_F(FrameCta, AddDataBlockAndSadsThroughTheContextMenu) {
    const Bytes original = vt::read_bytes(vt::corpus_dir() / "049.bin");
    load_bytes(original);

    // Add Data Block...: the hex typed; a cancel changes nothing.
    wxTEST_DIALOG(ASSERT_TRUE(choose(node_of_kind(vantrel::NodeKind::data_blocks), "Add Data Block..."));
                  gui::drain(), AnswerText("E2 00 C0", nullptr, wxID_CANCEL));
    EXPECT_EQ(bytes(), original);
    wxTEST_DIALOG(ASSERT_TRUE(choose(node_of_kind(vantrel::NodeKind::data_blocks), "Add Data Block..."));
                  gui::drain(), AnswerText("E2 00 C0"));
    const Bytes added_block = session_result(original, [](vantrel::EditSession& s) {
        (void)s.add_data_block(*s.document()->extension_blocks.at(0), Bytes{0xE2, 0x00, 0xC0});
    });
    EXPECT_EQ(bytes(), added_block);
    EXPECT_EQ(frame->status_text(0), "Data block added");

    // Add SAD... on the audio data block, opened on a descriptor to change.
    wxString opened_with;
    wxTEST_DIALOG(ASSERT_TRUE(choose(node_of_kind(vantrel::NodeKind::audio_data_block), "Add SAD..."));
                  gui::drain(), AnswerText("AC-3, 6ch, 48 kHz, max 640 kbps", &opened_with));
    EXPECT_EQ(opened_with, "LPCM, 2ch, 32/44.1/48 kHz, 16/20/24-bit");
    EXPECT_EQ(frame->status_text(0), "SAD added");
    const FieldPtr added = node("SAD 2: AC-3");
    ASSERT_TRUE(added);
    EXPECT_EQ(added->display_value, "AC-3, 6ch, 48 kHz, max 640 kbps");

    // Delete SAD asks first.
    wxTEST_DIALOG(ASSERT_TRUE(choose(added, "Delete SAD"));
                  gui::drain(), wxExpectModal<wxMessageDialog>(wxYES).Describe("the delete question"));
    EXPECT_EQ(bytes(), added_block);
    EXPECT_EQ(frame->status_text(0), "SAD deleted");

    // Three steps back to the bytes opened.
    undo_once();
    undo_once();
    undo_once();
    EXPECT_EQ(bytes(), original);
}

// Chooses the rows `picked` of a multiple choice.
class PickSome : public wxExpectModalBase<wxMultiChoiceDialog, PickSome> {
public:
    explicit PickSome(wxArrayInt picked) : picked_(std::move(picked)) {}

protected:
    int OnInvoked(wxMultiChoiceDialog* dlg) const override {
        dlg->SetSelections(picked_);
        // What OK does before the dialog ends: the checks become its selections.
        dlg->TransferDataFromWindow();
        return wxID_OK;
    }

private:
    wxArrayInt picked_;
};

TEST_F(FrameCta, YCbCr420BlocksFromTheVideoBlocksMenu) {
    const Bytes original = vt::read_bytes(vt::corpus_dir() / "071.bin");
    struct Case {
        const char* item;
        vantrel::Ycbcr420Block kind;
        const char* status;
    };
    const Case cases[] = {
        {"Make 4:2:0 Capability Map...", vantrel::Ycbcr420Block::capability_map, "4:2:0 capability map made"},
        {"Make 4:2:0 Video Data Block...", vantrel::Ycbcr420Block::video_data_block, "4:2:0 video data block made"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        load_bytes(original);
        const FieldPtr vdb = node_of_kind(vantrel::NodeKind::video_data_block);
        // The first and third of the block's codes: 118 and 97.
        wxArrayInt picked;
        picked.Add(0);
        picked.Add(2);
        wxTEST_DIALOG(ASSERT_TRUE(choose(vdb, c.item)); gui::drain(), PickSome(picked));
        EXPECT_EQ(bytes(), session_result(original, [&](vantrel::EditSession& s) {
                      (void)s.make_ycbcr420_block(*s.document()->extension_blocks.at(0), c.kind, {118, 97});
                  }));
        EXPECT_NE(bytes(), original);
        EXPECT_EQ(frame->status_text(0), c.status);
        undo_once();
        EXPECT_EQ(bytes(), original);
    }
}

}  // namespace
