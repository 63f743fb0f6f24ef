#pragma once
// The file a user chose in a file dialog, as the file system names it.

#include <string>

class wxFileDialog;

struct ChosenPath {
    // The path in the file system's own bytes, UTF-8 or not; empty when there is none.
    std::string path;
    // Why there is none, for the user: the dialog chose no local file.
    std::string problem;
};

// The file chosen in `dialog`, once it has closed with OK. GTK holds the
// name as the file system's bytes; the toolkit's GetPath() gives an empty
// text for a name that is not UTF-8, so the path comes from GTK where there
// is one, and from the toolkit's own answer otherwise (a dialog answered
// without being shown, as the tests do).
ChosenPath chosen_path(const wxFileDialog& dialog);
