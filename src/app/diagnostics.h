#pragma once
// Diagnostic lines on standard error: "HH:MM:SS LEVEL:Channel: message", at
// the information level and above. Nothing is written in ordinary use.

#include <ctime>
#include <string>
#include <string_view>

namespace vantrel::diag {

enum class Level { debug = 10, info = 20, warning = 30, error = 40, critical = 50 };

inline constexpr std::string_view CHANNEL_APP = "Vantrel";
inline constexpr std::string_view CHANNEL_BASE_UTILITIES = "Base Utilities";

std::string_view level_name(Level level);
// One line, without the line break.
std::string format_line(const std::tm& local_time, Level level, std::string_view channel, std::string_view message);
// Writes the line with the current local time, when `level` is at or above the threshold.
void log(Level level, std::string_view channel, std::string_view message);

}  // namespace vantrel::diag
