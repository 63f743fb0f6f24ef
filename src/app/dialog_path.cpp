#include "dialog_path.h"

#include <fmt/format.h>
#include <gtk/gtk.h>
#include <wx/filedlg.h>
#include <wx/filename.h>

#include <memory>

#include "wx_strings.h"

namespace {

// A string GTK hands over, freed as GTK asks.
using GtkText = std::unique_ptr<gchar, decltype(&g_free)>;

}  // namespace

ChosenPath chosen_path(const wxFileDialog& dialog) {
    if (GtkWidget* widget = dialog.GetHandle(); widget != nullptr && GTK_IS_FILE_CHOOSER(widget)) {
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(widget);
        if (const GtkText name(gtk_file_chooser_get_filename(chooser), g_free); name) return {name.get(), {}};
        // A place the dialog browses that is no local folder (a network share through GIO, say).
        if (const GtkText uri(gtk_file_chooser_get_uri(chooser), g_free); uri)
            return {{},
                    fmt::format("{} is not a local file: only files of the local file system can be opened and saved.",
                                vantrel::text::visible(uri.get()))};
    }
    wxString path = dialog.GetPath();
    if (path.empty() && !dialog.GetFilename().empty())
        path = wxFileName(dialog.GetDirectory(), dialog.GetFilename()).GetFullPath();
    if (path.empty()) return {{}, "The file dialog gave no file name."};
    return {path_from_wx(path), {}};
}
