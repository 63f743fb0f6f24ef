#include "command_dialog.h"

#include <fmt/format.h>
#include <wx/button.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "wx_strings.h"

namespace {

constexpr int POLL_MS = 100;

// pkexec's own exit statuses: the password was not given, or not accepted.
constexpr int DISMISSED = 126;
constexpr int NOT_AUTHORIZED = 127;

// The command's output as lines the log shows, each as text from outside.
wxString log_of(const std::string& output) {
    wxString out;
    std::size_t start = 0;
    while (start < output.size()) {
        std::size_t nl = output.find('\n', start);
        if (nl == std::string::npos) nl = output.size();
        if (!out.empty()) out << '\n';
        out << shown(std::string_view(output).substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

wxString countdown(int seconds) {
    return to_wx(fmt::format("Going back by itself in {} second{}.", seconds, seconds == 1 ? "" : "s"));
}

}  // namespace

CommandDialog::CommandDialog(wxWindow* parent, const wxString& title, const wxString& doing, const wxString& done,
                             CommandChannel& command, std::optional<Question> question)
    : wxDialog(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize, wxDEFAULT_DIALOG_STYLE | wxRESIZE_BORDER),
      _command(command),
      _question(std::move(question)),
      _done(done),
      _timer(this) {
    _state = new wxStaticText(this, wxID_ANY, doing);
    _ask = new wxStaticText(this, wxID_ANY, _question ? to_wx(_question->text) : wxString());
    _ask->SetFont(_ask->GetFont().Bold());
    _countdown = new wxStaticText(this, wxID_ANY, _question ? countdown(_question->seconds) : wxString());
    _log = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(720, 180),
                          wxTE_MULTILINE | wxTE_READONLY | wxTE_DONTWRAP);
    _log->SetFont(wxFont(wxFontInfo(9).Family(wxFONTFAMILY_TELETYPE)));
    _keep = new wxButton(this, wxID_YES, wxT("&Keep"));
    _back = new wxButton(this, wxID_NO, wxT("&Go Back"));
    _close = new wxButton(this, wxID_CLOSE, wxT("&Close"));

    auto* buttons = new wxBoxSizer(wxHORIZONTAL);
    buttons->Add(_keep, 0, wxRIGHT, 8);
    buttons->Add(_back, 0);
    buttons->AddStretchSpacer();
    buttons->Add(_close, 0);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(_state, 0, wxALL, 10);
    sizer->Add(_ask, 0, wxLEFT | wxRIGHT, 10);
    sizer->Add(_countdown, 0, wxLEFT | wxRIGHT | wxTOP, 10);
    sizer->Add(_log, 1, wxEXPAND | wxALL, 10);
    sizer->Add(buttons, 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 10);
    SetSizerAndFit(sizer);
    _ask->Show(false);
    _countdown->Show(false);
    _keep->Show(_question.has_value());
    _back->Show(_question.has_value());
    _keep->Enable(false);
    _back->Enable(false);
    _close->Enable(false);
    Layout();
    CentreOnParent();

    _keep->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { answer(true); });
    _back->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) { answer(false); });
    _close->Bind(wxEVT_BUTTON, [this](wxCommandEvent&) {
        if (finished()) EndModal(wxID_OK);
    });
    Bind(wxEVT_CLOSE_WINDOW, &CommandDialog::_on_close, this);
    // Escape goes back while the question stands and closes once it is all over.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& event) {
        if (event.GetKeyCode() != WXK_ESCAPE) {
            event.Skip();
            return;
        }
        if (finished())
            EndModal(wxID_OK);
        else if (_asking)
            answer(false);
    });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { update(); });
    _timer.Start(POLL_MS);
}

CommandDialog::~CommandDialog() {
    _timer.Stop();
}

void CommandDialog::answer(bool keep) {
    if (!_asking) return;
    _asking = false;
    _answered = true;
    _command.send(keep ? "y\n" : "n\n");
    _command.close_input();
    _keep->Enable(false);
    _back->Enable(false);
    _countdown->SetLabel(keep ? wxT("Keeping it...") : wxT("Going back..."));
}

void CommandDialog::update() {
    if (finished()) return;
    _command.poll();
    const std::string& output = _command.output();
    if (output.size() != _shown_output) {
        _shown_output = output.size();
        _log->ChangeValue(log_of(output));
        _log->ShowPosition(_log->GetLastPosition());
    }
    if (_question && !_asking && !_answered && output.find(_question->text) != std::string::npos) {
        _asking = true;
        _deadline = std::chrono::steady_clock::now() + std::chrono::seconds(_question->seconds);
        _ask->Show(true);
        _countdown->Show(true);
        _keep->Enable(true);
        _back->Enable(true);
        // Enter goes back: keeping takes a deliberate choice.
        _back->SetDefault();
        _back->SetFocus();
        Layout();
    }
    if (_asking) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(_deadline - std::chrono::steady_clock::now());
        const int seconds = static_cast<int>(std::max<long long>(0, (left.count() + 999) / 1000));
        if (seconds != _seconds_shown) {
            _seconds_shown = seconds;
            _countdown->SetLabel(countdown(seconds));
        }
    }
    if (!_command.running()) _finish();
}

void CommandDialog::_finish() {
    _timer.Stop();
    const bool asked = _asking || _answered;
    _asking = false;
    const int status = _command.exit_status();
    if (!asked && (status == DISMISSED || status == NOT_AUTHORIZED))
        _outcome = Outcome::not_authorized;
    else if (asked)
        _outcome = status == 0 ? Outcome::kept : Outcome::went_back;
    else
        _outcome = status == 0 && !_question ? Outcome::done : Outcome::failed;
    switch (_outcome) {
        case Outcome::kept:
        case Outcome::done:
            _state->SetLabel(_done);
            break;
        case Outcome::went_back:
            _state->SetLabel(wxT("Gone back: the display has the EDID it had before."));
            break;
        case Outcome::not_authorized:
            _state->SetLabel(wxT("Not authorized: nothing was changed."));
            break;
        case Outcome::failed:
        case Outcome::running:
            _state->SetLabel(wxT("It did not work; the lines below say why."));
            break;
    }
    _countdown->Show(false);
    _keep->Enable(false);
    _back->Enable(false);
    _close->Enable(true);
    _close->SetDefault();
    _close->SetFocus();
    Layout();
}

void CommandDialog::_on_close(wxCloseEvent& event) {
    if (finished() || !event.CanVeto()) {
        event.Skip();
        return;
    }
    // The command runs on until it ends; a try is told no.
    if (_asking) answer(false);
    event.Veto();
}

wxString CommandDialog::state_text() const {
    return _state->GetLabel();
}

wxString CommandDialog::question_text() const {
    return _ask->IsShown() ? _ask->GetLabel() : wxString();
}

wxString CommandDialog::countdown_text() const {
    return _countdown->IsShown() ? _countdown->GetLabel() : wxString();
}

wxString CommandDialog::log_text() const {
    return _log->GetValue();
}
