// The hex view in a real frame: hit testing, mouse selection with real
// pointer input, highlight scrolling, the byte editor, the context menu and
// what lands on screen.

#include "hex_viewer.h"

#include <gtest/gtest.h>
#include <wx/clipbrd.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textdlg.h>
#include <wx/uiaction.h>

#include <cstdint>
#include <string>
#include <vector>

#include "gui_test_support.h"
#include "view_events.h"

// Colours read back from the screen print as RGB in failures.
static void PrintTo(const wxColour& c, std::ostream* os) {
    *os << "rgb(" << int(c.Red()) << ", " << int(c.Green()) << ", " << int(c.Blue()) << ")";
}

namespace {

// One event the viewer sent, either kind, so a single vector keeps selections and edits in their
// order of arrival. The defaulted comparison lets a test check that whole sequence at once.
struct Posted {
    enum Kind { selected, edited } kind;
    long offset;
    long value;  // length of a selection, or the new byte
    bool operator==(const Posted&) const = default;
};

// GoogleTest finds this through the argument's namespace, so a failed comparison reads
// "selected(49, 1)" instead of raw bytes.
void PrintTo(const Posted& p, std::ostream* os) {
    *os << (p.kind == Posted::selected ? "selected(" : "edited(") << p.offset << ", " << p.value << ")";
}

// The enumerators of the same names are scoped inside Posted, so a bare `selected(...)` in a test
// finds this function.
Posted selected(long offset, long length) {
    return {Posted::selected, offset, length};
}
Posted edited(long offset, long byte) {
    return {Posted::edited, offset, byte};
}

// Values wrap with the cast: byte 255 holds 0xFF and byte 256 holds 0 again.
vantrel::Bytes counting_bytes(std::size_t n) {
    vantrel::Bytes b(n);
    for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(i);
    return b;
}

// Does what the toolkit does when another client breaks the pointer grab.
class TestHexViewer : public HexViewerPanel {
public:
    using HexViewerPanel::HexViewerPanel;
    // Releases the grab at the toolkit's lowest level, past the bookkeeping of ReleaseMouse(),
    // then has the toolkit tell the capturing window that the grab is gone. Calling ReleaseMouse()
    // instead would be an ordinary release, with no capture-lost event.
    void break_capture() {
        DoReleaseMouse();
        NotifyCaptureLost();
    }
};

// Answers the byte editor: records what it showed, then types `input` and
// confirms, or cancels.
struct EditorSeen {
    wxString caption, message, initial;
};
class ExpectByteEditor : public wxExpectModalBase<wxTextEntryDialog, ExpectByteEditor> {
public:
    // `seen` may be null when a test does not care what the editor showed; otherwise it must
    // outlive the dialog call.
    ExpectByteEditor(wxString input, EditorSeen* seen, int answer = wxID_OK)
        : input_(std::move(input)), seen_(seen), answer_(answer) {}

protected:
    // Runs in place of showing the dialog: nothing appears on screen, and the returned id becomes
    // the result of ShowModal().
    int OnInvoked(wxTextEntryDialog* dlg) const override {
        if (seen_) {
            seen_->caption = dlg->GetTitle();
            seen_->initial = dlg->GetValue();
            seen_->message.clear();
            // The message is laid out as one static text per line.
            for (wxWindow* child : dlg->GetChildren())
                if (auto* label = dynamic_cast<wxStaticText*>(child)) {
                    // The break goes only between labels, so two lines give "first\nsecond" with
                    // no newline at the end.
                    if (!seen_->message.empty()) seen_->message << "\n";
                    seen_->message << label->GetLabel();
                }
        }
        // Set before returning, because the caller reads the value from the dialog once
        // ShowModal() reports OK.
        if (answer_ == wxID_OK) dlg->SetValue(input_);
        return answer_;
    }

private:
    wxString input_;
    // Not owned. OnInvoked is const, so what it records has to leave through this pointer.
    EditorSeen* seen_;
    int answer_;
};

// Checks text, caption and style of the message box that follows a rejected input, then answers OK
// without showing it.
class ExpectErrorBox : public wxExpectModalBase<wxMessageDialog, ExpectErrorBox> {
protected:
    int OnInvoked(wxMessageDialog* dlg) const override {
        EXPECT_EQ(dlg->GetMessage(), "Invalid hex value. Enter 1-2 hex characters (00-FF).");
        EXPECT_EQ(dlg->GetCaption(), "Error");
        const long style = dlg->GetMessageDialogStyle();
        EXPECT_TRUE(style & wxICON_ERROR);
        EXPECT_TRUE(style & wxOK);
        // With no Cancel or Yes/No button, OK is the one answer the user can give.
        EXPECT_FALSE(style & (wxCANCEL | wxYES_NO));
        return wxID_OK;
    }
};

// Puts the viewer inside a panel inside a frame and records what reaches each of them: selections
// and edits at the panel, paste commands at the frame. Tests act through the simulated pointer,
// then wait for the recorded events, since real input arrives asynchronously.
class HexViewer : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "Hex viewer test", wxPoint(40, 60), wxSize(760, 520));
        host = new wxPanel(frame);
        hex = new TestHexViewer(host);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(hex, 1, wxEXPAND);
        host->SetSizer(sizer);
        // Bound on the parent, not on the viewer, so an event counts only if it gets out of the
        // viewer. The source check makes sure it still names the viewer as its origin.
        host->Bind(EVT_HEX_BYTE_SELECTED, [this](HexByteSelectedEvent& e) {
            posted.push_back(selected(e.offset, e.length));
            EXPECT_EQ(e.GetEventObject(), hex);
        });
        host->Bind(EVT_HEX_BYTE_EDITED,
                   [this](HexByteEditedEvent& e) { posted.push_back(edited(e.offset, e.new_byte)); });
        // Bound on the frame, two levels above the viewer, so the counter rises only when the menu
        // command travels all the way up.
        frame->Bind(
            wxEVT_MENU, [this](wxCommandEvent&) { ++paste_commands; }, wxID_PASTE);
        frame->Show();
        // Showing and sizing a real window takes a few turns of the event loop, and pointer input
        // before that would miss it. If this fails, GoogleTest skips the test body but still runs
        // TearDown.
        ASSERT_TRUE(gui::wait_until([&] { return hex->IsShownOnScreen() && hex->GetClientSize().y > 300; }));
        gui::drain();
    }

    void TearDown() override {
        // A test that stopped in the middle of a drag still holds the mouse, and the toolkit
        // asserts when a window is destroyed while it has the capture.
        if (hex->HasCapture()) hex->ReleaseMouse();
        // Destroying a frame is deferred, so the event loop has to run before the fixture goes:
        // the bound handlers hold its `this`.
        frame->Destroy();
        gui::drain();
    }

    void load(std::size_t n) {
        hex->set_data(counting_bytes(n));
        gui::drain();
    }

    // Window point in the middle of a cell of byte i: cell 0 and 1 are its
    // digits, 2 the gap after them.
    wxPoint byte_point(long i, int cell = 0) const {
        // The hex area starts at cell 10 and each byte takes 3 cells. Byte 0x25 is row 2, column
        // 5, so its first digit is in cell 25. The index is not checked against the data, which
        // lets tests aim at places where no byte stands.
        const int cw = hex->char_width(), lh = hex->line_height();
        const long column = i % BYTES_PER_ROW, row = i / BYTES_PER_ROW;
        return hex->CalcScrolledPosition(
            wxPoint(static_cast<int>((10 + 3 * column + cell) * cw + cw / 2), static_cast<int>(row * lh + lh / 2)));
    }
    // Addresses a raw text cell of a row, for the parts that byte_point cannot reach: offset
    // column, separators and character column.
    wxPoint cell_point(int cell, long row) const {
        return hex->CalcScrolledPosition(wxPoint(cell * hex->char_width() + hex->char_width() / 2,
                                                 static_cast<int>(row * hex->line_height() + hex->line_height() / 2)));
    }

    // Takes window coordinates, while the simulator wants screen ones. Draining lets the motion
    // arrive before the next step.
    void move_to(const wxPoint& window_point) {
        sim.MouseMove(hex->ClientToScreen(window_point));
        gui::drain();
    }
    // Asserts nothing about the result, because tests also use it for clicks that must have no
    // effect.
    void click_at(const wxPoint& window_point) {
        move_to(window_point);
        sim.MouseClick();
        gui::drain();
    }
    // Presses the left button on a byte and waits until the drag has begun.
    void press_at(const wxPoint& window_point) {
        move_to(window_point);
        sim.MouseDown();
        // A failed ASSERT returns from this helper only; the calling test carries on.
        ASSERT_TRUE(gui::wait_until([&] { return hex->selecting(); }));
    }
    // The drag end follows the pointer once the motion event has arrived.
    void drag_to(const wxPoint& window_point, std::pair<long, long> expected) {
        move_to(window_point);
        // When the motion is meant to change nothing, this condition is true at once, and it is
        // the drain in move_to that lets the motion be handled first.
        EXPECT_TRUE(gui::wait_until([&] { return hex->get_selection() == expected; }))
            << "selection " << hex->get_selection().first << "+" << hex->get_selection().second;
    }
    // Waits for at least n events, so callers compare the contents or the exact size afterwards to
    // catch surplus ones.
    bool wait_posted(std::size_t n) {
        return gui::wait_until([&] { return posted.size() >= n; });
    }

    // Hands the viewer a double-click directly, with no press before it, so no selection is
    // reported. ProcessEvent is synchronous: the dialog opens and closes inside this call, while
    // the expectations of wxTEST_DIALOG are in force.
    void open_editor(long index) {
        wxMouseEvent event(wxEVT_LEFT_DCLICK);
        event.SetPosition(byte_point(index));
        event.SetEventObject(hex);
        hex->GetEventHandler()->ProcessEvent(event);
    }

    wxColour pixel(const wxPoint& window_point) {
        hex->Update();
        gui::drain();
        const wxPoint screen = hex->ClientToScreen(window_point);
        wxBitmap bmp(1, 1);
        wxMemoryDC mem(bmp);
        // Reads from the screen itself, so the test sees what was really displayed, including
        // anything that failed to repaint.
        wxScreenDC scr;
        mem.Blit(0, 0, 1, 1, &scr, screen.x, screen.y);
        // The bitmap must be out of the memory DC before its pixels are converted.
        mem.SelectObject(wxNullBitmap);
        const wxImage img = bmp.ConvertToImage();
        return wxColour(img.GetRed(0, 0), img.GetGreen(0, 0), img.GetBlue(0, 0));
    }
    // A pixel just inside the top-left corner of a cell, where no glyph reaches.
    wxPoint corner(int cell, long row) const {
        return hex->CalcScrolledPosition(
            wxPoint(cell * hex->char_width() + 1, static_cast<int>(row * hex->line_height()) + 1));
    }

    // The frame owns the panel and the panel owns the viewer, so destroying the frame frees all
    // three.
    wxFrame* frame = nullptr;
    wxPanel* host = nullptr;
    TestHexViewer* hex = nullptr;
    std::vector<Posted> posted;
    int paste_commands = 0;
    wxUIActionSimulator sim;
};

TEST(HexViewerText, CharColumnShowsPrintableAsciiOnly) {
    EXPECT_EQ(vantrel::hex_view_char(32), ' ');
    EXPECT_EQ(vantrel::hex_view_char(126), '~');
    EXPECT_EQ(vantrel::hex_view_char('A'), 'A');
    // 31 and 127 sit just outside the printable range 32 to 126; 128 and 255 would turn negative
    // in a signed char.
    for (int b : {0, 31, 127, 128, 255}) EXPECT_EQ(vantrel::hex_view_char(static_cast<std::uint8_t>(b)), '.') << b;
}

// Spaces go between bytes only, so n bytes give 3n - 1 characters and an empty buffer gives none.
TEST(HexViewerText, CopyTextIsSpaceSeparatedUpperCase) {
    EXPECT_EQ(vantrel::hex_view_text({}), "");
    EXPECT_EQ(vantrel::hex_view_text(vantrel::Bytes{0xAB}), "AB");
    EXPECT_EQ(vantrel::hex_view_text(vantrel::Bytes{0x00, 0xFF, 0x0A}), "00 FF 0A");
}

TEST_F(HexViewer, HitTestCoversDigitsAndGapOnly) {
    load(200);
    const int lh = hex->line_height(), cw = hex->char_width();

    struct Case {
        const char* what;
        wxPoint at;
        long expected;
    };
    // With 200 bytes the last row is row 12, holding bytes 192 to 199: position 200 is on that row
    // but past the data, and 208 is on the next. The points above the first row matter because
    // integer division rounds -1 / lh to 0, which would wrongly hit row 0.
    const Case cases[] = {
        {"first digit of byte 0", byte_point(0, 0), 0},
        {"second digit of byte 0x25", byte_point(0x25, 1), 0x25},
        {"gap after byte 0x2F", byte_point(0x2F, 2), 0x2F},
        {"left edge of the hex area", wxPoint(10 * cw, lh / 2), 0},
        {"last pixel of byte 0's gap", wxPoint(13 * cw - 1, lh / 2), 0},
        {"last byte 199", byte_point(199), 199},
        {"where byte 200 would stand", byte_point(200), -1},
        {"row below the data", byte_point(208), -1},
        {"offset column", cell_point(3, 2), -1},
        {"first separator", cell_point(9, 2), -1},
        {"second separator", cell_point(58, 2), -1},
        {"character column", cell_point(60, 2), -1},
        {"one pixel above the first row", wxPoint(11 * cw, -1), -1},
        {"just above the first row", wxPoint(11 * cw, -lh + 1), -1},
        {"left of the window", wxPoint(-5, lh / 2), -1},
    };
    for (const Case& c : cases) EXPECT_EQ(hex->_byte_index_from_pos(c.at), c.expected) << c.what;

    // One empty row follows the last one; a partial row counts.
    load(4097);
    // 4097 bytes fill 256 rows and start a 257th; the empty row makes 258.
    EXPECT_EQ(hex->GetScrollLines(wxVERTICAL), 258);
    load(4096);
    EXPECT_EQ(hex->GetScrollLines(wxVERTICAL), 257);

    // With the view scrolled, hits follow the scrolled area.
    hex->Scroll(-1, 10);
    gui::drain();
    // Ten rows down, the top visible row starts at byte 10 * 16 = 160.
    EXPECT_EQ(hex->_byte_index_from_pos(wxPoint(11 * cw, lh / 2)), 160);
    // One pixel above the window is now row 9, which has data, so a negative y gives byte 144 and
    // not -1.
    EXPECT_EQ(hex->_byte_index_from_pos(wxPoint(11 * cw, -1)), 144);
}

TEST_F(HexViewer, ClicksReportOneByteAndMissesKeepTheSelection) {
    load(200);
    click_at(byte_point(0x31, 2));  // the gap cell counts
    ASSERT_TRUE(wait_posted(1));
    EXPECT_EQ(posted, std::vector<Posted>{selected(0x31, 1)});
    EXPECT_FALSE(hex->selecting());
    EXPECT_FALSE(hex->HasCapture());

    // Offset column, both separators, character column and the spot after the last byte: none may
    // start a drag, report anything or clear the selection.
    for (const wxPoint& miss :
         {cell_point(2, 1), cell_point(9, 1), cell_point(58, 1), cell_point(62, 1), byte_point(200)}) {
        click_at(miss);
        EXPECT_FALSE(hex->selecting());
    }
    // Lets any late event arrive, so that the count below would show it.
    gui::drain();
    EXPECT_EQ(posted.size(), 1u);
    EXPECT_EQ(hex->get_selection(), std::make_pair(0x31L, 1L));

    click_at(byte_point(199));
    ASSERT_TRUE(wait_posted(2));
    EXPECT_EQ(posted.back(), selected(199, 1));
}

TEST_F(HexViewer, DragBackwardsReportsLowestByteOnRelease) {
    load(256);
    press_at(byte_point(0x23));
    EXPECT_TRUE(hex->HasCapture());
    // Both ends count: 0x23 - 0x18 + 1 = 12 bytes, and down to 0x10 it is 20. The pressed byte
    // stays the fixed end while the start moves.
    drag_to(byte_point(0x18), {0x18, 12});
    drag_to(byte_point(0x10), {0x10, 20});
    drag_to(cell_point(62, 1), {0x10, 20});  // off the bytes: the end stays
    gui::drain();
    EXPECT_TRUE(posted.empty()) << "nothing is reported during the drag";

    sim.MouseUp();
    ASSERT_TRUE(wait_posted(1));
    EXPECT_EQ(posted, std::vector<Posted>{selected(0x10, 20)});
    EXPECT_FALSE(hex->selecting());
    EXPECT_FALSE(hex->HasCapture());
    EXPECT_EQ(hex->get_selection(), std::make_pair(0x10L, 20L));  // stays visible
}

TEST_F(HexViewer, DraggingOutsideNeitherJumpsNorScrolls) {
    load(4096);
    press_at(byte_point(0x25));
    drag_to(byte_point(0x05), {0x05, 0x21});
    // A few pixels above the first row: row -1, not row 0.
    drag_to(wxPoint(byte_point(0x05).x, -3), {0x05, 0x21});
    sim.MouseUp();
    ASSERT_TRUE(wait_posted(1));
    EXPECT_EQ(posted, std::vector<Posted>{selected(0x05, 0x21)});

    // Below the window, where a scrolled window would start scrolling itself.
    // (Pressed away from the first press, or the two would make a double-click.)
    press_at(byte_point(0x2A));
    move_to(wxPoint(byte_point(0x05).x, hex->GetClientSize().y + 20));
    // That nothing scrolls cannot be waited for as a condition, so real time has to pass for a
    // scroll timer to fire.
    wxMilliSleep(300);
    gui::drain();
    EXPECT_EQ(hex->GetViewStart().y, 0);
    sim.MouseUp();
    ASSERT_TRUE(wait_posted(2));
    EXPECT_EQ(hex->GetViewStart().y, 0);
}

TEST_F(HexViewer, CaptureLostEndsTheDragAndReportsIt) {
    load(256);
    press_at(byte_point(0x12));
    drag_to(byte_point(0x15), {0x12, 4});

    hex->break_capture();
    gui::drain();
    EXPECT_FALSE(hex->selecting());
    EXPECT_FALSE(hex->HasCapture());
    EXPECT_EQ(hex->get_selection(), std::make_pair(0x12L, 4L));
    // The loss of the capture itself reports the selection, as a release would; the button is
    // still down here.
    ASSERT_TRUE(wait_posted(1));
    EXPECT_EQ(posted, std::vector<Posted>{selected(0x12, 4)});

    // The rest of the gesture does nothing.
    move_to(byte_point(0x30));
    // The late release must not report the same selection a second time.
    sim.MouseUp();
    gui::drain();
    EXPECT_EQ(posted.size(), 1u);
    EXPECT_EQ(hex->get_selection(), std::make_pair(0x12L, 4L));
}

TEST_F(HexViewer, HighlightScrollsItsRowToTheTop) {
    load(4096);  // 256 rows, far more than the window shows
    hex->highlight_bytes(130, 3);
    gui::drain();
    // Byte 130 is on row 130 / 16 = 8.
    EXPECT_EQ(hex->GetViewStart().y, 8);
    EXPECT_EQ(hex->highlight_offset(), 130);
    EXPECT_EQ(hex->highlight_length(), 3);

    hex->Scroll(-1, 0);
    hex->highlight_bytes(131, 2);  // already visible: scrolls all the same
    EXPECT_EQ(hex->GetViewStart().y, 8);

    hex->highlight_bytes(200 * 16 + 5, 0);  // nothing tinted, still scrolls
    EXPECT_EQ(hex->GetViewStart().y, 200);

    // Removing the highlight leaves the scroll position alone.
    hex->highlight_bytes(-1, 0);
    EXPECT_EQ(hex->GetViewStart().y, 200);
    EXPECT_EQ(hex->highlight_offset(), -1);

    hex->highlight_bytes(4095, 1);  // as far as the range allows
    const int page_rows = hex->GetClientSize().y / hex->line_height();
    // The range has 257 rows, the empty one included, so the top row stops at 257 minus a page. If
    // 25 rows fit, that is row 232, although byte 4095 is on row 255.
    EXPECT_EQ(hex->GetViewStart().y, 257 - page_rows);

    load(200);  // shorter than the window: nothing to scroll
    EXPECT_EQ(hex->GetViewStart().y, 0);
    hex->highlight_bytes(130, 3);
    EXPECT_EQ(hex->GetViewStart().y, 0);
}

TEST_F(HexViewer, SetDataClearsTheSelectionButKeepsTheHighlight) {
    load(256);
    hex->highlight_bytes(0x40, 4);
    click_at(byte_point(0x22));
    ASSERT_TRUE(wait_posted(1));
    hex->set_data(counting_bytes(300));
    // An offset of -1 with length 0 stands for no selection.
    EXPECT_EQ(hex->get_selection(), std::make_pair(-1L, 0L));
    EXPECT_EQ(hex->highlight_offset(), 0x40);
    EXPECT_EQ(hex->highlight_length(), 4);
    hex->clear_highlight();
    EXPECT_EQ(hex->highlight_offset(), -1);
    EXPECT_EQ(hex->highlight_length(), 0);
    gui::drain();
    // Only the click was reported; replacing the data and changing the highlight send nothing.
    EXPECT_EQ(posted.size(), 1u);
}

TEST_F(HexViewer, ByteEditorShowsOffsetAndCurrentValue) {
    vantrel::Bytes data(0x130, 0);
    data[0x12A] = 0xAB;
    hex->set_data(data);
    gui::drain();
    EditorSeen seen;
    wxTEST_DIALOG(open_editor(0x12A), ExpectByteEditor("AB", &seen));
    EXPECT_EQ(seen.caption, "Edit Byte 0x012A");
    EXPECT_EQ(seen.message, "Edit byte at offset 0x012A:\nEnter a hex value (00-FF).");
    EXPECT_EQ(seen.initial, "AB");
    gui::drain();
    EXPECT_TRUE(posted.empty()) << "the current value changes nothing";

    wxTEST_DIALOG(open_editor(0x12A), ExpectByteEditor("", nullptr, wxID_CANCEL));
    gui::drain();
    EXPECT_TRUE(posted.empty()) << "cancel changes nothing";
    EXPECT_EQ(hex->data()[0x12A], 0xAB) << "the view never edits its own bytes";
}

TEST_F(HexViewer, ByteEditorAcceptsOneOrTwoHexDigits) {
    load(64);  // byte i holds i
    const struct {
        const char* input;
        long byte;
    } valid[] = {{"a", 0x0A}, {"0A", 0x0A}, {" 7 ", 0x07}, {"\t7f\n", 0x7F}, {"fF", 0xFF}, {"0", 0x00}};
    // The byte at 0x21 holds 0x21, which none of these inputs equals, so each one must produce an
    // edit. Letter case and surrounding whitespace do not matter.
    for (const auto& c : valid) {
        posted.clear();
        wxTEST_DIALOG(open_editor(0x21), ExpectByteEditor(c.input, nullptr));
        gui::drain();
        EXPECT_EQ(posted, std::vector<Posted>{edited(0x21, c.byte)}) << "input '" << c.input << "'";
    }
    posted.clear();
    // Too short, too long, prefixed, not hex, split by a space, or signed. Number parsers such as
    // strtol take the prefix and the signs, so the view has to be stricter than those.
    for (const char* input : {"", "  ", "100", "0x1F", "G", "1 2", "-1", "+F"}) {
        // Expectations are met in order: the editor, then the error box. An editor opened again
        // after the error would be one dialog too many and fail.
        wxTEST_DIALOG(open_editor(0x21), ExpectByteEditor(input, nullptr), ExpectErrorBox());
        gui::drain();
        EXPECT_TRUE(posted.empty()) << "input '" << input << "'";
    }
    // Offset 0x45 lies beyond the 64 bytes. No expectation is set here, so a dialog would fall
    // through to the hook in main, which fails the test.
    open_editor(0x40 + 5);  // no byte there: no dialog
}

TEST_F(HexViewer, DoubleClickSelectsFirstThenEdits) {
    load(64);
    move_to(byte_point(0x21));
    wxTEST_DIALOG(
        {
            sim.MouseDblClick();
            gui::wait_until([&] { return posted.size() >= 2; });
        },
        ExpectByteEditor("5a", nullptr));
    gui::drain();
    // Exactly two events: the first click selects, the double-click edits, and the second press
    // adds no selection of its own.
    EXPECT_EQ(posted, (std::vector<Posted>{selected(0x21, 1), edited(0x21, 0x5A)}));
    EXPECT_FALSE(hex->selecting());
    EXPECT_FALSE(hex->HasCapture());
}

// The context menu is driven as a user would: right click, arrow keys, Enter.
class HexViewerMenu : public HexViewer {
protected:
    // What the menu held when it opened, with separators recorded as "-".
    struct Shown {
        bool copy_enabled = false;
        std::vector<wxString> labels;
    };
    // Opens the menu over `at` and picks the `downs`-th enabled item (0 closes it).
    Shown choose(const wxPoint& at, int downs) {
        Shown shown;
        bool open = false;
        auto on_open = [&](wxMenuEvent& e) {
            wxMenu* menu = e.GetMenu();
            // Records the first opening only, so the keys are not queued twice.
            if (!menu || open) return;
            open = true;
            for (wxMenuItem* item : menu->GetMenuItems()) {
                shown.labels.push_back(item->IsSeparator() ? wxString("-") : item->GetItemLabelText());
                if (item->GetItemLabelText() == "Copy Hex") shown.copy_enabled = item->IsEnabled();
            }
            // The popup menu blocks in a loop of its own, so the keys are queued from the open
            // event and typed once that loop runs. `downs` is copied because the queued call
            // outlives this handler.
            hex->CallAfter([this, downs] {
                for (int i = 0; i < downs; ++i) sim.Char(WXK_DOWN);
                sim.Char(downs ? WXK_RETURN : WXK_ESCAPE);
            });
        };
        hex->Bind(wxEVT_MENU_OPEN, on_open);
        move_to(at);
        sim.MouseClick(wxMOUSE_BTN_RIGHT);
        EXPECT_TRUE(gui::wait_until([&] { return open; }));
        gui::drain();
        // The handler refers to locals of this function, so it must be unbound before they go out
        // of scope.
        hex->Unbind(wxEVT_MENU_OPEN, on_open);
        return shown;
    }
    static void put_clipboard(const wxString& text) {
        ASSERT_TRUE(wxTheClipboard->Open());
        // The clipboard takes ownership of the data object.
        wxTheClipboard->SetData(new wxTextDataObject(text));
        wxTheClipboard->Close();
    }
    static wxString clipboard_text() {
        wxTextDataObject data;
        // A text no test expects, so a clipboard that will not open shows up as a mismatch.
        if (!wxTheClipboard->Open()) return "<closed>";
        wxTheClipboard->GetData(data);
        wxTheClipboard->Close();
        return data.GetText();
    }
};

TEST_F(HexViewerMenu, CopyHexCopiesTheWholeBuffer) {
    hex->set_data(vantrel::Bytes{0x00, 0xFF, 0x0A, 0x41});
    click_at(byte_point(1));  // a selection does not limit the copy
    ASSERT_TRUE(wait_posted(1));
    put_clipboard("before");

    const Shown shown = choose(byte_point(2), 1);
    EXPECT_EQ(shown.labels, (std::vector<wxString>{"Copy Hex", "-", "Paste Hex"}));
    EXPECT_TRUE(shown.copy_enabled);
    EXPECT_EQ(clipboard_text(), "00 FF 0A 41");
    EXPECT_EQ(hex->get_selection(), std::make_pair(1L, 1L));
    EXPECT_EQ(paste_commands, 0);
    EXPECT_EQ(posted.size(), 1u);

    // A large buffer arrives whole (the transfer runs in pieces).
    const vantrel::Bytes big = counting_bytes(300000);
    hex->set_data(big);
    choose(byte_point(6), 1);  // away from the first right click: no double-click
    const wxString text = clipboard_text();
    // Three characters a byte, less the missing last space: 899,999.
    EXPECT_EQ(text.length(), 900000u - 1);
    // Compared as a plain condition, since EXPECT_EQ would print both huge strings on a failure.
    EXPECT_TRUE(text == wxString::FromAscii(vantrel::hex_view_text(big).c_str()));
}

TEST_F(HexViewerMenu, PasteHexGoesToTheTopLevelWindow) {
    // No data: "Copy Hex" is disabled, so the first item the keys reach is "Paste Hex".
    put_clipboard("before");
    const Shown shown = choose(wxPoint(40, 40), 1);
    EXPECT_FALSE(shown.copy_enabled);
    EXPECT_TRUE(gui::wait_until([&] { return paste_commands == 1; }));
    EXPECT_EQ(clipboard_text(), "before");

    // Closing the menu without a choice does nothing.
    load(32);
    // With data loaded, Copy Hex is enabled, so a stray choice would overwrite "before" in the
    // clipboard.
    choose(byte_point(3), 0);
    gui::drain();
    EXPECT_EQ(paste_commands, 1);
    EXPECT_EQ(clipboard_text(), "before");
    EXPECT_TRUE(posted.empty());
}

TEST_F(HexViewer, PaintsSelectionOverHighlightAndLeavesGapsWhite) {
    vantrel::Bytes data = counting_bytes(256);
    // A space leaves its character cell without ink, yet the cell must still be tinted; column 4
    // checks this below.
    data[0x44] = 0x20;
    hex->set_data(data);
    hex->highlight_bytes(0x40, 8);  // bytes 0x40 to 0x47
    gui::drain();
    press_at(byte_point(0x46));
    // The selection covers 0x46 to 0x4A and overlaps the highlight in 0x46 and 0x47, where the two
    // colours compete.
    drag_to(byte_point(0x4A), {0x46, 5});
    sim.MouseUp();
    ASSERT_TRUE(wait_posted(1));

    const wxColour white(255, 255, 255), tint(173, 216, 230), sel(100, 149, 237);
    const long row = 4;
    // Cell of a byte's first digit; the character column starts at cell 59. Column 6 is therefore
    // at cells 28 and 65.
    auto hex_cell = [](int column) { return 10 + 3 * column; };
    auto char_cell = [](int column) { return 59 + column; };
    EXPECT_EQ(pixel(corner(hex_cell(0), row)), tint);
    EXPECT_EQ(pixel(corner(hex_cell(0) + 1, row)), tint);
    EXPECT_EQ(pixel(corner(hex_cell(0) + 2, row)), white) << "gap cell";
    EXPECT_EQ(pixel(corner(char_cell(0), row)), tint);
    EXPECT_EQ(pixel(corner(hex_cell(4), row)), tint);
    EXPECT_EQ(pixel(corner(char_cell(4), row)), tint);
    EXPECT_EQ(pixel(corner(hex_cell(6), row)), sel) << "selection wins over the highlight";
    EXPECT_EQ(pixel(corner(char_cell(7), row)), sel);
    EXPECT_EQ(pixel(corner(hex_cell(10), row)), sel);
    EXPECT_EQ(pixel(corner(hex_cell(11), row)), white);
    EXPECT_EQ(pixel(corner(char_cell(11), row)), white);
    EXPECT_EQ(pixel(corner(hex_cell(6) + 2, row)), white) << "gap cell inside the selection";
    const wxPoint separator = hex->CalcScrolledPosition(
        wxPoint(9 * hex->char_width(), static_cast<int>(row * hex->line_height() + hex->line_height() / 2)));
    EXPECT_EQ(pixel(separator), wxColour(220, 220, 220));
}

}  // namespace
