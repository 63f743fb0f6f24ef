#pragma once
// The main window: owns the one current document and both views, loads
// every input into the document, and applies the views' edit events.

#include <wx/dnd.h>

#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>

#include "edid_model.h"
#include "field_tree.h"
#include "hex_viewer.h"
#include "input_rules.h"
#include "vantrel_gui.h"
#include "view_events.h"

class wxFileDialog;

// An "Error" box with what an exception says; shared by the edit handlers'
// guard and the application's last-resort handler.
void show_exception(wxWindow* parent, std::exception_ptr error);
// What an exception says.
std::string describe(std::exception_ptr error);
// The last resort for an exception that no handler caught: a diagnostic line
// and the same "Error" box, so the user learns that the action did not happen.
void report_unhandled_exception(wxWindow* parent, std::exception_ptr error);

class Vantrel_Frame : public VantrelFrame {
public:
    explicit Vantrel_Frame(wxWindow* parent = nullptr);

    // --- the document
    void _load_edid(std::shared_ptr<vantrel::Bytes> raw);
    void _reload_edid();
    void _open_file_by_path(const std::string& path);
    // The loaders give true when the file's bytes were handed to the document
    // load, false when they stopped with a message of their own. Read errors
    // are thrown to the routing.
    bool _open_binary_file(const std::string& path);
    bool _open_text_hex_file(const std::string& path);
    bool _open_xml_file(const std::string& path);
    // The loaders' common path: the core reads and routes, the window shows
    // a refusal or loads; `notes` learns what the text held besides.
    bool _open_file_as(const std::string& path, vantrel::InputFormat format, vantrel::InputNotes* notes = nullptr);
    // Pasted text, read as a text file is: true when the bytes were handed
    // to the document load.
    bool _parse_hex_input(const std::string& hex_str);

    // Read access for tests.
    const std::optional<vantrel::EdidData>& document() const { return edid_data; }
    HexViewerPanel* hex() const { return hex_viewer; }
    FieldTreePanel* tree() const { return field_tree; }
    wxTextCtrl* summary_text() const { return m_summaryText; }
    wxSplitterWindow* splitter() const { return m_splitter; }
    wxString status_text(int field) const;
    // The help page as a file URL (file:///...).
    static wxString help_url();
    // The command id of Help > Documentation.
    int help_id() const { return _help_id; }

    // --- actions (public so tests can run them as the menus do)
    void _on_open(wxCommandEvent& event);
    void _on_save(wxCommandEvent& event);
    void _on_paste_hex(wxCommandEvent& event);
    void _on_about(wxCommandEvent& event);
    void _on_help(wxCommandEvent& event);
    void _on_exit(wxCommandEvent& event);
    void _on_char_hook(wxKeyEvent& event);

    // --- selection sync and edit handlers, bound at the splitter
    void _on_hex_selection(HexByteSelectedEvent& event);
    void _on_tree_selection(FieldSelectedEvent& event);
    void _on_hex_byte_edited(HexByteEditedEvent& event);
    void _on_field_edited(FieldEditedEvent& event);
    void _on_svd_add(SvdAddRequestEvent& event);
    void _on_svd_delete(SvdDeleteRequestEvent& event);
    void _on_dtd_add(DtdAddRequestEvent& event);
    void _on_dtd_delete(DtdDeleteRequestEvent& event);

    static constexpr const std::array<std::uint8_t, 8>& _EDID_HEADER = vantrel::EDID_HEADER;

    std::string name;
    std::string version;

protected:
    void OnOpen(wxCommandEvent& event) override { _on_open(event); }
    void OnSave(wxCommandEvent& event) override { _on_save(event); }
    void OnExit(wxCommandEvent& event) override { _on_exit(event); }
    void OnAbout(wxCommandEvent& event) override { _on_about(event); }

private:
    void _register_drop_targets();
    void _show_error(const wxString& message);
    // The one guard of the edit handlers: whatever the document work throws
    // is shown in an "Error" box, and the handler is done.
    template <class Work>
    void _guarded(Work&& work) {
        try {
            work();
        } catch (...) {
            show_exception(this, std::current_exception());
        }
    }
    // Sets the window icons from icon/vt.ico; a missing or broken file leaves the window without one.
    void _load_icons();
    // Path chosen in a file dialog (GTK's dialog may leave GetPath() empty).
    static std::string _dialog_path(const wxFileDialog& dialog);

    int _help_id = wxID_ANY;

    std::optional<vantrel::EdidData> edid_data;
    HexViewerPanel* hex_viewer = nullptr;
    FieldTreePanel* field_tree = nullptr;
};

// The file given on the program's command line (argv[1], as the file system
// holds its name), opened once the window is up, as File > Open opens it.
// Nothing happens without one.
void open_command_line_file(Vantrel_Frame* frame, int argc, const char* const* argv);

class EdidFileDropTarget : public wxFileDropTarget {
public:
    explicit EdidFileDropTarget(Vantrel_Frame* frame) : frame_(frame) {}
    bool OnDropFiles(wxCoord x, wxCoord y, const wxArrayString& filenames) override;

private:
    Vantrel_Frame* frame_;
};
