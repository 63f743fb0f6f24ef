#pragma once
// Where text crosses between the core (UTF-8 in std::string) and the toolkit
// (wxString), and where a path crosses between the toolkit and the file system.

#include <wx/string.h>

#include <string>
#include <string_view>

#include "base/text_rules.h"

// The program's own UTF-8 text (messages with their line breaks). Text that
// came from the user or the bytes goes in through shown() or
// text::quoted_piece() first; this only keeps a stray NUL or a broken
// sequence from blanking or cutting the whole text.
inline wxString to_wx(std::string_view s) {
    for (char c : s)
        if (c == '\0') return to_wx(vantrel::text::visible(s));
    wxString out = wxString::FromUTF8(s.data(), s.size());
    if (out.empty() && !s.empty()) out = wxString::FromUTF8(vantrel::text::visible(s));
    return out;
}

// Text from the bytes or the user (names, values, descriptions, file names)
// as every widget shows it: control characters as \xNN, what is not UTF-8
// as U+FFFD.
inline wxString shown(std::string_view s) {
    return to_wx(vantrel::text::visible(s));
}

// What the user typed, as UTF-8 for the core.
inline std::string from_wx(const wxString& s) {
    const wxScopedCharBuffer b = s.utf8_str();
    return std::string(b.data(), b.length());
}

// A path from the file system, for the toolkit's file calls.
inline wxString path_to_wx(const std::string& path) {
    return wxString(path.c_str(), *wxConvFileName);
}

// A path as the file system holds it: the toolkit keeps names that are not
// UTF-8 in its own escaped form, which only its file-name conversion undoes.
inline std::string path_from_wx(const wxString& path) {
    const wxScopedCharBuffer b = path.fn_str();
    return std::string(b.data(), b.length());
}
