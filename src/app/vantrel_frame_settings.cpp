// The window's settings: recent files and its geometry, the program's only
// per-user files, kept in one configuration file.

#include <wx/display.h>
#include <wx/fileconf.h>
#include <wx/filehistory.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <memory>

#include "diagnostics.h"
#include "project_config.h"
#include "vantrel_frame.h"

void Vantrel_Frame::_load_settings() {
    // Recent files and the window's geometry are the program's only per-user
    // files. They live in the desktop's per-user configuration folder
    // ($XDG_CONFIG_HOME, else ~/.config), made when there is first something
    // to keep in it.
    wxStandardPaths::Get().SetFileLayout(wxStandardPaths::FileLayout_XDG);
    _config_dir = wxStandardPaths::Get().GetUserConfigDir() + "/" + to_wx(PROJECT_NAME);
    {
        wxLogNull quiet;  // an unreadable file is an empty history, not a box
        _config = std::make_unique<wxFileConfig>(wxEmptyString, wxEmptyString, _config_dir + "/settings.ini",
                                                 wxEmptyString, wxCONFIG_USE_LOCAL_FILE);
    }
    // Written by _flush_settings() alone, which makes the folder first.
    _config->DisableAutoSave();
    _recent->Load(*_config);
    _restore_geometry();
}

void Vantrel_Frame::_restore_geometry() {
    long x = 0, y = 0, w = 0, h = 0, sash = 0;
    if (!_config->Read("/Window/Width", &w) || !_config->Read("/Window/Height", &h) || w < 200 || h < 150) return;
    SetSize(wxSize(static_cast<int>(w), static_cast<int>(h)));
    // A position off every screen (a monitor that has gone) is left to the centring.
    if (_config->Read("/Window/X", &x) && _config->Read("/Window/Y", &y) &&
        wxDisplay::GetFromPoint(wxPoint(static_cast<int>(x), static_cast<int>(y))) != wxNOT_FOUND)
        Move(static_cast<int>(x), static_cast<int>(y));
    if (_config->Read("/Window/Sash", &sash) && sash > 0) set_sash_position(static_cast<int>(sash));
}

void Vantrel_Frame::_save_geometry() {
    if (IsIconized() || IsMaximized() || IsFullScreen()) return;
    const wxRect r = GetRect();
    _config->Write("/Window/X", static_cast<long>(r.x));
    _config->Write("/Window/Y", static_cast<long>(r.y));
    _config->Write("/Window/Width", static_cast<long>(r.width));
    _config->Write("/Window/Height", static_cast<long>(r.height));
    _config->Write("/Window/Sash", static_cast<long>(m_splitter->GetSashPosition()));
    _flush_settings();
}

void Vantrel_Frame::_flush_settings() {
    // Settings that cannot be kept are worth a warning, never a box in the way.
    wxLogNull quiet;
    if (wxFileName::Mkdir(_config_dir, wxS_DIR_DEFAULT, wxPATH_MKDIR_FULL) && _config->Flush()) return;
    vantrel::diag::log(vantrel::diag::Level::warning, vantrel::diag::CHANNEL_APP,
                       "Cannot save the settings in " + path_from_wx(_config_dir));
}
