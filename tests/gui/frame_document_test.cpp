// The window as a place to keep work: the file in the title, the question
// before unsaved edits are lost (every way of leaving them, every answer),
// recent files, the window's geometry, Export and Open From Display.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/clipbrd.h>
#include <wx/filehistory.h>
#include <wx/listctrl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../test_support.h"
#include "base_utilities.h"
#include "display_dialog.h"
#include "frame_test_support.h"
#include "io/export_formats.h"

namespace {

namespace fs = std::filesystem;
namespace vt = vantrel::testing;
using gui::ExpectBox;
using gui::ExpectFileDialog;
using gui::ExpectSaveChanges;
using vantrel::Bytes;

// The whole title while no document is open. With one open, the tests expect the document's name,
// DASH and this text, with an asterisk in front while edits are unsaved.
const wxString TITLE = "Vantrel v0.0.1";
// The dash is outside ASCII, so it is decoded explicitly as UTF-8; the plain conversion from a
// narrow string would depend on the locale the tests run in.
const wxString DASH = wxString::FromUTF8(" \u2014 ");
const wxString SAVE_FILTER = "EDID binary (*.bin)|*.bin;*.bin (*)|All files (*.*)|*";
// The order of the three filters matters: the export test picks them by index, and its formats
// array has to follow the same order (0 hex text, 1 C array, 2 XML).
const wxString EXPORT_FILTER = "Hex text (*.txt)|*.txt|C array (*.c)|*.c|XML (*.xml)|*.xml";

// Gives documents that can be told apart by byte 10, the low byte of the product code. The
// sample's identity bytes 8 to 11 are set first, then byte 10 is replaced: with 0x56 they read 04
// 43 56 12. The checksum is fixed last because it covers those bytes.
Bytes edid_with_product(std::uint8_t low) {
    Bytes b = gui::read_file(std::filesystem::path(VANTREL_SAMPLES_DIR) / "office27-dp.bin");
    vt::put(b, 8, {0x04, 0x43, 0x34, 0x12});
    b[10] = low;
    vt::fix_checksum(b, 0);
    return b;
}

// Two upper-case digits and a space per byte, so 0x0A becomes "0A " and the text ends in a space.
// It serves both as clipboard text and as the content of a text file to open.
std::string spaced_hex(const Bytes& b) {
    std::string s;
    for (std::uint8_t v : b) s += fmt::format("{:02X} ", v);
    return s;
}

// The clipboard must be open to take data and closed again before the frame's paste handler can
// open it. A failed ASSERT leaves this helper only, so the calling test goes on with the clipboard
// as it was.
void set_clipboard_text(const wxString& text) {
    ASSERT_TRUE(wxTheClipboard->Open());
    // SetData takes ownership of the data object, so it must not be deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(text));
    wxTheClipboard->Close();
}

// Answers Open From Display: checks the rows, then picks `index` (negative: cancel).
class PickDisplay : public wxExpectModalBase<DisplayChoiceDialog, PickDisplay> {
public:
    // The index is a row of the connector list counted from 0; in the test data row 1 is
    // card0-HDMI-A-1. An omitted check is an empty std::function, which OnInvoked skips.
    explicit PickDisplay(int index, std::function<void(DisplayChoiceDialog*)> check = {})
        : index_(index), check_(std::move(check)) {}

protected:
    // Runs in place of the modal loop, and the returned id is what ShowModal gives to the frame's
    // handler. The check comes first so that it sees the choice the dialog made by itself, before
    // set_choice replaces it; this also lets a test inspect the dialog and then cancel.
    int OnInvoked(DisplayChoiceDialog* dlg) const override {
        if (check_) check_(dlg);
        if (index_ < 0) return wxID_CANCEL;
        dlg->set_choice(index_);
        return wxID_OK;
    }

private:
    int index_;
    std::function<void(DisplayChoiceDialog*)> check_;
};

class FrameDocument : public gui::FrameTest {
protected:
    void TearDown() override {
        unsetenv("VANTREL_SYSTEM_ROOT");
        gui::FrameTest::TearDown();
    }
    const Bytes& bytes() const { return *frame->document()->raw; }
    void edit_byte(long offset, int value) {
        post_view_event(frame->hex(), new HexByteEditedEvent(offset, value, frame->document()->raw));
        gui::drain();
    }
    // True when the frame went away (its default close handler ran).
    bool closed_by(const std::function<void()>& close) {
        close();
        gui::drain();
        if (wxTopLevelWindows.Find(frame)) return false;
        frame = nullptr;
        return true;
    }
};

// ---------------------------------------------------------------- title

TEST_F(FrameDocument, TitleNamesTheDocumentAndMarksUnsavedChanges) {
    EXPECT_EQ(frame->GetTitle(), TITLE);
    open_file("monitor.bin", edid_with_product(0x34));
    EXPECT_EQ(frame->GetTitle(), "monitor.bin" + DASH + TITLE);
    edit_byte(10, 0x99);
    EXPECT_EQ(frame->GetTitle(), "*monitor.bin" + DASH + TITLE);
    // The menu handlers are called directly, so an empty event is enough and the same one serves
    // for several calls.
    wxCommandEvent e;
    frame->_on_undo(e);
    EXPECT_EQ(frame->GetTitle(), "monitor.bin" + DASH + TITLE);  // back at the loaded bytes

    // A new document starts without the previous one's selection and tint.
    post_view_event(frame->tree(), new FieldSelectedEvent(8, 2, nullptr));
    gui::drain();
    // The paste below must reset this highlight to -1. Were it not set here, that check would pass
    // without proving anything, hence the ASSERT.
    ASSERT_EQ(frame->hex()->highlight_offset(), 8);
    set_clipboard_text(spaced_hex(edid_with_product(0x35)));
    // No question is expected here: the undo above brought the document back to its loaded bytes,
    // so nothing is unsaved.
    frame->_on_paste_hex(e);
    EXPECT_EQ(frame->GetTitle(), "Pasted EDID" + DASH + TITLE);
    EXPECT_EQ(frame->hex()->highlight_offset(), -1);
    EXPECT_FALSE(frame->tree()->tree()->GetSelection().IsOk());
}

// ---------------------------------------------------------------- nothing lost

TEST_F(FrameDocument, ClosingAModifiedDocumentAsksAndEachAnswerKeepsTheEdit) {
    open_file("monitor.bin", edid_with_product(0x34));
    const fs::path file = tmp / "monitor.bin";
    edit_byte(10, 0x99);
    // A copy, because the window and its buffer are gone by the time the saved file is compared
    // with it.
    const Bytes edited = bytes();
    wxCommandEvent e;

    // Cancel, and a Save whose dialog is cancelled or whose write fails, keep the window.
    EXPECT_FALSE(closed_by([&] { wxTEST_DIALOG(frame->Close(), ExpectSaveChanges("monitor.bin", wxID_CANCEL)); }));
    EXPECT_FALSE(closed_by([&] {
        // Leaving by the Exit command must behave like Close. Yes leads on to the save dialog, and
        // cancelling that one has to stop the exit as well.
        wxTEST_DIALOG(frame->_on_exit(e), ExpectSaveChanges("monitor.bin", wxID_YES),
                      ExpectFileDialog("", "Save EDID File", SAVE_FILTER, wxFD_SAVE));
    }));
    EXPECT_FALSE(closed_by([&] {
        // The target folder does not exist, so the write fails after both dialogs were answered.
        // The expectations stand in the order the boxes come up: question, file dialog, error.
        wxTEST_DIALOG(
            frame->Close(), ExpectSaveChanges("monitor.bin", wxID_YES),
            ExpectFileDialog(to_wx((tmp / "no-such-dir" / "x.bin").string()), "Save EDID File", SAVE_FILTER, wxFD_SAVE),
            ExpectBox("Error saving file:\n", "Error", wxICON_ERROR, true));
    }));
    // After three attempts that did not save, the edit is intact and still counts as unsaved, so
    // the next Close asks again.
    EXPECT_EQ(bytes(), edited);
    EXPECT_TRUE(frame->history().modified());

    // Save proposes the file's own folder and name, writes, and closes.
    EXPECT_TRUE(closed_by([&] {
        wxTEST_DIALOG(frame->Close(), ExpectSaveChanges("monitor.bin", wxID_YES),
                      ExpectFileDialog(to_wx(file.string()), "Save EDID File", SAVE_FILTER,
                                       wxFD_SAVE | wxFD_OVERWRITE_PROMPT, [&](wxFileDialog* d) {
                                           EXPECT_EQ(d->GetDirectory(), to_wx(tmp.path().string()));
                                           EXPECT_EQ(d->GetFilename(), "monitor.bin");
                                       }));
    }));
    EXPECT_EQ(gui::read_file(file), edited);
}

TEST_F(FrameDocument, DiscardClosesAndNothingAsksWithoutChanges) {
    open_file("a.bin", edid_with_product(0x34));
    EXPECT_TRUE(closed_by([&] { frame->Close(); }));  // the safety net fails any box

    // closed_by left the frame pointer null, so the second half needs a window of its own.
    frame = new Vantrel_Frame();
    frame->Show();
    open_file("b.bin", edid_with_product(0x34));
    edit_byte(10, 0x99);
    EXPECT_TRUE(closed_by([&] { wxTEST_DIALOG(frame->Close(), ExpectSaveChanges("b.bin", wxID_NO)); }));
    // The file must still hold 0x34 at byte 10; the discarded 0x99 must not have reached the disk.
    EXPECT_EQ(gui::read_file(tmp / "b.bin"), edid_with_product(0x34));
}

TEST_F(FrameDocument, EveryWayOfReplacingTheDocumentAsksFirst) {
    const fs::path other = gui::write_file(tmp / "other.bin", edid_with_product(0x56));
    setenv("VANTREL_SYSTEM_ROOT", (fs::path(VANTREL_SOURCE_DIR) / "tests/data/system").c_str(), 1);
    wxCommandEvent e;
    struct Way {
        const char* name;
        std::function<void(int answer)> replace;
    };
    const std::vector<Way> ways = {
        {"open",
         [&](int answer) {
             frame->_open_file_by_path(other.string());
             (void)answer;
         }},
        {"drop",
         [&](int) {
             wxArrayString files;
             files.Add(to_wx(other.string()));
             EdidFileDropTarget(frame).OnDropFiles(0, 0, files);
             gui::drain();
         }},
        {"paste",
         [&](int) {
             set_clipboard_text(spaced_hex(edid_with_product(0x56)));
             frame->_on_paste_hex(e);
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        open_file("mine.bin", edid_with_product(0x34));
        edit_byte(10, 0x99);
        const Bytes edited = bytes();
        wxTEST_DIALOG(way.replace(wxID_CANCEL), ExpectSaveChanges("mine.bin", wxID_CANCEL));
        EXPECT_EQ(bytes(), edited);
        EXPECT_EQ(frame->origin().name, "mine.bin");
        wxTEST_DIALOG(way.replace(wxID_NO), ExpectSaveChanges("mine.bin", wxID_NO));
        EXPECT_EQ(bytes()[10], 0x56);
        EXPECT_FALSE(frame->history().modified());
    }

    // Open From Display asks only once a connector was chosen.
    open_file("mine.bin", edid_with_product(0x34));
    edit_byte(10, 0x99);
    wxTEST_DIALOG(frame->_on_open_from_display(e), PickDisplay(1), ExpectSaveChanges("mine.bin", wxID_CANCEL));
    EXPECT_EQ(frame->origin().name, "mine.bin");
    wxTEST_DIALOG(frame->_on_open_from_display(e), PickDisplay(1), ExpectSaveChanges("mine.bin", wxID_NO));
    EXPECT_EQ(frame->origin().name, "card0-HDMI-A-1");
}

TEST_F(FrameDocument, SaveProposesABinNameForATextFileAndMarksTheDocumentSaved) {
    open_file("dump.txt", spaced_hex(edid_with_product(0x34)));
    edit_byte(10, 0x99);
    wxCommandEvent e;
    // The proposed name keeps the folder and the stem and changes the extension, because what gets
    // written is binary, not the hex text that was read.
    const fs::path out = tmp / "dump.bin";
    wxTEST_DIALOG(frame->_on_save(e),
                  ExpectFileDialog(to_wx(out.string()), "Save EDID File", SAVE_FILTER, wxFD_SAVE,
                                   [](wxFileDialog* d) { EXPECT_EQ(d->GetFilename(), "dump.bin"); }));
    EXPECT_EQ(gui::read_file(out), bytes());
    EXPECT_FALSE(frame->history().modified());
    EXPECT_EQ(frame->GetTitle(), "dump.bin" + DASH + TITLE);
    // Undo after the save leaves bytes that differ from the file again.
    frame->_on_undo(e);
    EXPECT_TRUE(frame->history().modified());
}

// The question names the whole file, however long its name: the end cut
// off is what tells one file from another.
TEST_F(FrameDocument, SaveChangesNamesTheWholeFile) {
    const std::string name = "a-monitor-profile-for-the-meeting-room-" + std::string(100, 'n') + "-edited-twice.bin";
    open_file(name, edid_with_product(0x34));
    edit_byte(10, 0x99);
    EXPECT_FALSE(closed_by([&] { wxTEST_DIALOG(frame->Close(), ExpectSaveChanges(to_wx(name), wxID_CANCEL)); }));
}

// The steps end in a save pointed at the text file itself (a name
// typed, or picked under "All files"): refused, the text kept whole. Export
// then writes the text form there, and the proposed .bin name takes the bytes.
TEST_F(FrameDocument, SaveOfATextOpenedDocumentKeepsTheTextFileWhole) {
    struct Case {
        std::string name, sample, reads_as;
        int export_filter;
        vantrel::ExportFormat form;
    };
    const Case cases[] = {
        {"t.txt", "office27-dp.txt", "hex text", 0, vantrel::ExportFormat::hex},
        {"t.edid", "office27-dp.txt", "hex text", 0, vantrel::ExportFormat::hex},
        {"t.XML", "office27-dp.xml", "XML", 2, vantrel::ExportFormat::xml},
    };
    wxCommandEvent e;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path text = tmp / c.name, sample = fs::path(VANTREL_SAMPLES_DIR) / c.sample;
        fs::copy_file(sample, text);
        frame->_open_file_by_path(text.string());
        gui::drain();
        edit_byte(12, 0x55);
        const ExpectFileDialog save_dialog =
            ExpectFileDialog(to_wx(text.string()), "Save EDID File", SAVE_FILTER, wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                             [](wxFileDialog* d) { EXPECT_EQ(d->GetFilename(), "t.bin"); });
        const auto refusal = [&](int answer) {
            return ExpectBox("A save writes raw EDID bytes, and Vantrel reads a file named \"" + to_wx(c.name) +
                                 "\" as " + to_wx(c.reads_as) + ": it could not open the saved file again.",
                             "Not Saved", wxICON_WARNING, false, answer)
                .with_extended(
                    "Export writes the EDID as " + to_wx(c.reads_as) +
                    ", which Vantrel reads back; or save it again under a .bin name.\n\nFile: " + to_wx(text.string()));
        };
        frame->SetStatusText("kept", 0);
        wxTEST_DIALOG(frame->_on_save(e), save_dialog, refusal(wxID_CANCEL));
        EXPECT_EQ(gui::read_file(text), gui::read_file(sample));
        EXPECT_TRUE(frame->history().modified());
        EXPECT_EQ(frame->status_text(0), "kept");

        // Export... opens the export beside it, on the same name and the form it is read as.
        wxTEST_DIALOG(
            frame->_on_save(e), save_dialog, refusal(wxID_OK),
            ExpectFileDialog(to_wx(text.string()), "Export EDID", EXPORT_FILTER, wxFD_SAVE | wxFD_OVERWRITE_PROMPT,
                             [&](wxFileDialog* d) {
                                 EXPECT_EQ(d->GetFilename(), to_wx(c.name));
                                 EXPECT_EQ(d->GetDirectory(), to_wx(tmp.path().string()));
                             })
                .at_filter(c.export_filter));
        EXPECT_EQ(gui::read_file(text), vantrel::export_bytes(c.form, bytes()));
        EXPECT_TRUE(frame->history().modified());  // an export saves no document

        const fs::path bin = tmp / "t.bin";
        wxTEST_DIALOG(frame->_on_save(e),
                      ExpectFileDialog(to_wx(bin.string()), "Save EDID File", SAVE_FILTER, wxFD_SAVE,
                                       [](wxFileDialog* d) { EXPECT_EQ(d->GetFilename(), "t.bin"); }));
        EXPECT_EQ(gui::read_file(bin), bytes());
        EXPECT_EQ(frame->status_text(0), "Saved: t.bin");
        // The text still opens, to the edited bytes.
        const Bytes edited = bytes();
        frame->_open_file_by_path(text.string());
        gui::drain();
        EXPECT_EQ(bytes(), edited);
        fs::remove(bin);
    }
}

// ---------------------------------------------------------------- recent files and geometry

TEST_F(FrameDocument, RecentFilesListOpenedAndSavedFilesAcrossRuns) {
    open_file("one.bin", edid_with_product(1));
    open_file("two.bin", edid_with_product(2));
    wxFileHistory* recent = frame->recent_files();
    ASSERT_EQ(recent->GetCount(), 2u);
    // The newest entry comes first, so two.bin has index 0 and one.bin index 1.
    EXPECT_EQ(recent->GetHistoryFile(0), to_wx((tmp / "two.bin").string()));

    // A new run reads the list back, and a file that has gone is dropped with a message.
    frame->Destroy();
    gui::drain();
    frame = new Vantrel_Frame();
    frame->Show();
    gui::drain();
    // The earlier pointer belonged to the destroyed frame, so the list is fetched again from the
    // new one.
    recent = frame->recent_files();
    ASSERT_EQ(recent->GetCount(), 2u);
    // wxID_FILE2 stands for the second entry, index 1, which is one.bin. Opening it moves it to
    // the front, so further down the same id means two.bin.
    wxCommandEvent pick(wxEVT_MENU, wxID_FILE2);
    frame->_on_recent_file(pick);
    EXPECT_EQ(frame->origin().name, "one.bin");
    fs::remove(tmp / "two.bin");
    wxCommandEvent gone(wxEVT_MENU, wxID_FILE2);  // one.bin is first now
    wxTEST_DIALOG(frame->_on_recent_file(gone),
                  ExpectBox("File not found:\n" + to_wx((tmp / "two.bin").string()), "Error", wxICON_ERROR, true));
    EXPECT_EQ(recent->GetCount(), 1u);

    for (int i = 0; i < 12; ++i) open_file("f" + std::to_string(i) + ".bin", edid_with_product(3));
    // One entry was left and twelve distinct files were opened, which would make thirteen; the
    // list stops at nine.
    EXPECT_EQ(recent->GetCount(), 9u);
}

// Open Recent names every file by its full path, in the first file's folder or not.
TEST_F(FrameDocument, RecentFilesShowTheirFullPaths) {
    fs::create_directory(tmp / "other");
    open_file("other/one.bin", edid_with_product(1));
    open_file("two.bin", edid_with_product(2));
    open_file("three.bin", edid_with_product(3));
    wxMenu* menu = frame->GetMenuBar()->GetMenu(0)->FindItemByPosition(1)->GetSubMenu();
    ASSERT_NE(menu, nullptr);
    std::vector<wxString> labels;
    for (const wxMenuItem* item : menu->GetMenuItems()) labels.push_back(item->GetItemLabelText());
    EXPECT_EQ(labels, (std::vector<wxString>{"1 " + to_wx((tmp / "three.bin").string()),
                                             "2 " + to_wx((tmp / "two.bin").string()),
                                             "3 " + to_wx((tmp / "other" / "one.bin").string())}));
}

// A recent path that is there but is no file to load (a folder, a FIFO, a
// link to a device) is named for what it is, in the box a drop of it shows,
// and stays in the list; only a path that leads nowhere is "File not found".
TEST_F(FrameDocument, RecentPathsThatAreNoFileSayWhatTheyAre) {
    const wxString read_error = "Error reading file:\n";
    struct Case {
        const char* name;
        std::function<void(const fs::path&)> make;
        wxString message;
    };
    const Case cases[] = {
        {"folder.bin", [](const fs::path& p) { fs::create_directory(p); }, read_error + "Is a directory"},
        {"fifo.bin", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         read_error + "Not a regular file: a FIFO (named pipe)"},
        {"zero.bin", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         read_error + "Not a regular file: a character device"},
    };
    wxFileHistory* recent = frame->recent_files();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open_file(c.name, edid_with_product(1));
        const fs::path path = tmp / c.name;
        fs::remove(path);
        c.make(path);
        const ExpectBox box = ExpectBox(c.message, "Error", wxICON_ERROR).naming(to_wx(path.string()));
        wxCommandEvent pick(wxEVT_MENU, wxID_FILE1);
        wxTEST_DIALOG(frame->_on_recent_file(pick), box);
        EXPECT_EQ(recent->GetHistoryFile(0), to_wx(path.string()));
        wxArrayString dropped;
        dropped.Add(to_wx(path.string()));
        static_cast<wxFileDropTarget*>(frame->hex()->GetDropTarget())->OnDropFiles(10, 10, dropped);
        wxTEST_DIALOG(gui::drain(), box);
        EXPECT_EQ(frame->origin().name, c.name);  // the document loaded before stays
    }
}

TEST_F(FrameDocument, SizePositionAndSashComeBackInTheNextRun) {
    frame->SetSize(wxRect(40, 30, 900, 600));
    frame->splitter()->SetSashPosition(333);
    gui::drain();
    // The window is left by Close, as a user would leave it, before a second one has to come up
    // with the same size, position and sash.
    EXPECT_TRUE(closed_by([&] { frame->Close(); }));
    frame = new Vantrel_Frame();
    frame->Show();
    gui::drain();
    EXPECT_EQ(frame->GetSize(), wxSize(900, 600));
    EXPECT_EQ(frame->GetPosition(), wxPoint(40, 30));
    EXPECT_EQ(frame->splitter()->GetSashPosition(), 333);
}

// ---------------------------------------------------------------- export and displays

// The export dialog as a user answers it: a name typed, then a filter
// chosen, which leaves the name as typed. (Setting the path after the filter
// would have the toolkit choose the filter of the name's extension.)
class TypeThenFilter : public wxExpectModalBase<wxFileDialog, TypeThenFilter> {
public:
    TypeThenFilter(std::string path, int filter) : path_(std::move(path)), filter_(filter) {}

protected:
    int OnInvoked(wxFileDialog* dlg) const override {
        EXPECT_EQ(dlg->GetMessage(), "Export EDID");
        EXPECT_EQ(dlg->GetFilename(), "monitor.txt");
        dlg->SetPath(to_wx(path_));
        gui::wait_until([&] { return dlg->GetFilename() == to_wx(fs::path(path_).filename().string()); });
        dlg->SetFilterIndex(filter_);
        return wxID_OK;
    }

private:
    std::string path_;
    int filter_;
};

TEST_F(FrameDocument, ExportWritesTheCliFormChosenByTheFilter) {
    const Bytes edid = edid_with_product(0x34);
    open_file("monitor.bin", edid);
    const vantrel::ExportFormat formats[] = {vantrel::ExportFormat::hex, vantrel::ExportFormat::c_array,
                                             vantrel::ExportFormat::xml};
    // The name as typed, the filter chosen after it, the file written: the
    // dialog keeps the typed name when its filter changes.
    struct Case {
        const char* typed;
        int filter;
        const char* written;
    };
    const Case cases[] = {
        {"out", 0, "out.txt"},       {"gui-modes.txt", 1, "gui-modes.c"},
        {"modes.c", 2, "modes.xml"}, {"MODES.XML", 2, "MODES.XML"},
        {"edid.h", 1, "edid.h"},  // an extension of the user's own stays
    };
    wxCommandEvent e;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const fs::path out = tmp / c.written;
        wxTEST_DIALOG(frame->_on_export(e), TypeThenFilter((tmp / c.typed).string(), c.filter));
        EXPECT_EQ(gui::read_file(out), vantrel::export_bytes(formats[c.filter], edid));
        EXPECT_EQ(frame->status_text(0), "Exported: " + to_wx(c.written));
        if (std::string(c.typed) != c.written) {
            EXPECT_FALSE(fs::exists(tmp / c.typed));
        }
    }

    // The dialog asked about the typed name: a file of the name written is asked about here.
    for (const int answer : {wxID_NO, wxID_YES}) {
        SCOPED_TRACE(answer);
        gui::write_file(tmp / "taken.c", std::string_view("mine"));
        wxTEST_DIALOG(
            frame->_on_export(e), TypeThenFilter((tmp / "taken.txt").string(), 1),
            gui::ExpectBox("taken.c already exists. Replace it?", "Export EDID", wxICON_QUESTION, false, answer));
        EXPECT_EQ(gui::read_file(tmp / "taken.c") == vantrel::export_bytes(formats[1], edid), answer == wxID_YES);
    }
}

TEST_F(FrameDocument, OpenFromDisplayListsTheConnectorsAndLoadsOne) {
    setenv("VANTREL_SYSTEM_ROOT", (fs::path(VANTREL_SOURCE_DIR) / "tests/data/system").c_str(), 1);
    wxCommandEvent e;
    wxTEST_DIALOG(frame->_on_open_from_display(e), PickDisplay(-1, [](DisplayChoiceDialog* d) {
                      ASSERT_EQ(d->list()->GetItemCount(), 2);
                      EXPECT_EQ(d->list()->GetItemText(0, 0), "card0-DP-1");
                      EXPECT_EQ(d->list()->GetItemText(0, 1), "disconnected");
                      EXPECT_EQ(d->list()->GetItemText(0, 2), "0 bytes");
                      EXPECT_EQ(d->list()->GetItemText(1, 0), "card0-HDMI-A-1");
                      EXPECT_EQ(d->list()->GetItemText(1, 1), "connected");
                      // The connector with an EDID stands chosen; the one without cannot be.
                      EXPECT_EQ(d->get_choice(), 1);
                      d->set_choice(0);
                      EXPECT_FALSE(d->FindWindow(wxID_OK)->IsEnabled());
                  }));
    EXPECT_FALSE(frame->document().has_value());

    wxTEST_DIALOG(frame->_on_open_from_display(e), PickDisplay(1));
    ASSERT_TRUE(frame->document().has_value());
    const vantrel::Bytes expected =
        gui::read_file(fs::path(VANTREL_SOURCE_DIR) / "tests/data/system/sys/class/drm/card0-HDMI-A-1/edid");
    EXPECT_EQ(bytes(), expected);
    EXPECT_EQ(frame->GetTitle(), "card0-HDMI-A-1" + DASH + TITLE);
    EXPECT_EQ(frame->status_text(0), "Loaded: card0-HDMI-A-1");

    // Saved as any other: the dialog proposes the connector's name.
    wxTEST_DIALOG(frame->_on_save(e),
                  ExpectFileDialog("", "Save EDID File", SAVE_FILTER, wxFD_SAVE,
                                   [](wxFileDialog* d) { EXPECT_EQ(d->GetFilename(), "card0-HDMI-A-1.bin"); }));

    setenv("VANTREL_SYSTEM_ROOT", tmp.path().c_str(), 1);
    wxTEST_DIALOG(frame->_on_open_from_display(e), PickDisplay(-1, [&](DisplayChoiceDialog* d) {
                      EXPECT_EQ(d->list()->GetItemCount(), 0);
                      EXPECT_EQ(d->message(),
                                "No display connectors found in " + to_wx((tmp / "sys/class/drm").string()) + ".");
                      EXPECT_FALSE(d->FindWindow(wxID_OK)->IsEnabled());
                  }));
}

// ---------------------------------------------------------------- status bar and help

TEST_F(FrameDocument, StatusMessagesHaveTheRoomTheyNeed) {
    open_file("monitor.bin", edid_with_product(0x34));
    edit_byte(0x1A0 % 128, 0xA0);
    wxStatusBar* bar = frame->GetStatusBar();
    // A negative width makes the field take a share of the space the fixed fields leave, so it
    // grows with the window.
    EXPECT_EQ(bar->GetStatusWidth(0), -1);
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(0, field));
    const wxString longest = "Byte 0x00A0 updated to 0xA0 and a file name of some length.bin";
    EXPECT_GE(field.width, bar->GetTextExtent(longest).x);
    // A text that is cut all the same shows whole as the field's tooltip.
    EXPECT_TRUE(bar->HasFlag(wxSTB_SHOW_TIPS));
    EXPECT_TRUE(bar->HasFlag(wxSTB_ELLIPSIZE_END));
}

// A new message is drawn alone when it fits its field; a cut one, and the
// next after it, by the status bar itself. Each must land on screen as a
// paint of the whole bar would draw it.
TEST_F(FrameDocument, ANewStatusMessageLooksAsAWholeRepaintDrawsIt) {
    wxStatusBar* bar = frame->GetStatusBar();
    wxRect field;
    ASSERT_TRUE(bar->GetFieldRect(0, field));
    wxString cut;
    while (bar->GetTextExtent(cut).x <= 2 * field.width) cut += "Byte 0x00A0 updated to 0xA0; ";
    // The longest text that fits the field whole, and one letter more.
    wxString edge = "Loaded: ";
    while (bar->GetTextExtent(edge + "m").x <= field.width - 4) edge += "m";
    // The order matters, since each text is drawn over the one before. The list goes from a short
    // text to a cut one and back, to an empty one, and across the width at which a text just fits.
    for (const wxString& text :
         {wxString("Byte 0x0010 updated to 0xA0"), wxString("Field updated"), cut, wxString("Undone: Byte 0x0010 edit"),
          wxString(), edge, edge + "m", wxString("Saved: monitor.bin")}) {
        SCOPED_TRACE(text.Left(40));
        const wxImage before = gui::grab(bar);
        frame->SetStatusText(text, 0);
        // This picture is taken after SetStatusText alone; the Refresh that follows then asks for
        // the full repaint it is compared with.
        const wxImage partial = gui::grab(bar);
        bar->Refresh();
        const wxImage whole = gui::grab(bar);
        // Were the two pictures equal, the message would have made no difference and the
        // comparison of partial and whole would pass for nothing.
        EXPECT_GT(gui::differing_pixels(before, whole), 0) << "the message does not show; the case tests nothing";
        EXPECT_EQ(gui::differing_pixels(partial, whole), 0);
    }
}

// The program in the build tree finds its help page from its own place, as
// an installed one does, whatever the working folder.
TEST(ResourceLookup, TheBuiltProgramFindsItsHelpPageFromItsOwnFolder) {
    // The second argument is a folder that does not exist. The result must differ from it and hold
    // both files, so the root has to come from the program's own path.
    const fs::path root = resource_root_for(VANTREL_APP_PATH, "/nonexistent");
    EXPECT_NE(root, fs::path("/nonexistent"));
    EXPECT_TRUE(fs::is_regular_file(root / "docs/help.html")) << root;
    EXPECT_TRUE(fs::is_regular_file(root / "icon/vt.ico")) << root;
}

}  // namespace
