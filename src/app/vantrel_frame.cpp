#include "vantrel_frame.h"

#include <fmt/format.h>
#include <wx/dataview.h>
#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/iconbndl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <algorithm>
#include <exception>
#include <initializer_list>
#include <utility>

#include "base/text_rules.h"
#include "base_utilities.h"
#include "diagnostics.h"
#include "document/edid_document.h"
#include "document/node_paths.h"
#include "help_launch.h"
#include "paint_region.h"
#include "problems_panel.h"
#include "project_config.h"

namespace {

// Status field 0 takes what the other two leave: its messages name files and
// values, and a cut one reads as another ("0xA0" as "0xAC"). The other two
// are as wide as their longest texts.
const char* const WIDEST_SIZE_STATUS = "67108864 bytes, 255 extension(s)";
const char* const WIDEST_CHECKSUM_STATUS = "Checksum: INVALID";
constexpr int RECENT_FILES = 9;
constexpr int PROBLEMS_HEIGHT = 180;

// "&Undo Monitor Name edit\tCtrl+Z": a label's ampersands kept as text.
wxString menu_label(const wxString& verb, std::string_view step, const wxString& accel) {
    wxString text = verb;
    if (!step.empty()) {
        wxString name = shown(step);
        name.Replace("&", "&&");
        text << ' ' << name;
    }
    return text << '\t' << accel;
}

}  // namespace

std::string describe(std::exception_ptr error) {
    try {
        std::rethrow_exception(std::move(error));
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

void report_unhandled_exception(wxWindow* parent, std::exception_ptr error) {
    vantrel::diag::log(vantrel::diag::Level::error, vantrel::diag::CHANNEL_APP, "Unhandled error: " + describe(error));
    show_exception(parent, std::move(error));
}

void show_exception(wxWindow* parent, std::exception_ptr error) {
    wxMessageBox(to_wx(describe(std::move(error))), wxT("Error"), wxOK | wxICON_ERROR, parent);
}

// ---------------------------------------------------------------- construction

Vantrel_Frame::Vantrel_Frame(wxWindow* parent) : VantrelFrame(parent) {
    name = app_display_name();
    version = std::string(APP_VERSION);
    SetSize(wxSize(1200, 700));

    _load_icons();

    _build_menus();

    m_summaryText->SetFont(wxFont(9, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    m_summaryText->SetBackgroundColour(GetBackgroundColour());

    {
        const int margin = FromDIP(20);
        const int widths[] = {-1, GetStatusBar()->GetTextExtent(WIDEST_SIZE_STATUS).x + margin,
                              GetStatusBar()->GetTextExtent(WIDEST_CHECKSUM_STATUS).x + margin};
        SetStatusWidths(3, widths);
    }
    SetStatusText(wxT("No data loaded"), 0);

    hex_viewer = new HexViewerPanel(m_panelHex);
    auto* hex_sizer = new wxBoxSizer(wxVERTICAL);
    hex_sizer->Add(hex_viewer, 1, wxEXPAND);
    m_panelHex->SetSizer(hex_sizer);

    // The Problems pane opens under the tree, in a splitter of its own.
    _tree_splitter =
        new wxSplitterWindow(m_panelTree, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxSP_3D | wxSP_LIVE_UPDATE);
    _tree_splitter->SetMinimumPaneSize(60);
    _tree_splitter->SetSashGravity(1.0);
    field_tree = new FieldTreePanel(_tree_splitter);
    _tree_splitter->Initialize(field_tree);
    auto* tree_sizer = new wxBoxSizer(wxVERTICAL);
    tree_sizer->Add(_tree_splitter, 1, wxEXPAND);
    m_panelTree->SetSizer(tree_sizer);

    // None of these handles an erase event, yet with the default style wx on
    // GTK makes a DC for one before each paint, reading the theme's font and
    // colours to set it up: a tenth of a reload's work. They show the theme's
    // background either way.
    for (wxWindow* w : std::initializer_list<wxWindow*>{this, m_splitter, m_panelHex, m_panelTree, _tree_splitter,
                                                        field_tree, GetStatusBar()})
        w->SetBackgroundStyle(wxBG_STYLE_SYSTEM);
    for (wxSplitterWindow* s : {m_splitter, _tree_splitter}) paint_sash_only_when_exposed(s);
    paint_first_status_field_alone(GetStatusBar());
    {
        // The theme's font and colours, kept: a status bar without its own
        // asks the theme for them again at every paint.
        wxStatusBar* bar = GetStatusBar();
        bar->SetFont(bar->GetFont());
        bar->SetForegroundColour(bar->GetForegroundColour());
        bar->SetBackgroundColour(bar->GetBackgroundColour());
    }

    m_splitter->Bind(EVT_HEX_BYTE_SELECTED, &Vantrel_Frame::_on_hex_selection, this);
    m_splitter->Bind(EVT_FIELD_SELECTED, &Vantrel_Frame::_on_tree_selection, this);
    m_splitter->Bind(EVT_FIELD_EDITED, &Vantrel_Frame::_on_field_edited, this);
    m_splitter->Bind(EVT_HEX_BYTE_EDITED, &Vantrel_Frame::_on_hex_byte_edited, this);
    m_splitter->Bind(EVT_SVD_ADD_REQUEST, &Vantrel_Frame::_on_svd_add, this);
    m_splitter->Bind(EVT_SVD_DELETE_REQUEST, &Vantrel_Frame::_on_svd_delete, this);
    m_splitter->Bind(EVT_DTD_ADD_REQUEST, &Vantrel_Frame::_on_dtd_add, this);
    m_splitter->Bind(EVT_DTD_DELETE_REQUEST, &Vantrel_Frame::_on_dtd_delete, this);
    m_splitter->Bind(EVT_DTD_EDIT_REQUEST, &Vantrel_Frame::_on_dtd_edit, this);
    m_splitter->Bind(EVT_DATA_BLOCK_DELETE_REQUEST, &Vantrel_Frame::_on_data_block_delete, this);
    m_splitter->Bind(EVT_PROBLEM_SELECTED, &Vantrel_Frame::_on_problem_selected, this);
    m_splitter->Bind(EVT_CTA_EDIT_REQUEST, &Vantrel_Frame::_on_cta_edit, this);
    m_splitter->Bind(EVT_BLOCK_DELETE_REQUEST, &Vantrel_Frame::_on_block_delete, this);
    m_splitter->Bind(EVT_FIELD_READ_ONLY, &Vantrel_Frame::_on_field_read_only, this);
    m_splitter->Bind(EVT_DESCRIPTOR_CHANGE_REQUEST, &Vantrel_Frame::_on_descriptor_change, this);
    m_splitter->Bind(EVT_MAKE_PREFERRED_REQUEST, &Vantrel_Frame::_on_make_preferred, this);

    _register_drop_targets();
    _dialogs.Register();
    Bind(wxEVT_CHAR_HOOK, &Vantrel_Frame::_on_char_hook, this);
    Bind(wxEVT_CLOSE_WINDOW, &Vantrel_Frame::_on_close, this);

    _first_run_layout();
    _load_settings();
    _update_title();
    _update_edit_menu();

    // Start with the focus on the hex view rather than a caret blinking in the read-only summary line.
    hex_viewer->SetFocus();
}

// Until the user sizes them (the remembered geometry, restored after this,
// wins): the hex pane shows its whole rows, the tree has room for its
// columns, and the window fits the screen.
void Vantrel_Frame::_first_run_layout() {
    const int hex = hex_viewer->content_width() + FromDIP(4);
    set_sash_position(hex);
    const int display = wxDisplay::GetFromWindow(this);
    const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : static_cast<unsigned>(display)).GetClientArea();
    const wxSize size(std::min(std::max(GetSize().x, hex + FromDIP(FIRST_TREE_WIDTH)), area.width * 9 / 10),
                      std::min(GetSize().y, area.height * 9 / 10));
    if (size != GetSize()) {
        SetSize(size);
        Centre(wxBOTH);
    }
}

void Vantrel_Frame::_build_menus() {
    // File: Open, Open Recent, Open From Display..., Save .bin, Export...,
    // Paste Hex, separator, Exit.
    auto* recent_menu = new wxMenu();
    _recent = std::make_unique<wxFileHistory>(RECENT_FILES);
    _recent->UseMenu(recent_menu);
    // Every entry by its full path: by default those in the first one's folder
    // showed as bare names beside the full paths of the others.
    _recent->SetMenuPathStyle(wxFH_PATH_SHOW_ALWAYS);
    m_menuFile->Insert(1, NewControlId(), wxT("Open &Recent"), recent_menu, wxT("Open a file opened or saved lately"));
    _display_id = NewControlId();
    m_menuFile->Insert(2, _display_id, wxT("Open From &Display..."), wxT("Load the EDID of a connected display"));
    _export_id = NewControlId();
    m_menuFile->Insert(4, _export_id, wxT("&Export..."), wxT("Write the EDID as hex text, a C array or XML"));
    m_menuFile->Insert(5, wxID_PASTE, wxT("&Paste Hex\tCtrl+V"), wxT("Paste EDID hex data from the clipboard"));
    Bind(wxEVT_MENU, &Vantrel_Frame::_on_paste_hex, this, wxID_PASTE);
    Bind(wxEVT_MENU, &Vantrel_Frame::_on_open_from_display, this, _display_id);
    Bind(wxEVT_MENU, &Vantrel_Frame::_on_export, this, _export_id);
    Bind(wxEVT_MENU, &Vantrel_Frame::_on_recent_file, this, wxID_FILE1, wxID_FILE9);

    auto* edit = new wxMenu();
    _undo_item = edit->Append(wxID_UNDO, wxT("&Undo\tCtrl+Z"), wxT("Undo the last edit"));
    _redo_item = edit->Append(wxID_REDO, wxT("&Redo\tCtrl+Shift+Z"), wxT("Redo the edit undone last"));
    _redo_item->AddExtraAccel(wxAcceleratorEntry(wxACCEL_CTRL, 'Y', wxID_REDO));
    edit->AppendSeparator();
    // Enter on the tree's row does the same: the tree's own activation.
    _edit_field_id = NewControlId();
    edit->Append(_edit_field_id, wxT("Edit &Field...\tF2"), wxT("Edit the value of the field selected in the tree"));
    _build_block_menu(edit);
    _build_presets_menu(*edit);
    m_menubar->Insert(1, edit, wxT("&Edit"));
    Bind(wxEVT_MENU, &Vantrel_Frame::_on_edit_field, this, _edit_field_id);
    Bind(wxEVT_MENU, &Vantrel_Frame::_on_undo, this, wxID_UNDO);
    Bind(wxEVT_MENU, &Vantrel_Frame::_on_redo, this, wxID_REDO);

    auto* view = new wxMenu();
    _problems_id = NewControlId();
    view->AppendCheckItem(_problems_id, wxT("&Problems\tF8"), wxT("Show the conformance findings under the tree"));
    m_menubar->Insert(2, view, wxT("&View"));
    Bind(wxEVT_MENU, &Vantrel_Frame::_on_toggle_problems, this, _problems_id);
    _build_display_menu();

    _help_id = NewControlId();
    m_menuHelp->Insert(0, _help_id, wxT("&Documentation\tF1"), wxT("Open the help documentation in your browser"));
    m_menuHelp->InsertSeparator(1);
    Bind(wxEVT_MENU, &Vantrel_Frame::_on_help, this, _help_id);
}

void Vantrel_Frame::_load_icons() {
    const wxString file = path_to_wx(resource_path("icon/vt.ico").string());
    // No error box for a missing or unreadable icon: the window just goes without.
    wxLogNull quiet;
    if (!wxFileName::FileExists(file)) return;
    const wxIconBundle icons(file, wxBITMAP_TYPE_ANY);
    if (!icons.IsEmpty()) SetIcons(icons);
}

void Vantrel_Frame::_register_drop_targets() {
    // Each window owns its own target object.
    SetDropTarget(new EdidFileDropTarget(this));
    m_summaryText->SetDropTarget(new EdidFileDropTarget(this));
    m_splitter->SetDropTarget(new EdidFileDropTarget(this));
    m_panelHex->SetDropTarget(new EdidFileDropTarget(this));
    m_panelTree->SetDropTarget(new EdidFileDropTarget(this));
    hex_viewer->SetDropTarget(new EdidFileDropTarget(this));
    field_tree->set_drop_target(new EdidFileDropTarget(this));
}

bool Vantrel_Frame::_accept_drop() {
    if (!_dialogs.any()) return true;
    SetStatusText(to_wx(MSG_DROP_UNDER_DIALOG), 0);
    return false;
}

wxString Vantrel_Frame::status_text(int field) const {
    return GetStatusBar()->GetStatusText(field);
}

wxString Vantrel_Frame::help_url() {
    return wxFileName::FileNameToURL(wxFileName(path_to_wx(resource_path("docs/help.html").string())));
}

// ---------------------------------------------------------------- the document

void Vantrel_Frame::_load_edid(std::shared_ptr<vantrel::Bytes> raw) {
    // Everything that can fail runs before anything shown is replaced.
    if (!document() || document()->raw != raw) {
        // Nothing of the previous bytes carries over: their history, their tint.
        _session.open(std::move(raw));
        hex_viewer->clear_highlight();
    } else {
        _session.reparse();
    }
    _show_document();
}

void Vantrel_Frame::_reload_edid() {
    if (!document()) return;
    try {
        _session.reparse();
    } catch (...) {
        // The views keep showing the last good parse.
        _show_error(to_wx("Error reloading EDID:\n" + describe(std::current_exception())));
        return;
    }
    _show_document();
}

void Vantrel_Frame::_show_document() {
    const vantrel::EdidData& doc = *document();
    hex_viewer->set_data(doc.raw);
    field_tree->populate(doc.base_block, doc.extension_blocks);
    _show_texts();
}

void Vantrel_Frame::_show_change(const vantrel::EditResult& result) {
    const vantrel::EdidData& doc = *document();
    hex_viewer->show_changes(*doc.raw, result.runs);
    field_tree->refresh(doc.base_block, doc.extension_blocks, result.layout_changed || result.blocks_changed);
    // The tint is the selected row's bytes: the refresh selects none, and
    // bytes tinted before an edit may now belong to another node.
    _tint_selection();
    _show_texts();
}

void Vantrel_Frame::_show_texts() {
    const vantrel::EdidData& doc = *document();
    SetStatusText(to_wx(vantrel::format_size_status(doc)), 1);
    SetStatusText(to_wx(vantrel::format_checksum_status(doc)), 2);
    // Most edits leave the summary as it was; a new text would have the
    // text view lay out and repaint it all the same.
    const wxString summary_text = shown(vantrel::build_summary(*doc.base_block, doc.extension_blocks));
    if (m_summaryText->GetValue() != summary_text) m_summaryText->ChangeValue(summary_text);
    _refresh_problems();
    _update_title();
    _update_edit_menu();
}

void Vantrel_Frame::_show_error(const wxString& message) {
    wxMessageBox(message, wxT("Error"), wxOK | wxICON_ERROR, this);
}

// ---------------------------------------------------------------- actions

wxAboutDialogInfo about_info(const wxIcon& icon) {
    wxAboutDialogInfo info;
    info.SetName(to_wx(app_display_name()));
    info.SetVersion(to_wx(std::string(APP_VERSION)));
    info.SetDescription(
        wxT("View, check, edit and compare the EDID of a display, and try or install it on a "
            "connector.\n\nDecodes the base block (EDID 1.3 and 1.4), CTA-861 extension blocks, "
            "DisplayID 1.x and 2.x extension blocks and block maps; other extension blocks show their "
            "payload raw."));
    info.SetCopyright(wxT("Copyright (c) 2026 Vantrel developers"));
    info.SetLicence(
        wxT("MIT License: free to use, copy, modify and distribute, without warranty. The whole text "
            "is the file LICENSE of the source and the copyright file of the package."));
    if (icon.IsOk()) info.SetIcon(icon);
    return info;
}

void Vantrel_Frame::_on_about(wxCommandEvent&) {
    wxAboutBox(about_info(GetIcon()), this);
}

void Vantrel_Frame::_on_help(wxCommandEvent&) {
    const wxString page = path_to_wx(resource_path("docs/help.html").string());
    // With no browser for HTML, the desktop may offer this very program,
    // which would read the page as an EDID.
    if (html_handler() == OWN_DESKTOP_ENTRY) {
        wxMessageDialog box(this,
                            wxT("The desktop opens HTML pages with Vantrel itself, which reads every file as an EDID."),
                            wxT("Documentation"), wxOK | wxICON_WARNING);
        box.SetExtendedMessage(
            "Choose a web browser for HTML pages (xdg-mime default BROWSER.desktop text/html), "
            "or open the help page in one: " +
            page);
        box.ShowModal();
        return;
    }
    // Whether a browser opens is not checked: xdg-open runs on by itself.
    if (!open_with_desktop(from_wx(help_url()))) {
        wxMessageDialog box(this,
                            wxT("Cannot open the help page: xdg-open is not installed (the Debian package "
                                "xdg-utils)."),
                            wxT("Documentation"), wxOK | wxICON_WARNING);
        box.SetExtendedMessage("The page is " + page);
        box.ShowModal();
    }
}

void Vantrel_Frame::_on_exit(wxCommandEvent&) {
    // Not forced: the close asks about unsaved changes like the title bar's.
    Close();
}

void Vantrel_Frame::_on_close(wxCloseEvent& event) {
    if (event.CanVeto() && !_confirm_discard()) {
        event.Veto();
        return;
    }
    _save_geometry();
    event.Skip();  // the default handler destroys the window
}

void Vantrel_Frame::_on_char_hook(wxKeyEvent& event) {
    // A box that a typed byte raised stopped the typing: no key lands anywhere.
    if (hex_viewer->typing_stopped()) {
        hex_viewer->drop_key(event);
        return;
    }
    // Ctrl+V with any other modifiers: paste once, and the menu accelerator never sees it.
    if (event.GetKeyCode() == 'V' && (event.GetModifiers() & wxMOD_CONTROL) != 0) {
        wxCommandEvent paste(wxEVT_MENU, wxID_PASTE);
        _on_paste_hex(paste);
        return;
    }
    // Tab moves between the two views, whichever way (the tree's own view
    // would keep it to move among its rows' cells).
    if (event.GetKeyCode() == WXK_TAB && (event.GetModifiers() & ~wxMOD_SHIFT) == 0) {
        wxWindow* focus = FindFocus();
        bool in_tree = false;
        for (wxWindow* w = focus; w && !in_tree; w = w->GetParent()) in_tree = w == field_tree;
        if (focus == hex_viewer) {
            field_tree->tree()->SetFocus();
            return;
        }
        if (in_tree) {
            hex_viewer->SetFocus();
            return;
        }
    }
    event.Skip();
}

void Vantrel_Frame::_on_undo(wxCommandEvent&) {
    _step_history(true);
}

void Vantrel_Frame::_on_redo(wxCommandEvent&) {
    _step_history(false);
}

void Vantrel_Frame::_step_history(bool back) {
    if (!document()) return;
    _guarded([&] {
        // The selected row by its path, to find it again in the new parse.
        std::string selected;
        if (const vantrel::EdidField* node = field_tree->field_of(field_tree->tree()->GetSelection()))
            selected = std::string(vantrel::NodePaths(*document()).of(*node));
        const vantrel::EditResult result = back ? _session.undo() : _session.redo();
        if (!result.done()) return;
        _show_change(result);
        if (!selected.empty())
            if (const vantrel::EdidField* node = vantrel::NodePaths(*document()).find(selected))
                field_tree->select_field(node);
        _tint_selection();
        SetStatusText(to_wx((back ? "Undone: " : "Redone: ") + vantrel::text::visible(result.label)), 0);
    });
}

// ---------------------------------------------------------------- title, menus, problems

void Vantrel_Frame::_update_title() {
    wxString title = to_wx(fmt::format("{} {}", name, version));
    if (document()) {
        const wxString dash = wxString::FromUTF8(" \u2014 ");
        const std::string& from = origin().name;
        title = (_session.modified() ? "*" : "") + shown(from.empty() ? std::string(PASTED_NAME) : from) + dash + title;
    }
    if (title == _title) return;
    _title = title;
    SetTitle(title);
}

void Vantrel_Frame::_update_edit_menu() {
    const vantrel::EditHistory& steps = history();
    const wxString undo = menu_label(wxT("&Undo"), steps.undo_label(), wxT("Ctrl+Z"));
    const wxString redo = menu_label(wxT("&Redo"), steps.redo_label(), wxT("Ctrl+Shift+Z"));
    if (undo != _undo_text) {
        _undo_text = undo;
        _undo_item->SetItemLabel(undo);
    }
    if (redo != _redo_text) {
        _redo_text = redo;
        _redo_item->SetItemLabel(redo);
    }
    if (_undo_item->IsEnabled() != steps.can_undo()) _undo_item->Enable(steps.can_undo());
    if (_redo_item->IsEnabled() != steps.can_redo()) _redo_item->Enable(steps.can_redo());
}

void Vantrel_Frame::_refresh_problems() {
    // A hidden pane is filled when it opens; until then nothing asks for the check.
    _findings_stale = true;
    if (problems_shown()) _problems->set_findings(_current_findings());
}

const std::vector<vantrel::Finding>& Vantrel_Frame::_current_findings() {
    if (_findings_stale) {
        _findings = document() ? vantrel::check_edid(*document()) : std::vector<vantrel::Finding>{};
        _findings_stale = false;
    }
    return _findings;
}

bool Vantrel_Frame::problems_shown() const {
    return _tree_splitter->IsSplit();
}

void Vantrel_Frame::show_problems(bool show) {
    GetMenuBar()->Check(_problems_id, show);
    if (show == problems_shown()) return;
    if (show) {
        // Made when it first opens: its list and its stock icons (read from
        // the icon theme) were 2 % of the window's start-up, for a pane that
        // starts hidden.
        if (_problems == nullptr) {
            _problems = new ProblemsPanel(_tree_splitter);
            _problems->Hide();
        }
        _problems->set_findings(_current_findings());
        const int height = _tree_splitter->GetClientSize().y;
        _tree_splitter->SplitHorizontally(field_tree, _problems, std::max(height - PROBLEMS_HEIGHT, height / 2));
    } else {
        _tree_splitter->Unsplit(_problems);
    }
}

void Vantrel_Frame::_on_toggle_problems(wxCommandEvent&) {
    show_problems(!problems_shown());
}

void Vantrel_Frame::_on_problem_selected(ProblemSelectedEvent& event) {
    if (!document()) return;
    if (!event.path.empty())
        if (const vantrel::EdidField* node = vantrel::NodePaths(*document()).find(event.path))
            field_tree->select_field(node);
    if (event.offset >= 0) hex_viewer->highlight_bytes(event.offset, event.length);
}

// ---------------------------------------------------------------- selection sync

void Vantrel_Frame::_on_hex_selection(HexByteSelectedEvent& event) {
    if (!document()) return;
    if (const vantrel::EdidField* field = document()->field_at_offset(event.offset)) field_tree->select_field(field);
}

void Vantrel_Frame::_on_tree_selection(FieldSelectedEvent& event) {
    const vantrel::FieldPtr& field = event.field;
    if (!field || static_cast<long>(field->byte_offset) != event.offset ||
        static_cast<long>(field->byte_length) != event.length) {
        hex_viewer->highlight_bytes(event.offset, event.length);
        return;
    }
    _tint(*field);
}

void Vantrel_Frame::_tint(const vantrel::EdidField& field) {
    // A bit-packed field tints the bytes its value lies in.
    std::vector<std::pair<long, long>> runs;
    for (const vantrel::ByteRange& r : field.byte_ranges())
        runs.emplace_back(static_cast<long>(r.offset), static_cast<long>(r.length));
    hex_viewer->highlight_runs(std::move(runs));
}

void Vantrel_Frame::_tint_selection() {
    if (const vantrel::EdidField* node = field_tree->field_of(field_tree->tree()->GetSelection()))
        _tint(*node);
    else
        hex_viewer->clear_highlight();
}

// ---------------------------------------------------------------- file drops

bool EdidFileDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& filenames) {
    if (filenames.empty()) return true;
    if (!frame_->_accept_drop()) return false;
    // Load after the drop has finished, so that a message box does not hold up
    // the drag source's drop protocol; a dialog opened meanwhile refuses it then.
    Vantrel_Frame* frame = frame_;
    const std::string path = path_from_wx(filenames[0]);
    frame->CallAfter([frame, path] {
        if (frame->_accept_drop()) frame->_open_file_by_path(path);
    });
    return true;
}
