// Starts the toolkit without its own argument parsing, runs GoogleTest inside
// it, and turns toolkit asserts and unexpected dialogs into test failures.

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/image.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include "gui_test_support.h"

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override {
        wxInitAllImageHandlers();
        return true;  // the base would parse argv and reject GoogleTest's flags
    }
};

// Asked last: any dialog that no test expected fails the test and is
// cancelled, unless the test shows it for real (gui::RealDialogs).
class SafetyNetHook : public wxModalDialogHook {
protected:
    int Enter(wxDialog* dialog) override {
        if (gui::real_dialogs() > 0) return wxID_NONE;
        wxString text = dialog->GetTitle();
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) text << " / " << box->GetMessage();
        ADD_FAILURE() << "Unexpected modal dialog: " << text.utf8_str().data();
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

void assert_to_failure(const wxString& file, int line, const wxString& func, const wxString& cond,
                       const wxString& msg) {
    ADD_FAILURE_AT(file.utf8_str().data(), line)
        << "wx assert in " << func.utf8_str().data() << ": " << cond.utf8_str().data() << " " << msg.utf8_str().data();
}

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(TestApp);

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Listing tests (ctest's discovery) needs no display.
    if (::testing::GTEST_FLAG(list_tests)) return RUN_ALL_TESTS();
    if (!wxEntryStart(argc, argv)) {
        fprintf(stderr, "Cannot start the toolkit (is DISPLAY set?)\n");
        return 1;
    }
    wxTheApp->CallOnInit();
    wxSetAssertHandler(assert_to_failure);
    SafetyNetHook safety_net;
    safety_net.Register();

    const int result = RUN_ALL_TESTS();

    for (wxWindow* w : wxTopLevelWindows) w->Destroy();
    gui::drain();
    safety_net.Unregister();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}
