// Entry point: the toolkit's application object and the main window.
#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "diagnostics.h"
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

constexpr const char* USAGE =
    "Usage: vantrel [FILE]\n"
    "Opens the EDID editor's window, with FILE loaded as File > Open loads it: raw\n"
    "EDID bytes, or by its extension a hex dump (.txt, .edid) or <BLOCKn> XML (.xml).\n"
    "  -h, --help  show this text\n"
    "vantrel-cli reads, checks, compares and edits EDIDs without the window.\n";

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

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(VantrelApp);

int main(int argc, char** argv) {
    // Asked for help, the program answers on the terminal and opens no window
    // (nor a file named "--help").
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(USAGE, stdout);
        return std::fflush(stdout) == 0 && std::ferror(stdout) == 0 ? 0 : 1;
    }
    raw_argc = argc;
    raw_argv = argv;
    return wxEntry(argc, argv);
}
