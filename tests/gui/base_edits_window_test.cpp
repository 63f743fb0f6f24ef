// The base block's editors in the real window: a range limits leaf by
// double-click, Change Descriptor... on an unused slot (a custom mode through
// the timing dialog, a monitor name through its text), Make Preferred on a
// timing; each one undo step that gives back the exact bytes.

#include <gtest/gtest.h>
#include <wx/choicdlg.h>
#include <wx/dataview.h>
#include <wx/msgdlg.h>
#include <wx/testing.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>

#include "../test_support.h"
#include "document/node_paths.h"
#include "edit_dialogs.h"
#include "frame_test_support.h"
#include "layout/edid_layout.h"
#include "view_events.h"

namespace {

namespace vt = vantrel::testing;
using vantrel::Bytes;
using vantrel::EdidField;
using vantrel::FieldPtr;

constexpr std::array<std::uint8_t, 18> DTD_1080P = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                                    0x2C, 0x45, 0x00, 0x50, 0x1D, 0x74, 0x00, 0x00, 0x1E};
constexpr std::array<std::uint8_t, 18> DTD_720P = {0x01, 0x1D, 0x00, 0x72, 0x51, 0xD0, 0x1E, 0x20, 0x6E,
                                                   0x28, 0x55, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1E};

// EDID 1.4: 1080p, range limits, 720p, a dummy descriptor.
Bytes slots_edid() {
    Bytes b = vt::make_base_block();
    b[20] = 0xA5;
    b[24] = 0x1A;
    std::copy(DTD_1080P.begin(), DTD_1080P.end(), b.begin() + 54);
    const std::array<std::uint8_t, 18> range = {0,  0, 0,    0xFD, 0,    48,   144,  30,   160,
                                                60, 1, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    std::copy(range.begin(), range.end(), b.begin() + 72);
    std::copy(DTD_720P.begin(), DTD_720P.end(), b.begin() + 90);
    b[108 + 3] = vantrel::TAG_DUMMY;
    vt::fix_checksum(b, 0);
    return b;
}

class AnswerChoice : public wxExpectModalBase<wxSingleChoiceDialog, AnswerChoice> {
public:
    AnswerChoice(wxString title, int index, int* offered_first = nullptr)
        : title_(std::move(title)), index_(index), selected_(offered_first) {}

protected:
    int OnInvoked(wxSingleChoiceDialog* dlg) const override {
        EXPECT_EQ(dlg->GetTitle(), title_);
        if (selected_) *selected_ = dlg->GetSelection();
        dlg->SetSelection(index_);
        return wxID_OK;
    }

private:
    wxString title_;
    int index_;
    int* selected_;
};

class AnswerText : public wxExpectModalBase<wxTextEntryDialog, AnswerText> {
public:
    explicit AnswerText(wxString answer, wxString title = "Change Descriptor")
        : answer_(std::move(answer)), title_(std::move(title)) {}

protected:
    int OnInvoked(wxTextEntryDialog* dlg) const override {
        EXPECT_EQ(dlg->GetTitle(), title_);
        dlg->SetValue(answer_);
        return wxID_OK;
    }

private:
    wxString answer_, title_;
};

class AnswerTiming : public wxExpectModalBase<AddDtdDialog, AnswerTiming> {
public:
    explicit AnswerTiming(Bytes* offered) : offered_(offered) {}

protected:
    int OnInvoked(AddDtdDialog* dlg) const override {
        EXPECT_EQ(dlg->GetTitle(), "Detailed Timing in Descriptor Slot");
        *offered_ = dlg->get_dtd_bytes();
        return wxID_OK;
    }

private:
    Bytes* offered_;
};

std::size_t kind_index(vantrel::DescriptorKind kind) {
    for (std::size_t i = 0; i < vantrel::DESCRIPTOR_KINDS.size(); ++i)
        if (vantrel::DESCRIPTOR_KINDS[i].kind == kind) return i;
    return 0;
}

class BaseEditsWindow : public gui::FrameTest {
protected:
    const Bytes& bytes() const { return *frame->document()->raw; }
    FieldPtr at(std::string_view path) const {
        const vantrel::NodePaths paths(*frame->document());
        const EdidField* f = paths.find(path);
        EXPECT_TRUE(f) << "no node " << path;
        return f ? f->handle() : FieldPtr();
    }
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
    void activate(const FieldPtr& field) {
        wxDataViewCtrl* view = frame->tree()->tree();
        wxDataViewEvent event(wxEVT_DATAVIEW_ITEM_ACTIVATED, view, frame->tree()->item_of(field.get()));
        view->ProcessWindowEvent(event);
    }
    void undo_restores(const Bytes& before) {
        EXPECT_TRUE(vantrel::block_checksum_valid(bytes(), 0));
        wxCommandEvent e;
        frame->_on_undo(e);
        gui::drain();
        EXPECT_EQ(bytes(), before);
    }
};

constexpr const char* SLOTS = "EDID Base Block > Descriptor Blocks > ";

TEST_F(BaseEditsWindow, RangeLimitLeafByDoubleClick) {
    const Bytes before = slots_edid();
    load_bytes(before);
    const FieldPtr leaf = at(std::string(SLOTS) + "Monitor Range Limits > Max Vertical Rate");
    wxTEST_DIALOG(
        {
            activate(leaf);
            gui::drain();
        },
        AnswerText("360 Hz", "Edit Max Vertical Rate"));
    EXPECT_EQ(bytes()[72 + 4], 0x02);
    EXPECT_EQ(bytes()[72 + 6], 105);
    EXPECT_EQ(frame->undo_item()->GetItemLabel(), "&Undo Max Vertical Rate edit\tCtrl+Z");
    undo_restores(before);
}

// The leaves of bits by double-click, each answered as typed: the byte
// changes in its bits only and one undo gives it back.
TEST_F(BaseEditsWindow, BitLeavesByDoubleClick) {
    struct Case {
        const char* path;
        const char* title;
        const char* answer;
        std::size_t offset;
        std::uint8_t after;
    };
    const Case cases[] = {
        {"EDID Base Block > Basic Display Parameters > Feature Support > Color Encodings", "Edit Color Encodings",
         "RGB 4:4:4", 24, 0x02},
        {"EDID Base Block > Basic Display Parameters > Feature Support > DPMS Standby", "Edit DPMS Standby", "Yes", 24,
         0x9A},
        {"EDID Base Block > Basic Display Parameters > Video Input Definition > Digital Interface",
         "Edit Digital Interface", "HDMIb", 20, 0xA3},
        {"EDID Base Block > Established Timings > 800x600 @ 60 Hz", "Edit 800x600 @ 60 Hz", "Supported", 35, 0x01},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Bytes before = slots_edid();
        load_bytes(before);
        wxTEST_DIALOG(
            {
                activate(at(c.path));
                gui::drain();
            },
            AnswerText(c.answer, c.title));
        EXPECT_EQ(bytes()[c.offset], c.after);
        undo_restores(before);
    }
}

TEST_F(BaseEditsWindow, ChangeDescriptorPutsACustomModeIntoTheUnusedSlot) {
    const Bytes before = slots_edid();
    load_bytes(before);
    const FieldPtr dummy = at(std::string(SLOTS) + "Dummy Descriptor");
    // A double-click on the unused slot asks the same as the menu item.
    int offered = -1;
    Bytes timing;
    wxTEST_DIALOG(
        {
            activate(dummy);
            gui::drain();
        },
        AnswerChoice("Change Descriptor", static_cast<int>(kind_index(vantrel::DescriptorKind::detailed_timing)),
                     &offered),
        AnswerTiming(&timing));
    EXPECT_EQ(offered, static_cast<int>(kind_index(vantrel::DescriptorKind::dummy)));
    ASSERT_EQ(timing.size(), 18u);
    EXPECT_TRUE(std::equal(timing.begin(), timing.end(), bytes().begin() + 108));
    EXPECT_TRUE(at(std::string(SLOTS) + "Detailed Timing 4"));
    EXPECT_EQ(frame->undo_item()->GetItemLabel(), "&Undo Change Descriptor\tCtrl+Z");
    undo_restores(before);

    // Through the menu, a monitor name in the slot of the second timing.
    wxTEST_DIALOG(
        {
            ASSERT_TRUE(choose(at(std::string(SLOTS) + "Detailed Timing 3"), "Change Descriptor..."));
            gui::drain();
        },
        AnswerChoice("Change Descriptor", static_cast<int>(kind_index(vantrel::DescriptorKind::monitor_name))),
        AnswerText("Bench 27"));
    EXPECT_EQ(bytes()[90 + 3], vantrel::TAG_NAME);
    EXPECT_EQ(at(std::string(SLOTS) + "Monitor Name")->display_value, "Bench 27");
    undo_restores(before);
}

TEST_F(BaseEditsWindow, ChangeDescriptorRefusalsAreSaid) {
    const Bytes before = slots_edid();
    load_bytes(before);
    wxTEST_DIALOG(
        {
            ASSERT_TRUE(choose(at(std::string(SLOTS) + "Detailed Timing 1"), "Change Descriptor..."));
            gui::drain();
        },
        AnswerChoice("Change Descriptor", static_cast<int>(kind_index(vantrel::DescriptorKind::dummy))),
        gui::ExpectBox("The first descriptor holds the preferred timing and stays a detailed timing: make another "
                       "slot the descriptor, or another timing preferred first.",
                       "Error", wxICON_ERROR));
    EXPECT_EQ(bytes(), before);
    wxTEST_DIALOG(
        {
            ASSERT_TRUE(choose(at(std::string(SLOTS) + "Dummy Descriptor"), "Change Descriptor..."));
            gui::drain();
        },
        AnswerChoice("Change Descriptor", static_cast<int>(kind_index(vantrel::DescriptorKind::monitor_serial))),
        AnswerText("far too long a serial"),
        gui::ExpectBox("Text must be at most 13 characters", "Edit Error", wxICON_WARNING));
    EXPECT_EQ(bytes(), before);
}

// The slot's own kind and content again is no edit: no step, no status.
TEST_F(BaseEditsWindow, ChangeDescriptorLeftAsItWasChangesNothing) {
    const Bytes before = slots_edid();
    load_bytes(before);
    frame->SetStatusText("marker", 0);
    Bytes timing;
    wxTEST_DIALOG(
        {
            ASSERT_TRUE(choose(at(std::string(SLOTS) + "Detailed Timing 3"), "Change Descriptor..."));
            gui::drain();
        },
        AnswerChoice("Change Descriptor", static_cast<int>(kind_index(vantrel::DescriptorKind::detailed_timing))),
        AnswerTiming(&timing));
    wxTEST_DIALOG(
        {
            ASSERT_TRUE(choose(at(std::string(SLOTS) + "Dummy Descriptor"), "Change Descriptor..."));
            gui::drain();
        },
        AnswerChoice("Change Descriptor", static_cast<int>(kind_index(vantrel::DescriptorKind::dummy))));
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(frame->history().can_undo());
    EXPECT_EQ(frame->status_text(0), "marker");
}

// A request whose node is of an earlier parse is dropped: no question, no edit.
TEST_F(BaseEditsWindow, StaleRequestsAreDropped) {
    const Bytes before = slots_edid();
    load_bytes(before);
    const FieldPtr dummy = at(std::string(SLOTS) + "Dummy Descriptor");
    const FieldPtr timing = at(std::string(SLOTS) + "Detailed Timing 3");
    load_bytes(before);
    post_view_event(frame->tree(), new DescriptorChangeRequestEvent(dummy));
    post_view_event(frame->tree(), new MakePreferredRequestEvent(timing));
    gui::drain();
    EXPECT_EQ(bytes(), before);
    EXPECT_FALSE(frame->history().can_undo());
}

TEST_F(BaseEditsWindow, MakePreferredMovesTheTimingFirst) {
    const Bytes before = slots_edid();
    load_bytes(before);
    // Only timings offer it.
    frame->tree()->select_field(at(std::string(SLOTS) + "Dummy Descriptor").get());
    gui::drain();
    EXPECT_EQ(frame->tree()->_build_context_menu()->FindItem("Make Preferred"), wxNOT_FOUND);
    ASSERT_TRUE(choose(at(std::string(SLOTS) + "Detailed Timing 3"), "Make Preferred"));
    gui::drain();
    EXPECT_TRUE(std::equal(DTD_720P.begin(), DTD_720P.end(), bytes().begin() + 54));
    EXPECT_TRUE(std::equal(DTD_1080P.begin(), DTD_1080P.end(), bytes().begin() + 72));
    EXPECT_EQ(bytes()[90 + 3], 0xFD);
    EXPECT_EQ(frame->status_text(0), "Detailed Timing 3 moved to the first timing slot");
    EXPECT_EQ(frame->undo_item()->GetItemLabel(), "&Undo Make Preferred\tCtrl+Z");
    undo_restores(before);

    // A CTA-861 block's timing moves to the first slot of its descriptor area.
    Bytes cta = vt::make_cta_block(4);
    std::copy(DTD_1080P.begin(), DTD_1080P.end(), cta.begin() + 4);
    std::copy(DTD_720P.begin(), DTD_720P.end(), cta.begin() + 22);
    vt::fix_checksum(cta, 0);
    const Bytes two = vt::make_edid({cta});
    load_bytes(two);
    ASSERT_TRUE(
        choose(at("CTA-861 Extension Block > Detailed Timing Descriptors > Extension DTD 2"), "Make Preferred"));
    gui::drain();
    EXPECT_TRUE(std::equal(DTD_720P.begin(), DTD_720P.end(), bytes().begin() + 128 + 4));
    EXPECT_TRUE(std::equal(DTD_1080P.begin(), DTD_1080P.end(), bytes().begin() + 128 + 22));
    EXPECT_TRUE(vantrel::block_checksum_valid(bytes(), 128));
    undo_restores(two);
}

}  // namespace
