// A bare wxWidgets frame of the main window's anatomy, with no code of the
// program: menus, a three-field status bar, a text line, and a splitter with
// a scrolled panel and a 120-row tree, in the toolkit's own fonts. It
// prints when its first idle event arrives, as vantrel_gui_bench's start-up
// child does, and exits; the window bench runs the two in turn and prints
// the program's start-up as a ratio to this one's.
// Usage: vantrel_bare_frame SPAWN_NS (steady clock, when it was spawned)

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statline.h>
#include <wx/statusbr.h>
#include <wx/textctrl.h>
#include <wx/treelist.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

class BareFrame : public wxFrame {
public:
    BareFrame() : wxFrame(nullptr, wxID_ANY, "Bare frame", wxDefaultPosition, wxSize(1200, 700)) {
        auto* bar = new wxMenuBar();
        auto* file = new wxMenu();
        file->Append(wxID_OPEN, "&Open\tCtrl+O");
        file->AppendSubMenu(new wxMenu(), "Open &Recent");
        file->Append(wxID_ANY, "Open From &Display...");
        file->Append(wxID_SAVE, "&Save .bin\tCtrl+S");
        file->Append(wxID_ANY, "&Export...");
        file->Append(wxID_PASTE, "&Paste Hex\tCtrl+V");
        file->AppendSeparator();
        file->Append(wxID_EXIT, "E&xit\tAlt+F4");
        bar->Append(file, "&File");
        auto* edit = new wxMenu();
        edit->Append(wxID_UNDO, "&Undo\tCtrl+Z");
        edit->Append(wxID_REDO, "&Redo\tCtrl+Shift+Z");
        bar->Append(edit, "&Edit");
        auto* view = new wxMenu();
        view->AppendCheckItem(wxID_ANY, "&Problems\tF8");
        bar->Append(view, "&View");
        auto* display = new wxMenu();
        for (const char* item : {"&Try on Display...", "&Reset Display", "&Install on Display...", "Re&move..."})
            display->Append(wxID_ANY, item);
        bar->Append(display, "&Display");
        auto* help = new wxMenu();
        help->Append(wxID_HELP, "&Documentation\tF1");
        help->AppendSeparator();
        help->Append(wxID_ABOUT, "&About");
        bar->Append(help, "&Help");
        SetMenuBar(bar);

        wxStatusBar* status = CreateStatusBar(3, wxSTB_SIZEGRIP | wxSTB_SHOW_TIPS | wxSTB_ELLIPSIZE_END);
        const int widths[] = {-1, status->GetTextExtent("65536 bytes, 255 extension(s)").x + 20,
                              status->GetTextExtent("Checksum: INVALID").x + 20};
        SetStatusWidths(3, widths);
        SetStatusText("128 bytes, 1 extension(s)", 1);
        SetStatusText("Checksum: Valid", 2);
        SetStatusText("Ready", 0);

        auto* sizer = new wxBoxSizer(wxVERTICAL);
        auto* line = new wxTextCtrl(this, wxID_ANY, "A text line of the kind a summary holds", wxDefaultPosition,
                                    wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY | wxTE_NO_VSCROLL | wxBORDER_NONE);
        sizer->Add(line, 0, wxALL | wxEXPAND, 6);
        sizer->Add(new wxStaticLine(this), 0, wxEXPAND | wxLEFT | wxRIGHT, 4);
        auto* splitter =
            new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE);
        auto* scrolled = new wxScrolledWindow(splitter);
        scrolled->SetScrollRate(0, 16);
        scrolled->SetVirtualSize(-1, 32 * 16);
        auto* tree = new wxTreeListCtrl(splitter, wxID_ANY);
        tree->AppendColumn("Field");
        tree->AppendColumn("Value");
        tree->AppendColumn("Bytes");
        // Ten roots of eleven rows each, expanded: 120 rows.
        for (int r = 0; r < 10; ++r) {
            const wxTreeListItem root = tree->AppendItem(tree->GetRootItem(), wxString::Format("Block %d", r));
            tree->SetItemText(root, 2, wxString::Format("[0x%04X-0x%04X]", r * 128, r * 128 + 127));
            for (int c = 0; c < 11; ++c) {
                const wxTreeListItem item = tree->AppendItem(root, wxString::Format("Field %d", c));
                tree->SetItemText(item, 1, wxString::Format("Value %d", c * r));
                tree->SetItemText(item, 2, wxString::Format("[0x%04X]", r * 128 + c));
            }
            tree->Expand(root);
        }
        splitter->SplitVertically(scrolled, tree, 560);
        sizer->Add(splitter, 1, wxEXPAND);
        SetSizer(sizer);
        Layout();
        Centre();
    }
};

class BareApp : public wxApp {
public:
    bool OnInit() override { return true; }  // the base would parse argv
};

}  // namespace

wxIMPLEMENT_APP_NO_MAIN(BareApp);

int main(int argc, char** argv) {
    const auto main_entry = Clock::now();
    if (argc != 2) {
        std::fprintf(stderr, "Usage: vantrel_bare_frame SPAWN_NS\n");
        return 2;
    }
    const long long spawned_ns = std::atoll(argv[1]);
    // As the program starts the toolkit: without GDK loading OpenGL, which a
    // frame like this never draws with (see toolkit_tuning.cpp).
    setenv("GDK_GL", "disable", 0);
    int wx_argc = 1;
    if (!wxEntryStart(wx_argc, argv)) return 1;
    wxTheApp->CallOnInit();
    auto* frame = new BareFrame();
    wxTheApp->SetTopWindow(frame);
    frame->Show();
    bool reported = false;
    wxTheApp->Bind(wxEVT_IDLE, [&](wxIdleEvent& event) {
        event.Skip();
        if (reported) return;
        reported = true;
        const auto now = Clock::now();
        const double from_spawn =
            static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count() -
                                spawned_ns) /
            1e6;
        const double from_main = std::chrono::duration<double, std::milli>(now - main_entry).count();
        std::printf("%.3f %.3f 1\n", from_spawn, from_main);
        std::fflush(stdout);
        wxTheApp->ExitMainLoop();
    });
    wxTheApp->OnRun();
    frame->Destroy();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return reported ? 0 : 1;
}
