#pragma once
// Project constants read at start-up.

#include <string>
#include <string_view>

#include "vantrel_build.h"

inline constexpr std::string_view PROJECT_NAME = "vantrel";
inline constexpr std::string_view APP_VERSION = "v" VANTREL_VERSION;
inline constexpr std::string_view PROJECT_ICON = "vt.ico";

// The display name: underscores become blanks, each word capitalised ("Vantrel").
std::string app_display_name(std::string_view project_name = PROJECT_NAME);
