#pragma once
// The main window: owns the edit session of the one current document and
// both views, loads every input into the session, and answers the views'
// edit events: it asks the user, calls the session, and shows what the
// session says changed. Its
// files: the window's assembly and the document on show (vantrel_frame.cpp),
// the file actions (vantrel_frame_files.cpp), the settings
// (vantrel_frame_settings.cpp), the edit handlers (vantrel_frame_edits.cpp)
// and the Display menu (vantrel_frame_display.cpp).

#include <wx/aboutdlg.h>
#include <wx/dnd.h>
#include <wx/modalhook.h>

#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "check/edid_check.h"
#include "command_dialog.h"
#include "document/edid_data.h"
#include "document/edit_session.h"
#include "field_tree.h"
#include "hex_viewer.h"
#include "io/export_formats.h"
#include "io/input_rules.h"
#include "layout/edid_layout.h"
#include "vantrel_gui.h"
#include "view_events.h"

struct DisplayChoicePurpose;

class wxFileConfig;
class wxFileHistory;
class ProblemsPanel;
class ProblemSelectedEvent;

// Where the document on show came from (the session keeps it): what the
// title names, and where the save dialog proposes to write it (beside a text
// file, under a .bin name).
using vantrel::DocumentOrigin;

// An "Error" box with what an exception says; shared by the edit handlers'
// guard and the application's last-resort handler.
void show_exception(wxWindow* parent, std::exception_ptr error);
// What an exception says.
std::string describe(std::exception_ptr error);
// The last resort for an exception that no handler caught: a diagnostic line
// and the same "Error" box, so the user learns that the action did not happen.
void report_unhandled_exception(wxWindow* parent, std::exception_ptr error);

// What Help > About shows in the toolkit's about box: the name, version,
// what the program decodes, its copyright and licence, the window's icon.
[[nodiscard]] wxAboutDialogInfo about_info(const wxIcon& icon = wxIcon());

// Counts the program's modal dialogs while they are up, message boxes and
// file dialogs included.
class OpenDialogs : public wxModalDialogHook {
public:
    [[nodiscard]] bool any() const { return open_ > 0; }

protected:
    int Enter(wxDialog*) override {
        ++open_;
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {
        if (open_ > 0) --open_;
    }

private:
    int open_ = 0;
};

// The name of a document pasted as hex.
inline constexpr std::string_view PASTED_NAME = "Pasted EDID";
// The status text of a drop refused while a dialog is open.
inline constexpr std::string_view MSG_DROP_UNDER_DIALOG =
    "A dropped file is not opened while a dialog is open: close it, then drop the file again.";

// The window over the generated VantrelFrame, named apart from it.
class Vantrel_Frame : public VantrelFrame {  // NOLINT(readability-identifier-naming)
public:
    explicit Vantrel_Frame(wxWindow* parent = nullptr);

    // --- the document
    // Parses `raw` and shows it. A buffer other than the one on show starts
    // a new document: a fresh history, no selection, no tint.
    void _load_edid(std::shared_ptr<vantrel::Bytes> raw);
    // Parses the bytes on show again in full and shows them.
    void _reload_edid();
    // A new document from any input: asks about unsaved changes first, then
    // loads. False when the user cancelled or the load failed (reported).
    bool _open_document(std::shared_ptr<vantrel::Bytes> raw, DocumentOrigin origin);
    // True when the document may be replaced or the window closed: nothing
    // is unsaved, or the user saved it or chose to discard it.
    bool _confirm_discard();
    // The save action; true when the bytes were written. A name the program
    // reads as text or XML is refused, with that export offered instead.
    bool _save_document();
    // The Export dialog in `folder` with `file` and `format` proposed, and the
    // export to the file chosen there.
    void _export_document(const wxString& folder, const wxString& file, vantrel::ExportFormat format);

    // What an edit, undo or redo the session made changed, shown: the hex
    // view's changed bytes, the tree's rows of the blocks parsed anew (all
    // of them made again when a tree changed shape), the status fields, the
    // summary, the Problems pane, the title and the Edit menu.
    void _show_change(const vantrel::EditResult& result);
    void _open_file_by_path(const std::string& path);
    // Whether a dropped file may be opened now: not while a dialog of the
    // program is open, which would then work on, or give its answer to, a
    // document the drop replaced under it. A refusal says so in the status bar.
    bool _accept_drop();
    // A file read as `format`: the core reads it, the window shows a refusal
    // or loads it; true when the bytes were handed to the document load.
    // `notes` learns what the text held besides.
    bool _open_file_as(const std::string& path, vantrel::InputFormat format, vantrel::InputNotes* notes = nullptr);
    // Pasted text, read as a text file is: true when the bytes were handed
    // to the document load.
    bool _parse_hex_input(const std::string& hex_str);

    // Read access for tests.
    const std::optional<vantrel::EdidData>& document() const { return _session.document(); }
    const vantrel::EditHistory& history() const { return _session.history(); }
    const DocumentOrigin& origin() const { return _session.origin(); }
    const vantrel::EditSession& session() const { return _session; }
    // Null until the pane first opens.
    ProblemsPanel* problems() const { return _problems; }
    wxFileHistory* recent_files() const { return _recent.get(); }
    wxMenuItem* undo_item() const { return _undo_item; }
    wxMenuItem* redo_item() const { return _redo_item; }
    int problems_id() const { return _problems_id; }
    [[nodiscard]] int edit_field_id() const { return _edit_field_id; }
    // The tree's share of a first window: its Field and Value columns and some description.
    static constexpr int FIRST_TREE_WIDTH = 820;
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
    void _on_close(wxCloseEvent& event);
    void _on_undo(wxCommandEvent& event);
    void _on_redo(wxCommandEvent& event);
    void _on_recent_file(wxCommandEvent& event);
    void _on_open_from_display(wxCommandEvent& event);
    void _on_export(wxCommandEvent& event);
    void _on_toggle_problems(wxCommandEvent& event);
    // Display: the current bytes on a display through `pkexec vantrel-cli
    // override` (vantrel_frame_display.cpp).
    void _on_try_on_display(wxCommandEvent& event);
    void _on_reset_display(wxCommandEvent& event);
    void _on_install_on_display(wxCommandEvent& event);
    void _on_remove_from_display(wxCommandEvent& event);
    int try_display_id() const { return _try_display_id; }
    int remove_display_id() const { return _remove_display_id; }
    // The vantrel-cli the Display menu runs as root: the one beside the
    // program; tests name the built one.
    void set_cli_program(std::string path) { _cli_program = std::move(path); }
    void _on_problem_selected(ProblemSelectedEvent& event);
    // Shows or hides the Problems pane, never moving the focus.
    void show_problems(bool show);
    bool problems_shown() const;

    // --- selection sync and edit handlers, bound at the splitter
    void _on_hex_selection(HexByteSelectedEvent& event);
    void _on_tree_selection(FieldSelectedEvent& event);
    void _tint(const vantrel::EdidField& field);
    // Tints the bytes of the tree's selected row, or none.
    void _tint_selection();
    void _on_hex_byte_edited(HexByteEditedEvent& event);
    void _on_field_edited(FieldEditedEvent& event);
    void _on_svd_add(SvdAddRequestEvent& event);
    void _on_svd_delete(SvdDeleteRequestEvent& event);
    void _on_dtd_add(DtdAddRequestEvent& event);
    void _on_dtd_delete(DtdDeleteRequestEvent& event);
    void _on_dtd_edit(DtdEditRequestEvent& event);
    void _on_data_block_delete(DataBlockDeleteRequestEvent& event);
    // The CTA-861 data block edits and the presets (vantrel_frame_cta.cpp).
    void _on_cta_edit(CtaEditRequestEvent& event);
    void _apply_preset(const vantrel::Preset& preset);
    void _on_edit_field(wxCommandEvent& event);
    void _on_field_read_only(FieldReadOnlyEvent& event);
    // The base block's slots and timings (vantrel_frame_base_edits.cpp).
    void _on_descriptor_change(DescriptorChangeRequestEvent& event);
    void _on_make_preferred(MakePreferredRequestEvent& event);

    // --- the block structure (vantrel_frame_blocks.cpp): Edit > Fix
    // Checksums, Edit > Add Extension Block > ..., the tree's Delete Block.
    void _on_fix_checksums(wxCommandEvent& event);
    void _on_add_block(vantrel::NewBlockKind kind);
    void _on_block_delete(BlockDeleteRequestEvent& event);
    [[nodiscard]] int fix_checksums_id() const { return _fix_checksums_id; }
    // The Add Extension Block item of `kind`.
    [[nodiscard]] int add_block_id(vantrel::NewBlockKind kind) const;

    std::string name;
    std::string version;

protected:
    void OnOpen(wxCommandEvent& event) override { _on_open(event); }
    void OnSave(wxCommandEvent& event) override { _on_save(event); }
    void OnExit(wxCommandEvent& event) override { _on_exit(event); }
    void OnAbout(wxCommandEvent& event) override { _on_about(event); }

private:
    void _register_drop_targets();
    void _build_menus();
    void _first_run_layout();
    void _build_display_menu();
    // Edit > Presets: a row of the presets table each.
    void _build_presets_menu(wxMenu& edit);
    // The block structure's items at the end of the Edit menu.
    void _build_block_menu(wxMenu* edit);
    // A timing no CTA-861 block had room for: offers a new CTA-861 block and
    // adds the timing there (two undo steps). Declined, nothing changes.
    void _offer_cta_block_for(const vantrel::Bytes& dtd);
    // Edit Timing... on a DisplayID timing: the timing dialog opened on it
    // (or `dtd` given), its 20 bytes replaced.
    void _edit_displayid_timing(const vantrel::EdidField& timing, vantrel::Bytes dtd);
    // The display connector chosen for `purpose`, or nullopt (cancelled, or said why not).
    std::optional<std::string> _choose_connector(const DisplayChoicePurpose& purpose);
    // The document's bytes where the kernel may be given them; nullopt after saying why not.
    std::optional<vantrel::Bytes> _bytes_for_display();
    // Runs `vantrel-cli ARGS` as root through pkexec, its dialog showing it
    // with `question` for a try; the outcome, running when it could not start.
    CommandDialog::Outcome _run_as_root(const wxString& title, const wxString& doing, const wxString& done,
                                        const std::vector<std::string>& args,
                                        std::optional<CommandDialog::Question> question = std::nullopt);
    // Undo (back) or redo: the step's bytes shown, the selection kept by path.
    void _step_history(bool back);
    // The views and texts of the document on show, all of them anew.
    void _show_document();
    // The status fields, summary, Problems pane, title and Edit menu of the bytes on show.
    void _show_texts();
    // Title, Edit menu and Problems pane after the bytes or the document changed.
    void _update_title();
    void _update_edit_menu();
    void _refresh_problems();
    // The checker's findings for the bytes on show, made when first asked for.
    const std::vector<vantrel::Finding>& _current_findings();
    // The settings file, the recent files and the geometry it keeps
    // (vantrel_frame_settings.cpp).
    void _load_settings();
    void _restore_geometry();
    void _save_geometry();
    void _remember_file(const std::string& path);
    // Writes the settings out, making their folder first where it is missing.
    void _flush_settings();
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
    // The deletes' question "Delete {what}?" under `caption`; true on Yes.
    bool _confirm_delete(std::string_view what, const wxString& caption);
    // A structural edit's result: its status text when made, its refusal in
    // an "Error" box, nothing for a stale node.
    void _finish_edit(const vantrel::EditResult& result, const wxString& done_status);
    // Shows the box a byte edit raises. For a typed byte, the typing stops
    // while it is up: the keys typed meanwhile and the bytes typed after this
    // one are dropped, not typed into the box, and the status bar counts them.
    void _box_over_typing(const HexByteEditedEvent& event, const std::function<void()>& box);
    // "Byte 0x... stopped the typing: ..." once digits were dropped.
    void _report_dropped_typing();
    // Sets the window icons from icon/vt.ico; a missing or broken file leaves the window without one.
    void _load_icons();

    int _fix_checksums_id = wxID_ANY;
    std::array<int, vantrel::NEW_BLOCK_NAMES.size()> _add_block_ids{};
    int _help_id = wxID_ANY;
    int _problems_id = wxID_ANY;
    int _edit_field_id = wxID_ANY;
    int _display_id = wxID_ANY;
    int _export_id = wxID_ANY;
    int _try_display_id = wxID_ANY, _reset_display_id = wxID_ANY, _install_display_id = wxID_ANY,
        _remove_display_id = wxID_ANY;
    std::string _cli_program;
    wxMenuItem* _undo_item = nullptr;
    wxMenuItem* _redo_item = nullptr;
    wxString _undo_text, _redo_text;
    wxString _title;

    OpenDialogs _dialogs;
    vantrel::EditSession _session;
    std::vector<vantrel::Finding> _findings;
    bool _findings_stale = true;  // the bytes changed since the findings were made
    wxString _config_dir;
    std::unique_ptr<wxFileConfig> _config;
    std::unique_ptr<wxFileHistory> _recent;
    wxSplitterWindow* _tree_splitter = nullptr;
    ProblemsPanel* _problems = nullptr;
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
