// Entry point: the toolkit's application object and the main window.
#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>

#include <cstdio>
#include <exception>
#include <optional>
#include <string>
#include <string_view>

#include "diagnostics.h"
#include "io/input_rules.h"
#include "project_config.h"
#include "toolkit_tuning.h"
#include "vantrel_frame.h"

namespace {

using vantrel::diag::Level;

// Toolkit log messages become diagnostic lines instead of message boxes.
class DiagnosticsLog : public wxLog {
protected:
    // Takes the whole record, so the toolkit's own time stamp is not added in front.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override {
        Level mapped = Level::debug;
        if (level <= wxLOG_Error)
            mapped = Level::error;
        else if (level == wxLOG_Warning)
            mapped = Level::warning;
        else if (level <= wxLOG_Info)
            mapped = Level::info;
        vantrel::diag::log(mapped, vantrel::diag::CHANNEL_APP, from_wx(msg));
    }
};

// The command line as the system gave it: file names in the file system's
// own bytes, before the toolkit converts them.
int raw_argc = 0;
const char* const* raw_argv = nullptr;

class VantrelApp : public wxApp {
public:
    // Runs before the toolkit initialises.
    VantrelApp() { prepare_toolkit_start(); }

    bool OnInit() override {
        undo_toolkit_start();
        // The only argument is a file to open; the base's option parsing is skipped.
        wxInitAllImageHandlers();
        delete wxLog::SetActiveTarget(new DiagnosticsLog);
        try {
            auto* frame = new Vantrel_Frame();
            SetTopWindow(frame);
            frame->Show();
            open_command_line_file(frame, raw_argc, raw_argv);
        } catch (...) {
            vantrel::diag::log(Level::error, vantrel::diag::CHANNEL_APP,
                               "Start-up failed: " + describe(std::current_exception()));
            return false;
        }
        return true;
    }

    // An exception that no handler caught: the user sees it, and the program goes on.
    bool OnExceptionInMainLoop() override {
        report_unhandled_exception(GetTopWindow(), std::current_exception());
        return true;
    }
};

constexpr std::string_view HELP_BEFORE_FORMS =
    "Usage: vantrel [FILE]\n"
    "Inspects and edits EDID data in a window: the bytes in a hex view beside the\n"
    "tree of decoded fields, edits of fields, bytes and timings with every checksum\n"
    "kept right, and saves of the bytes. FILE, when given, is opened at start-up.\n"
    "\n";
constexpr std::string_view HELP_AFTER_FORMS =
    "Hex text also comes in by pasting it (Ctrl+V), and files by dropping them on\n"
    "the window.\n"
    "\n"
    "Options:\n"
    "  -h, --help     show this text and exit\n"
    "      --version  show the version and exit\n"
    "\n"
    "Help > Documentation (F1) opens the page that describes every feature;\n"
    "vantrel-cli dumps, checks, compares, edits and converts EDIDs without the\n"
    "window.\n";

// --help and --version are answered on the terminal before the toolkit
// starts, so they need no display and open no window (nor a file named
// "--help"); nullopt for a command line that starts the window.
std::optional<int> answer_without_window(int argc, char** argv) {
    if (argc < 2) return std::nullopt;
    const std::string_view arg = argv[1];
    std::string text;
    if (arg == "--help" || arg == "-h")
        text = std::string(HELP_BEFORE_FORMS) + std::string(vantrel::FILE_FORMS_HELP) + std::string(HELP_AFTER_FORMS);
    else if (arg == "--version")
        text = std::string(PROJECT_NAME) + " " VANTREL_VERSION "\n";
    else
        return std::nullopt;
    std::fputs(text.c_str(), stdout);
    return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(VantrelApp);

int main(int argc, char** argv) {
    if (const std::optional<int> status = answer_without_window(argc, argv)) return *status;
    raw_argc = argc;
    raw_argv = argv;
    return wxEntry(argc, argv);
}
