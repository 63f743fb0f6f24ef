// The Display menu against the fake system: the window asks through the
// fake pkexec on PATH, which runs the built vantrel-cli as the test's user,
// so every change lands in the fake system's files. And Help >
// Documentation with fake xdg-mime and xdg-open.

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/choicdlg.h>
#include <wx/listbox.h>
#include <wx/listctrl.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../test_support.h"
#include "display_dialog.h"
#include "frame_test_support.h"
#include "root_command.h"
#include "system/fake_system.h"
#include "system/system_commands.h"

namespace {

namespace fs = std::filesystem;
namespace vt = vantrel::testing;
using gui::ExpectBox;
using vantrel::Bytes;

const char* const OVERRIDE = "sys/kernel/debug/dri/0/HDMI-A-1/edid_override";
const char* const FIRMWARE = "usr/lib/firmware/edid/vantrel-HDMI-A-1.bin";

Bytes sample() {
    return gui::read_file(fs::path(VANTREL_SAMPLES_DIR) / "office27-dp.bin");
}

std::string as_text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Chooses the connector of that name in a Display dialog.
class ChooseConnector : public wxExpectModalBase<DisplayChoiceDialog, ChooseConnector> {
public:
    ChooseConnector(const wxString& title, const std::string& name) : title_(title), name_(name) {}

protected:
    int OnInvoked(DisplayChoiceDialog* dlg) const override {
        EXPECT_EQ(dlg->GetTitle(), title_);
        const auto& all = dlg->connectors();
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i].name == name_) {
                dlg->set_choice(static_cast<int>(i));
                // Any connector may be chosen here, an EDID or none.
                EXPECT_TRUE(dlg->FindWindow(wxID_OK)->IsEnabled());
                return wxID_OK;
            }
        ADD_FAILURE() << "no connector " << name_;
        return wxID_CANCEL;
    }

private:
    wxString title_;
    std::string name_;
};

// Picks row `index` of Remove from Display's list, which must hold `rows`.
class PickInstalled : public wxExpectModalBase<wxSingleChoiceDialog, PickInstalled> {
public:
    PickInstalled(int index, std::vector<wxString> rows) : index_(index), rows_(std::move(rows)) {}

protected:
    int OnInvoked(wxSingleChoiceDialog* dlg) const override {
        EXPECT_EQ(dlg->GetTitle(), "Remove from Display");
        wxListBox* list = nullptr;
        for (wxWindow* child : dlg->GetChildren())
            if (auto* box = dynamic_cast<wxListBox*>(child)) list = box;
        EXPECT_NE(list, nullptr);
        if (list != nullptr) {
            std::vector<wxString> shown;
            for (unsigned i = 0; i < list->GetCount(); ++i) shown.push_back(list->GetString(i));
            EXPECT_EQ(shown, rows_);
        }
        dlg->SetSelection(index_);
        return wxID_OK;
    }

private:
    int index_;
    std::vector<wxString> rows_;
};

enum class Answer { keep, go_back, escape, none };

// The command dialog while its command runs: answers a try's question as
// told, waits for the end, and lets `check` see the dialog then.
class DriveCommand : public wxExpectModalBase<CommandDialog, DriveCommand> {
public:
    DriveCommand(Answer answer, std::function<void(CommandDialog*)> check)
        : answer_(answer), check_(std::move(check)) {}

protected:
    int OnInvoked(CommandDialog* dlg) const override {
        EXPECT_FALSE(dlg->close_button()->IsEnabled());
        if (answer_ != Answer::none) {
            EXPECT_TRUE(gui::wait_until([&] { return dlg->asking() || dlg->finished(); }, 60000));
            EXPECT_TRUE(dlg->asking()) << dlg->log_text();
            EXPECT_EQ(dlg->question_text(), "Keep this EDID on card0-HDMI-A-1?");
            EXPECT_EQ(dlg->countdown_text(), "Going back by itself in 15 seconds.");
            EXPECT_TRUE(dlg->keep_button()->IsEnabled());
            EXPECT_EQ(dlg->GetDefaultItem(), dlg->back_button());
            if (answer_ == Answer::keep) dlg->answer(true);
            if (answer_ == Answer::go_back) dlg->answer(false);
            if (answer_ == Answer::escape) {
                wxKeyEvent escape(wxEVT_CHAR_HOOK);
                escape.m_keyCode = WXK_ESCAPE;
                dlg->GetEventHandler()->ProcessEvent(escape);
            }
        }
        EXPECT_TRUE(gui::wait_until([&] { return dlg->finished(); }, 60000)) << dlg->log_text();
        EXPECT_TRUE(dlg->close_button()->IsEnabled());
        if (check_) check_(dlg);
        return wxID_OK;
    }

private:
    Answer answer_;
    std::function<void(CommandDialog*)> check_;
};

class FrameDisplay : public gui::FrameTest {
protected:
    void SetUp() override {
        fake_.enter();
        // Nothing here may reach a real pkexec.
        ASSERT_EQ(vantrel::system::find_program("pkexec"), (fake_.bin() / "pkexec").string());
        gui::FrameTest::SetUp();
        frame->set_cli_program(VANTREL_CLI_PATH);
    }
    void TearDown() override {
        gui::FrameTest::TearDown();
        fake_.leave();
    }
    // The calls of pkexec, without the program it runs and the temporary file.
    std::vector<std::string> pkexec_calls() const {
        std::vector<std::string> out;
        for (std::string call : fake_.calls()) {
            if (!call.starts_with("pkexec ")) continue;
            const std::string cli = std::string("pkexec ") + VANTREL_CLI_PATH + " ";
            EXPECT_TRUE(call.starts_with(cli)) << call;
            call = call.substr(std::min(cli.size(), call.size()));
            if (const std::size_t file = call.find(" /"); file != std::string::npos)
                call = call.substr(0, file) + " FILE";
            out.push_back(call);
        }
        return out;
    }
    vt::FakeSystem fake_;
};

TEST_F(FrameDisplay, TryOnDisplayKeepsOnlyOnAYes) {
    const Bytes edid = sample();
    load_bytes(edid);
    wxCommandEvent e;
    struct Case {
        Answer answer;
        const char* override_after;
        const char* status;
        CommandDialog::Outcome outcome;
    };
    const Case cases[] = {
        {Answer::keep, "", "Kept on card0-HDMI-A-1 until the next boot", CommandDialog::Outcome::kept},
        {Answer::go_back, "reset", "Try on card0-HDMI-A-1: gone back", CommandDialog::Outcome::went_back},
        {Answer::escape, "reset", "Try on card0-HDMI-A-1: gone back", CommandDialog::Outcome::went_back},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.answer));
        fake_.put(OVERRIDE, "");
        fake_.put("calls.log", "");
        wxTEST_DIALOG(
            frame->_on_try_on_display(e), ChooseConnector("Try on Display", "card0-HDMI-A-1"),
            DriveCommand(c.answer, [&](CommandDialog* d) {
                EXPECT_EQ(d->GetTitle(), "Try on Display");
                EXPECT_EQ(d->outcome(), c.outcome);
                EXPECT_TRUE(d->log_text().Contains("Writing 256 bytes to " + to_wx(fake_.path(OVERRIDE).string())))
                    << d->log_text();
            }));
        EXPECT_EQ(fake_.text(OVERRIDE), as_text(edid) + c.override_after);
        EXPECT_EQ(pkexec_calls(), std::vector<std::string>{"override try --revert-after 15 card0-HDMI-A-1 FILE"});
        EXPECT_EQ(frame->status_text(0), c.status);
    }
    // The file handed to the root side is gone with the try.
    for (const auto& entry : fs::directory_iterator(fs::temp_directory_path()))
        EXPECT_FALSE(entry.path().filename().string().starts_with("vantrel-edid-") &&
                     gui::read_file(entry.path()) == edid)
            << entry.path();
}

TEST_F(FrameDisplay, ADismissedPasswordChangesNothing) {
    load_bytes(sample());
    fake_.make_fail("pkexec");
    wxCommandEvent e;
    wxTEST_DIALOG(frame->_on_try_on_display(e), ChooseConnector("Try on Display", "card0-HDMI-A-1"),
                  DriveCommand(Answer::none, [](CommandDialog* d) {
                      EXPECT_EQ(d->outcome(), CommandDialog::Outcome::not_authorized);
                      EXPECT_EQ(d->state_text(), "Not authorized: nothing was changed.");
                  }));
    EXPECT_EQ(fake_.text(OVERRIDE), "");
    EXPECT_EQ(frame->status_text(0), "Try on card0-HDMI-A-1: not authorized");
}

TEST_F(FrameDisplay, InstallAndRemoveGoThroughPkexec) {
    const Bytes edid = sample();
    load_bytes(edid);
    wxCommandEvent e;
    // Nothing installed yet: nothing to remove.
    wxTEST_DIALOG(frame->_on_remove_from_display(e), ExpectBox("No EDID of Vantrel's is installed for the boot.",
                                                               "Remove from Display", wxICON_INFORMATION));
    // The question before an install, answered no, then yes.
    const wxString question = "Install this EDID on card0-HDMI-A-1 for every boot?";
    wxTEST_DIALOG(frame->_on_install_on_display(e), ChooseConnector("Install on Display", "card0-HDMI-A-1"),
                  ExpectBox(question, "Install on Display", wxICON_QUESTION, false, wxID_NO));
    EXPECT_TRUE(pkexec_calls().empty());
    wxTEST_DIALOG(frame->_on_install_on_display(e), ChooseConnector("Install on Display", "card0-HDMI-A-1"),
                  ExpectBox(question, "Install on Display", wxICON_QUESTION, false, wxID_YES),
                  DriveCommand(Answer::none, [](CommandDialog* d) {
                      EXPECT_EQ(d->outcome(), CommandDialog::Outcome::done) << d->log_text();
                      EXPECT_EQ(d->state_text(), "Installed: the kernel reads this EDID for HDMI-A-1 at every boot.");
                      EXPECT_TRUE(d->log_text().Contains("Running update-initramfs -u"));
                  }));
    EXPECT_EQ(gui::read_file(fake_.path(FIRMWARE)), edid);
    EXPECT_EQ(frame->status_text(0), "Installed for HDMI-A-1 at every boot");

    wxTEST_DIALOG(
        frame->_on_remove_from_display(e), PickInstalled(0, {"HDMI-A-1 (/usr/lib/firmware/edid/vantrel-HDMI-A-1.bin)"}),
        DriveCommand(Answer::none,
                     [](CommandDialog* d) { EXPECT_EQ(d->outcome(), CommandDialog::Outcome::done) << d->log_text(); }));
    EXPECT_FALSE(fake_.exists(FIRMWARE));
    EXPECT_FALSE(fake_.exists("etc/modprobe.d/vantrel-edid.conf"));
    EXPECT_EQ(pkexec_calls(),
              (std::vector<std::string>{"override install card0-HDMI-A-1 FILE", "override remove HDMI-A-1"}));
    EXPECT_EQ(frame->status_text(0), "Removed from the boot for HDMI-A-1");
}

TEST_F(FrameDisplay, ResetDisplayDropsAKeptOverride) {
    wxCommandEvent e;
    wxTEST_DIALOG(frame->_on_reset_display(e), ChooseConnector("Reset Display", "card0-HDMI-A-1"),
                  DriveCommand(Answer::none, [](CommandDialog* d) {
                      EXPECT_EQ(d->outcome(), CommandDialog::Outcome::done) << d->log_text();
                  }));
    EXPECT_EQ(fake_.text(OVERRIDE), "reset");
    EXPECT_EQ(frame->status_text(0), "card0-HDMI-A-1 uses what its display reports again.");
}

// What the window will not hand on: checked before anything is asked.
TEST_F(FrameDisplay, NoDocumentOrABrokenOneIsRefusedFirst) {
    wxCommandEvent e;
    wxTEST_DIALOG(frame->_on_try_on_display(e), ExpectBox("No EDID data to put on a display.", "Error", wxICON_ERROR));
    Bytes broken = sample();
    broken[127] ^= 1;
    load_bytes(broken);
    // Lambdas, not pointers to the members: UBSan reads a range-for over
    // those as a member access through a misaligned fixture.
    const std::vector<std::function<void()>> actions = {[&] { frame->_on_try_on_display(e); },
                                                        [&] { frame->_on_install_on_display(e); }};
    for (const auto& action : actions)
        wxTEST_DIALOG(action(),
                      ExpectBox("This EDID cannot go to a display: block 0's checksum is wrong (byte 0x007F).", "Error",
                                wxICON_ERROR));
    EXPECT_TRUE(fake_.calls().empty());
}

TEST_F(FrameDisplay, HelpOpensWithTheDesktopsBrowserAndNeverWithVantrel) {
    wxCommandEvent e;
    fake_.fake_tool("xdg-open", "");
    fake_.fake_tool("xdg-mime", "echo vantrel.desktop\n");
    wxTEST_DIALOG(frame->_on_help(e), ExpectBox("The desktop opens HTML pages with Vantrel itself, which reads every "
                                                "file as an EDID.",
                                                "Documentation", wxICON_WARNING));
    EXPECT_EQ(fake_.calls(), std::vector<std::string>{"xdg-mime query default text/html"});

    fake_.fake_tool("xdg-mime", "echo firefox-esr.desktop\n");
    frame->_on_help(e);
    const std::string opened = "xdg-open " + from_wx(Vantrel_Frame::help_url());
    EXPECT_TRUE(gui::wait_until([&] { return fake_.calls().size() == 3; }, 30000));
    EXPECT_EQ(fake_.calls(), (std::vector<std::string>{"xdg-mime query default text/html",
                                                       "xdg-mime query default text/html", opened}));
}

// The built window finds the built vantrel-cli, as the installed one finds its neighbour.
TEST(CliLookup, TheWindowFindsTheCliBesideIt) {
    EXPECT_EQ(fs::path(cli_program_for(VANTREL_APP_PATH)), fs::path(VANTREL_CLI_PATH).lexically_normal());
    vt::TempDir bin("vantrel-bin");
    EXPECT_EQ(cli_program_for(bin.path() / "vantrel"), "");
    bin.write("vantrel-cli", "#!/bin/sh\n");
    fs::permissions(bin.path() / "vantrel-cli", fs::perms::owner_all);
    EXPECT_EQ(cli_program_for(bin.path() / "vantrel"), (bin.path() / "vantrel-cli").string());
}

}  // namespace
