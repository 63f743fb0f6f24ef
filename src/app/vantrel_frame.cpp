#include "vantrel_frame.h"

#include <fmt/format.h>
#include <wx/clipbrd.h>
#include <wx/filedlg.h>
#include <wx/filename.h>
#include <wx/iconbndl.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <exception>
#include <filesystem>
#include <utility>
#include <variant>

#include "base_utilities.h"
#include "diagnostics.h"
#include "edid_document.h"
#include "file_io.h"
#include "input_rules.h"
#include "project_config.h"
#include "text_rules.h"

namespace {

constexpr int STATUS_WIDTHS[] = {200, 200, -1};

// GTK matches a filter's patterns against a file's display name, which for a
// name that is not UTF-8 ends in " (invalid encoding)" (in the user's
// language): the second pattern of each kind lets such files show. "*" is
// what means all files here; "*.*" would hide every name without a dot,
// such as the kernel's .../drm/card0-HDMI-A-1/edid.
const wxString OPEN_FILTER =
    wxT("All EDID files (*.bin;*.edid;*.txt;*.xml)|*.bin;*.edid;*.txt;*.xml;*.bin (*);*.edid (*);*.txt (*);*.xml (*)|"
        "Binary (*.bin)|*.bin;*.bin (*)|EDID (*.edid)|*.edid;*.edid (*)|Text hex (*.txt)|*.txt;*.txt (*)|"
        "XML (*.xml)|*.xml;*.xml (*)|All files (*.*)|*");
const wxString SAVE_FILTER = wxT("EDID binary (*.bin)|*.bin;*.bin (*)|All files (*.*)|*");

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
    SetTitle(to_wx(fmt::format("{} {}", name, version)));
    SetSize(wxSize(1200, 700));

    // The program keeps nothing there: a folder that cannot be made (no
    // writable home) is worth a warning, not a program that will not start.
    try {
        std::filesystem::create_directories(verify_application_appdata_folder(name));
    } catch (const std::exception& e) {
        vantrel::diag::log(vantrel::diag::Level::warning, vantrel::diag::CHANNEL_APP,
                           std::string("Cannot create the per-user folder: ") + e.what());
    }

    _load_icons();

    m_menuFile->Insert(2, wxID_PASTE, wxT("&Paste Hex\tCtrl+V"), wxT("Paste EDID hex data from the clipboard"));
    Bind(wxEVT_MENU, &Vantrel_Frame::_on_paste_hex, this, wxID_PASTE);

    _help_id = NewControlId();
    m_menuHelp->Insert(0, _help_id, wxT("&Documentation\tF1"), wxT("Open the help documentation in your browser"));
    m_menuHelp->InsertSeparator(1);
    Bind(wxEVT_MENU, &Vantrel_Frame::_on_help, this, _help_id);

    edid_data.reset();

    m_summaryText->SetFont(wxFont(9, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    m_summaryText->SetBackgroundColour(GetBackgroundColour());

    SetStatusWidths(3, STATUS_WIDTHS);
    SetStatusText(wxT("No data loaded"), 0);

    hex_viewer = new HexViewerPanel(m_panelHex);
    auto* hex_sizer = new wxBoxSizer(wxVERTICAL);
    hex_sizer->Add(hex_viewer, 1, wxEXPAND);
    m_panelHex->SetSizer(hex_sizer);

    field_tree = new FieldTreePanel(m_panelTree);
    auto* tree_sizer = new wxBoxSizer(wxVERTICAL);
    tree_sizer->Add(field_tree, 1, wxEXPAND);
    m_panelTree->SetSizer(tree_sizer);

    m_splitter->Bind(EVT_HEX_BYTE_SELECTED, &Vantrel_Frame::_on_hex_selection, this);
    m_splitter->Bind(EVT_FIELD_SELECTED, &Vantrel_Frame::_on_tree_selection, this);
    m_splitter->Bind(EVT_FIELD_EDITED, &Vantrel_Frame::_on_field_edited, this);
    m_splitter->Bind(EVT_HEX_BYTE_EDITED, &Vantrel_Frame::_on_hex_byte_edited, this);
    m_splitter->Bind(EVT_SVD_ADD_REQUEST, &Vantrel_Frame::_on_svd_add, this);
    m_splitter->Bind(EVT_SVD_DELETE_REQUEST, &Vantrel_Frame::_on_svd_delete, this);
    m_splitter->Bind(EVT_DTD_ADD_REQUEST, &Vantrel_Frame::_on_dtd_add, this);
    m_splitter->Bind(EVT_DTD_DELETE_REQUEST, &Vantrel_Frame::_on_dtd_delete, this);

    _register_drop_targets();
    Bind(wxEVT_CHAR_HOOK, &Vantrel_Frame::_on_char_hook, this);

    // Start with the focus on the hex view rather than a caret blinking in the read-only summary line.
    hex_viewer->SetFocus();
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

wxString Vantrel_Frame::status_text(int field) const {
    return GetStatusBar()->GetStatusText(field);
}

wxString Vantrel_Frame::help_url() {
    return wxFileName::FileNameToURL(wxFileName(path_to_wx(resource_path("docs/help.html").string())));
}

// ---------------------------------------------------------------- the document

void Vantrel_Frame::_load_edid(std::shared_ptr<vantrel::Bytes> raw) {
    // Everything that can fail runs before anything shown is replaced.
    vantrel::EdidData document = vantrel::load_edid_document(raw);
    const std::string summary = vantrel::build_summary(*document.base_block, document.extension_blocks);
    const std::string size_status = vantrel::format_size_status(document);
    const std::string checksum_status = vantrel::format_checksum_status(document);

    edid_data = std::move(document);
    hex_viewer->set_data(edid_data->raw);
    field_tree->populate(edid_data->base_block, edid_data->extension_blocks);
    SetStatusText(to_wx(size_status), 1);
    SetStatusText(to_wx(checksum_status), 2);
    // Most edits leave the summary as it was; a new text would have the
    // text view lay out and repaint it all the same.
    const wxString summary_text = shown(summary);
    if (m_summaryText->GetValue() != summary_text) m_summaryText->ChangeValue(summary_text);
}

void Vantrel_Frame::_reload_edid() {
    if (!edid_data) return;
    try {
        _load_edid(edid_data->raw);
    } catch (...) {
        // The edit is in the buffer; the views keep showing the last good parse.
        _show_error(to_wx("Error reloading EDID:\n" + describe(std::current_exception())));
    }
}

void Vantrel_Frame::_open_file_by_path(const std::string& path) {
    vantrel::InputNotes notes;
    if (_open_file_as(path, vantrel::route_by_extension(path), &notes))
        SetStatusText("Loaded: " + shown(vantrel::file_name_of(path)) + to_wx(vantrel::input_notes_suffix(notes)), 0);
}

bool Vantrel_Frame::_open_binary_file(const std::string& path) {
    return _open_file_as(path, vantrel::InputFormat::binary);
}

bool Vantrel_Frame::_open_text_hex_file(const std::string& path) {
    return _open_file_as(path, vantrel::InputFormat::text_hex);
}

bool Vantrel_Frame::_open_xml_file(const std::string& path) {
    return _open_file_as(path, vantrel::InputFormat::xml);
}

bool Vantrel_Frame::_open_file_as(const std::string& path, vantrel::InputFormat format, vantrel::InputNotes* notes) {
    // Only regular files: a FIFO or a device would block the window or never end.
    vantrel::InputResult input = vantrel::open_edid_file(path, vantrel::ReadFrom::regular_files, format, notes);
    if (const auto* refused = std::get_if<vantrel::InputError>(&input)) {
        _show_error(to_wx(refused->message));
        return false;
    }
    try {
        _load_edid(std::make_shared<vantrel::Bytes>(std::move(std::get<vantrel::Bytes>(input))));
    } catch (...) {
        _show_error(to_wx(vantrel::read_error_message(describe(std::current_exception()))));
        return false;
    }
    return true;
}

bool Vantrel_Frame::_parse_hex_input(const std::string& hex_str) {
    vantrel::InputNotes notes;
    vantrel::InputResult parsed = vantrel::read_hex_text(hex_str, &notes);
    if (const auto* refused = std::get_if<vantrel::InputError>(&parsed)) {
        _show_error(to_wx(refused->message));
        return false;
    }
    try {
        _load_edid(std::make_shared<vantrel::Bytes>(std::move(std::get<vantrel::Bytes>(parsed))));
    } catch (const vantrel::InvalidValue& e) {
        _show_error(to_wx(std::string("Error parsing hex:\n") + e.what()));
        return false;
    }
    SetStatusText(wxT("Loaded from pasted hex") + to_wx(vantrel::input_notes_suffix(notes)), 0);
    return true;
}

void Vantrel_Frame::_show_error(const wxString& message) {
    wxMessageBox(message, wxT("Error"), wxOK | wxICON_ERROR, this);
}

std::string Vantrel_Frame::_dialog_path(const wxFileDialog& dialog) {
    wxString path = dialog.GetPath();
    if (path.empty() && !dialog.GetFilename().empty())
        path = wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
    return path_from_wx(path);
}

// ---------------------------------------------------------------- actions

void Vantrel_Frame::_on_open(wxCommandEvent&) {
    std::string path;
    {
        wxFileDialog dialog(this, wxT("Open EDID File"), wxEmptyString, wxEmptyString, OPEN_FILTER,
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() == wxID_CANCEL) return;
        path = _dialog_path(dialog);
    }
    if (!path.empty()) _open_file_by_path(path);
}

void Vantrel_Frame::_on_save(wxCommandEvent&) {
    if (!edid_data) {
        _show_error(wxT("No EDID data to save."));
        return;
    }
    std::string path;
    {
        wxFileDialog dialog(this, wxT("Save EDID File"), wxEmptyString, wxEmptyString, SAVE_FILTER,
                            wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() == wxID_CANCEL) return;
        path = _dialog_path(dialog);
    }
    if (path.empty() || !edid_data) return;
    try {
        const std::shared_ptr<vantrel::Bytes> raw = edid_data->raw;
        vantrel::save_file(path, *raw);
        SetStatusText("Saved: " + shown(vantrel::file_name_of(path)), 0);
    } catch (...) {
        _show_error(to_wx(vantrel::save_error_message(describe(std::current_exception()))));
    }
}

void Vantrel_Frame::_on_paste_hex(wxCommandEvent&) {
    // Read the text and close the clipboard before any message box or load.
    enum class Clip { unavailable, no_text, text } state = Clip::unavailable;
    std::string text;
    if (wxTheClipboard->Open()) {
        if (wxTheClipboard->IsSupported(wxDF_UNICODETEXT) || wxTheClipboard->IsSupported(wxDF_TEXT)) {
            wxTextDataObject data;
            state = wxTheClipboard->GetData(data) ? Clip::text : Clip::no_text;
            text = from_wx(data.GetText());
        } else {
            state = Clip::no_text;
        }
        wxTheClipboard->Close();
    }

    switch (state) {
        case Clip::unavailable:
            _show_error(wxT("Could not open clipboard."));
            return;
        case Clip::no_text:
            wxMessageBox(wxT("No text data on clipboard."), wxT("Paste Hex"), wxOK | wxICON_INFORMATION, this);
            return;
        case Clip::text:
            break;
    }
    if (vantrel::text::trim(text).empty()) {
        wxMessageBox(wxT("Clipboard is empty."), wxT("Paste Hex"), wxOK | wxICON_INFORMATION, this);
        return;
    }
    try {
        _parse_hex_input(text);
    } catch (...) {
        _show_error(to_wx("Error parsing hex:\n" + describe(std::current_exception())));
    }
}

void Vantrel_Frame::_on_about(wxCommandEvent&) {
    const std::string text = fmt::format(
        "{} {}\n\nInteractive EDID hex viewer, parser, and editor.\nSupports EDID 1.3/1.4 and CTA-861 extensions.",
        name, version);
    wxMessageBox(to_wx(text), wxT("About"), wxOK | wxICON_INFORMATION, this);
}

void Vantrel_Frame::_on_help(wxCommandEvent&) {
    // Whether a browser opens is not checked; a failure must not pop up a log box either.
    wxLogNull quiet;
    wxLaunchDefaultBrowser(help_url());
}

void Vantrel_Frame::_on_exit(wxCommandEvent&) {
    Close(true);
}

void Vantrel_Frame::_on_char_hook(wxKeyEvent& event) {
    // Ctrl+V with any other modifiers: paste once, and the menu accelerator never sees it.
    if (event.GetKeyCode() == 'V' && (event.GetModifiers() & wxMOD_CONTROL) != 0) {
        wxCommandEvent paste(wxEVT_MENU, wxID_PASTE);
        _on_paste_hex(paste);
        return;
    }
    event.Skip();
}

// ---------------------------------------------------------------- selection sync

void Vantrel_Frame::_on_hex_selection(HexByteSelectedEvent& event) {
    if (!edid_data) return;
    if (const vantrel::EdidField* field = edid_data->field_at_offset(event.offset)) field_tree->select_field(field);
}

void Vantrel_Frame::_on_tree_selection(FieldSelectedEvent& event) {
    hex_viewer->highlight_bytes(event.offset, event.length);
}

// ---------------------------------------------------------------- command line

void open_command_line_file(Vantrel_Frame* frame, int argc, const char* const* argv) {
    if (argc < 2 || argv[1] == nullptr) return;
    const std::string path = argv[1];
    // After the window is shown, so that a refusal's box stands over it.
    frame->CallAfter([frame, path] { frame->_open_file_by_path(path); });
}

// ---------------------------------------------------------------- file drops

bool EdidFileDropTarget::OnDropFiles(wxCoord, wxCoord, const wxArrayString& filenames) {
    if (filenames.empty()) return true;
    // Load after the drop has finished, so that a message box does not hold up
    // the drag source's drop protocol.
    Vantrel_Frame* frame = frame_;
    const std::string path = path_from_wx(filenames[0]);
    frame->CallAfter([frame, path] { frame->_open_file_by_path(path); });
    return true;
}
