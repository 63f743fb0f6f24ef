/*
 * Writes diagnostic lines to standard error: log() drops levels below the threshold, then has
 * format_line() build the text from the local time.
 */
#include "diagnostics.h"

#include <fmt/format.h>

#include <cstdio>

namespace vantrel::diag {

namespace {
constexpr Level THRESHOLD = Level::info;
}

std::string_view level_name(Level level) {
    switch (level) {
        case Level::debug:
            return "DEBUG";
        case Level::info:
            return "INFO";
        case Level::warning:
            return "WARNING";
        case Level::error:
            return "ERROR";
        case Level::critical:
            return "CRITICAL";
    }
    // Reached only by a value that is none of the enumerators, such as a cast integer.
    return "INFO";
}

std::string format_line(const std::tm& t, Level level, std::string_view channel, std::string_view message) {
    return fmt::format("{:02}:{:02}:{:02} {}:{}: {}", t.tm_hour, t.tm_min, t.tm_sec, level_name(level), channel,
                       message);
}

void log(Level level, std::string_view channel, std::string_view message) {
    // Debug is 10 and the threshold 20, so debug messages end here, before any formatting.
    if (static_cast<int>(level) < static_cast<int>(THRESHOLD)) return;
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    std::string line = format_line(local, level, channel, message);
    line.push_back('\n');
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

}  // namespace vantrel::diag
