// The window's edits of the block structure, driven as the menus and the
// tree's context menu drive them, every question answered in-process: Fix
// Checksums, Add Extension Block, Delete Block, and the CTA-861 block offered
// for a timing no block has room for. Each is undone to the exact bytes.

#include <gtest/gtest.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>

#include <array>
#include <numeric>
#include <string>

#include "../test_support.h"
#include "document/block_structure.h"
#include "edit_dialogs.h"
#include "frame_test_support.h"

namespace {

namespace vt = vantrel::testing;
using vantrel::Bytes;
using vantrel::FieldPtr;

constexpr std::array<std::uint8_t, 18> DTD_720P = {0x01, 0x1D, 0x00, 0x72, 0x51, 0xD0, 0x1E, 0x20, 0x6E,
                                                   0x28, 0x55, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1E};

bool every_block_sums_to_zero(const Bytes& b) {
    for (std::size_t s = 0; s + 128 <= b.size(); s += 128)
        if (std::accumulate(b.begin() + long(s), b.begin() + long(s + 128), 0u) % 256u != 0) return false;
    return true;
}

// A box with this text, caption and style (a question by default), answered `answer`.
class Question : public wxExpectModal<wxMessageDialog> {
public:
    Question(wxString message, wxString caption, int answer, long style = wxYES_NO | wxICON_QUESTION)
        : wxExpectModal<wxMessageDialog>(answer),
          message_(std::move(message)),
          caption_(std::move(caption)),
          style_(style) {}

protected:
    int OnInvoked(wxMessageDialog* dlg) const override {
        EXPECT_EQ(dlg->GetMessage(), message_);
        EXPECT_EQ(dlg->GetCaption(), caption_);
        EXPECT_EQ(dlg->GetMessageDialogStyle() & (wxICON_MASK | wxYES_NO | wxOK), style_);
        return wxExpectModal<wxMessageDialog>::OnInvoked(dlg);
    }

private:
    wxString message_, caption_;
    long style_;
};

class FrameBlocks : public gui::FrameTest {
protected:
    const Bytes& bytes() const { return *frame->document()->raw; }
    const Bytes& shown() const { return frame->hex()->data(); }
    void menu(int id) {
        wxCommandEvent e(wxEVT_MENU, id);
        frame->ProcessWindowEvent(e);
        gui::drain();
    }
    void undo() {
        wxCommandEvent e;
        frame->_on_undo(e);
        gui::drain();
    }
    // Chooses `label` from the context menu of `node`'s row; false when it has none.
    bool choose(const vantrel::EdidField& node, const wxString& label) {
        frame->tree()->select_field(&node);
        gui::drain();
        const std::unique_ptr<wxMenu> m = frame->tree()->_build_context_menu();
        const int id = m->FindItem(label);
        if (id == wxNOT_FOUND) return false;
        wxCommandEvent event(wxEVT_MENU, id);
        event.SetEventObject(m.get());
        m->ProcessEvent(event);
        return true;
    }
};

TEST_F(FrameBlocks, FixChecksumsMakesThemRightAsOneStep) {
    Bytes b = vt::make_edid({vt::make_cta_block(4), vt::make_displayid_block(0x20, {}, 0)});
    b[127] ^= 0x40;
    b[255] ^= 0x01;
    b[256 + 5] ^= 0x07;  // the DisplayID section's checksum
    load_bytes(b);
    EXPECT_EQ(frame->status_text(2), "Checksum: INVALID");
    menu(frame->fix_checksums_id());
    EXPECT_TRUE(every_block_sums_to_zero(bytes()));
    EXPECT_EQ(std::accumulate(bytes().begin() + 257, bytes().begin() + 262, 0u) % 256u, 0u);
    EXPECT_EQ(shown(), bytes());
    EXPECT_EQ(frame->status_text(2), "Checksum: Valid");
    EXPECT_EQ(frame->status_text(0), "Checksums fixed");
    EXPECT_EQ(frame->undo_item()->GetItemLabel(), "&Undo Fix Checksums\tCtrl+Z");
    undo();
    EXPECT_EQ(bytes(), b);
    // All right: nothing to undo, and the status bar says so.
    menu(frame->fix_checksums_id());
    menu(frame->fix_checksums_id());
    EXPECT_EQ(frame->status_text(0), "Every checksum is right: nothing to fix.");
}

TEST_F(FrameBlocks, AddEveryKindOfBlockThenUndo) {
    const Bytes b = vt::make_edid({vt::make_cta_block(4)});
    load_bytes(b);
    for (const vantrel::NewBlockName& n : vantrel::NEW_BLOCK_NAMES) menu(frame->add_block_id(n.kind));
    ASSERT_EQ(bytes().size(), b.size() + 3 * 128);
    EXPECT_EQ(bytes()[126], 4);
    EXPECT_EQ(bytes()[256], 0x02);
    EXPECT_EQ(bytes()[384 + 1], 0x13);
    EXPECT_EQ(bytes()[512 + 1], 0x20);
    EXPECT_TRUE(every_block_sums_to_zero(bytes()));
    EXPECT_EQ(shown(), bytes());
    EXPECT_EQ(frame->document()->extension_blocks.size(), 4u);
    EXPECT_EQ(frame->status_text(0), "DisplayID 2.0 block added as block 4");
    EXPECT_EQ(frame->status_text(1), "640 bytes, 4 extension(s)");
    for (int i = 0; i < 3; ++i) undo();
    EXPECT_EQ(bytes(), b);
    EXPECT_EQ(shown(), b);
    EXPECT_EQ(frame->document()->extension_blocks.size(), 1u);
    EXPECT_FALSE(frame->history().modified());
}

TEST_F(FrameBlocks, DeleteBlockFromTheRootsMenuAsksFirst) {
    const Bytes cta = vt::make_cta_block(4);
    const Bytes did = vt::make_displayid_block(0x12, {}, 0);
    const Bytes b = vt::make_edid({cta, did});
    load_bytes(b);
    // Only an extension block's root offers it.
    EXPECT_FALSE(choose(*frame->document()->base_block, "Delete Block"));
    const FieldPtr root = frame->document()->extension_blocks[0];
    const wxString question = "Delete block 1, " + to_wx(root->name) + "?";
    ASSERT_TRUE(choose(*root, "Delete Block"));
    wxTEST_DIALOG(gui::drain(), Question(question, "Delete Block", wxID_NO));
    EXPECT_EQ(bytes(), b);
    ASSERT_TRUE(choose(*frame->document()->extension_blocks[0], "Delete Block"));
    wxTEST_DIALOG(gui::drain(), Question(question, "Delete Block", wxID_YES));
    EXPECT_EQ(bytes(), vt::make_edid({did}));
    EXPECT_EQ(shown(), bytes());
    EXPECT_EQ(frame->status_text(0), "Block 1 deleted");
    ASSERT_EQ(frame->document()->extension_blocks.size(), 1u);
    EXPECT_TRUE(frame->document()->extension_blocks[0]->is(vantrel::NodeKind::displayid_block));
    undo();
    EXPECT_EQ(bytes(), b);
    EXPECT_EQ(shown(), b);
}

TEST_F(FrameBlocks, ATimingWithoutRoomIsOfferedANewCtaBlock) {
    Bytes cta = vt::make_cta_block(4);
    for (std::size_t slot = 4; slot + 18 <= 127; slot += 18)
        std::copy(DTD_720P.begin(), DTD_720P.end(), cta.begin() + long(slot));
    vt::fix_checksum(cta, 0);
    const Bytes b = vt::make_edid({cta});
    load_bytes(b);
    const wxString offer =
        "No CTA-861 block has room for the timing.\n\nAdd a CTA-861 block for it? The block and the timing are two "
        "steps to undo.";
    const auto request = [this] {
        const vantrel::EdidField* group = frame->document()->extension_blocks[0]->find(vantrel::NodeKind::cta_dtds);
        post_view_event(frame->tree(),
                        new DtdAddRequestEvent(group->handle(), Bytes(DTD_720P.begin(), DTD_720P.end())));
    };
    request();
    wxTEST_DIALOG(gui::drain(), Question(offer, "Add Extension DTD", wxID_NO));
    EXPECT_EQ(bytes(), b);
    request();
    wxTEST_DIALOG(gui::drain(), Question(offer, "Add Extension DTD", wxID_YES));
    ASSERT_EQ(bytes().size(), 384u);
    EXPECT_EQ(bytes()[126], 2);
    EXPECT_TRUE(std::equal(DTD_720P.begin(), DTD_720P.end(), bytes().begin() + 256 + 4));
    EXPECT_TRUE(every_block_sums_to_zero(bytes()));
    EXPECT_EQ(frame->status_text(0), "CTA-861 block 2 added with the timing");
    undo();
    undo();
    EXPECT_EQ(bytes(), b);
    EXPECT_EQ(shown(), b);
}

// The timing dialog: its title checked, `change` run on it, then `answer`.
class TimingDialog : public wxExpectModalBase<AddDtdDialog, TimingDialog> {
public:
    TimingDialog(wxString title, int answer, std::function<void(AddDtdDialog*)> change = {})
        : title_(std::move(title)), answer_(answer), change_(std::move(change)) {}

protected:
    int OnInvoked(AddDtdDialog* dlg) const override {
        EXPECT_EQ(dlg->GetTitle(), title_);
        if (change_) change_(dlg);
        return answer_;
    }

private:
    wxString title_;
    int answer_;
    std::function<void(AddDtdDialog*)> change_;
};

TEST_F(FrameBlocks, DisplayIdTimingsAddedEditedAndDeletedFromTheTree) {
    const Bytes b = vt::make_edid({vt::make_displayid_block(0x20, {}, 0)});
    load_bytes(b);
    const auto kind = [this](vantrel::NodeKind k) { return frame->document()->extension_blocks[0]->find(k); };
    ASSERT_TRUE(choose(*frame->document()->extension_blocks[0], "Add DisplayID Timing..."));
    wxTEST_DIALOG(gui::drain(), TimingDialog("Add DisplayID Timing", wxID_OK));
    // The dialog's starting timing, 1920x1080 at 148.5 MHz, as type VII: the clock in kHz less one.
    EXPECT_EQ(bytes()[128 + 5], 0x22);
    EXPECT_EQ(bytes()[128 + 8] | bytes()[128 + 9] << 8 | bytes()[128 + 10] << 16, 148499);
    EXPECT_TRUE(every_block_sums_to_zero(bytes()));
    EXPECT_EQ(frame->status_text(0), "DisplayID timing added");
    const Bytes added = bytes();

    const vantrel::EdidField* timing = kind(vantrel::NodeKind::displayid_timing);
    ASSERT_NE(timing, nullptr);
    EXPECT_EQ(to_wx(timing->display_value), "1920x1080p @ 60.00 Hz, 148.50 MHz");
    ASSERT_TRUE(choose(*timing, "Edit Timing..."));
    wxTEST_DIALOG(gui::drain(), TimingDialog("Edit DisplayID Timing", wxID_OK,
                                             [](AddDtdDialog* d) { d->_h_active->SetValue(1600); }));
    EXPECT_EQ(bytes()[128 + 12] | bytes()[128 + 13] << 8, 1599);
    EXPECT_EQ(frame->status_text(0), "Timing updated");

    timing = kind(vantrel::NodeKind::displayid_timing);
    ASSERT_TRUE(choose(*timing, "Delete DisplayID Timing"));
    wxTEST_DIALOG(gui::drain(),
                  Question("Delete " + to_wx(timing->display_value) + "?", "Delete DisplayID Timing", wxID_YES));
    EXPECT_EQ(bytes()[128 + 7], 0);  // the data block is left without timings
    EXPECT_EQ(kind(vantrel::NodeKind::displayid_timing), nullptr);
    EXPECT_TRUE(every_block_sums_to_zero(bytes()));
    undo();
    undo();
    EXPECT_EQ(bytes(), added);
    undo();
    EXPECT_EQ(bytes(), b);
    EXPECT_EQ(shown(), b);
}

// A timing the dialog's ranges cannot hold is not opened in it; the box says why.
TEST_F(FrameBlocks, ATimingTooWideForTheDialogSaysWhy) {
    Bytes data = {0x03, 0x00, 20};
    Bytes t(20, 0);
    t[0] = 0xF7;  // 68600 steps of 10 kHz less one: 686 MHz
    t[1] = 0x0B;
    t[2] = 0x01;
    t[4] = 0x3F;  // 2880 x 1600
    t[5] = 0x0B;
    t[12] = 0x3F;
    t[13] = 0x06;
    data.insert(data.end(), t.begin(), t.end());
    const Bytes b = vt::make_edid({vt::make_displayid_block(0x12, data, 23)});
    load_bytes(b);
    const vantrel::EdidField* timing =
        frame->document()->extension_blocks[0]->find(vantrel::NodeKind::displayid_timing);
    ASSERT_NE(timing, nullptr);
    ASSERT_TRUE(choose(*timing, "Edit Timing..."));
    wxTEST_DIALOG(gui::drain(),
                  Question("Timing 1 cannot be opened in the timing dialog: its pixel clock of 686.000 MHz "
                           "is above the 655.35 MHz a detailed timing descriptor holds.\n\nvantrel-cli "
                           "set --edit-dtd takes a formula for it (cvt-rb2:7680x4320@60).",
                           "Edit Timing", wxID_OK, wxOK | wxICON_INFORMATION));
    EXPECT_EQ(bytes(), b);
}

}  // namespace
