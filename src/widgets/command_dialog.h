#pragma once
// Display > Try on Display..., Install on Display..., Reset Display... and
// Remove from Display...: a command that runs outside the window (as root,
// through polkit) while the dialog shows what it prints. A try's question
// comes with the seconds left before the command goes back by itself; Keep
// answers yes, Go Back (and Escape, and the close box) no. The dialog closes
// only once the command has ended, so a try always ends in its own way back
// or a yes.

#include <wx/dialog.h>
#include <wx/timer.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

class wxButton;
class wxStaticText;
class wxTextCtrl;

// The command as the dialog sees it.
class CommandChannel {
public:
    virtual ~CommandChannel() = default;
    // Takes in what it printed since the last call (standard output and
    // error as they came) and notices its end.
    virtual void poll() = 0;
    [[nodiscard]] virtual const std::string& output() const = 0;
    [[nodiscard]] virtual bool running() const = 0;
    // Once it ended: its exit status, -1 when a signal ended it.
    [[nodiscard]] virtual int exit_status() const = 0;
    virtual void send(std::string_view text) = 0;
    virtual void close_input() = 0;
};

class CommandDialog : public wxDialog {
public:
    // A try's question ("Keep this EDID on card0-HDMI-A-1?") and how long
    // the command waits for a yes.
    struct Question {
        std::string text;
        int seconds = 0;
    };
    enum class Outcome { running, kept, went_back, done, not_authorized, failed };

    // `doing` says what runs ("Trying the EDID on card0-HDMI-A-1"); `done`
    // what a success means.
    CommandDialog(wxWindow* parent, const wxString& title, const wxString& doing, const wxString& done,
                  CommandChannel& command, std::optional<Question> question = std::nullopt);
    ~CommandDialog() override;

    // What the buttons do: the answer goes to the command, which ends.
    void answer(bool keep);
    // Reads the command once, as the timer does.
    void update();

    [[nodiscard]] bool asking() const { return _asking; }
    [[nodiscard]] int seconds_left() const { return _seconds_shown; }
    [[nodiscard]] Outcome outcome() const { return _outcome; }
    [[nodiscard]] bool finished() const { return _outcome != Outcome::running; }
    [[nodiscard]] wxString state_text() const;
    [[nodiscard]] wxString question_text() const;
    [[nodiscard]] wxString countdown_text() const;
    [[nodiscard]] wxString log_text() const;
    [[nodiscard]] wxButton* keep_button() const { return _keep; }
    [[nodiscard]] wxButton* back_button() const { return _back; }
    [[nodiscard]] wxButton* close_button() const { return _close; }

private:
    void _finish();
    void _on_close(wxCloseEvent& event);

    CommandChannel& _command;
    std::optional<Question> _question;
    wxString _done;
    bool _asking = false;
    bool _answered = false;
    int _seconds_shown = -1;
    std::chrono::steady_clock::time_point _deadline;
    Outcome _outcome = Outcome::running;
    std::size_t _shown_output = 0;
    wxTimer _timer;
    wxStaticText* _state = nullptr;
    wxStaticText* _ask = nullptr;
    wxStaticText* _countdown = nullptr;
    wxTextCtrl* _log = nullptr;
    wxButton* _keep = nullptr;
    wxButton* _back = nullptr;
    wxButton* _close = nullptr;
};
