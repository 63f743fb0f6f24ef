#pragma once
// The per-user data folder and the lookup of resource files.

#include <filesystem>
#include <string>

// LOCALAPPDATA (or ~/AppData/Local) joined with the application name, created
// with any missing parents. Throws std::filesystem::filesystem_error when it
// cannot be created.
std::filesystem::path get_user_appdata_folder(const std::string& app_name);
std::filesystem::path verify_application_appdata_folder(const std::string& app_name);

// The resource root joined with `relative`: the installed data folder when the
// program runs in its packaged form, else the current working directory.
std::filesystem::path resource_path(const std::filesystem::path& relative);
std::filesystem::path resource_root();

// The rule behind resource_root(): the installed data folder beside <exe_dir> (../share/vantrel) when it holds
// the icon (an installed program), else `cwd`.
std::filesystem::path resource_root_for(const std::filesystem::path& executable, const std::filesystem::path& cwd);
