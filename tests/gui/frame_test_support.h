#pragma once
// A real main window for tests: created and shown in SetUp, destroyed in
// TearDown, with helpers to load bytes and to write input files.

#include <gtest/gtest.h>
#include <wx/filedlg.h>
#include <wx/msgdlg.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "base/field_value.h"
#include "gui_test_support.h"
#include "vantrel_frame.h"

namespace gui {

// A fresh folder under the system temp folder, removed with the object.
class TempDir {
public:
    TempDir() {
        std::string templ = (std::filesystem::temp_directory_path() / "vantrel-gui-XXXXXX").string();
        const char* made = mkdtemp(templ.data());
        path_ = made ? std::filesystem::path(made) : std::filesystem::temp_directory_path();
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::filesystem::path operator/(std::string_view name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

inline std::filesystem::path write_file(const std::filesystem::path& p, const vantrel::Bytes& bytes) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return p;
}

inline std::filesystem::path write_file(const std::filesystem::path& p, std::string_view text) {
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    return p;
}

inline vantrel::Bytes read_file(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return vantrel::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Expects one message box with this caption and icon, whose text is
// `message` (or starts with it, for boxes that quote a system error); OK
// closes it. Use inside wxTEST_DIALOG(call, ExpectBox(...)).
class ExpectBox : public wxExpectModal<wxMessageDialog> {
public:
    ExpectBox(const wxString& message, const wxString& caption, long icon, bool prefix_only = false,
              int answer = wxID_OK)
        : wxExpectModal<wxMessageDialog>(answer),
          message_(message),
          caption_(caption),
          icon_(icon),
          prefix_only_(prefix_only) {}

protected:
    int OnInvoked(wxMessageDialog* dlg) const override {
        if (prefix_only_)
            EXPECT_TRUE(dlg->GetMessage().StartsWith(message_)) << dlg->GetMessage().utf8_str().data();
        else
            EXPECT_EQ(dlg->GetMessage(), message_);
        EXPECT_EQ(dlg->GetCaption(), caption_);
        EXPECT_EQ(dlg->GetMessageDialogStyle() & wxICON_MASK, icon_);
        if (!extended_.empty()) {
            EXPECT_EQ(dlg->GetExtendedMessage(), extended_);
        }
        return wxExpectModal<wxMessageDialog>::OnInvoked(dlg);
    }

public:
    // The same box, naming `file` under its message (as shown: U+FFFD for
    // what is not UTF-8).
    ExpectBox naming(const wxString& file) const { return with_extended("File: " + file); }
    // The same box, with `text` under its message.
    ExpectBox with_extended(const wxString& text) const {
        ExpectBox named = *this;
        named.extended_ = text;
        return named;
    }

private:
    wxString message_, caption_;
    long icon_;
    bool prefix_only_;
    wxString extended_;
};

// The file dialog with its title, filter and style checked; answers with
// `path` (empty: cancel). `check` sees the dialog first (its proposed folder
// and name, say) and may set its filter.
class ExpectFileDialog : public wxExpectModal<wxFileDialog> {
public:
    ExpectFileDialog(const wxString& path, const wxString& title, const wxString& wildcard, long style,
                     std::function<void(wxFileDialog*)> check = {})
        : wxExpectModal<wxFileDialog>(path, path.empty() ? wxID_CANCEL : wxID_OK),
          title_(title),
          wildcard_(wildcard),
          style_(style),
          check_(std::move(check)) {}

protected:
    int OnInvoked(wxFileDialog* dlg) const override {
        EXPECT_EQ(dlg->GetMessage(), title_);
        EXPECT_EQ(dlg->GetWildcard(), wildcard_);
        EXPECT_EQ(dlg->GetWindowStyle() & style_, style_);
        EXPECT_EQ(dlg->GetFilterIndex(), filter_);
        if (check_) check_(dlg);
        return wxExpectModal<wxFileDialog>::OnInvoked(dlg);
    }

public:
    // The same dialog, opening with filter `index` chosen.
    ExpectFileDialog at_filter(int index) const {
        ExpectFileDialog other = *this;
        other.filter_ = index;
        return other;
    }

private:
    wxString title_, wildcard_;
    long style_;
    int filter_ = 0;
    std::function<void(wxFileDialog*)> check_;
};

// "Save changes to NAME?" with Save, Discard and Cancel, answered with
// wxID_YES (Save), wxID_NO (Discard) or wxID_CANCEL.
class ExpectSaveChanges : public wxExpectModal<wxMessageDialog> {
public:
    ExpectSaveChanges(const wxString& name, int answer) : wxExpectModal<wxMessageDialog>(answer), name_(name) {}

protected:
    int OnInvoked(wxMessageDialog* dlg) const override {
        EXPECT_EQ(dlg->GetMessage(), "Save changes to " + name_ + "?");
        EXPECT_EQ(dlg->GetCaption(), "Unsaved Changes");
        EXPECT_EQ(dlg->GetMessageDialogStyle() & (wxICON_MASK | wxYES_NO | wxCANCEL),
                  wxYES_NO | wxCANCEL | wxICON_WARNING);
        // GTK gives the labels back with its own mnemonic mark.
        EXPECT_TRUE(dlg->GetYesLabel().Contains("Save")) << dlg->GetYesLabel();
        EXPECT_TRUE(dlg->GetNoLabel().Contains("Discard")) << dlg->GetNoLabel();
        return wxExpectModal<wxMessageDialog>::OnInvoked(dlg);
    }

private:
    wxString name_;
};

// Creates the main window before each test and destroys it after. Recent
// files and geometry go to a fresh configuration folder, not the real home.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        const char* old_config = std::getenv("XDG_CONFIG_HOME");
        had_config_ = old_config != nullptr;
        if (old_config) old_config_ = old_config;
        setenv("XDG_CONFIG_HOME", config_dir().c_str(), 1);
        frame = new Vantrel_Frame();
        frame->Show();
        gui::drain();
    }

    void TearDown() override {
        if (frame) frame->Destroy();
        frame = nullptr;
        gui::drain();
        if (had_config_)
            setenv("XDG_CONFIG_HOME", old_config_.c_str(), 1);
        else
            unsetenv("XDG_CONFIG_HOME");
    }

    std::filesystem::path config_dir() const { return user_.path() / "config"; }

    // Runs the document load on a copy of `bytes`, as every input path does,
    // and drains the events it causes.
    void load_bytes(const vantrel::Bytes& bytes) {
        frame->_load_edid(std::make_shared<vantrel::Bytes>(bytes));
        gui::drain();
    }

    // Writes `bytes` (or text) to a file in the test's temp folder and routes
    // it as File > Open would.
    template <class Content>
    void open_file(std::string_view name, const Content& content) {
        frame->_open_file_by_path(write_file(tmp / name, content).string());
        gui::drain();
    }

    TempDir user_;
    TempDir tmp;
    Vantrel_Frame* frame = nullptr;

private:
    bool had_config_ = false;
    std::string old_config_;
};

// Everything a failed action must leave alone.
struct Shown {
    const vantrel::EdidField* base;
    vantrel::Bytes hex;
    wxString status0, status1, status2, summary;

    static Shown of(const Vantrel_Frame* f) {
        return {f->document() ? f->document()->base_block.get() : nullptr,
                f->hex()->data(),
                f->status_text(0),
                f->status_text(1),
                f->status_text(2),
                f->summary_text()->GetValue()};
    }
    bool operator==(const Shown&) const = default;
};

inline void PrintTo(const Shown& s, std::ostream* os) {
    *os << "{status0=" << s.status0.utf8_str().data() << ", status1=" << s.status1.utf8_str().data()
        << ", bytes=" << s.hex.size() << "}";
}

}  // namespace gui
