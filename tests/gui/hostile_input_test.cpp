// Hostile input in the real window: with a good document loaded, each hostile
// file, drop, paste or save ends in the program's own message box, and the
// document, both views and the status fields stay as they were; the huge
// inputs that are valid load and leave the window responsive.

#include <fmt/format.h>
#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/clipbrd.h>
#include <wx/dataview.h>
#include <wx/filedlg.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "../test_support.h"
#include "frame_test_support.h"

namespace {

namespace fs = std::filesystem;
namespace vt = vantrel::testing;
using gui::ExpectBox;
using vantrel::Bytes;

const wxString READ_ERROR = "Error reading file:\n";

// A 256-byte EDID with one CTA block: the good document loaded first.
Bytes good_edid() {
    Bytes b = vt::make_edid({vt::make_cta_block(4)});
    vt::put(b, 8, {0x04, 0x43, 0x34, 0x12});
    return b;
}

std::string spaced_hex(const Bytes& b) {
    std::string s;
    s.reserve(b.size() * 3);
    for (std::size_t i = 0; i < b.size(); ++i) s += fmt::format("{:02X}{}", b[i], i % 16 == 15 ? '\n' : ' ');
    return s;
}

void set_clipboard_text(const std::string& text) {
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject(wxString::FromUTF8(text)));
    wxTheClipboard->Close();
}

// Answers a save dialog with `path`.
class ExpectSavePath : public wxExpectModal<wxFileDialog> {
public:
    explicit ExpectSavePath(const wxString& path) : wxExpectModal<wxFileDialog>(path, wxID_OK) {}
};

// Answers a file dialog as a click on a file and Open do: GTK's chooser
// selects the file by the file system's own bytes (none: nothing selected).
class ChooseInGtk : public wxExpectModal<wxFileDialog> {
public:
    explicit ChooseInGtk(std::string path) : wxExpectModal<wxFileDialog>(wxString(), wxID_OK), path_(std::move(path)) {}

protected:
    int OnInvoked(wxFileDialog* dlg) const override {
        if (path_.empty()) return wxID_OK;
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dlg->GetHandle());
        EXPECT_TRUE(gtk_file_chooser_set_filename(chooser, path_.c_str()));
        // GTK selects the file once it has read the folder.
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        for (;;) {
            gchar* chosen = gtk_file_chooser_get_filename(chooser);
            const bool there = chosen != nullptr && path_ == chosen;
            g_free(chosen);
            if (there || std::chrono::steady_clock::now() > until) break;
            gui::drain();
        }
        return wxID_OK;
    }

private:
    std::string path_;
};

class HostileGui : public gui::FrameTest {
protected:
    void SetUp() override {
        gui::FrameTest::SetUp();
        load_bytes(good_edid());
        frame->SetStatusText("Loaded: good.bin", 0);
        before = gui::Shown::of(frame);
        before_first_row = first_row();
    }

    // The field of the tree's first row.
    const vantrel::EdidField* first_row() const { return frame->tree()->field_of(frame->tree()->tree()->first_item()); }

    // The window shows what it showed before the action, tree included.
    void expect_untouched() const {
        EXPECT_EQ(gui::Shown::of(frame), before);
        EXPECT_EQ(first_row(), before_first_row);
    }

    gui::Shown before{};
    const vantrel::EdidField* before_first_row = nullptr;
};

// ---------------------------------------------------------------- refused files

struct RefusedFile {
    const char* label;
    const char* name;
    std::function<void(const fs::path&)> make;  // none: the path does not exist
    wxString message;
    bool prefix_only = false;
};

TEST_F(HostileGui, RefusedFilesShowTheirBoxAndChangeNothing) {
    const Bytes edid = good_edid();
    const RefusedFile cases[] = {
        {"Empty", "empty.bin", [](const fs::path& p) { gui::write_file(p, std::string_view()); },
         "File is too small to be a valid EDID (< 128 bytes)."},
        {"Bytes127", "short.bin",
         [&](const fs::path& p) { gui::write_file(p, Bytes(edid.begin(), edid.begin() + 127)); },
         "File is too small to be a valid EDID (< 128 bytes)."},
        {"Directory", "folder.bin", [](const fs::path& p) { fs::create_directory(p); }, READ_ERROR + "Is a directory"},
        {"InvalidUtf8", "broken.txt",
         [&](const fs::path& p) {
             std::string text = "00, FF, \xC3\x28";
             for (std::uint8_t b : edid) text += fmt::format(", {:02X}", b);
             gui::write_file(p, text);
         },
         wxString::FromUTF8("Invalid hex byte: '\xEF\xBF\xBD('\nEach byte should be 1-2 hex characters (0-FF).")},
        {"UnclosedXmlBlocks", "unclosed.xml",
         [](const fs::path& p) {
             std::string xml;
             for (int i = 0; i < 100'000; ++i) xml += fmt::format("<BLOCK{}>00FF00FF<BLOCK{}>", i, i);
             gui::write_file(p, xml);
         },
         "No EDID data found in XML.\nExpected <BLOCK0>hex</BLOCK0> format."},
        // A raw EDID saved under a text name: the box quotes its start, NUL and all.
        {"BinaryAsText", "raw.txt",
         [](const fs::path& p) { fs::copy_file(fs::path(VANTREL_SAMPLES_DIR) / "office27-dp.bin", p); },
         wxString::FromUTF8("Invalid hex byte: '\\x00\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"
                            "\xEF\xBF\xBD\\x00"),
         true},
        // Neither may block the window or fill its memory.
        {"Fifo", "fifo.bin", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         READ_ERROR + "Not a regular file: a FIFO (named pipe)"},
        {"Device", "zero.bin", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         READ_ERROR + "Not a regular file: a character device"},
        // The box names the file as the window shows names: U+FFFD for what is not UTF-8.
        {"NameNotUtf8", "short\xFF.bin",
         [&](const fs::path& p) { gui::write_file(p, Bytes(edid.begin(), edid.begin() + 100)); },
         "File is too small to be a valid EDID (< 128 bytes)."},
        {"Sparse65MiB", "huge.bin",
         [](const fs::path& p) {
             gui::write_file(p, std::string_view());
             fs::resize_file(p, (std::uintmax_t{65} << 20));
         },
         READ_ERROR + "File is larger than 64 MiB"},
    };
    for (const RefusedFile& c : cases) {
        SCOPED_TRACE(c.label);
        const fs::path path = tmp / c.name;
        c.make(path);
        wxTEST_DIALOG(frame->_open_file_by_path(path.string()),
                      ExpectBox(c.message, "Error", wxICON_ERROR, c.prefix_only).naming(shown(path.string())));
        gui::drain();
        expect_untouched();
    }
}

// File > Open with a name that is not UTF-8: the chosen file loads, as a
// plain name does. A dialog that gives no file says so.
TEST_F(HostileGui, OpenDialogTakesANameThatIsNotUtf8) {
    const fs::path path = gui::write_file(tmp / "n\xE9me.bin", good_edid());
    wxCommandEvent e;
    wxTEST_DIALOG(frame->_on_open(e), ChooseInGtk(path.string()));
    gui::drain();
    EXPECT_EQ(frame->status_text(0), wxString::FromUTF8("Loaded: n\xEF\xBF\xBDme.bin"));

    frame->SetStatusText("kept", 0);
    wxTEST_DIALOG(frame->_on_open(e), ChooseInGtk(""),
                  ExpectBox("The file dialog gave no file name.", "Error", wxICON_ERROR));
    EXPECT_EQ(frame->status_text(0), "kept");
}

TEST_F(HostileGui, UnreadableFileShowsTheSystemsReason) {
    const fs::path path = gui::write_file(tmp / "locked.bin", good_edid());
    fs::permissions(path, fs::perms::none);
    vt::WithoutPermissionOverride no_override;
    if (!no_override.active()) GTEST_SKIP() << "root's permission override could not be dropped";
    wxTEST_DIALOG(frame->_open_file_by_path(path.string()),
                  ExpectBox(READ_ERROR + "Permission denied", "Error", wxICON_ERROR).naming(shown(path.string())));
    expect_untouched();
}

TEST_F(HostileGui, DroppedPathThatNoLongerExistsShowsItsBox) {
    const fs::path path = gui::write_file(tmp / "moved.bin", good_edid());
    wxArrayString paths;
    paths.Add(to_wx(path.string()));
    fs::remove(path);  // gone between the drag and the drop
    EXPECT_TRUE(static_cast<wxFileDropTarget*>(frame->hex()->GetDropTarget())->OnDropFiles(10, 10, paths));
    wxTEST_DIALOG(
        gui::drain(),
        ExpectBox(READ_ERROR + "No such file or directory", "Error", wxICON_ERROR).naming(shown(path.string())));
    expect_untouched();
}

// Texts with NUL and control bytes reach every widget whole, in the visible
// form \xNN: a monitor name "AB\0CD" in the summary line and the tree.
TEST_F(HostileGui, ControlBytesInTextsShowAsEscapes) {
    Bytes b = good_edid();
    vt::put(b, 54 + 0, {0, 0, 0, 0xFC, 0, 'A', 'B', 0x00, 'C', 'D', 0x07, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20});
    load_bytes(b);
    EXPECT_TRUE(frame->summary_text()->GetValue().StartsWith("AB\\x00CD\\x07")) << frame->summary_text()->GetValue();
    FieldTreeView* tree = frame->tree()->tree();
    bool found = false;
    for (wxDataViewItem i = tree->first_item(); i.IsOk(); i = tree->next_item(i)) {
        if (tree->text(i, 0) != "Monitor Name") continue;
        EXPECT_EQ(tree->text(i, 1), "AB\\x00CD\\x07");
        found = true;
    }
    EXPECT_TRUE(found);
}

// ---------------------------------------------------------------- clipboard

TEST_F(HostileGui, FiveMegabytesOnTheClipboard) {
    wxCommandEvent e;
    // One bad piece of 5 MB: the box quotes a readable piece of it.
    const std::string piece(5'000'000, 'g');
    set_clipboard_text("00 FF " + piece);
    wxTEST_DIALOG(frame->_on_paste_hex(e),
                  ExpectBox("Invalid hex byte: '" + wxString(64, 'g') + wxString::FromUTF8("\u2026") +
                                "'\nEach byte should be 1-2 hex characters (0-FF).",
                            "Error", wxICON_ERROR));
    gui::drain();
    expect_untouched();

    // 5 MB of good hex text loads: 1.7 MB of bytes.
    Bytes big = good_edid();
    big.resize(1'750'000, 0x5A);
    const std::string text = spaced_hex(big);
    ASSERT_GE(text.size(), 5'000'000u);
    set_clipboard_text(text);
    frame->_on_paste_hex(e);
    gui::drain();
    ASSERT_TRUE(frame->document().has_value());
    EXPECT_EQ(*frame->document()->raw, big);
    EXPECT_EQ(frame->hex()->data(), big);
    EXPECT_EQ(frame->status_text(0), "Loaded from pasted hex");
    EXPECT_EQ(frame->status_text(1), "1750000 bytes, 1 extension(s)");
}

// ---------------------------------------------------------------- huge files that load

TEST_F(HostileGui, HugeValidInputsLoadAndStayResponsive) {
    const Bytes edid = good_edid();
    std::string hex_lines = "EDID dump\n";
    while (hex_lines.size() < 10'000'000) hex_lines += spaced_hex(edid);
    std::string digits;
    for (std::uint8_t b : edid) digits += fmt::format("{:02X}", b);
    std::string xml = "<EDID>\n";
    for (int i = 0; i < 100'000; ++i)
        xml += fmt::format("<BLOCK{}>{}</BLOCK{}>\n", i, digits.substr(static_cast<std::size_t>(i % 2) * 256, 256), i);
    Bytes huge = vt::make_edid({vt::make_cta_block(4)});
    huge[126] = 255;
    vt::fix_checksum(huge, 0);
    huge.resize(50'000'000, 0xA5);

    struct Big {
        const char* name;
        std::function<void(const fs::path&)> make;
        wxString size_status;
    };
    const Big cases[] = {
        {"ten-mb.txt", [&](const fs::path& p) { gui::write_file(p, hex_lines); },
         fmt::format("{} bytes, 1 extension(s)", (hex_lines.size() - 10) / 3)},
        {"many.xml", [&](const fs::path& p) { gui::write_file(p, xml); }, "12800000 bytes, 1 extension(s)"},
        {"huge.bin", [&](const fs::path& p) { gui::write_file(p, huge); }, "50000000 bytes, 255 extension(s)"},
    };
    for (const Big& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(tmp / c.name);
        frame->_open_file_by_path((tmp / c.name).string());
        gui::drain();
        EXPECT_EQ(frame->status_text(0), wxString("Loaded: ") + c.name);
        EXPECT_EQ(frame->status_text(1), c.size_status);
    }
    ASSERT_EQ(frame->hex()->data().size(), 50'000'000u);

    // Scroll to the last row and repaint: only the visible rows are drawn, so
    // the bottom of 50 MB paints like the top of 256 bytes.
    HexViewerPanel* hex = frame->hex();
    const int last_row = static_cast<int>((huge.size() - 1) / BYTES_PER_ROW);
    hex->Scroll(0, last_row);
    hex->Refresh();
    hex->Update();
    gui::drain();
    int first_row = 0;
    hex->GetViewStart(nullptr, &first_row);
    EXPECT_GT(first_row, last_row - hex->GetClientSize().y / hex->line_height() - 2);
    const long byte = hex->_byte_index_from_pos(wxPoint(12 * hex->char_width(), 1));
    EXPECT_GE(byte, static_cast<long>(first_row) * BYTES_PER_ROW);
    EXPECT_LT(byte, static_cast<long>(huge.size()));

    // A selection far behind the parsed blocks finds no field and selects no row.
    FieldTreeView* tree = frame->tree()->tree();
    const wxDataViewItem selected_row = tree->GetSelection();
    HexByteSelectedEvent selected(byte, 1);
    frame->_on_hex_selection(selected);
    gui::drain();
    EXPECT_EQ(tree->GetSelection(), selected_row);
}

// ---------------------------------------------------------------- saving

TEST_F(HostileGui, SaveWhereItCannotBeWrittenKeepsTheOldFile) {
    const fs::path folder = tmp / "read-only";
    fs::create_directory(folder);
    const fs::path kept = gui::write_file(folder / "keep.bin", Bytes(10, 7));
    fs::permissions(kept, fs::perms::owner_read);
    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    wxCommandEvent e;
    {
        vt::WithoutPermissionOverride no_override;
        if (!no_override.active()) GTEST_SKIP() << "root's permission override could not be dropped";
        const std::pair<fs::path, const char*> cases[] = {
            {kept, "Permission denied"},
            {folder / "new.bin", "Permission denied"},
            {tmp / "no-such-folder" / "x.bin", "No such file or directory"}};
        for (const auto& [target, reason] : cases) {
            SCOPED_TRACE(target.string());
            wxTEST_DIALOG(frame->_on_save(e), ExpectSavePath(to_wx(target.string())),
                          ExpectBox(wxString("Error saving file:\n") + reason, "Error", wxICON_ERROR)
                              .naming(shown(target.string())));
            expect_untouched();
        }
    }
    fs::permissions(folder, fs::perms::owner_all);
    EXPECT_EQ(gui::read_file(kept), Bytes(10, 7));
    EXPECT_FALSE(fs::exists(folder / "new.bin"));
    EXPECT_FALSE(fs::exists(tmp / "no-such-folder"));
}

// Saving through the dialog keeps the target's identity: a dangling link is
// followed to the file it names, and a hard link sees the new bytes too.
TEST_F(HostileGui, SaveFollowsLinksAndKeepsThem) {
    const fs::path shared = gui::write_file(tmp / "shared.bin", Bytes(10, 7));
    fs::create_hard_link(shared, tmp / "other-name.bin");
    fs::create_symlink("shared.bin", tmp / "link.bin");
    fs::create_symlink("made-by-save.bin", tmp / "dangling.bin");
    wxCommandEvent e;
    for (const char* target : {"link.bin", "dangling.bin"}) {
        SCOPED_TRACE(target);
        wxTEST_DIALOG(frame->_on_save(e), ExpectSavePath(to_wx((tmp / target).string())));
        EXPECT_TRUE(fs::is_symlink(tmp / target));
        EXPECT_EQ(frame->status_text(0), wxString("Saved: ") + target);
    }
    EXPECT_EQ(gui::read_file(tmp / "other-name.bin"), good_edid());
    EXPECT_EQ(fs::hard_link_count(shared), 2u);
    EXPECT_EQ(gui::read_file(tmp / "made-by-save.bin"), good_edid());
}

// A file size limit that stops the save half-way (on a hard-linked file,
// written in place): the old content is put back and the box says why,
// where SIGXFSZ would have ended the program with the file half-written.
TEST_F(HostileGui, SaveStoppedByAFileSizeLimitKeepsTheOldFile) {
    const Bytes old(100, 7);
    const fs::path target = gui::write_file(tmp / "linked.bin", old);
    fs::create_hard_link(target, tmp / "other-name.bin");
    rlimit limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &limit), 0);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < 200) GTEST_SKIP() << "a file size limit is set already";
    const auto save_within_200_bytes = [&] {
        const rlimit small{200, limit.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &small);
        wxCommandEvent e;
        frame->_on_save(e);
        ::setrlimit(RLIMIT_FSIZE, &limit);
    };
    wxTEST_DIALOG(
        save_within_200_bytes(), ExpectSavePath(to_wx(target.string())),
        ExpectBox("Error saving file:\nFile too large", "Error", wxICON_ERROR).naming(shown(target.string())));
    expect_untouched();
    EXPECT_EQ(gui::read_file(tmp / "other-name.bin"), old);
}

}  // namespace
