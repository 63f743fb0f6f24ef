// The file actions: open (a file, a recent one, a display's EDID, the
// command line's file), paste, save and export. Every input becomes a
// document through _open_document, which asks about unsaved changes first.

#include <fmt/format.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/fileconf.h>
#include <wx/filedlg.h>
#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/msgdlg.h>

#include <algorithm>
#include <cctype>
#include <exception>
#include <filesystem>
#include <iterator>
#include <string_view>
#include <utility>
#include <variant>

#include "base/text_rules.h"
#include "base_utilities.h"
#include "dialog_path.h"
#include "display_dialog.h"
#include "io/file_io.h"
#include "io/input_rules.h"
#include "io/save_rules.h"
#include "system/drm_connectors.h"
#include "vantrel_frame.h"

namespace {

// A clipboard text as its bytes. The toolkit's text object makes text that
// is not valid UTF-8 an empty string, so a dump among prose with one stray
// byte pasted as "Clipboard is empty." while the same bytes load from a file.
class ClipboardTextBytes : public wxDataObjectSimple {
public:
    explicit ClipboardTextBytes(wxDataFormatId format) : wxDataObjectSimple(wxDataFormat(format)) {}
    using wxDataObjectSimple::GetDataHere;
    using wxDataObjectSimple::GetDataSize;
    using wxDataObjectSimple::SetData;
    [[nodiscard]] size_t GetDataSize() const override { return bytes.size(); }
    bool GetDataHere(void* buf) const override {
        std::copy(bytes.begin(), bytes.end(), static_cast<std::uint8_t*>(buf));
        return true;
    }
    bool SetData(size_t len, const void* buf) override {
        const auto* from = static_cast<const std::uint8_t*>(buf);
        bytes.assign(from, from + len);
        while (!bytes.empty() && bytes.back() == 0) bytes.pop_back();  // a terminator some sources send
        return true;
    }
    vantrel::Bytes bytes;
};
const wxString EXPORT_FILTER = wxT("Hex text (*.txt)|*.txt|C array (*.c)|*.c|XML (*.xml)|*.xml");
constexpr vantrel::ExportFormat EXPORT_FORMATS[] = {vantrel::ExportFormat::hex, vantrel::ExportFormat::c_array,
                                                    vantrel::ExportFormat::xml};
constexpr const char* EXPORT_EXTENSIONS[] = {".txt", ".c", ".xml"};

// The path the format chosen by `filter` is written to: a name without an
// extension, or with another format's, takes the format's own (the save
// dialog keeps the name typed when its filter changes); any other extension
// the user typed stays.
std::string with_export_extension(const std::string& path, std::size_t filter) {
    const std::size_t slash = path.find_last_of('/');
    const std::size_t name = slash == std::string::npos ? 0 : slash + 1;
    std::size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot <= name) dot = path.size();
    const std::string extension = path.substr(dot);
    auto same = [&](std::string_view e) {
        return std::equal(extension.begin(), extension.end(), e.begin(), e.end(),
                          [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == y; });
    };
    if (same(EXPORT_EXTENSIONS[filter])) return path;
    const bool known =
        extension.empty() || std::any_of(std::begin(EXPORT_EXTENSIONS), std::end(EXPORT_EXTENSIONS), same);
    return known ? path.substr(0, dot) + EXPORT_EXTENSIONS[filter] : path;
}

// A file name without its extension: "monitor" of "monitor.txt".
std::string stem_of(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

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

// A failure that concerns a file: the box names it, under the message.
void show_file_error(wxWindow* parent, const std::string& path, const std::string& message) {
    wxMessageDialog box(parent, to_wx(message), wxT("Error"), wxOK | wxICON_ERROR);
    box.SetExtendedMessage("File: " + shown(path));
    box.ShowModal();
}

}  // namespace

bool Vantrel_Frame::_open_document(std::shared_ptr<vantrel::Bytes> raw, DocumentOrigin origin) {
    if (!_confirm_discard()) return false;
    _load_edid(std::move(raw));
    _session.set_origin(std::move(origin));
    if (!this->origin().path.empty()) _remember_file(this->origin().path);
    _update_title();
    // A document with an error opens the pane by itself.
    if (!problems_shown())
        for (const vantrel::Finding& f : _current_findings())
            if (f.severity == vantrel::Severity::error) {
                show_problems(true);
                break;
            }
    return true;
}

bool Vantrel_Frame::_confirm_discard() {
    if (!document() || !_session.modified()) return true;
    int answer = wxID_CANCEL;
    {
        wxMessageDialog box(this, to_wx(fmt::format("Save changes to {}?", vantrel::text::quoted_path(origin().name))),
                            wxT("Unsaved Changes"), wxYES_NO | wxCANCEL | wxICON_WARNING);
        box.SetYesNoCancelLabels(wxT("&Save"), wxT("&Discard"), wxID_CANCEL);
        answer = box.ShowModal();
    }
    if (answer == wxID_YES) return _save_document();
    return answer == wxID_NO;
}

void Vantrel_Frame::_open_file_by_path(const std::string& path) {
    vantrel::InputNotes notes;
    if (_open_file_as(path, vantrel::route_by_extension(path), &notes))
        SetStatusText("Loaded: " + shown(vantrel::file_name_of(path)) + to_wx(vantrel::input_notes_suffix(notes)), 0);
}

bool Vantrel_Frame::_open_file_as(const std::string& path, vantrel::InputFormat format, vantrel::InputNotes* notes) {
    // Only regular files: a FIFO or a device would block the window or never end.
    vantrel::InputResult input = vantrel::open_edid_file(path, vantrel::ReadFrom::regular_files, format, notes);
    if (const auto* refused = std::get_if<vantrel::InputError>(&input)) {
        show_file_error(this, path, refused->message);
        return false;
    }
    DocumentOrigin origin{vantrel::file_name_of(path), path};
    try {
        return _open_document(std::make_shared<vantrel::Bytes>(std::move(std::get<vantrel::Bytes>(input))),
                              std::move(origin));
    } catch (...) {
        show_file_error(this, path, vantrel::read_error_message(describe(std::current_exception())));
        return false;
    }
}

bool Vantrel_Frame::_parse_hex_input(const std::string& hex_str) {
    vantrel::InputNotes notes;
    vantrel::InputResult parsed = vantrel::read_hex_text(hex_str, &notes);
    if (const auto* refused = std::get_if<vantrel::InputError>(&parsed)) {
        _show_error(to_wx(refused->message));
        return false;
    }
    try {
        if (!_open_document(std::make_shared<vantrel::Bytes>(std::move(std::get<vantrel::Bytes>(parsed))),
                            DocumentOrigin{std::string(PASTED_NAME), {}}))
            return false;
    } catch (const vantrel::InvalidValue& e) {
        _show_error(to_wx(std::string("Error parsing hex:\n") + e.what()));
        return false;
    }
    SetStatusText(wxT("Loaded from pasted hex") + to_wx(vantrel::input_notes_suffix(notes)), 0);
    return true;
}

void Vantrel_Frame::_on_open(wxCommandEvent&) {
    ChosenPath chosen;
    {
        wxFileDialog dialog(this, wxT("Open EDID File"), wxEmptyString, wxEmptyString, OPEN_FILTER,
                            wxFD_OPEN | wxFD_FILE_MUST_EXIST);
        if (dialog.ShowModal() == wxID_CANCEL) return;
        chosen = chosen_path(dialog);
    }
    if (chosen.path.empty())
        _show_error(to_wx(chosen.problem));
    else
        _open_file_by_path(chosen.path);
}

void Vantrel_Frame::_on_save(wxCommandEvent&) {
    _save_document();
}

bool Vantrel_Frame::_save_document() {
    if (!document()) {
        _show_error(wxT("No EDID data to save."));
        return false;
    }
    // The file's own folder and a name that takes raw bytes: a text or XML
    // file's stem with .bin, beside it.
    wxString folder, file;
    const DocumentOrigin& from = origin();
    if (!from.path.empty()) {
        folder = wxFileName(path_to_wx(from.path)).GetPath();
        file = path_to_wx(vantrel::raw_save_name(from.path));
    } else if (!from.name.empty()) {
        file = shown(from.name) + ".bin";
    }
    ChosenPath chosen;
    {
        wxFileDialog dialog(this, wxT("Save EDID File"), folder, file, SAVE_FILTER, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        if (dialog.ShowModal() == wxID_CANCEL) return false;
        chosen = chosen_path(dialog);
    }
    if (chosen.path.empty()) {
        _show_error(to_wx(chosen.problem));
        return false;
    }
    if (!document()) return false;
    const std::string& path = chosen.path;
    // Raw bytes under a name read as text would be a file that does not open
    // again: refused, with the export of that text form offered instead.
    if (const std::optional<vantrel::RawSaveRefusal> refused = vantrel::raw_save_refusal(path)) {
        const bool xml = refused->text_form == vantrel::ExportFormat::xml;
        int answer = wxID_CANCEL;
        {
            wxMessageDialog box(this, to_wx(refused->message), wxT("Not Saved"), wxOK | wxCANCEL | wxICON_WARNING);
            box.SetExtendedMessage(
                wxString("Export writes the EDID as ") + (xml ? "XML" : "hex text") +
                ", which Vantrel reads back; or save it again under a .bin name.\n\nFile: " + shown(path));
            box.SetOKCancelLabels(wxT("&Export..."), wxID_CANCEL);
            answer = box.ShowModal();
        }
        if (answer == wxID_OK) {
            const wxFileName target(path_to_wx(path));
            _export_document(target.GetPath(), target.GetFullName(), refused->text_form);
        }
        return false;
    }
    try {
        const std::shared_ptr<vantrel::Bytes> raw = document()->raw;
        vantrel::save_file(path, *raw);
    } catch (...) {
        show_file_error(this, path, vantrel::save_error_message(describe(std::current_exception())));
        return false;
    }
    _session.mark_saved(DocumentOrigin{vantrel::file_name_of(path), path});
    _remember_file(path);
    _update_title();
    SetStatusText("Saved: " + shown(vantrel::file_name_of(path)), 0);
    return true;
}

void Vantrel_Frame::_on_paste_hex(wxCommandEvent&) {
    // Read the text and close the clipboard before any message box or load.
    enum class Clip { unavailable, no_text, text } state = Clip::unavailable;
    std::string text;
    if (wxTheClipboard->Open()) {
        state = Clip::no_text;
        // Its bytes read as a text file's are, in the text's own format before the legacy one.
        for (const wxDataFormatId format : {wxDF_UNICODETEXT, wxDF_TEXT}) {
            if (!wxTheClipboard->IsSupported(format)) continue;
            ClipboardTextBytes data(format);
            if (!wxTheClipboard->GetData(data)) continue;
            state = Clip::text;
            text = vantrel::text::decode_text_file(data.bytes);
            break;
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

void Vantrel_Frame::_on_recent_file(wxCommandEvent& event) {
    const std::size_t index = static_cast<std::size_t>(event.GetId() - wxID_FILE1);
    if (index >= _recent->GetCount()) return;
    const wxString file = _recent->GetHistoryFile(index);
    const std::string path = path_from_wx(file);
    // Only a path that leads nowhere is not found; whatever is there now (a
    // folder, a FIFO, a device) gets the loader's own box, as a drop does.
    std::error_code ec;
    if (std::filesystem::status(path, ec).type() == std::filesystem::file_type::not_found) {
        _recent->RemoveFileFromHistory(index);
        _recent->Save(*_config);
        _flush_settings();
        _show_error("File not found:\n" + file + "\n\nIt has been removed from the recent files.");
        return;
    }
    _open_file_by_path(path);
}

void Vantrel_Frame::_remember_file(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(path, ec);
    _recent->AddFileToHistory(path_to_wx(ec ? path : absolute.lexically_normal().string()));
    _recent->Save(*_config);
    _flush_settings();
}

void Vantrel_Frame::_on_open_from_display(wxCommandEvent&) {
    const std::string root = vantrel::sysfs_root();
    const std::string folder = vantrel::drm_folder(root);
    std::vector<vantrel::DrmConnector> connectors;
    try {
        connectors = vantrel::read_connectors(root);
    } catch (const vantrel::FileError& e) {
        _show_error(to_wx(fmt::format("Cannot read {}:\n{}", folder, e.what())));
        return;
    }
    vantrel::DrmConnector chosen;
    {
        DisplayChoiceDialog dialog(this, std::move(connectors), folder);
        if (dialog.ShowModal() != wxID_OK) return;
        const int index = dialog.get_choice();
        if (index < 0) return;
        chosen = dialog.connectors()[static_cast<std::size_t>(index)];
    }
    if (!chosen.edid_error.empty()) {
        _show_error(to_wx(fmt::format("{}/{}/edid: {}", folder, vantrel::text::visible(chosen.name),
                                      vantrel::read_error_message(chosen.edid_error))));
        return;
    }
    const std::string connector = chosen.name;
    try {
        if (_open_document(std::make_shared<vantrel::Bytes>(std::move(chosen.edid)), DocumentOrigin{connector, {}}))
            SetStatusText("Loaded: " + shown(connector), 0);
    } catch (...) {
        _show_error(to_wx(vantrel::read_error_message(describe(std::current_exception()))));
    }
}

void Vantrel_Frame::_on_export(wxCommandEvent&) {
    if (!document()) {
        _show_error(wxT("No EDID data to export."));
        return;
    }
    const DocumentOrigin& from = origin();
    wxString folder;
    if (!from.path.empty()) folder = wxFileName(path_to_wx(from.path)).GetPath();
    _export_document(folder, shown(stem_of(from.name.empty() ? "edid" : from.name)) + EXPORT_EXTENSIONS[0],
                     EXPORT_FORMATS[0]);
}

void Vantrel_Frame::_export_document(const wxString& folder, const wxString& file, vantrel::ExportFormat format) {
    const auto* const proposed = std::find(std::begin(EXPORT_FORMATS), std::end(EXPORT_FORMATS), format);
    ChosenPath chosen;
    int filter = 0;
    {
        wxFileDialog dialog(this, wxT("Export EDID"), folder, file, EXPORT_FILTER, wxFD_SAVE | wxFD_OVERWRITE_PROMPT);
        dialog.SetFilterIndex(static_cast<int>(proposed - std::begin(EXPORT_FORMATS)));
        if (dialog.ShowModal() == wxID_CANCEL) return;
        chosen = chosen_path(dialog);
        filter = dialog.GetFilterIndex();
    }
    if (chosen.path.empty()) {
        _show_error(to_wx(chosen.problem));
        return;
    }
    if (!document()) return;
    if (filter < 0 || filter >= static_cast<int>(std::size(EXPORT_FORMATS))) filter = 0;
    const std::string path = with_export_extension(chosen.path, static_cast<std::size_t>(filter));
    // The dialog asked about the name it was given, not this one.
    std::error_code ec;
    if (path != chosen.path && std::filesystem::exists(path, ec) &&
        wxMessageBox(shown(vantrel::file_name_of(path)) + wxT(" already exists. Replace it?"), wxT("Export EDID"),
                     wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION, this) != wxYES)
        return;
    try {
        const vantrel::Bytes content =
            vantrel::export_bytes(EXPORT_FORMATS[static_cast<std::size_t>(filter)], *document()->raw);
        vantrel::save_file(path, content);
    } catch (...) {
        show_file_error(this, path, vantrel::save_error_message(describe(std::current_exception())));
        return;
    }
    SetStatusText("Exported: " + shown(vantrel::file_name_of(path)), 0);
}

void open_command_line_file(Vantrel_Frame* frame, int argc, const char* const* argv) {
    if (argc < 2 || argv[1] == nullptr) return;
    const std::string path = argv[1];
    // After the window is shown, so that a refusal's box stands over it.
    frame->CallAfter([frame, path] { frame->_open_file_by_path(path); });
}
