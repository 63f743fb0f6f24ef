#pragma once
// Help > Documentation: the help page opens with the desktop's own program
// for HTML pages (xdg-open), never with Vantrel itself, which reads any file
// as an EDID.

#include <string>
#include <string_view>

// The desktop entry of this program, as xdg-mime names handlers.
inline constexpr std::string_view OWN_DESKTOP_ENTRY = "vantrel.desktop";

// The desktop entry that opens HTML pages ("firefox-esr.desktop"), as
// `xdg-mime query default text/html` gives it; empty when none is set or
// xdg-mime cannot run.
std::string html_handler();

// Starts `xdg-open URL` without waiting for it; false when xdg-open is not installed.
bool open_with_desktop(const std::string& url);
