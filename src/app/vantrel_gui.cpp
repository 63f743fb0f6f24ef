// The window layout, kept in the shape a form designer would generate: the
// main window adds behaviour on top and never rebuilds any of this.
#include "vantrel_gui.h"

#include <wx/sizer.h>
#include <wx/statusbr.h>

// Stacks the window in one vertical sizer: the summary text and the line keep their own height
// (proportion 0), and the splitter takes the rest (proportion 1). The widgets are children of the
// frame or the splitter, so wxWidgets destroys them with their parents and the raw member pointers
// need no delete.
VantrelFrame::VantrelFrame(wxWindow* parent)
    : wxFrame(parent, wxID_ANY, wxT("Vantrel"), wxDefaultPosition, wxSize(1200, 700),
              wxDEFAULT_FRAME_STYLE | wxTAB_TRAVERSAL) {
    SetSizeHints(wxDefaultSize, wxDefaultSize);

    m_menubar = new wxMenuBar(0);
    m_menuFile = new wxMenu();
    m_menuFile->Append(
        new wxMenuItem(m_menuFile, wxID_OPEN, wxT("&Open\tCtrl+O"), wxT("Open an EDID file"), wxITEM_NORMAL));
    m_menuFile->Append(new wxMenuItem(m_menuFile, wxID_SAVE, wxT("&Save .bin\tCtrl+S"), wxT("Save EDID as binary file"),
                                      wxITEM_NORMAL));
    m_menuFile->AppendSeparator();
    m_menuFile->Append(
        new wxMenuItem(m_menuFile, wxID_EXIT, wxT("E&xit\tAlt+F4"), wxT("Exit the application"), wxITEM_NORMAL));
    m_menubar->Append(m_menuFile, wxT("&File"));

    m_menuHelp = new wxMenu();
    m_menuHelp->Append(new wxMenuItem(m_menuHelp, wxID_ABOUT, wxT("&About"), wxT("About Vantrel"), wxITEM_NORMAL));
    m_menubar->Append(m_menuHelp, wxT("&Help"));
    SetMenuBar(m_menubar);

    m_statusBar = CreateStatusBar(3, wxSTB_SIZEGRIP | wxSTB_SHOW_TIPS | wxSTB_ELLIPSIZE_END, wxID_ANY);

    auto* sizer = new wxBoxSizer(wxVERTICAL);

    m_summaryText = new wxTextCtrl(
        this, wxID_ANY, wxT("No data loaded. Use File > Open or Ctrl+V to paste EDID hex data."), wxDefaultPosition,
        wxDefaultSize, wxTE_MULTILINE | wxTE_READONLY | wxTE_NO_VSCROLL | wxBORDER_NONE);
    m_summaryText->SetForegroundColour(wxColour(60, 60, 60));
    sizer->Add(m_summaryText, 0, wxALL | wxEXPAND, 6);

    m_staticLine = new wxStaticLine(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxLI_HORIZONTAL);
    sizer->Add(m_staticLine, 0, wxEXPAND | wxLEFT | wxRIGHT, 4);

    m_splitter = new wxSplitterWindow(this, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE);
    m_splitter->SetMinimumPaneSize(200);
    // Bound on the splitter with this frame as the handler object; the idle handler has to unbind
    // with the same three values to be found.
    m_splitter->Bind(wxEVT_IDLE, &VantrelFrame::m_splitterOnIdle, this);
    m_panelHex = new wxPanel(m_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_panelTree = new wxPanel(m_splitter, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL);
    m_splitter->SplitVertically(m_panelHex, m_panelTree, SASH_POSITION);
    sizer->Add(m_splitter, 1, wxEXPAND, 0);

    SetSizer(sizer);
    Layout();
    Centre(wxBOTH);

    // These are pointers to virtual methods, so an override in a derived window runs without a
    // bind of its own. One that isn't overridden just skips the event.
    Bind(wxEVT_MENU, &VantrelFrame::OnOpen, this, wxID_OPEN);
    Bind(wxEVT_MENU, &VantrelFrame::OnSave, this, wxID_SAVE);
    Bind(wxEVT_MENU, &VantrelFrame::OnExit, this, wxID_EXIT);
    Bind(wxEVT_MENU, &VantrelFrame::OnAbout, this, wxID_ABOUT);
}

VantrelFrame::~VantrelFrame() = default;

// The first layout pass moves the sash; put it back once, then leave it to the user.
void VantrelFrame::m_splitterOnIdle(wxIdleEvent& event) {
    // Reads the member, not SASH_POSITION: a position set after the constructor but before the
    // first idle event, say 600, replaces the 520 used for the split.
    m_splitter->SetSashPosition(m_sashPosition);
    // Without this, each idle event would pull the sash back while the user drags it.
    m_splitter->Unbind(wxEVT_IDLE, &VantrelFrame::m_splitterOnIdle, this);
    event.Skip();
}
