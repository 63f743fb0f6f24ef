#pragma once
// The generated window layout: menus, status bar, summary line, separator
// and the splitter with its two panes. Handlers do nothing here; the main
// window overrides them.

#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/panel.h>
#include <wx/splitter.h>
#include <wx/statline.h>
#include <wx/textctrl.h>

class VantrelFrame : public wxFrame {
public:
    explicit VantrelFrame(wxWindow* parent);
    ~VantrelFrame() override;

protected:
    // NOLINTBEGIN(readability-identifier-naming): the form designer's names, as generated.
    wxMenuBar* m_menubar = nullptr;
    wxMenu* m_menuFile = nullptr;
    wxMenu* m_menuHelp = nullptr;
    wxStatusBar* m_statusBar = nullptr;
    wxTextCtrl* m_summaryText = nullptr;
    wxStaticLine* m_staticLine = nullptr;
    wxSplitterWindow* m_splitter = nullptr;
    wxPanel* m_panelHex = nullptr;
    wxPanel* m_panelTree = nullptr;

    virtual void OnOpen(wxCommandEvent& event) { event.Skip(); }
    virtual void OnSave(wxCommandEvent& event) { event.Skip(); }
    virtual void OnExit(wxCommandEvent& event) { event.Skip(); }
    virtual void OnAbout(wxCommandEvent& event) { event.Skip(); }
    void m_splitterOnIdle(wxIdleEvent& event);
    // Where the first idle event puts the sash (520 unless set before it comes).
    void set_sash_position(int position) { m_sashPosition = position; }
    static constexpr int SASH_POSITION = 520;
    int m_sashPosition = SASH_POSITION;
    // NOLINTEND(readability-identifier-naming)
};
