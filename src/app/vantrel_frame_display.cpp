// Display: the bytes on show put to work on this machine. The window runs as
// the user; what changes the system runs as root through
// `pkexec vantrel-cli override ...`, which checks everything it is given
// again. Try on Display and Install on Display hand it the bytes in a file
// of the user's that it reads once.

#include <fmt/format.h>
#include <wx/choicdlg.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <filesystem>
#include <system_error>

#include "display_dialog.h"
#include "io/file_io.h"
#include "root_command.h"
#include "system/boot_install.h"
#include "system/drm_connectors.h"
#include "system/kernel_edid.h"
#include "system/live_override.h"
#include "system/system_root.h"
#include "vantrel_frame.h"
#include "wx_strings.h"

namespace sys = vantrel::system;

void Vantrel_Frame::_build_display_menu() {
    auto* display = new wxMenu();
    _try_display_id = NewControlId();
    _reset_display_id = NewControlId();
    _install_display_id = NewControlId();
    _remove_display_id = NewControlId();
    display->Append(_try_display_id, wxT("&Try on Display..."),
                    wxT("Give a connector this EDID until the next boot; without a yes it goes back by itself"));
    display->Append(_reset_display_id, wxT("&Reset Display..."),
                    wxT("Drop an EDID kept from a try: the connector uses what its display reports"));
    display->AppendSeparator();
    display->Append(_install_display_id, wxT("&Install on Display..."),
                    wxT("Make the kernel read this EDID for a connector at every boot"));
    display->Append(_remove_display_id, wxT("Re&move from Display..."),
                    wxT("Take away an EDID installed for the boot"));
    m_menubar->Insert(3, display, wxT("&Display"));
    Bind(wxEVT_MENU, &Vantrel_Frame::_on_try_on_display, this, _try_display_id);
    Bind(wxEVT_MENU, &Vantrel_Frame::_on_reset_display, this, _reset_display_id);
    Bind(wxEVT_MENU, &Vantrel_Frame::_on_install_on_display, this, _install_display_id);
    Bind(wxEVT_MENU, &Vantrel_Frame::_on_remove_from_display, this, _remove_display_id);

    std::error_code ec;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (!ec) _cli_program = cli_program_for(self);
}

std::optional<vantrel::Bytes> Vantrel_Frame::_bytes_for_display() {
    if (!document()) {
        _show_error(wxT("No EDID data to put on a display."));
        return std::nullopt;
    }
    const vantrel::Bytes bytes = *document()->raw;
    if (const std::optional<std::string> problem = sys::kernel_edid_problem(bytes)) {
        _show_error(to_wx("This EDID cannot go to a display: " + *problem + "."));
        return std::nullopt;
    }
    return bytes;
}

std::optional<std::string> Vantrel_Frame::_choose_connector(const DisplayChoicePurpose& purpose) {
    const std::string root = vantrel::sysfs_root();
    const std::string folder = vantrel::drm_folder(root);
    std::vector<vantrel::DrmConnector> connectors;
    try {
        connectors = vantrel::read_connectors(root);
    } catch (const vantrel::FileError& e) {
        _show_error(to_wx(fmt::format("Cannot read {}:\n{}", folder, e.what())));
        return std::nullopt;
    }
    DisplayChoiceDialog dialog(this, std::move(connectors), folder, purpose);
    if (dialog.ShowModal() != wxID_OK) return std::nullopt;
    const int index = dialog.get_choice();
    if (index < 0) return std::nullopt;
    return dialog.connectors()[static_cast<std::size_t>(index)].name;
}

CommandDialog::Outcome Vantrel_Frame::_run_as_root(const wxString& title, const wxString& doing, const wxString& done,
                                                   const std::vector<std::string>& args,
                                                   std::optional<CommandDialog::Question> question) {
    if (_cli_program.empty()) {
        _show_error(wxT("vantrel-cli was not found beside the program: it does this work as root."));
        return CommandDialog::Outcome::running;
    }
    RootCommand command(_cli_program, args);
    if (!command.start_error().empty()) {
        wxMessageDialog box(this, to_wx("Cannot ask for root: " + command.start_error() + "."), wxT("Error"),
                            wxOK | wxICON_ERROR);
        box.SetExtendedMessage(wxT("As root, vantrel-cli override does the same in a terminal."));
        box.ShowModal();
        return CommandDialog::Outcome::running;
    }
    CommandDialog dialog(this, title, doing, done, command, std::move(question));
    dialog.ShowModal();
    // Whatever closed the dialog before the command ended, a try hears no:
    // its input ends, and it goes back.
    if (!dialog.finished()) command.close_input();
    while (!dialog.finished()) {
        wxMilliSleep(20);
        dialog.update();
    }
    return dialog.outcome();
}

namespace {

void status_after(Vantrel_Frame* frame, CommandDialog::Outcome outcome, const wxString& done, const wxString& what) {
    switch (outcome) {
        case CommandDialog::Outcome::kept:
        case CommandDialog::Outcome::done:
            frame->SetStatusText(done, 0);
            break;
        case CommandDialog::Outcome::went_back:
            frame->SetStatusText(what + wxT(": gone back"), 0);
            break;
        case CommandDialog::Outcome::not_authorized:
            frame->SetStatusText(what + wxT(": not authorized"), 0);
            break;
        case CommandDialog::Outcome::failed:
            frame->SetStatusText(what + wxT(": did not work"), 0);
            break;
        case CommandDialog::Outcome::running:
            break;
    }
}

}  // namespace

void Vantrel_Frame::_on_try_on_display(wxCommandEvent&) {
    const std::optional<vantrel::Bytes> bytes = _bytes_for_display();
    if (!bytes) return;
    const std::optional<std::string> connector =
        _choose_connector({wxT("Try on Display"), wxT("Choose the display connector to try this EDID on:"), false});
    if (!connector) return;
    const PrivateCopy copy(*bytes);
    if (copy.path().empty()) {
        _show_error(to_wx("Cannot write the EDID for the try: " + copy.error()));
        return;
    }
    const int seconds = sys::DEFAULT_REVERT_SECONDS;
    const wxString done = shown("Kept: " + *connector + " uses this EDID until the next boot.");
    const CommandDialog::Outcome outcome =
        _run_as_root(wxT("Try on Display"),
                     shown("Trying this EDID on " + *connector + ". An administrator's password is asked for first."),
                     done, {"override", "try", "--revert-after", std::to_string(seconds), *connector, copy.path()},
                     CommandDialog::Question{sys::keep_question(*connector), seconds});
    status_after(this, outcome, shown("Kept on " + *connector + " until the next boot"), shown("Try on " + *connector));
}

void Vantrel_Frame::_on_reset_display(wxCommandEvent&) {
    const std::optional<std::string> connector = _choose_connector(
        {wxT("Reset Display"), wxT("Choose the display connector to give its own EDID back:"), false});
    if (!connector) return;
    const wxString done = shown(*connector + " uses what its display reports again.");
    status_after(this,
                 _run_as_root(wxT("Reset Display"),
                              shown("Dropping the EDID kept on " + *connector +
                                    ". An administrator's password is asked for first."),
                              done, {"override", "reset", *connector}),
                 done, shown("Reset of " + *connector));
}

void Vantrel_Frame::_on_install_on_display(wxCommandEvent&) {
    const std::optional<vantrel::Bytes> bytes = _bytes_for_display();
    if (!bytes) return;
    const std::optional<std::string> connector = _choose_connector(
        {wxT("Install on Display"), wxT("Choose the display connector to read this EDID at every boot:"), false});
    if (!connector) return;
    const std::optional<vantrel::ConnectorName> parts = vantrel::split_connector_name(*connector);
    if (!parts) return;
    {
        wxMessageDialog box(this, shown("Install this EDID on " + *connector + " for every boot?"),
                            wxT("Install on Display"), wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION);
        box.SetExtendedMessage(shown(fmt::format(
            "The kernel will read {} instead of what the display reports, from the next boot on; the boot "
            "configuration and the initramfs are made again. Try on Display shows first whether the display takes "
            "it; Display > Remove from Display takes it away.",
            std::string(sys::FIRMWARE_FOLDER) + "/" + sys::firmware_file_name(parts->kernel))));
        box.SetYesNoLabels(wxT("&Install"), wxT("&Cancel"));
        if (box.ShowModal() != wxID_YES) return;
    }
    const PrivateCopy copy(*bytes);
    if (copy.path().empty()) {
        _show_error(to_wx("Cannot write the EDID for the install: " + copy.error()));
        return;
    }
    const wxString done = shown("Installed: the kernel reads this EDID for " + parts->kernel + " at every boot.");
    status_after(this,
                 _run_as_root(wxT("Install on Display"),
                              shown("Installing this EDID for " + parts->kernel +
                                    ". An administrator's password is asked for first."),
                              done, {"override", "install", *connector, copy.path()}),
                 shown("Installed for " + parts->kernel + " at every boot"), shown("Install for " + parts->kernel));
}

void Vantrel_Frame::_on_remove_from_display(wxCommandEvent&) {
    sys::InstalledState state;
    try {
        state = sys::read_installed(sys::SystemRoot::from_environment());
    } catch (const std::exception& e) {
        _show_error(to_wx(e.what()));
        return;
    }
    if (state.connectors.empty()) {
        wxMessageBox(wxT("No EDID of Vantrel's is installed for the boot."), wxT("Remove from Display"),
                     wxOK | wxICON_INFORMATION, this);
        return;
    }
    wxArrayString choices;
    for (const std::string& c : state.connectors)
        choices.Add(shown(c + " (" + std::string(sys::FIRMWARE_FOLDER) + "/" + sys::firmware_file_name(c) + ")"));
    if (state.connectors.size() > 1) choices.Add(wxT("All of them"));
    int index = -1;
    {
        wxSingleChoiceDialog dialog(this, wxT("Choose the EDID installed for the boot to remove:"),
                                    wxT("Remove from Display"), choices);
        // Room for every row, "All of them" too, without scrolling.
        dialog.SetSize(dialog.FromDIP(wxSize(520, 200 + 24 * static_cast<int>(choices.size()))));
        dialog.CentreOnParent();
        if (dialog.ShowModal() != wxID_OK) return;
        index = dialog.GetSelection();
    }
    if (index < 0 || static_cast<std::size_t>(index) > state.connectors.size()) return;
    const bool all = static_cast<std::size_t>(index) == state.connectors.size();
    const std::string what = all ? std::string("every connector") : state.connectors[static_cast<std::size_t>(index)];
    const wxString done = shown("Removed: the kernel no longer reads an EDID of Vantrel's for " + what + ".");
    status_after(this,
                 _run_as_root(wxT("Remove from Display"),
                              shown("Removing the EDID installed for " + what +
                                    ". An administrator's password is asked for first."),
                              done,
                              all ? std::vector<std::string>{"override", "remove", "--all"}
                                  : std::vector<std::string>{"override", "remove", what}),
                 shown("Removed from the boot for " + what), shown("Remove for " + what));
}
