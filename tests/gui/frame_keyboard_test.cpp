// The window without a mouse: the hex view's cursor, selection and typing
// under simulated keys, Tab between the views; and the Problems pane, whose
// findings select their node and tint their bytes.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <wx/evtloop.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/textdlg.h>
#include <wx/uiaction.h>

#include <filesystem>
#include <functional>
#include <string>

#include "../test_support.h"
#include "check/edid_check.h"
#include "frame_test_support.h"
#include "problems_panel.h"

namespace {

namespace vt = vantrel::testing;
using vantrel::Bytes;

// Bytes 8 and 9 hold 0x0443, high byte first, whose five-bit groups 1, 2, 3 spell ABC; bytes 10
// and 11 hold product 0x1234, low byte first. The checksum of block 0 is recomputed after the
// patch, because a document with a wrong checksum opens the Problems pane by itself.
Bytes two_block_edid() {
    Bytes b = gui::read_file(std::filesystem::path(VANTREL_SAMPLES_DIR) / "office27-dp.bin");
    vt::put(b, 8, {0x04, 0x43, 0x34, 0x12});
    vt::fix_checksum(b, 0);
    return b;
}

// The byte editor, answered with `value`.
class AnswerByteEditor : public wxExpectModalBase<wxTextEntryDialog, AnswerByteEditor> {
public:
    // The value is the text as a user would type it, so "1F" stands for 0x1F.
    explicit AnswerByteEditor(const wxString& value) : value_(value) {}

protected:
    // wxTEST_DIALOG calls this in place of showing the dialog. The expected title is fixed, so the
    // class fits only a test whose cursor stands on byte 0x11. The return value is what the
    // program gets back from ShowModal, so the edit goes ahead as after a click on OK.
    int OnInvoked(wxTextEntryDialog* dlg) const override {
        EXPECT_EQ(dlg->GetTitle(), "Edit Byte 0x0011");
        dlg->SetValue(value_);
        return wxID_OK;
    }

private:
    wxString value_;
};

// Each test starts with the two-block EDID loaded, the hex view focused and the cursor on byte 0.
class HexKeyboard : public gui::FrameTest {
protected:
    // The base class creates the window, so it must run first. Simulated keys go to whichever
    // window has the focus, so the frame is raised, the hex view focused and the events drained
    // before a test sends its first key.
    void SetUp() override {
        gui::FrameTest::SetUp();
        load_bytes(two_block_edid());
        frame->Raise();
        frame->hex()->SetFocus();
        gui::drain();
    }
    // One key press, and the events it causes.
    void press(int key, int modifiers = wxMOD_NONE) {
        wxUIActionSimulator sim;
        sim.Char(key, modifiers);
        // The condition is never true, so this is a plain wait that gives the key time to come
        // back through the window system before the queue is drained.
        gui::wait_until([] { return false; }, 60);
        gui::drain();
    }
    long cursor() const { return frame->hex()->cursor(); }
    // Gives the text of column 0, or an empty string when no row is selected.
    wxString selected_row() const {
        FieldTreeView* t = frame->tree()->tree();
        return t->GetSelection().IsOk() ? t->text(t->GetSelection(), 0) : wxString();
    }
};

TEST_F(HexKeyboard, KeysMoveTheCursorAndTheTreeFollows) {
    ASSERT_TRUE(frame->hex()->HasFocus());
    EXPECT_EQ(cursor(), 0);
    struct Move {
        int key, modifiers;
        // The expected cursor after the move, or -1 where it depends on the height of the window.
        long cursor;
    };
    // Each row starts where the one before ended: 0, 1, 17, then End and Home give the ends 31 and
    // 16 of that row. Left crosses into the row above at 15, and Up in the first row stays there.
    // Ctrl+End goes to 255, the last of 256 bytes, where Right has no effect.
    const Move moves[] = {
        {WXK_RIGHT, 0, 1},     {WXK_DOWN, 0, 17},
        {WXK_END, 0, 31},      {WXK_HOME, 0, 16},
        {WXK_LEFT, 0, 15},     {WXK_UP, 0, 15},
        {WXK_PAGEDOWN, 0, -1}, {WXK_END, wxMOD_CONTROL, 255},
        {WXK_RIGHT, 0, 255},   {WXK_HOME, wxMOD_CONTROL, 0},
        {WXK_UP, 0, 0},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.key);
        const long before = cursor();
        press(m.key, m.modifiers);
        if (m.cursor >= 0) {
            EXPECT_EQ(cursor(), m.cursor);
        } else {
            // A page moves by whole rows and keeps the column.
            EXPECT_GT(cursor(), before);
            EXPECT_EQ(cursor() % 16, before % 16);
        }
        // A move without Shift leaves a selection of one byte, the one under the cursor.
        EXPECT_EQ(frame->hex()->get_selection(), std::make_pair(cursor(), 1L));
    }
    // The tree follows the cursor as it follows a mouse selection.
    press(WXK_RIGHT);
    press(WXK_RIGHT);
    press(WXK_RIGHT);
    press(WXK_RIGHT);
    press(WXK_RIGHT);
    press(WXK_RIGHT);
    press(WXK_RIGHT);
    press(WXK_RIGHT);  // byte 8
    EXPECT_EQ(selected_row(), "Manufacturer ID");

    // Shift extends the selection from where it began.
    press(WXK_RIGHT, wxMOD_SHIFT);
    // The anchor is byte 8. Shift+Right moves the cursor to 9 and Shift+Down to 25, and bytes 8 to
    // 25 make 18.
    press(WXK_DOWN, wxMOD_SHIFT);
    EXPECT_EQ(frame->hex()->get_selection(), std::make_pair(8L, 18L));
    // Home goes to the start of the cursor's row, byte 16, so the selection shrinks to bytes 8 to
    // 16, which is 9.
    press(WXK_HOME, wxMOD_SHIFT);
    EXPECT_EQ(frame->hex()->get_selection(), std::make_pair(8L, 9L));
    EXPECT_EQ(selected_row(), "Manufacturer ID");

    // The cursor row scrolls into view.
    load_bytes([&] {
        Bytes b = two_block_edid();
        // 4096 bytes make 256 rows of 16, more than the window shows, so the last row is row 255.
        b.resize(4096, 0x11);
        return b;
    }());
    press(WXK_END, wxMOD_CONTROL);
    int top = 0;
    frame->hex()->GetViewStart(nullptr, &top);
    // The integer division counts whole rows only, so top + rows >= 256 means that row 255 is
    // fully in view.
    const int rows = frame->hex()->GetClientSize().y / frame->hex()->line_height();
    EXPECT_GT(top, 0);
    EXPECT_LE(top, 255);
    EXPECT_GE(top + rows, 256);
}

TEST_F(HexKeyboard, TypingTwoDigitsWritesTheByteAsOneUndoStep) {
    press(WXK_RIGHT, 0);
    press(WXK_RIGHT, 0);
    press(WXK_RIGHT, 0);
    press(WXK_RIGHT, 0);
    press(WXK_RIGHT, 0);
    press(WXK_RIGHT, 0);
    press(WXK_RIGHT, 0);
    press(WXK_RIGHT, 0);
    press(WXK_RIGHT, 0);
    press(WXK_RIGHT, 0);  // byte 10, the product code's low byte
    // This copies the bytes and not the shared pointer, so the edits below cannot change it.
    const Bytes original = *frame->document()->raw;
    press('a');
    // The first digit is held as its value, here 10, and the document stays as it was until the
    // second digit comes.
    EXPECT_EQ(frame->hex()->pending_digit(), 10);
    EXPECT_EQ(*frame->document()->raw, original);
    press('B');
    // The digits a and B give 10 * 16 + 11 = 0xAB; upper and lower case count the same.
    ASSERT_TRUE(gui::wait_until([&] { return (*frame->document()->raw)[10] == 0xAB; }));
    EXPECT_EQ(cursor(), 11);
    press('5');
    press('6');
    ASSERT_TRUE(gui::wait_until([&] { return (*frame->document()->raw)[11] == 0x56; }));
    // The edit also brings the checksum byte of block 0 up to date.
    EXPECT_TRUE(vantrel::block_checksum_valid(*frame->document()->raw, 0));
    EXPECT_EQ(frame->status_text(0), "Byte 0x000B updated to 0x56");

    // Escape drops a half-typed byte; other characters do nothing.
    press('c');
    press(WXK_ESCAPE);
    // -1 means that no half-typed byte is waiting.
    EXPECT_EQ(frame->hex()->pending_digit(), -1);
    press('x');
    EXPECT_EQ(cursor(), 12);

    // One step a byte.
    wxCommandEvent e;
    // The first undo takes back byte 11 and leaves 0xAB in byte 10. After the second the whole
    // buffer equals the copy, so the checksum byte goes back with its edit.
    frame->_on_undo(e);
    gui::drain();
    EXPECT_EQ((*frame->document()->raw)[11], original[11]);
    EXPECT_EQ((*frame->document()->raw)[10], 0xAB);
    frame->_on_undo(e);
    gui::drain();
    EXPECT_EQ(*frame->document()->raw, original);
}

// Keys that come faster than the window reloads queue up behind the reloads:
// each byte still lands where it was typed, in order, as its own step.
TEST_F(HexKeyboard, ABurstOfDigitsWritesEveryByteInOrder) {
    for (int i = 0; i < 12; ++i) press(WXK_RIGHT);  // byte 12, the serial number
    ASSERT_EQ(cursor(), 12);
    const Bytes original = *frame->document()->raw;
    wxUIActionSimulator sim;
    for (const char key : std::string("DEADbeef")) sim.Char(key);
    ASSERT_TRUE(gui::wait_until([&] { return (*frame->document()->raw)[15] == 0xEF; }));
    gui::drain();
    Bytes expected = original;
    expected[12] = 0xDE;
    expected[13] = 0xAD;
    expected[14] = 0xBE;
    expected[15] = 0xEF;
    unsigned sum = 0;
    for (std::size_t i = 0; i < 127; ++i) sum += expected[i];
    expected[127] = static_cast<std::uint8_t>(-sum);
    EXPECT_EQ(*frame->document()->raw, expected);
    EXPECT_EQ(cursor(), 16);
    EXPECT_EQ(frame->status_text(0), "Byte 0x000F updated to 0xEF");

    wxCommandEvent e;
    for (int step = 0; step < 4; ++step) frame->_on_undo(e);
    gui::drain();
    EXPECT_EQ(*frame->document()->raw, original);
    EXPECT_FALSE(frame->history().can_undo());
}

// The box a typed byte raised, up while the test types on: its text is the
// box's own alone, and the keys typed while it is up land nowhere.
class BoxWhileTyping : public wxExpectModal<wxMessageDialog> {
public:
    BoxWhileTyping(const wxString& message, const wxString& caption, std::function<void()> during)
        : wxExpectModal<wxMessageDialog>(wxID_OK), message_(message), caption_(caption), during_(std::move(during)) {}

protected:
    int OnInvoked(wxMessageDialog* dlg) const override {
        EXPECT_EQ(dlg->GetMessage(), message_);
        EXPECT_EQ(dlg->GetExtendedMessage(), "");
        EXPECT_EQ(dlg->GetCaption(), caption_);
        during_();
        return wxExpectModal<wxMessageDialog>::OnInvoked(dlg);
    }

private:
    wxString message_, caption_;
    std::function<void()> during_;
};

// A burst whose first byte raises a box (a refusal: the base block's
// checksum; a warning: a broken header): the digits typed after it, those
// the window had taken already and those typed while the box is up, are
// dropped and counted in the status bar; none lands in the bytes or in the
// box, and the cursor waits after the byte. Typing after the box lands
// again. The test runs inside an event loop of its own, as the program does.
TEST_F(HexKeyboard, ABoxMidBurstDropsTheDigitsTypedAfterIt) {
    wxGUIEventLoop loop;
    wxEventLoopActivator active(&loop);
    const Bytes original = *frame->document()->raw;
    struct Case {
        const char* what;
        long at;
        wxString message, caption;
        std::uint8_t written;  // what the byte holds after the box
        // Then a key, and two digits that land at `then_at`.
        int then_key;
        long then_at;
        std::uint8_t then_value;
    };
    const Case cases[] = {
        {"refusal", 0x7F, to_wx(*vantrel::computed_byte_reason(original, 0x7F)), "Edit Error", original[0x7F],
         WXK_RIGHT, 0x81, 0x04},
        // Typed over again, the header is right and warns no more.
        {"warning", 0x00, to_wx(vantrel::MSG_HEADER_INVALID), "Invalid EDID Header", 0x12, WXK_LEFT, 0x00, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        load_bytes(original);
        press(WXK_HOME, wxMOD_CONTROL);
        for (long row = 0; row < c.at / 16; ++row) press(WXK_DOWN);
        if (c.at % 16 == 15) press(WXK_END);
        ASSERT_EQ(cursor(), c.at);

        wxUIActionSimulator sim;
        for (const char key : std::string("12345678")) sim.Char(key);
        bool box = false;
        wxTEST_DIALOG(ASSERT_TRUE(gui::wait_until([&] { return box; })), BoxWhileTyping(c.message, c.caption, [&] {
                          box = true;
                          // The six digits after the byte, then seven more typed with the box up.
                          EXPECT_TRUE(gui::wait_until([&] { return frame->hex()->dropped_digits() == 6; }));
                          for (const char key : std::string("9ABCDEF")) sim.Char(key);
                          EXPECT_TRUE(gui::wait_until([&] { return frame->hex()->dropped_digits() == 13; }));
                      }));
        gui::wait_until([] { return false; }, 60);
        gui::drain();
        Bytes expected = original;
        expected[static_cast<std::size_t>(c.at)] = c.written;
        vt::fix_checksum(expected, 0);
        EXPECT_EQ(*frame->document()->raw, expected);
        EXPECT_EQ(frame->history().can_undo(), expected != original);
        EXPECT_EQ(frame->hex()->pending_digit(), -1);
        EXPECT_EQ(cursor(), c.at + 1);
        EXPECT_EQ(
            frame->status_text(0),
            wxString::Format("Byte 0x%04lX stopped the typing: the 13 hex digits typed after it were dropped.", c.at));

        press(c.then_key);
        for (const char digit : fmt::format("{:02X}", c.then_value)) press(digit);
        ASSERT_TRUE(gui::wait_until(
            [&] { return (*frame->document()->raw)[static_cast<std::size_t>(c.then_at)] == c.then_value; }));
        EXPECT_EQ(frame->status_text(0),
                  wxString::Format("Byte 0x%04lX updated to 0x%02X", c.then_at, unsigned{c.then_value}));
    }
}

TEST_F(HexKeyboard, EnterOpensTheByteEditorAtTheCursor) {
    press(WXK_DOWN);
    press(WXK_RIGHT);  // byte 0x11, the year of manufacture
    // The key press runs inside the macro because the dialog opens while the press drains its
    // events. The answer is read as hex.
    wxTEST_DIALOG(press(WXK_RETURN), AnswerByteEditor("1F"));
    ASSERT_TRUE(gui::wait_until([&] { return (*frame->document()->raw)[0x11] == 0x1F; }));
}

TEST_F(HexKeyboard, TabMovesBetweenTheHexViewAndTheTree) {
    press(WXK_TAB);
    EXPECT_TRUE(gui::wait_until([&] { return !frame->hex()->HasFocus(); }, 1000));
    wxWindow* focus = wxWindow::FindFocus();
    bool in_tree = false;
    // The focus may lie on a child window inside the tree panel, so the parents are climbed until
    // the panel or the top is reached.
    for (wxWindow* w = focus; w; w = w->GetParent()) in_tree = in_tree || w == frame->tree();
    EXPECT_TRUE(in_tree) << (focus ? focus->GetClassInfo()->GetClassName() : L"none");
    press(WXK_TAB, wxMOD_SHIFT);
    EXPECT_TRUE(gui::wait_until([&] { return frame->hex()->HasFocus(); }, 1000));
}

// ---------------------------------------------------------------- problems

class ProblemsPane : public gui::FrameTest {};

TEST_F(ProblemsPane, ListsTheCheckersFindingsAndSelectsTheirBytes) {
    load_bytes(two_block_edid());
    EXPECT_FALSE(frame->problems_shown());
    // Not made at start-up: its list and stock icons wait until it first opens.
    EXPECT_EQ(frame->problems(), nullptr);
    wxWindow* focused = wxWindow::FindFocus();
    wxCommandEvent toggle(wxEVT_MENU, frame->problems_id());
    frame->ProcessWindowEvent(toggle);
    gui::drain();
    ASSERT_TRUE(frame->problems_shown());
    EXPECT_TRUE(frame->GetMenuBar()->IsChecked(frame->problems_id()));
    EXPECT_EQ(wxWindow::FindFocus(), focused);  // never steals the focus

    const std::vector<vantrel::Finding> expected = vantrel::check_edid(*frame->document());
    ProblemsPanel* pane = frame->problems();
    ASSERT_NE(pane, nullptr);
    ASSERT_EQ(pane->list()->GetItemCount(), static_cast<int>(expected.size()));
    EXPECT_EQ(pane->caption(), to_wx(vantrel::count_findings(expected)));
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(pane->list()->GetItemText(static_cast<long>(i), 0),
                  to_wx(vantrel::severity_name(expected[i].severity)));
        EXPECT_EQ(pane->list()->GetItemText(static_cast<long>(i), 2), to_wx(expected[i].message));
    }

    // An edit that breaks the header refreshes the list, with an error first.
    post_view_event(frame->hex(), new HexByteEditedEvent(0, 0x01, frame->document()->raw));
    wxTEST_DIALOG(gui::drain(),
                  gui::ExpectBox(to_wx(vantrel::MSG_HEADER_INVALID), "Invalid EDID Header", wxICON_WARNING));
    ASSERT_GT(pane->list()->GetItemCount(), 0);
    EXPECT_EQ(pane->findings().front().severity, vantrel::Severity::error);
    EXPECT_TRUE(pane->caption().StartsWith("1 error")) << pane->caption();

    // Choosing a finding selects its node and tints its bytes.
    const vantrel::Finding& header = pane->findings().front();
    pane->list()->SetItemState(0, wxLIST_STATE_SELECTED, wxLIST_STATE_SELECTED);
    gui::drain();
    ASSERT_TRUE(header.first.has_value());
    EXPECT_EQ(frame->hex()->highlight_offset(), static_cast<long>(*header.first));
    EXPECT_EQ(frame->hex()->highlight_length(), static_cast<long>(*header.last - *header.first + 1));
    FieldTreeView* tree = frame->tree()->tree();
    ASSERT_TRUE(tree->GetSelection().IsOk());
    EXPECT_EQ(tree->text(tree->GetSelection(), 0), "Header");
    // The row may cut it; under the list it is whole.
    EXPECT_EQ(pane->detail(), "error in " + to_wx(header.path) + ":\n" + to_wx(header.message));
    // New findings drop the one shown.
    post_view_event(frame->hex(), new HexByteEditedEvent(0, 0x00, frame->document()->raw));
    gui::drain();
    EXPECT_EQ(pane->detail(), "");

    frame->ProcessWindowEvent(toggle);
    EXPECT_FALSE(frame->problems_shown());
}

TEST_F(ProblemsPane, OpensByItselfForADocumentWithAnError) {
    Bytes bad = two_block_edid();
    bad[127] ^= 0xFF;  // a wrong checksum is an error
    // The good file goes first to show that a load by itself leaves the pane closed, so its
    // opening below is due to the error.
    open_file("good.bin", two_block_edid());
    EXPECT_FALSE(frame->problems_shown());
    open_file("bad.bin", bad);
    EXPECT_TRUE(frame->problems_shown());
    EXPECT_TRUE(frame->problems()->caption().StartsWith("1 error")) << frame->problems()->caption();
}

}  // namespace
