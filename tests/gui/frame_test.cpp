// The main window as the user meets it: start-up state, every input path
// with its messages, saving, drops, and the selection sync between the views.

#include <fcntl.h>
#include <fnmatch.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <wx/clipbrd.h>
#include <wx/dataview.h>
#include <wx/display.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/iconbndl.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/textdlg.h>
#include <wx/tokenzr.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "../test_support.h"
#include "base_utilities.h"
#include "codecs/edid_fields.h"
#include "diagnostics.h"
#include "document/edid_document.h"
#include "frame_test_support.h"
#include "io/input_rules.h"
#include "project_config.h"

namespace {

namespace fs = std::filesystem;
namespace vt = vantrel::testing;
using gui::ExpectBox;
using vantrel::Bytes;

const wxString SUMMARY_INITIAL = "No data loaded. Use File > Open or Ctrl+V to paste EDID hex data.";
// The bullet lies outside ASCII, so the literal is decoded as UTF-8 explicitly and not by the
// current locale.
const wxString SEP = wxString::FromUTF8("  \u2022  ");
// Labels and pattern lists alternate, split by "|", and the patterns in a list are split by ";".
// The second form, such as "*.bin (*)", catches display names that have a note in brackets after
// the extension. The last entry is "*", not "*.*", so that names without a dot show too.
const wxString OPEN_FILTER =
    "All EDID files (*.bin;*.edid;*.txt;*.xml)|*.bin;*.edid;*.txt;*.xml;*.bin (*);*.edid (*);*.txt (*);*.xml (*)|"
    "Binary (*.bin)|*.bin;*.bin (*)|EDID (*.edid)|*.edid;*.edid (*)|Text hex (*.txt)|*.txt;*.txt (*)|"
    "XML (*.xml)|*.xml;*.xml (*)|All files (*.*)|*";
const wxString SAVE_FILTER = "EDID binary (*.bin)|*.bin;*.bin (*)|All files (*.*)|*";

fs::path samples_dir() {
    return VANTREL_SAMPLES_DIR;
}

// A 256-byte EDID (ABC, product 0x1234, one CTA block) whose bytes differ from make_edid's.
Bytes two_block_edid() {
    // Tests that load this buffer expect a valid checksum in block 0, so a change to the patched
    // bytes must keep it valid.
    Bytes b = vt::make_edid({vt::make_cta_block(4)});
    vt::put(b, 8, {0x04, 0x43, 0x34, 0x12});
    return b;
}

// The separator goes between bytes and not before the first, so a caller that wants "0x00, 0xFF"
// passes ", 0x" and puts the first "0x" in front itself.
std::string spaced_hex(const Bytes& b, const char* sep = " ") {
    std::string s;
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (i) s += sep;
        static const char* digits = "0123456789ABCDEF";
        s += digits[b[i] >> 4];
        s += digits[b[i] & 15];
    }
    return s;
}

// The assertion returns from this helper alone, which is why the helper is void; the calling test
// is marked as failed but runs on.
void set_clipboard_text(const wxString& text) {
    ASSERT_TRUE(wxTheClipboard->Open());
    // The clipboard takes ownership of the data object, so it is not deleted here.
    wxTheClipboard->SetData(new wxTextDataObject(text));
    // The clipboard must be closed again, or the program under test could not open it for its
    // paste.
    wxTheClipboard->Close();
}

// A text on the clipboard as another program may serve it: its bytes as they
// are, valid UTF-8 or not.
class RawClipboardText : public wxDataObjectSimple {
public:
    explicit RawClipboardText(std::string bytes)
        : wxDataObjectSimple(wxDataFormat(wxDF_UNICODETEXT)), bytes_(std::move(bytes)) {}
    using wxDataObjectSimple::GetDataHere;
    using wxDataObjectSimple::GetDataSize;
    size_t GetDataSize() const override { return bytes_.size(); }
    bool GetDataHere(void* buf) const override {
        std::copy(bytes_.begin(), bytes_.end(), static_cast<char*>(buf));
        return true;
    }

private:
    std::string bytes_;
};

void set_clipboard_bytes(const std::string& bytes) {
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new RawClipboardText(bytes));
    wxTheClipboard->Close();
}

// Leaves the clipboard with no data at all, which the program reports differently from a text that
// is empty.
void clear_clipboard() {
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->Clear();
    wxTheClipboard->Close();
}

using gui::ExpectFileDialog;
using gui::Shown;

// These fixtures add nothing to FrameTest; they group the tests by name so that one group can be
// run alone.
class FrameStartup : public gui::FrameTest {};
class FrameLoad : public gui::FrameTest {};
class FramePaste : public gui::FrameTest {};
class FrameDrop : public gui::FrameTest {};
class FrameSave : public gui::FrameTest {};
class FrameSync : public gui::FrameTest {};

// ---------------------------------------------------------------- start-up

// Asked for help or its version, the program answers on stdout and ends
// before the toolkit starts: no window, no attempt to open a file named
// "--help" (which left a window up), and no display needed (help2man runs
// both to make the man page).
TEST(ProgramStart, HelpAndVersionAnswerWithoutAWindowOrADisplay) {
    const char* display = std::getenv("DISPLAY");
    // The value is copied because the pointer from getenv may no longer be valid once the
    // environment changes.
    const std::string saved = display ? display : "";
    ::unsetenv("DISPLAY");
    // The child inherits the environment without DISPLAY. The timeout ends it after 20 seconds, so
    // a program that started its event loop would fail the test and not hang the run.
    auto run = [](const char* flag) { return vt::run_command({"/usr/bin/timeout", "20", VANTREL_APP_PATH, flag}); };
    const vt::CommandResult help = run("--help"), short_help = run("-h"), version = run("--version");
    // DISPLAY is put back before the checks and only if it was set, because later tests in this
    // process and the programs they start use the same environment.
    if (display) ::setenv("DISPLAY", saved.c_str(), 1);

    EXPECT_EQ(help.exit_code, 0);
    EXPECT_THAT(help.out, ::testing::StartsWith("Usage: vantrel [FILE]\n"));
    EXPECT_THAT(help.out, ::testing::HasSubstr("--version"));
    EXPECT_EQ(help.err, "");
    EXPECT_EQ(short_help.exit_code, 0);
    EXPECT_EQ(short_help.out, help.out);
    EXPECT_EQ(version.exit_code, 0);
    EXPECT_EQ(version.out, std::string("vantrel ") + VANTREL_VERSION + "\n");
}

TEST_F(FrameStartup, ShowsTheEmptyWindow) {
    EXPECT_EQ(frame->GetTitle(), "Vantrel v0.0.1");
    // Room for the hex view's rows and the tree's columns, within the screen.
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_EQ(frame->GetSize(), wxSize(std::min(frame->hex()->content_width() + frame->FromDIP(4) +
                                                    frame->FromDIP(Vantrel_Frame::FIRST_TREE_WIDTH),
                                                area.width * 9 / 10),
                                       std::min(700, area.height * 9 / 10)));
    EXPECT_FALSE(frame->document().has_value());
    EXPECT_EQ(frame->status_text(0), "No data loaded");
    EXPECT_EQ(frame->status_text(1), "");
    EXPECT_EQ(frame->status_text(2), "");

    // Field 0's messages take the room the other two leave.
    wxStatusBar* bar = frame->GetStatusBar();
    ASSERT_EQ(bar->GetFieldsCount(), 3);
    EXPECT_EQ(bar->GetStatusWidth(0), -1);
    EXPECT_GE(bar->GetStatusWidth(1), bar->GetTextExtent("67108864 bytes, 255 extension(s)").x);
    EXPECT_GE(bar->GetStatusWidth(2), bar->GetTextExtent("Checksum: INVALID").x);

    wxTextCtrl* summary = frame->summary_text();
    EXPECT_EQ(summary->GetValue(), SUMMARY_INITIAL);
    EXPECT_FALSE(summary->IsEditable());
    EXPECT_TRUE(summary->IsMultiLine());
    EXPECT_EQ(summary->GetForegroundColour(), wxColour(60, 60, 60));
    EXPECT_EQ(summary->GetBackgroundColour(), frame->GetBackgroundColour());
    EXPECT_EQ(summary->GetFont().GetPointSize(), 9);
    EXPECT_EQ(summary->GetFont().GetWeight(), wxFONTWEIGHT_NORMAL);
    EXPECT_EQ(summary->GetFont().GetStyle(), wxFONTSTYLE_NORMAL);
    EXPECT_TRUE(frame->hex()->data().empty());
}

// A first run (no remembered geometry) shows the hex view's whole rows,
// offsets to characters, and leaves the tree its room.
TEST_F(FrameStartup, SashFirstShowsWholeHexRowsAndStaysWhereTheUserPutsIt) {
    wxSplitterWindow* splitter = frame->splitter();
    EXPECT_TRUE(splitter->IsSplit());
    EXPECT_EQ(splitter->GetSplitMode(), wxSPLIT_VERTICAL);
    EXPECT_EQ(splitter->GetMinimumPaneSize(), 200);
    EXPECT_TRUE(splitter->HasFlag(wxSP_LIVE_UPDATE));
    EXPECT_EQ(splitter->GetSashPosition(), frame->hex()->content_width() + frame->FromDIP(4));
    EXPECT_GE(frame->hex()->GetSize().x, frame->hex()->content_width());
    EXPECT_GE(splitter->GetWindow2()->GetSize().x, 500);

    splitter->SetSashPosition(700);
    gui::drain();
    frame->SetSize(wxSize(1210, 710));
    gui::drain();
    EXPECT_EQ(splitter->GetSashPosition(), 700);
}

struct MenuRow {
    int menu;
    size_t position;
    const char* label;  // with mnemonic and accelerator; empty for a separator
    const char* help;
    // With 0 the loop leaves the id unchecked; two such ids, help and problems, are compared with
    // the frame's own after it.
    int id;  // 0: a fresh id of the main window's
};

TEST_F(FrameStartup, MenusMatchTheTable) {
    const MenuRow rows[] = {
        {0, 0, "&Open\tCtrl+O", "Open an EDID file", wxID_OPEN},
        {0, 1, "Open &Recent", "Open a file opened or saved lately", 0},
        {0, 2, "Open From &Display...", "Load the EDID of a connected display", 0},
        {0, 3, "&Save .bin\tCtrl+S", "Save EDID as binary file", wxID_SAVE},
        {0, 4, "&Export...", "Write the EDID as hex text, a C array or XML", 0},
        {0, 5, "&Paste Hex\tCtrl+V", "Paste EDID hex data from the clipboard", wxID_PASTE},
        {0, 6, "", "", wxID_SEPARATOR},
        {0, 7, "E&xit\tAlt+F4", "Exit the application", wxID_EXIT},
        {1, 0, "&Undo\tCtrl+Z", "Undo the last edit", wxID_UNDO},
        {1, 1, "&Redo\tCtrl+Shift+Z", "Redo the edit undone last", wxID_REDO},
        {1, 2, "", "", wxID_SEPARATOR},
        {1, 3, "Edit &Field...\tF2", "Edit the value of the field selected in the tree", 0},
        {1, 4, "", "", wxID_SEPARATOR},
        {1, 5, "Fix &Checksums", "Make every wrong checksum right: each block's and each DisplayID section's", 0},
        {1, 6, "Add Extension &Block", "Add an extension block behind the others", 0},
        {1, 7, "", "", wxID_SEPARATOR},
        {1, 8, "&Presets", "Edits of many fields at once, one undo step each", 0},
        {2, 0, "&Problems\tF8", "Show the conformance findings under the tree", 0},
        {3, 0, "&Try on Display...",
         "Give a connector this EDID until the next boot; without a yes it goes back by itself", 0},
        {3, 1, "&Reset Display...", "Drop an EDID kept from a try: the connector uses what its display reports", 0},
        {3, 2, "", "", wxID_SEPARATOR},
        {3, 3, "&Install on Display...", "Make the kernel read this EDID for a connector at every boot", 0},
        {3, 4, "Re&move from Display...", "Take away an EDID installed for the boot", 0},
        {4, 0, "&Documentation\tF1", "Open the help documentation in your browser", 0},
        {4, 1, "", "", wxID_SEPARATOR},
        {4, 2, "&About", "About Vantrel", wxID_ABOUT},
    };
    wxMenuBar* bar = frame->GetMenuBar();
    ASSERT_EQ(bar->GetMenuCount(), 5u);
    EXPECT_EQ(bar->GetMenuLabel(0), "&File");
    EXPECT_EQ(bar->GetMenuLabel(1), "&Edit");
    EXPECT_EQ(bar->GetMenuLabel(2), "&View");
    EXPECT_EQ(bar->GetMenuLabel(3), "&Display");
    EXPECT_EQ(bar->GetMenuLabel(4), "&Help");
    EXPECT_EQ(bar->GetMenu(0)->GetMenuItemCount(), 8u);
    EXPECT_EQ(bar->GetMenu(1)->GetMenuItemCount(), 9u);
    EXPECT_EQ(bar->GetMenu(1)->FindItemByPosition(5)->GetId(), frame->fix_checksums_id());
    EXPECT_TRUE(bar->GetMenu(1)->FindItemByPosition(6)->IsSubMenu());
    EXPECT_TRUE(bar->GetMenu(1)->FindItemByPosition(8)->IsSubMenu());
    EXPECT_EQ(bar->GetMenu(3)->GetMenuItemCount(), 5u);
    EXPECT_EQ(bar->GetMenu(4)->GetMenuItemCount(), 3u);
    EXPECT_TRUE(bar->GetMenu(0)->FindItemByPosition(1)->IsSubMenu());
    EXPECT_TRUE(bar->GetMenu(2)->FindItemByPosition(0)->IsCheckable());

    for (const MenuRow& row : rows) {
        SCOPED_TRACE(row.label);
        wxMenuItem* item = bar->GetMenu(static_cast<size_t>(row.menu))->FindItemByPosition(row.position);
        ASSERT_NE(item, nullptr);
        if (row.id == wxID_SEPARATOR) {
            EXPECT_TRUE(item->IsSeparator());
            continue;
        }
        EXPECT_EQ(item->GetItemLabel(), row.label);
        EXPECT_EQ(item->GetHelp(), row.help);
        if (row.id) {
            EXPECT_EQ(item->GetId(), row.id);
        }
    }
    EXPECT_EQ(bar->GetMenu(4)->FindItemByPosition(0)->GetId(), frame->help_id());
    EXPECT_EQ(bar->GetMenu(3)->FindItemByPosition(0)->GetId(), frame->try_display_id());
    EXPECT_EQ(bar->GetMenu(3)->FindItemByPosition(4)->GetId(), frame->remove_display_id());
    EXPECT_EQ(bar->GetMenu(2)->FindItemByPosition(0)->GetId(), frame->problems_id());
    // The fresh ids are not standard ids.
    EXPECT_FALSE(wxIsStockID(frame->help_id()));
    EXPECT_EQ(bar->GetMenu(4)->FindItemByPosition(2)->GetAccel(), nullptr);
    // Ctrl+Y redoes as well; nothing to undo or redo yet.
    EXPECT_EQ(frame->redo_item()->GetExtraAccels().size(), 1u);
    EXPECT_FALSE(frame->undo_item()->IsEnabled());
    EXPECT_FALSE(frame->redo_item()->IsEnabled());
}

// Sets environment variables for its lifetime, and puts them back after.
class EnvironmentFor {
public:
    explicit EnvironmentFor(std::initializer_list<std::pair<const char*, std::string>> values) {
        for (const auto& [name, value] : values) {
            const char* old = std::getenv(name);
            old_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
            setenv(name, value.c_str(), 1);
        }
    }
    ~EnvironmentFor() {
        for (const auto& [name, value] : old_) value ? setenv(name, value->c_str(), 1) : unsetenv(name);
    }
    EnvironmentFor(const EnvironmentFor&) = delete;
    EnvironmentFor& operator=(const EnvironmentFor&) = delete;

private:
    std::vector<std::pair<const char*, std::optional<std::string>>> old_;
};

// A start makes no folder anywhere: none under the home, none in the XDG
// data or configuration homes. The settings' folder comes with the first
// setting to keep (a recent file), in $XDG_CONFIG_HOME.
TEST_F(FrameStartup, MakesNoFolderUntilThereIsSomethingToKeep) {
    const fs::path home = tmp / "home", data = tmp / "data", config = tmp / "config";
    for (const fs::path& d : {home, data, config}) fs::create_directory(d);
    const EnvironmentFor env{{"HOME", home.string()},
                             {"XDG_DATA_HOME", data.string()},
                             {"XDG_CONFIG_HOME", config.string()},
                             {"LOCALAPPDATA", ""}};
    auto* second = new Vantrel_Frame();
    second->Show();
    gui::drain();
    EXPECT_TRUE(fs::is_empty(home));
    EXPECT_TRUE(fs::is_empty(data));
    EXPECT_TRUE(fs::is_empty(config));
    second->_open_file_by_path(gui::write_file(tmp / "monitor.bin", two_block_edid()).string());
    gui::drain();
    EXPECT_TRUE(fs::is_regular_file(config / std::string(PROJECT_NAME) / "settings.ini"));
    EXPECT_TRUE(fs::is_empty(home));
    EXPECT_TRUE(fs::is_empty(data));
    second->Destroy();
    gui::drain();
}

// Help > About is the toolkit's own about box: name, version, what is
// decoded, copyright and licence.
TEST_F(FrameStartup, AboutBoxNamesProgramVersionWhatItDecodesAndItsLicence) {
    wxCommandEvent e;
    frame->_on_about(e);
    gui::drain();
    GtkAboutDialog* about = nullptr;
    GList* windows = gtk_window_list_toplevels();
    for (GList* w = windows; w != nullptr; w = w->next)
        if (GTK_IS_ABOUT_DIALOG(w->data) && gtk_widget_get_visible(GTK_WIDGET(w->data)))
            about = GTK_ABOUT_DIALOG(w->data);
    g_list_free(windows);
    ASSERT_NE(about, nullptr);
    EXPECT_STREQ(gtk_about_dialog_get_program_name(about), "Vantrel");
    EXPECT_STREQ(gtk_about_dialog_get_version(about), "v" VANTREL_VERSION);
    const std::string comments = gtk_about_dialog_get_comments(about);
    for (const char* decoded : {"EDID 1.3 and 1.4", "CTA-861", "DisplayID 1.x and 2.x", "block maps"})
        EXPECT_NE(comments.find(decoded), std::string::npos) << decoded << " in " << comments;
    // The toolkit writes "(c)" as the sign.
    EXPECT_STREQ(gtk_about_dialog_get_copyright(about), "Copyright \u00A9 2026 Vantrel developers");
    EXPECT_EQ(std::string(gtk_about_dialog_get_license(about)).rfind("MIT License", 0), 0u);
    gtk_widget_destroy(GTK_WIDGET(about));
    gui::drain();
}

TEST_F(FrameStartup, HelpIsAFileUrlOfThePageBesideTheProgram) {
    const wxString url = Vantrel_Frame::help_url();
    EXPECT_TRUE(url.StartsWith("file:///")) << url;
    EXPECT_FALSE(url.StartsWith("file:////")) << url;
    EXPECT_TRUE(url.EndsWith("/docs/help.html")) << url;
    // Turning the URL back into a path must give the same file, which also covers characters that
    // the URL has to escape.
    EXPECT_EQ(wxFileName::URLToFileName(url).GetFullPath(), to_wx(resource_path("docs/help.html").string()));
}

TEST_F(FrameStartup, ExitClosesTheWindow) {
    wxCommandEvent e;
    frame->_on_exit(e);
    // Closing a top-level window only marks it for deletion; the drain lets the deletion happen.
    gui::drain();
    // The pointer is only compared with the list of windows here, not followed, since the frame is
    // gone.
    EXPECT_EQ(wxTopLevelWindows.Find(frame), nullptr);
    // Cleared so that no later code, such as the fixture's tear-down, uses the deleted window.
    frame = nullptr;
}

// The icon is looked up under the working directory when unpackaged.
class CwdGuard {
public:
    // The old folder is stored by the initialiser, before the body changes the working directory.
    explicit CwdGuard(const fs::path& to) : old_(fs::current_path()) { fs::current_path(to); }
    // Runs on every way out of the test, also when an assertion returns early, so later tests find
    // the working directory as it was.
    ~CwdGuard() { fs::current_path(old_); }

private:
    fs::path old_;
};

TEST_F(FrameStartup, IconComesInSeveralSizes) {
    // The source folder holds icon/vt.ico, and without an installed data folder resource_path
    // looks under the working directory.
    CwdGuard cwd(VANTREL_SOURCE_DIR);
    const wxIconBundle bundle(to_wx(resource_path("icon/vt.ico").string()), wxBITMAP_TYPE_ANY);
    std::set<int> widths;
    for (size_t i = 0; i < bundle.GetIconCount(); ++i) widths.insert(bundle.GetIconByIndex(i).GetWidth());
    // The set sorts the widths and drops repeats, so neither the order of the images nor two of
    // one size matters.
    EXPECT_EQ(widths, (std::set<int>{16, 32, 48, 256}));

    // The fixture's own window was built before the working directory changed, so a second one is
    // needed to see the icon load.
    auto* second = new Vantrel_Frame();
    EXPECT_GE(second->GetIcons().GetIconCount(), 4u);
    // Destroy deletes a top-level window later, from the event loop, so the drain must follow.
    second->Destroy();
    gui::drain();
}

TEST_F(FrameStartup, MissingIconGivesNoBoxAndNoIcon) {
    // The guard comes before the second window, because the icon is looked up while the window is
    // built.
    CwdGuard cwd(tmp.path());  // nothing under icon/ here; a box would trip the safety net
    auto* second = new Vantrel_Frame();
    second->Show();
    gui::drain();
    EXPECT_TRUE(second->GetIcons().IsEmpty());
    second->Destroy();
    gui::drain();
}

// Settings that cannot be kept (the configuration home is a file) are a
// warning on stderr: the window starts, loads and closes without a box.
TEST_F(FrameStartup, SettingsThatCannotBeKeptAreAWarningNotABox) {
    const fs::path blocker = gui::write_file(tmp / "not-a-folder", std::string("x"));
    const EnvironmentFor env{{"XDG_CONFIG_HOME", blocker.string()}};
    // The warning goes to stderr; catch it in a file for the time of the work.
    const fs::path log = tmp / "stderr.log";
    std::fflush(stderr);
    const int saved = ::dup(2);
    const int file = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ASSERT_GE(file, 0);
    ::dup2(file, 2);
    auto* second = new Vantrel_Frame();
    second->Show();
    gui::drain();
    second->_open_file_by_path(gui::write_file(tmp / "monitor.bin", two_block_edid()).string());
    gui::drain();
    const bool loaded = second->document().has_value();
    second->Close();
    gui::drain();
    std::fflush(stderr);
    ::dup2(saved, 2);
    ::close(saved);
    ::close(file);
    EXPECT_TRUE(loaded);
    EXPECT_EQ(wxTopLevelWindows.Find(second), nullptr);
    EXPECT_EQ(gui::read_file(blocker), Bytes{'x'});
    const Bytes written = gui::read_file(log);
    EXPECT_THAT(std::string(written.begin(), written.end()),
                ::testing::MatchesRegex(".*WARNING:Vantrel: Cannot save the settings in .*not-a-folder.*"));
}

// `vantrel FILE` opens FILE as File > Open does, once the window is up; a
// refusal shows its box and leaves the empty window.
TEST_F(FrameStartup, OpensTheFileGivenOnTheCommandLine) {
    const fs::path good = gui::write_file(tmp / "monitor.bin", two_block_edid());
    // With an argument count of 1 there is no file name, and the empty window stays.
    const char* no_file[] = {"vantrel"};
    open_command_line_file(frame, 1, no_file);
    gui::drain();
    EXPECT_FALSE(frame->document().has_value());

    const fs::path short_file = gui::write_file(tmp / "short.bin", Bytes(10, 0));
    // The argument array holds bare pointers, so the string they point into needs a variable that
    // lives past the drain.
    const std::string refused = short_file.string();
    const char* bad[] = {"vantrel", refused.c_str()};
    open_command_line_file(frame, 2, bad);
    // The box is expected during the drain and not during the call above, because the file is
    // opened from the event loop.
    wxTEST_DIALOG(gui::drain(), ExpectBox(to_wx(vantrel::MSG_FILE_TOO_SMALL), "Error", wxICON_ERROR));
    EXPECT_FALSE(frame->document().has_value());
    EXPECT_EQ(frame->status_text(0), "No data loaded");

    const std::string path = good.string();
    const char* args[] = {"vantrel", path.c_str()};
    open_command_line_file(frame, 2, args);
    gui::drain();
    ASSERT_TRUE(frame->document().has_value());
    // The good file is opened in the same window after the refusal, so a refused file does not
    // block the next one.
    EXPECT_EQ(*frame->document()->raw, two_block_edid());
    EXPECT_EQ(frame->status_text(0), "Loaded: monitor.bin");
}

// An exception that reaches the event loop is shown, not only logged.
TEST_F(FrameStartup, AnUnhandledExceptionIsShownInAnErrorBox) {
    // The exception is really thrown, because std::current_exception returns something only inside
    // a handler.
    try {
        throw std::runtime_error("something broke");
    } catch (...) {
        wxTEST_DIALOG(report_unhandled_exception(frame, std::current_exception()),
                      ExpectBox("something broke", "Error", wxICON_ERROR));
    }
}

// ---------------------------------------------------------------- loading

struct FormatCase {
    const char* name;
    std::string content;
};

TEST_F(FrameLoad, EachFormatFillsDocumentViewsAndStatus) {
    const Bytes edid = two_block_edid();
    const std::string hex = spaced_hex(edid);
    // Builds a dump of 16 bytes to a line, each line indented by four spaces.
    std::string lines;
    for (std::size_t i = 0; i < edid.size(); i += 16)
        lines += "    " +
                 spaced_hex(Bytes(edid.begin() + static_cast<long>(i), edid.begin() + static_cast<long>(i) + 16)) +
                 "\n";
    // Without a separator each byte is two digits, so block 0 is the first 256 characters and
    // block 1 is the rest.
    std::string compact = spaced_hex(edid, "");
    // The report has prose around the dump, with a "12" in the model line that must not be read as
    // data. The extension in capitals shows that case does not matter when the format is chosen,
    // and the last case has "0x" before each byte and commas between.
    const FormatCase cases[] = {
        {"display.bin", std::string(edid.begin(), edid.end())},
        {"report.txt", "Display report\r\nModel: test 12\r\n\r\n" + lines + "end of dump\n"},
        {"blocks.XML", "<?xml version=\"1.0\"?>\n<EDID><BLOCK0>" + compact.substr(0, 256) + "</BLOCK0>\n<BLOCK1>" +
                           compact.substr(256) + "</BLOCK1></EDID>\n"},
        {"pasted.edid", "0x" + spaced_hex(edid, ", 0x")},
    };
    for (const FormatCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A marker text, so that the check on field 0 cannot pass on what the case before left
        // there.
        frame->SetStatusText("before", 0);
        open_file(c.name, c.content);
        ASSERT_TRUE(frame->document().has_value());
        EXPECT_EQ(*frame->document()->raw, edid);
        EXPECT_EQ(frame->hex()->data(), edid);
        EXPECT_EQ(frame->status_text(0), wxString("Loaded: ") + c.name);
        EXPECT_EQ(frame->status_text(1), "256 bytes, 1 extension(s)");
        EXPECT_EQ(frame->status_text(2), "Checksum: Valid");
        // The product shows in hex and decimal: 0x1234 = 4096 + 512 + 48 + 4 = 4660.
        EXPECT_TRUE(frame->summary_text()->GetValue().StartsWith("by ABC (0x1234 (4660))" + SEP));
        EXPECT_TRUE(frame->summary_text()->GetValue().EndsWith(SEP + "+ CTA-861"));
        EXPECT_TRUE(frame->tree()->item_of(frame->document()->base_block.get()).IsOk());
        // Element 0 is used next, so another count must stop the test here.
        ASSERT_EQ(frame->document()->extension_blocks.size(), 1u);
        EXPECT_TRUE(frame->tree()->item_of(frame->document()->extension_blocks[0].get()).IsOk());
        // A new load starts afresh.
        frame->_load_edid(std::make_shared<Bytes>(vt::make_edid()));
    }
}

TEST_F(FrameLoad, SizeAndChecksumStatusFollowTheBuffer) {
    Bytes announced = vt::make_base_block();
    // Byte 126 announces one extension, but the buffer ends after the base block. The status line
    // shows the announced count, while the summary and the list of blocks show what is really
    // there.
    announced[126] = 1;
    // Recomputed because byte 126 is part of the sum.
    vt::fix_checksum(announced, 0);
    load_bytes(announced);
    EXPECT_EQ(frame->status_text(1), "128 bytes, 1 extension(s)");
    EXPECT_EQ(frame->summary_text()->GetValue().Find("+ "), wxNOT_FOUND);
    EXPECT_TRUE(frame->document()->extension_blocks.empty());

    Bytes broken = two_block_edid();
    // Flipping all bits of the checksum byte changes its value for certain, so the sum of the
    // block can no longer be right.
    broken[127] ^= 0xFF;
    load_bytes(broken);
    EXPECT_EQ(frame->status_text(2), "Checksum: INVALID");
    // The load leaves status 0 to its caller.
    EXPECT_EQ(frame->status_text(0), "No data loaded");
}

struct FailureCase {
    const char* label;
    const char* name;  // file written in the temp folder; "" for the folder itself
    std::string content;
    const char* message;
    // True where the message ends in a reason from the system, which the test does not fix.
    bool prefix_only;
};

TEST_F(FrameLoad, FailuresShowTheirBoxAndChangeNothing) {
    // 127 bytes, one short of the smallest EDID.
    const std::string short_bin(127, '\0');
    // Each case fails for a different reason: size, no <BLOCK0> in capitals, a token of four
    // digits, colons as separators, eight bytes of hex where 128 are needed, and two paths that
    // cannot be read as a file.
    const FailureCase cases[] = {
        {"TooSmall", "small.bin", short_bin, "File is too small to be a valid EDID (< 128 bytes).", false},
        {"XmlWithoutBlocks", "empty.xml", "<EDID><block0>00FF</block0></EDID>",
         "No EDID data found in XML.\nExpected <BLOCK0>hex</BLOCK0> format.", false},
        {"BadHexByte", "bad.txt", "00, ff, 1234",
         "Invalid hex byte: '1234'\nEach byte should be 1-2 hex characters (0-FF).", false},
        {"ColonSeparated", "colons.txt", "00:FF:FF:FF",
         "Invalid hex data. Only hex characters (0-9, A-F) are accepted.", false},
        {"TooShortDump", "short.edid", "00 FF FF FF FF FF FF 00",
         "Data is too short to be a valid EDID (need at least 128 bytes).", false},
        {"Directory", "", "", "Error reading file:\n", true},
        {"MissingFile", "missing.bin", "", "Error reading file:\n", true},
    };
    // A document is loaded first, because the point is that a refused file leaves the shown one
    // alone.
    load_bytes(two_block_edid());
    frame->SetStatusText("Loaded: first.bin", 0);
    // Shown records what the window displays, so one comparison after each case covers document,
    // status and views.
    const Shown before = Shown::of(frame);
    for (const FailureCase& c : cases) {
        SCOPED_TRACE(c.label);
        // An empty name leaves the path at the temp folder itself, which exists but cannot be read
        // as a file.
        fs::path path = tmp.path();
        if (*c.name) {
            path = tmp / c.name;
            // The missing file is the one named case that must not be written.
            if (std::string_view(c.label) != "MissingFile") gui::write_file(path, c.content);
        }
        wxTEST_DIALOG(frame->_open_file_by_path(path.string()),
                      ExpectBox(c.message, "Error", wxICON_ERROR, c.prefix_only));
        gui::drain();
        EXPECT_EQ(Shown::of(frame), before);
    }
}

TEST_F(FrameLoad, TextFileWithoutHexDigitsIsReadAsBinary) {
    // The buffer is needed for its length alone, since the fill overwrites all its content. At 128
    // bytes or more it passes the size check once it is taken as binary.
    Bytes edid = vt::make_edid();
    // Printable bytes that hold no hex digit at all.
    std::fill(edid.begin(), edid.end(), static_cast<std::uint8_t>('z'));
    open_file("plain.txt", edid);
    ASSERT_TRUE(frame->document().has_value());
    EXPECT_EQ(*frame->document()->raw, edid);
    EXPECT_EQ(frame->status_text(0), "Loaded: plain.txt");
}

TEST_F(FrameLoad, OpenDialogRoutesTheChosenFile) {
    const fs::path path = gui::write_file(tmp / "chosen.bin", two_block_edid());
    wxCommandEvent e;
    // ExpectFileDialog answers with the path and checks title, filter and style, so the test pins
    // how the dialog is opened as well as what follows.
    wxTEST_DIALOG(frame->_on_open(e), ExpectFileDialog(to_wx(path.string()), "Open EDID File", OPEN_FILTER,
                                                       wxFD_OPEN | wxFD_FILE_MUST_EXIST));
    gui::drain();
    EXPECT_EQ(frame->status_text(0), "Loaded: chosen.bin");

    // A marker that must survive the cancelled dialog below.
    frame->SetStatusText("kept", 0);
    // An empty path stands for Cancel, after which nothing is loaded and the status text stays.
    wxTEST_DIALOG(frame->_on_open(e), ExpectFileDialog("", "Open EDID File", OPEN_FILTER, wxFD_OPEN));
    EXPECT_EQ(frame->status_text(0), "kept");
}

// What each filter shows, matched as GTK matches it: against a file's display
// name, which for a name that is not UTF-8 is the name with U+FFFD and
// " (invalid encoding)" after it.
TEST_F(FrameLoad, FiltersShowTheFilesTheyName) {
    std::map<wxString, wxString> patterns;  // label to patterns
    // Tokens are read in pairs, label first and patterns second. "All files (*.*)" occurs in both
    // filters with the same pattern, so the second entry changes nothing.
    for (wxStringTokenizer t(OPEN_FILTER + "|" + SAVE_FILTER, "|"); t.HasMoreTokens();) {
        const wxString label = t.GetNextToken();
        patterns[label] = t.GetNextToken();
    }
    // Tries the patterns of one label in turn, and one match is enough. at() throws for a label
    // that is not in the filters, so a misspelt label cannot pass as "not shown".
    const auto shows = [&](const char* label, const char* display_name) {
        for (wxStringTokenizer p(patterns.at(label), ";"); p.HasMoreTokens();)
            if (::fnmatch(p.GetNextToken().utf8_str(), display_name, 0) == 0) return true;
        return false;
    };
    // The display name of an undecodable .bin file. "*.bin" does not match it, since the name no
    // longer ends there, but "*.bin (*)" does.
    const char* invalid = "x\xEF\xBF\xBD y.bin (invalid encoding)";
    EXPECT_TRUE(shows("All EDID files (*.bin;*.edid;*.txt;*.xml)", "monitor.bin"));
    EXPECT_TRUE(shows("All EDID files (*.bin;*.edid;*.txt;*.xml)", invalid));
    EXPECT_FALSE(shows("All EDID files (*.bin;*.edid;*.txt;*.xml)", "notes.pdf"));
    EXPECT_TRUE(shows("Binary (*.bin)", invalid));
    EXPECT_FALSE(shows("Text hex (*.txt)", invalid));
    EXPECT_TRUE(shows("All files (*.*)", "edid"));  // the kernel's .../card0-HDMI-A-1/edid
    EXPECT_TRUE(shows("EDID binary (*.bin)", invalid));
}

// A name that is not UTF-8 reaches the file system as its own bytes, from
// the dialog and from a drop (whose URI list the toolkit decodes), and shows
// with U+FFFD in the status text.
TEST_F(FrameLoad, NamesThatAreNotUtf8OpenFromTheDialogAndADrop) {
    // The byte 0xFF cannot occur in UTF-8, so the name has no exact decoding. The blank after it
    // ends the hex escape and also tests a name with a space.
    const std::string name = "x\xFF y.bin";
    const fs::path path = gui::write_file(tmp / name, two_block_edid());
    const wxString shown_status = wxString::FromUTF8("Loaded: x\xEF\xBF\xBD y.bin");
    wxCommandEvent e;
    // path_to_wx is used here, and not to_wx, because the path has to come back from the dialog
    // with its bytes unchanged.
    wxTEST_DIALOG(frame->_on_open(e), ExpectFileDialog(path_to_wx(path.string()), "Open EDID File", OPEN_FILTER,
                                                       wxFD_OPEN | wxFD_FILE_MUST_EXIST));
    gui::drain();
    ASSERT_TRUE(frame->document().has_value());
    EXPECT_EQ(frame->status_text(0), shown_status);

    frame->SetStatusText("kept", 0);
    // In the URI the byte 0xFF is written %FF and the blank %20, as a file manager sends them.
    const std::string uri = "file://" + tmp.path().string() + "/x%FF%20y.bin\r\n";
    wxFileDataObject dropped;
    // The size includes the closing zero byte, because the toolkit reads the list as a C string.
    ASSERT_TRUE(dropped.SetData(wxDF_FILENAME, uri.size() + 1, uri.c_str()));
    ASSERT_EQ(dropped.GetFilenames().size(), 1u);
    // The names as decoded by the toolkit go straight to the drop target, so no real drag is
    // needed.
    EXPECT_TRUE(static_cast<wxFileDropTarget*>(frame->GetDropTarget())->OnDropFiles(0, 0, dropped.GetFilenames()));
    gui::drain();
    EXPECT_EQ(frame->status_text(0), shown_status);
}

TEST_F(FrameLoad, FailedReloadKeepsTheDocumentAndTheProgram) {
    load_bytes(two_block_edid());
    const Shown before = Shown::of(frame);
    // A buffer the parser cannot take any more: the reload must report, not end the program.
    frame->document()->raw->resize(100);
    // The shared buffer was cut to 100 bytes, below the 128 of one block, so the parser throws and
    // the reload shows its box.
    wxTEST_DIALOG(frame->_reload_edid(), ExpectBox("Error reloading EDID:\n", "Error", wxICON_ERROR, true));
    // The same node is still in place, so the new tree replaces the old one only once parsing has
    // succeeded.
    EXPECT_EQ(frame->document()->base_block.get(), before.base);
    // Status and summary still describe the document from before the failed reload.
    EXPECT_EQ(frame->status_text(1), before.status1);
    EXPECT_EQ(frame->summary_text()->GetValue(), before.summary);
}

TEST_F(FrameLoad, ReloadParsesTheSameBufferAgain) {
    frame->_reload_edid();  // no document: nothing happens
    EXPECT_FALSE(frame->document().has_value());

    load_bytes(two_block_edid());
    // Holds the same buffer as the document, so the write below changes what the reload will read.
    const std::shared_ptr<Bytes> raw = frame->document()->raw;
    // Kept for its address alone; after the reload the node may be gone and must not be read.
    const vantrel::EdidField* old_base = frame->document()->base_block.get();
    (*raw)[126] = 0;
    // Byte 126 is now 0, so no extension is announced and block 1 is left out although its bytes
    // remain, hence 256 bytes with 0 extensions. The checksum was not recomputed, so it shows as
    // INVALID.
    frame->_reload_edid();
    EXPECT_EQ(frame->document()->raw, raw);
    EXPECT_NE(frame->document()->base_block.get(), old_base);
    EXPECT_TRUE(frame->document()->extension_blocks.empty());
    EXPECT_EQ(frame->status_text(1), "256 bytes, 0 extension(s)");
    EXPECT_EQ(frame->status_text(2), "Checksum: INVALID");
}

TEST_F(FrameLoad, ExpansionSurvivesAReload) {
    load_bytes(two_block_edid());
    FieldTreeView* tree = frame->tree()->tree();
    // The node is looked up by name, since its place among the children is not fixed here.
    const vantrel::EdidField* descriptors = nullptr;
    for (const vantrel::EdidField* c : frame->document()->base_block->children)
        if (c->name == "Descriptor Blocks") descriptors = c;
    ASSERT_NE(descriptors, nullptr);
    // The row starts out collapsed, so it can be found open later only if the reload kept the
    // state.
    EXPECT_FALSE(tree->IsExpanded(frame->tree()->item_of(descriptors)));
    tree->Expand(frame->tree()->item_of(descriptors));

    frame->_reload_edid();
    gui::drain();
    // The reload builds new nodes, so the old pointer is of no use for finding the row and the
    // search is made again.
    const vantrel::EdidField* again = nullptr;
    for (const vantrel::EdidField* c : frame->document()->base_block->children)
        if (c->name == "Descriptor Blocks") again = c;
    ASSERT_NE(again, nullptr);
    // A different address shows that the open state was carried over to a new node and did not
    // simply stay with the old one.
    EXPECT_NE(again, descriptors);
    EXPECT_TRUE(tree->IsExpanded(frame->tree()->item_of(again)));
}

// ---------------------------------------------------------------- samples

struct SampleCase {
    const char* file;
    const char* size_status;
    const char* checksum_status;
    const char* summary;  // UTF-8, parts joined by " | " here and by the bullet separator in the window
};

// Lets the table above be written with a plain " | " in place of the bullet.
wxString join_parts(const std::string& parts) {
    wxString out = to_wx(parts);
    out.Replace(" | ", SEP);
    return out;
}

TEST_F(FrameLoad, SamplesShowTheirStatusAndSummary) {
    // The three office27 files are one EDID as binary, text and XML, so they must give the same
    // texts. The TV file has 512 bytes, four blocks of 128: the base block and three extensions,
    // each named in the summary.
    const SampleCase cases[] = {
        {"office27-dp.bin", "256 bytes, 1 extension(s)", "Checksum: Valid",
         "OFFICE 27 | by ABC (0x1234 (4660)) | 2560x1440p @ 60.0 Hz | Digital, 8 bits per color, DisplayPort | "
         "60 cm x 34 cm | Mfr. 2021 | EDID 1.4 | + CTA-861"},
        {"office27-dp.txt", "256 bytes, 1 extension(s)", "Checksum: Valid",
         "OFFICE 27 | by ABC (0x1234 (4660)) | 2560x1440p @ 60.0 Hz | Digital, 8 bits per color, DisplayPort | "
         "60 cm x 34 cm | Mfr. 2021 | EDID 1.4 | + CTA-861"},
        {"office27-dp.xml", "256 bytes, 1 extension(s)", "Checksum: Valid",
         "OFFICE 27 | by ABC (0x1234 (4660)) | 2560x1440p @ 60.0 Hz | Digital, 8 bits per color, DisplayPort | "
         "60 cm x 34 cm | Mfr. 2021 | EDID 1.4 | + CTA-861"},
        {"crt-analog-13.bin", "128 bytes, 0 extension(s)", "Checksum: Valid",
         "CRT 17 ANALOG | by XYZ (0x0A13 (2579)) | 1280x1024p @ 85.0 Hz | Analog, +0.7/-0.3 V | 32 cm x 24 cm | "
         "Mfr. 2003 | EDID 1.3"},
        {"tv-4block.bin", "512 bytes, 3 extension(s)", "Checksum: Valid",
         "LIVING TV 65 | by VTL (0x6500 (25856)) | 1920x1080p @ 60.0 Hz | Digital | 143 cm x 80 cm | Mfr. 2019 | "
         "EDID 1.4 | + CTA-861, CTA-861, CTA-861"},
    };
    // The files load one after another in the same window, so a part left over from the file
    // before would show up too.
    for (const SampleCase& c : cases) {
        SCOPED_TRACE(c.file);
        frame->_open_file_by_path((samples_dir() / c.file).string());
        gui::drain();
        EXPECT_EQ(frame->status_text(0), wxString("Loaded: ") + c.file);
        EXPECT_EQ(frame->status_text(1), c.size_status);
        EXPECT_EQ(frame->status_text(2), c.checksum_status);
        EXPECT_EQ(frame->summary_text()->GetValue(), join_parts(c.summary));
    }
}

// ---------------------------------------------------------------- paste

class PasteKeys : public gui::FrameTest {
protected:
    // Puts the pointer and the keyboard focus on the hex view, as a user would.
    void focus_frame() {
        // The window must be in front first, because simulated keys go to the window that has the
        // focus.
        frame->Raise();
        wxUIActionSimulator sim;
        // The pointer is moved to a spot 40 pixels inside the view's corner.
        sim.MouseMove(frame->hex()->GetScreenRect().GetPosition() + wxPoint(40, 40));
        gui::drain();
        frame->hex()->SetFocus();
        gui::drain();
    }
    void press_ctrl_v(int extra_modifiers) {
        wxUIActionSimulator sim;
        // extra_modifiers is 0 for Ctrl+V and wxMOD_SHIFT for Ctrl+Shift+V.
        sim.Char('v', wxMOD_CONTROL | extra_modifiers);
        gui::wait_until([] { return false; }, 300);  // let the key reach the window
    }
};

TEST_F(PasteKeys, CtrlVAndCtrlShiftVPasteOnce) {
    focus_frame();
    const Bytes first = two_block_edid();
    set_clipboard_text(to_wx(spaced_hex(first)));
    press_ctrl_v(0);
    // Waits for the document to exist before the next line looks into it.
    ASSERT_TRUE(gui::wait_until([&] { return frame->document().has_value(); }));
    EXPECT_EQ(*frame->document()->raw, first);
    EXPECT_EQ(frame->status_text(0), "Loaded from pasted hex");

    // The second EDID differs from the first and is joined by commas, so the check cannot pass on
    // the document already loaded.
    Bytes second = vt::make_edid();
    set_clipboard_text(to_wx(spaced_hex(second, ",")));
    press_ctrl_v(wxMOD_SHIFT);
    ASSERT_TRUE(gui::wait_until([&] { return *frame->document()->raw == second; }));

    // One key press, one paste: a second run would show a second box and trip the safety net.
    set_clipboard_text("   \n\t ");
    // The key press runs inside the macro because the box opens while the key is being handled.
    wxTEST_DIALOG(press_ctrl_v(0), ExpectBox("Clipboard is empty.", "Paste Hex", wxICON_INFORMATION));
    EXPECT_EQ(*frame->document()->raw, second);
}

TEST_F(PasteKeys, OtherKeysGoOnToTheFocusedControl) {
    focus_frame();
    // The clipboard holds a good EDID, so a key that wrongly started a paste would load a document
    // and fail the test.
    set_clipboard_text(to_wx(spaced_hex(two_block_edid())));
    wxUIActionSimulator sim;
    sim.Char('v');
    sim.Char('c', wxMOD_CONTROL);
    // Nothing is expected to happen, so there is no condition to wait for, and the full time is
    // given to a late key.
    gui::wait_until([] { return false; }, 300);
    EXPECT_FALSE(frame->document().has_value());
}

TEST_F(FramePaste, HexViewerPasteCommandRunsThePaste) {
    const Bytes edid = two_block_edid();
    // The separator " 0x" gives every byte but the first its prefix, so the first one is added in
    // front.
    set_clipboard_text(to_wx("0x" + spaced_hex(edid, " 0x")));
    // What the hex viewer's "Paste Hex" item does: a queued menu command on its top-level window.
    wxQueueEvent(wxGetTopLevelParent(frame->hex()), new wxCommandEvent(wxEVT_MENU, wxID_PASTE));
    // The queued command is handled here, and the queue has deleted the event after that.
    gui::drain();
    ASSERT_TRUE(frame->document().has_value());
    EXPECT_EQ(*frame->document()->raw, edid);
    EXPECT_EQ(frame->status_text(0), "Loaded from pasted hex");
}

TEST_F(FramePaste, EmptyOrTextlessClipboardShowsAnInformationBox) {
    load_bytes(two_block_edid());
    frame->SetStatusText("Loaded: a.bin", 0);
    const Shown before = Shown::of(frame);
    wxCommandEvent e;

    set_clipboard_text("");
    wxTEST_DIALOG(frame->_on_paste_hex(e), ExpectBox("Clipboard is empty.", "Paste Hex", wxICON_INFORMATION));
    // U+3000 is the wide blank of East Asian text. It counts as white space, so this text is as
    // empty as the one above.
    set_clipboard_text(wxString::FromUTF8(" \u3000\t\r\n"));
    wxTEST_DIALOG(frame->_on_paste_hex(e), ExpectBox("Clipboard is empty.", "Paste Hex", wxICON_INFORMATION));
    // With no text format on the clipboard the program gives another message than for a blank
    // text.
    clear_clipboard();
    wxTEST_DIALOG(frame->_on_paste_hex(e), ExpectBox("No text data on clipboard.", "Paste Hex", wxICON_INFORMATION));
    EXPECT_EQ(Shown::of(frame), before);

    // The clipboard was closed every time.
    EXPECT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->Close();
}

// A text that is not valid UTF-8 (a Latin-1 mail, a cut character) pastes
// as the CLI loads the same bytes from a file.
TEST_F(FramePaste, ATextThatIsNotUtf8PastesAsItsFileLoads) {
    const Bytes edid = two_block_edid();
    const std::string text = "Caf\xE9 report, cut \xE2\x82\n" + spaced_hex(edid) + "\nR\xE9sum\xE9\n";
    const Bytes as_file = std::get<Bytes>(vantrel::read_edid_input("pasted.txt", Bytes(text.begin(), text.end())));
    ASSERT_EQ(as_file, edid);
    wxCommandEvent e;
    set_clipboard_bytes(text);
    frame->_on_paste_hex(e);
    ASSERT_TRUE(frame->document().has_value());
    EXPECT_EQ(*frame->document()->raw, as_file);
    EXPECT_EQ(frame->status_text(0), "Loaded from pasted hex");

    // Blanks alone in broken UTF-8 are still an empty clipboard.
    set_clipboard_bytes(" \xC2\xA0\t\n");
    wxTEST_DIALOG(frame->_on_paste_hex(e), ExpectBox("Clipboard is empty.", "Paste Hex", wxICON_INFORMATION));
    EXPECT_EQ(*frame->document()->raw, edid);
}

TEST_F(FramePaste, BadHexShowsItsMessageAndChangesNothing) {
    load_bytes(two_block_edid());
    frame->SetStatusText("Loaded: a.bin", 0);
    const Shown before = Shown::of(frame);
    wxCommandEvent e;
    // Colons between the bytes are refused here as they are in a file.
    set_clipboard_text(to_wx(spaced_hex(two_block_edid(), ":")));
    wxTEST_DIALOG(frame->_on_paste_hex(e),
                  ExpectBox("Invalid hex data. Only hex characters (0-9, A-F) are accepted.", "Error", wxICON_ERROR));
    // 254 digits make 127 bytes, one fewer than a block needs.
    set_clipboard_text(std::string(254, 'a'));
    wxTEST_DIALOG(frame->_on_paste_hex(e),
                  ExpectBox("Data is too short to be a valid EDID (need at least 128 bytes).", "Error", wxICON_ERROR));
    EXPECT_EQ(Shown::of(frame), before);
}

// What people copy from a terminal or a report pastes as the same text opens
// from a file; a text with the EDIDs of several displays gives the first, and
// the status line says so.
TEST_F(FramePaste, CopiedTextsPasteAndDropAsTheirFilesOpen) {
    const fs::path pasted = fs::path(VANTREL_SOURCE_DIR) / "tests" / "data" / "pasted";
    const Bytes office = vt::read_bytes(samples_dir() / "office27-dp.bin");
    const Bytes tv = vt::read_bytes(samples_dir() / "tv-4block.bin");
    // Reads the file as bytes and decodes them with their length, so the clipboard gets the very
    // text that opening the file would read.
    auto text_of = [](const fs::path& file) {
        const Bytes b = vt::read_bytes(file);
        return wxString::FromUTF8(reinterpret_cast<const char*>(b.data()), b.size());
    };
    // The note follows the usual status text when more than one EDID was found in the text.
    const wxString several = wxString::FromUTF8(" (first of 2 EDIDs)");
    wxCommandEvent e;

    set_clipboard_text(text_of(pasted / "xrandr-verbose-two-displays.txt"));
    frame->_on_paste_hex(e);
    ASSERT_TRUE(frame->document().has_value());
    EXPECT_EQ(*frame->document()->raw, office);
    EXPECT_EQ(frame->status_text(0), "Loaded from pasted hex" + several);

    // This text holds a single EDID, so the note from the paste before must be gone.
    set_clipboard_text(text_of(pasted / "hexdump-C-tv4block.txt"));
    frame->_on_paste_hex(e);
    EXPECT_EQ(*frame->document()->raw, tv);
    EXPECT_EQ(frame->status_text(0), "Loaded from pasted hex");

    set_clipboard_text(text_of(samples_dir() / "office27-dp.txt"));
    frame->_on_paste_hex(e);
    EXPECT_EQ(*frame->document()->raw, office);

    wxArrayString paths;
    // The same text goes through a file and a drop this time and must give the same document and
    // the same note.
    paths.Add(to_wx(
        gui::write_file(tmp / "xrandr.txt", vt::read_bytes(pasted / "xrandr-verbose-two-displays.txt")).string()));
    EXPECT_TRUE(static_cast<wxFileDropTarget*>(frame->hex()->GetDropTarget())->OnDropFiles(0, 0, paths));
    gui::drain();
    EXPECT_EQ(*frame->document()->raw, office);
    EXPECT_EQ(frame->status_text(0), "Loaded: xrandr.txt" + several);
}

// ---------------------------------------------------------------- drops

std::vector<wxWindow*> drop_windows(Vantrel_Frame* f) {
    // The frame, the summary, the splitter with its two panes, the hex view and the control inside
    // the tree panel. A drop reaches the window under the pointer, so each of these needs a
    // target.
    return {f,        f->summary_text(), f->splitter(), f->splitter()->GetWindow1(), f->splitter()->GetWindow2(),
            f->hex(), f->tree()->tree()};
}

TEST_F(FrameDrop, EveryDropWindowHasATargetOfItsOwn) {
    std::set<wxDropTarget*> seen;
    for (wxWindow* w : drop_windows(frame)) {
        SCOPED_TRACE(w->GetClassInfo()->GetClassName());
        ASSERT_NE(w->GetDropTarget(), nullptr);
        // The cast gives null for a target of another type, which would not open files as the
        // others do.
        EXPECT_NE(dynamic_cast<EdidFileDropTarget*>(w->GetDropTarget()), nullptr);
        // insert reports false for a pointer seen before. A window owns its drop target and
        // deletes it, so one shared by two windows would be deleted twice.
        EXPECT_TRUE(seen.insert(w->GetDropTarget()).second);
    }
}

TEST_F(FrameDrop, DropOnTreeOrHexOpensTheFirstFile) {
    const Bytes first = two_block_edid();
    const Bytes other = vt::make_edid();
    // Three files are dropped together, and the other two must be ignored.
    wxArrayString paths;
    paths.Add(to_wx(gui::write_file(tmp / "first.bin", first).string()));
    paths.Add(to_wx(gui::write_file(tmp / "second.bin", other).string()));
    paths.Add(to_wx(gui::write_file(tmp / "third.bin", other).string()));

    EXPECT_TRUE(static_cast<wxFileDropTarget*>(frame->tree()->tree()->GetDropTarget())->OnDropFiles(0, 0, paths));
    // The drop handler returns before the file is opened, and the drain lets the opening run.
    gui::drain();
    ASSERT_TRUE(frame->document().has_value());
    EXPECT_EQ(*frame->document()->raw, first);
    EXPECT_EQ(frame->status_text(0), "Loaded: first.bin");

    // With the first path gone second.bin leads the list, so this drop shows that the place in the
    // list decides.
    paths.RemoveAt(0);
    EXPECT_TRUE(static_cast<wxFileDropTarget*>(frame->hex()->GetDropTarget())->OnDropFiles(5, 5, paths));
    gui::drain();
    EXPECT_EQ(*frame->document()->raw, other);
    EXPECT_EQ(frame->status_text(0), "Loaded: second.bin");

    const Shown before = Shown::of(frame);
    // A drop without files is accepted and changes nothing.
    EXPECT_TRUE(static_cast<wxFileDropTarget*>(frame->GetDropTarget())->OnDropFiles(0, 0, wxArrayString()));
    gui::drain();
    EXPECT_EQ(Shown::of(frame), before);
}

// A drop while a dialog of the program is open would replace the document the
// dialog edits, and its OK would then do nothing: the drop is refused, saying
// so in the status bar, and OK edits the document the dialog was opened on.
// A drop taken just before the dialog opened is refused when its turn comes,
// inside the dialog. The dialog is real, with its own modal loop.
TEST_F(FrameDrop, ReplacesNoDocumentUnderAnOpenDialog) {
    const Bytes first = two_block_edid();
    const Bytes other = vt::make_edid();
    wxArrayString paths;
    paths.Add(to_wx(gui::write_file(tmp / "other.bin", other).string()));
    auto* target = static_cast<wxFileDropTarget*>(frame->hex()->GetDropTarget());

    for (const bool taken_before : {false, true}) {
        SCOPED_TRACE(taken_before ? "a drop taken before the dialog opened" : "a drop onto the open dialog");
        frame->_load_edid(std::make_shared<Bytes>(first));
        gui::drain();
        const std::shared_ptr<vantrel::Bytes> raw = frame->document()->raw;
        const vantrel::EdidField* id = nullptr;
        for (const vantrel::EdidField* c : frame->document()->base_block->children)
            if (c->name == "Manufacturer ID") id = c;
        ASSERT_NE(id, nullptr);
        const wxDataViewItem row = frame->tree()->item_of(id);
        ASSERT_TRUE(row.IsOk());

        if (taken_before) {
            EXPECT_TRUE(target->OnDropFiles(0, 0, paths));
        }
        bool ran = false;
        frame->CallAfter([&] {
            wxTextEntryDialog* dialog = nullptr;
            for (wxWindow* w : wxTopLevelWindows)
                if (auto* d = dynamic_cast<wxTextEntryDialog*>(w); d && d->IsModal()) dialog = d;
            if (dialog == nullptr) return;
            ran = true;
            if (!taken_before) {
                EXPECT_FALSE(target->OnDropFiles(0, 0, paths));
            }
            gui::drain();
            EXPECT_EQ(frame->document()->raw, raw);
            EXPECT_EQ(*raw, first);
            EXPECT_EQ(frame->status_text(0), to_wx(MSG_DROP_UNDER_DIALOG));
            dialog->SetValue("XYZ");
            dialog->EndModal(wxID_OK);
        });
        {
            gui::RealDialogs real;
            wxDataViewEvent activated(wxEVT_DATAVIEW_ITEM_ACTIVATED, frame->tree()->tree(), row);
            frame->tree()->tree()->ProcessWindowEvent(activated);
        }
        gui::drain();
        EXPECT_TRUE(ran);
        ASSERT_TRUE(frame->document().has_value());
        EXPECT_EQ(frame->document()->raw, raw);
        const unsigned xyz = (24u << 10) | (25u << 5) | 26u;
        EXPECT_EQ((*raw)[8], xyz >> 8);
        EXPECT_EQ((*raw)[9], xyz & 0xFF);
        EXPECT_EQ(frame->status_text(0), "Field updated");
    }

    // With no dialog open, the same drop opens its file.
    frame->_load_edid(std::make_shared<Bytes>(first));
    EXPECT_TRUE(target->OnDropFiles(0, 0, paths));
    gui::drain();
    EXPECT_EQ(*frame->document()->raw, other);
    EXPECT_EQ(frame->status_text(0), "Loaded: other.bin");
}

TEST_F(FrameDrop, DroppedBadFileShowsItsBox) {
    load_bytes(two_block_edid());
    const Shown before = Shown::of(frame);
    wxArrayString paths;
    paths.Add(to_wx(gui::write_file(tmp / "tiny.bin", Bytes(100, 1)).string()));
    EXPECT_TRUE(static_cast<wxFileDropTarget*>(frame->summary_text()->GetDropTarget())->OnDropFiles(0, 0, paths));
    // The box appears in the drain, after the drop has already been accepted.
    wxTEST_DIALOG(gui::drain(),
                  ExpectBox("File is too small to be a valid EDID (< 128 bytes).", "Error", wxICON_ERROR));
    EXPECT_EQ(Shown::of(frame), before);
}

// ---------------------------------------------------------------- save

TEST_F(FrameSave, WritesTheWholeBufferByteForByte) {
    Bytes edid = two_block_edid();
    // 300 bytes are two blocks of 128 and 44 more that belong to no block.
    edid.resize(300, 0x5A);  // trailing bytes are saved too
    load_bytes(edid);
    const fs::path out = tmp / "saved";  // no extension is added
    wxCommandEvent e;
    // The name has no extension, and the file must appear under exactly that name.
    wxTEST_DIALOG(frame->_on_save(e), ExpectFileDialog(to_wx(out.string()), "Save EDID File", SAVE_FILTER,
                                                       wxFD_SAVE | wxFD_OVERWRITE_PROMPT));
    EXPECT_EQ(gui::read_file(out), edid);
    EXPECT_EQ(frame->status_text(0), "Saved: saved");

    // Saving over an existing file replaces its content.
    gui::write_file(out, Bytes(1000, 0xEE));
    frame->SetStatusText("x", 0);
    wxTEST_DIALOG(frame->_on_save(e), ExpectFileDialog(to_wx(out.string()), "Save EDID File", SAVE_FILTER, wxFD_SAVE));
    // The file held 1000 bytes, more than the 300 saved, so a save that did not shorten it would
    // leave old bytes at the end.
    EXPECT_EQ(gui::read_file(out), edid);
    EXPECT_EQ(frame->status_text(0), "Saved: saved");

    // Cancelling writes nothing.
    frame->SetStatusText("x", 0);
    // An empty path cancels the dialog; the marker in field 0 shows that no save was reported.
    wxTEST_DIALOG(frame->_on_save(e), ExpectFileDialog("", "Save EDID File", SAVE_FILTER, wxFD_SAVE));
    EXPECT_EQ(frame->status_text(0), "x");
}

TEST_F(FrameSave, NothingToSaveWithoutADocument) {
    wxCommandEvent e;
    // The error box is the only dialog expected, so the check for a document comes before any
    // question for a file name.
    wxTEST_DIALOG(frame->_on_save(e), ExpectBox("No EDID data to save.", "Error", wxICON_ERROR));
    EXPECT_EQ(frame->status_text(0), "No data loaded");
}

TEST_F(FrameSave, FailedSaveReportsAndLeavesFilesAlone) {
    load_bytes(two_block_edid());
    frame->SetStatusText("Loaded: a.bin", 0);
    // A bystander file, to show that a failed save leaves its neighbours as they were.
    const fs::path existing = gui::write_file(tmp / "keep.bin", Bytes(10, 7));
    fs::create_directory(tmp / "folder");
    wxCommandEvent e;
    // One target lies in a folder that does not exist, and the other is itself a folder, so
    // neither can be written.
    for (const fs::path& target : {tmp / "no-such-dir" / "x.bin", tmp / "folder"}) {
        SCOPED_TRACE(target.string());
        // The dialogs are expected in this order: the file dialog first, then the error box, whose
        // text goes on with the system's reason.
        wxTEST_DIALOG(frame->_on_save(e),
                      ExpectFileDialog(to_wx(target.string()), "Save EDID File", SAVE_FILTER, wxFD_SAVE),
                      ExpectBox("Error saving file:\n", "Error", wxICON_ERROR, true));
        EXPECT_EQ(frame->status_text(0), "Loaded: a.bin");
    }
    EXPECT_EQ(gui::read_file(existing), Bytes(10, 7));
    EXPECT_TRUE(fs::is_directory(tmp / "folder"));
    // The folder stays empty, so a failed save leaves no part of a file in it.
    EXPECT_TRUE(fs::is_empty(tmp / "folder"));
}

// ---------------------------------------------------------------- selection sync

const vantrel::EdidField* child_named(const vantrel::EdidField& node, std::string_view name) {
    // Looks at direct children only and gives the first with that name, or null if there is none.
    for (const vantrel::EdidField* c : node.children)
        if (c->name == name) return c;
    return nullptr;
}

TEST_F(FrameSync, HexSelectionSelectsTheFieldOfItsLowestByte) {
    Bytes edid = two_block_edid();
    // 384 bytes are three blocks, but byte 126 announces one extension, so offsets 256 to 383
    // belong to no field.
    edid.resize(384, 0);  // block 2 is not announced, so no field covers it
    load_bytes(edid);
    FieldTreeView* tree = frame->tree()->tree();

    // Bytes 8 to 11 cover the manufacturer and the product code, and the field of the lowest byte
    // is the one selected.
    post_view_event(frame->hex(), new HexByteSelectedEvent(8, 4));
    gui::drain();
    const vantrel::EdidField* manufacturer = frame->document()->field_at_offset(8);
    ASSERT_NE(manufacturer, nullptr);
    EXPECT_EQ(manufacturer->name, "Manufacturer ID");
    EXPECT_EQ(tree->GetSelection(), frame->tree()->item_of(manufacturer));

    // Offset 300 lies in the block that was not announced, so there is no field to select and the
    // tree keeps its row.
    post_view_event(frame->hex(), new HexByteSelectedEvent(300, 1));
    gui::drain();
    EXPECT_EQ(tree->GetSelection(), frame->tree()->item_of(manufacturer));
    // The tree's programmatic selection is not echoed back to the hex view.
    EXPECT_EQ(frame->hex()->highlight_offset(), -1);
}

TEST_F(FrameSync, ClickOnAByteSelectsItsRow) {
    load_bytes(two_block_edid());
    HexViewerPanel* hex = frame->hex();
    // One and a half line heights down is the middle of the second row, away from both its edges.
    const int y = hex->line_height() + hex->line_height() / 2;  // row 1 holds bytes 16 to 31
    wxPoint at(-1, -1);
    // Tries each x from the left until the view itself names byte 18, so the test needs no
    // knowledge of column widths. The 2 pixels added keep the pointer off the edge of the byte.
    for (int x = 0; x < hex->GetClientSize().x && at.x < 0; ++x)
        if (hex->_byte_index_from_pos(wxPoint(x, y)) == 18) at = wxPoint(x + 2, y);
    // Stops the test if byte 18 was not found, since a click outside the view would hit some other
    // window.
    ASSERT_GE(at.x, 0);

    wxUIActionSimulator sim;
    sim.MouseMove(hex->ClientToScreen(at));
    gui::drain();
    sim.MouseClick();
    const vantrel::EdidField* version = frame->document()->field_at_offset(18);
    ASSERT_NE(version, nullptr);
    // The click arrives through the window system, so the selection is waited for and not checked
    // at once.
    EXPECT_TRUE(gui::wait_until([&] {
        return frame->tree()->tree()->GetSelection() == frame->tree()->item_of(version);
    })) << version->name;
}

TEST_F(FrameSync, ClickOnARowTintsItsBytes) {
    load_bytes(two_block_edid());
    const vantrel::EdidField* base = frame->document()->base_block.get();
    const vantrel::EdidField* header = child_named(*base, "Header");
    ASSERT_NE(header, nullptr);
    const vantrel::EdidField* target = base->children.size() > 2 ? base->children[2] : header;

    FieldTreeView* tree = frame->tree()->tree();
    wxDataViewCtrl* view = tree;
    const wxDataViewItem item = frame->tree()->item_of(target);
    // The rows stand where GTK lays them out once it has widened the Field column.
    gui::wait_until([] { return false; }, 200);
    gui::drain();
    const wxRect rect = view->GetItemRect(wxDataViewItem(item.GetID()));
    ASSERT_FALSE(rect.IsEmpty());

    wxUIActionSimulator sim;
    sim.MouseMove(view->ClientToScreen(rect.GetPosition() + wxPoint(60, rect.height / 2)));
    gui::drain();
    sim.MouseClick();
    ASSERT_TRUE(gui::wait_until([&] { return frame->hex()->highlight_offset() >= 0; }));
    EXPECT_EQ(frame->hex()->highlight_offset(), static_cast<long>(target->byte_offset));
    EXPECT_EQ(frame->hex()->highlight_length(), static_cast<long>(target->byte_length));
}

// A bit-packed field: a click on a byte of it selects it, and selecting it
// tints its own bytes, not the 18 of its descriptor.
TEST_F(FrameSync, ABitPackedFieldIsItsOwnBytes) {
    Bytes edid = two_block_edid();
    const Bytes timing = vantrel::encode_detailed_timing(148.5, 1920, 280, 1080, 45, 88, 44, 4, 5, 527, 296);
    std::copy(timing.begin(), timing.end(), edid.begin() + 54);
    vantrel::testing::fix_checksum(edid, 0);
    load_bytes(edid);
    const vantrel::EdidField* offset = frame->document()->field_at_offset(0x3E);
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->kind, vantrel::NodeKind::timing_detail);
    EXPECT_EQ(offset->name, "H Sync Offset");

    post_view_event(frame->hex(), new HexByteSelectedEvent(0x3E, 1));
    gui::drain();
    EXPECT_EQ(frame->tree()->tree()->GetSelection(), frame->tree()->item_of(offset));

    post_view_event(frame->tree(), new FieldSelectedEvent(static_cast<long>(offset->byte_offset),
                                                          static_cast<long>(offset->byte_length), offset->handle()));
    gui::drain();
    EXPECT_EQ(frame->hex()->highlight_runs(), (std::vector<std::pair<long, long>>{{0x3E, 1}, {0x41, 1}}));
    EXPECT_EQ(frame->hex()->highlight_offset(), 0x3E);
    EXPECT_EQ(frame->hex()->highlight_length(), 4);
}

TEST_F(FrameSync, TreeSelectionEventHighlightsAndScrollsTheHexView) {
    Bytes edid = two_block_edid();
    edid.resize(4096, 0x11);  // long enough to scroll
    load_bytes(edid);
    // The event is posted as if it came from the tree panel. Its offset and length need not match
    // the node it carries, since the hex view goes by the numbers.
    post_view_event(frame->tree(), new FieldSelectedEvent(1030, 3, frame->document()->base_block));
    gui::drain();
    EXPECT_EQ(frame->hex()->highlight_offset(), 1030);
    EXPECT_EQ(frame->hex()->highlight_length(), 3);
    // Row 1030 / 16 = 64 holds bytes 1024 to 1039, and it must become the top row.
    EXPECT_EQ(frame->hex()->GetViewStart().y, 1030 / 16);
}

// ---------------------------------------------------------------- support code without a window

TEST(AppSupport, DisplayNameCapitalisesWords) {
    // Without an argument the function gives the program's own name.
    EXPECT_EQ(app_display_name(), "Vantrel");
    EXPECT_EQ(app_display_name("edid_tool_X"), "Edid Tool X");
    // Each underscore becomes one blank, so two give two, and the letters after the first of a
    // word are made small.
    EXPECT_EQ(app_display_name("MY__app"), "My  App");
}

TEST(AppSupport, ResourceRootPrefersTheInstalledDataFolder) {
    gui::TempDir prefix;
    fs::create_directories(prefix / "bin");
    // The data folder is found from the program's place: <prefix>/bin/vantrel leads to
    // <prefix>/share/vantrel. The program file itself need not exist.
    const fs::path exe = prefix / "bin" / "vantrel";
    const fs::path cwd = prefix / "elsewhere";
    EXPECT_EQ(resource_root_for(exe, cwd), cwd);  // no data folder: the working directory

    fs::create_directories(prefix / "share" / "vantrel" / "icon");
    EXPECT_EQ(resource_root_for(exe, cwd), cwd);  // a folder without the icon does not count
    // The icon file is what makes the folder count as installed, so from here on the result
    // changes.
    gui::write_file(prefix / "share" / "vantrel" / "icon" / "vt.ico", std::string("ico"));
    EXPECT_EQ(resource_root_for(exe, cwd), prefix / "share" / "vantrel");

    // The test binary is not installed, so resources come from the working directory.
    EXPECT_EQ(resource_path("docs/help.html"), fs::current_path() / "docs" / "help.html");
}

TEST(AppSupport, DiagnosticLinesCarryTimeLevelAndChannel) {
    // The braces set all fields to zero, and the three set below are those that the line shows,
    // with two digits each.
    std::tm t{};
    t.tm_hour = 9;
    t.tm_min = 5;
    t.tm_sec = 7;
    using vantrel::diag::Level;
    EXPECT_EQ(vantrel::diag::format_line(t, Level::info, "Vantrel", "ready"), "09:05:07 INFO:Vantrel: ready");
    EXPECT_EQ(vantrel::diag::format_line(t, Level::warning, "Base Utilities", "x"),
              "09:05:07 WARNING:Base Utilities: x");

    ::testing::internal::CaptureStderr();
    // Debug lines lie below the level that is written, so this text must not reach stderr.
    vantrel::diag::log(Level::debug, vantrel::diag::CHANNEL_BASE_UTILITIES, "not shown");
    vantrel::diag::log(Level::error, vantrel::diag::CHANNEL_APP, "shown");
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("not shown"), std::string::npos);
    // The time of the real line is not known, but it is eight characters long, so the length is
    // compared first and then the text from position 8 on.
    ASSERT_EQ(err.size(), std::string("00:00:00 ERROR:Vantrel: shown\n").size()) << err;
    EXPECT_EQ(err.substr(8), " ERROR:Vantrel: shown\n");
}

}  // namespace
