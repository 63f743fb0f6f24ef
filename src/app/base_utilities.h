#pragma once
// The lookup of resource files.

#include <filesystem>

// The resource root joined with `relative`: the installed data folder when the
// program runs in its packaged form, else the current working directory.
std::filesystem::path resource_path(const std::filesystem::path& relative);
std::filesystem::path resource_root();

// The rule behind resource_root(): the installed data folder beside <exe_dir> (../share/vantrel) when it holds
// the icon (an installed program), else `cwd`.
std::filesystem::path resource_root_for(const std::filesystem::path& executable, const std::filesystem::path& cwd);
