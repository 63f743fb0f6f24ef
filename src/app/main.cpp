// Entry point: the toolkit's application object and the main window.
#include <exception>
#include <string>

#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>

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

void log_exception(const char* where) {
    std::string what = "unknown error";
    try {
        throw;
    } catch (const std::exception& e) {
        what = e.what();
    } catch (...) {
    }
    vantrel::diag::log(Level::error, vantrel::diag::CHANNEL_APP, std::string(where) + ": " + what);
}

class VantrelApp : public wxApp {
public:
    // Runs before the toolkit initialises.
    VantrelApp() { prepare_toolkit_start(); }

    bool OnInit() override {
        undo_toolkit_start();
        // The program has no command-line options, so the base's parsing is skipped.
        wxInitAllImageHandlers();
        delete wxLog::SetActiveTarget(new DiagnosticsLog);
        try {
            auto* frame = new Vantrel_Frame();
            SetTopWindow(frame);
            frame->Show();
        } catch (...) {
            log_exception("Start-up failed");
            return false;
        }
        return true;
    }

    // Handlers catch their own failures; this only keeps a stray one from ending the program.
    bool OnExceptionInMainLoop() override {
        log_exception("Unhandled error");
        return true;
    }
};

}  // namespace

wxIMPLEMENT_APP(VantrelApp);
