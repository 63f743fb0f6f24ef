// What a screen reader reads: the field tree's cells as an at-spi client
// gets them, after a load, an edit that updates rows in place, an undo and
// a redo, each compared with the texts the tree shows; the labels the
// timing dialog's controls are spoken by; and a try's question with its
// seconds left and buttons. Runs on a D-Bus
// session with the accessibility bus (run_with_atspi.sh).

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/dataview.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../test_support.h"
#include "command_dialog.h"
#include "edit_dialogs.h"
#include "frame_test_support.h"

extern char** environ;

namespace {

namespace vt = vantrel::testing;
using vantrel::Bytes;
using Rows = std::vector<std::vector<std::string>>;

// The rows on screen, top to bottom, as [Field, Value, Description].
void shown_rows(FieldTreeView* tree, wxDataViewItem parent, Rows& out) {
    for (wxDataViewItem i = tree->first_child(parent); i.IsOk(); i = tree->next_sibling(i)) {
        out.push_back({from_wx(tree->cell_text(i, 0)), from_wx(tree->cell_text(i, 1)), from_wx(tree->cell_text(i, 2))});
        if (tree->IsExpanded(i)) shown_rows(tree, i, out);
    }
}

void expand_all(FieldTreeView* tree, wxDataViewItem parent) {
    for (wxDataViewItem i = tree->first_child(parent); i.IsOk(); i = tree->next_sibling(i)) {
        if (!tree->first_child(i).IsOk()) continue;
        tree->Expand(i);
        expand_all(tree, i);
    }
}

// Runs an at-spi reader of tests/a11y on this process while the event loop
// keeps answering its calls; gives its JSON output.
nlohmann::json run_reader(const char* reader, const std::string& extra_arg = {}) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    // Debian's own interpreter, where python3-pyatspi installs, whatever else is on PATH.
    std::string python = "/usr/bin/python3";
    std::string script = std::string(VANTREL_SOURCE_DIR) + "/tests/a11y/" + reader;
    std::string pid = std::to_string(getpid());
    std::string extra = extra_arg;
    char* argv[] = {python.data(), script.data(), pid.data(), extra.empty() ? nullptr : extra.data(), nullptr};
    pid_t child = 0;
    const int rc = posix_spawn(&child, python.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    if (rc != 0) {
        close(fds[0]);
        ADD_FAILURE() << "cannot run " << python;
        return {};
    }
    int status = 0;
    const bool ended = gui::wait_until([&] { return waitpid(child, &status, WNOHANG) == child; }, 60000);
    if (!ended) {
        kill(child, SIGKILL);
        waitpid(child, &status, 0);
    }
    std::string text;
    char buf[4096];
    for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(fds[0]);
    EXPECT_TRUE(ended) << "the at-spi reader did not finish";
    const nlohmann::json out = nlohmann::json::parse(text, nullptr, false);
    EXPECT_FALSE(out.is_discarded()) << text;
    return out;
}

class AccessibleTexts : public gui::FrameTest {
protected:
    void expect_cells_as_shown(const char* when) {
        SCOPED_TRACE(when);
        Rows shown;
        shown_rows(frame->tree()->tree(), wxDataViewItem(), shown);
        const nlohmann::json read = run_reader("read_tree_cells.py");
        ASSERT_TRUE(read.contains("rows")) << read.dump();
        const Rows cells = read["rows"].get<Rows>();
        ASSERT_EQ(cells.size(), shown.size());
        for (std::size_t r = 0; r < shown.size(); ++r) EXPECT_EQ(cells[r], shown[r]) << "row " << r;
        heard_rows = cells;
    }
    // The value a screen reader last read in the row of this field.
    std::string heard_value(const std::string& field) const {
        for (const std::vector<std::string>& row : heard_rows)
            if (row.size() == 3 && row[0] == field) return row[1];
        return "(no row " + field + ")";
    }
    Rows heard_rows;
};

TEST_F(AccessibleTexts, FollowTheScreenThroughEditUndoAndRedo) {
    Bytes edid = vt::make_edid({vt::make_cta_block(4)});
    vt::put(edid, 8, {0x04, 0x43, 0x34, 0x12});  // product code 0x1234
    vt::fix_checksum(edid, 0);
    load_bytes(edid);
    expand_all(frame->tree()->tree(), wxDataViewItem());
    gui::drain();
    expect_cells_as_shown("after the load");
    // An editable value is heard with its pencil, a read-only one without.
    const std::string pencil = from_wx(EDITABLE_MARK);
    EXPECT_EQ(heard_value("Manufacturer ID"),
              from_wx(shown(frame->document()->base_block->find(vantrel::NodeKind::manufacturer_id)->display_value)) +
                  pencil);
    EXPECT_EQ(heard_value("Header").find(pencil), std::string::npos) << heard_value("Header");

    // The product code's low byte: rows keep their places, texts change.
    post_view_event(frame->hex(), new HexByteEditedEvent(10, 0x99, frame->document()->raw));
    gui::drain();
    ASSERT_EQ((*frame->document()->raw)[10], 0x99);
    expect_cells_as_shown("after a byte edit");

    wxCommandEvent e;
    frame->_on_undo(e);
    gui::drain();
    ASSERT_EQ((*frame->document()->raw)[10], 0x34);
    expect_cells_as_shown("after the undo");

    frame->_on_redo(e);
    gui::drain();
    expect_cells_as_shown("after the redo");
}

// The timing dialog as a screen reader names its controls: every number,
// choice and box by its own label, and the two groups by their own titles.
TEST_F(AccessibleTexts, TimingDialogControlsCarryTheirOwnLabels) {
    auto* dialog = new AddDtdDialog(frame, {}, std::nullopt, "Edit Detailed Timing Descriptor");
    dialog->Show();
    gui::drain();
    const nlohmann::json read = run_reader("read_dialog_labels.py", "Edit Detailed Timing Descriptor");
    dialog->Destroy();
    gui::drain();
    ASSERT_TRUE(read.contains("controls")) << read.dump();
    std::vector<std::string> spoken;
    for (const nlohmann::json& c : read["controls"]) {
        const std::string role = c["role"].get<std::string>();
        const std::string name = c["name"].get<std::string>();
        const auto labels = c["labelled_by"].get<std::vector<std::string>>();
        if (role == "panel" || role == "check box") {
            // A group or a box speaks its own title; no other text labels it.
            EXPECT_TRUE(labels.empty()) << role << " '" << name << "' labelled by " << labels.front();
            spoken.push_back(name);
        } else {
            EXPECT_EQ(labels.size(), 1u) << role << " '" << name << "'";
            if (!labels.empty()) spoken.push_back(labels.front());
        }
    }
    EXPECT_EQ(spoken,
              (std::vector<std::string>{"Method:",       "Width:",       "Height:",
                                        "Refresh (Hz):", "Mode:",        "Pixel Clock (MHz):",
                                        "Horizontal",    "Active:",      "Blank:",
                                        "Sync Offset:",  "Sync Width:",  "Image (mm):",
                                        "Sync:",         "Vertical",     "Active:",
                                        "Blank:",        "Sync Offset:", "Sync Width:",
                                        "Image (mm):",   "Sync:",        "Interlaced (vertical lines per field)"}));
}

// A try that has asked its question and waits.
class AskingTry : public CommandChannel {
public:
    void poll() override {}
    const std::string& output() const override { return output_; }
    bool running() const override { return true; }
    int exit_status() const override { return -1; }
    void send(std::string_view) override {}
    void close_input() override {}

private:
    std::string output_ =
        "Writing 256 bytes to /sys/kernel/debug/dri/0/HDMI-A-1/edid_override\n"
        "Keep this EDID on card0-HDMI-A-1? [y/N] ";
};

TEST_F(AccessibleTexts, ATrysQuestionIsReadWithItsSecondsLeftAndItsButtons) {
    AskingTry command;
    auto* dialog = new CommandDialog(frame, "Try on Display", "Trying this EDID on card0-HDMI-A-1.", "Kept.", command,
                                     CommandDialog::Question{"Keep this EDID on card0-HDMI-A-1?", 15});
    dialog->update();
    dialog->Show();
    gui::drain();
    const nlohmann::json read = run_reader("read_dialog_texts.py", "Try on Display");
    dialog->Destroy();
    gui::drain();
    ASSERT_TRUE(read.contains("texts")) << read.dump();
    std::vector<std::string> heard;
    for (const nlohmann::json& t : read["texts"])
        if (t["showing"].get<bool>())
            heard.push_back(t["role"].get<std::string>() + ": " + t["name"].get<std::string>() +
                            (t["enabled"].get<bool>() ? "" : " (disabled)"));
    EXPECT_EQ(heard, (std::vector<std::string>{"label: Trying this EDID on card0-HDMI-A-1.",
                                               "label: Keep this EDID on card0-HDMI-A-1?",
                                               "label: Going back by itself in 15 seconds.", "push button: Keep",
                                               "push button: Go Back", "push button: Close (disabled)"}));
}

}  // namespace
