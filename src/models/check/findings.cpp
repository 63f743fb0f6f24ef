#include "check/findings.h"

#include <fmt/format.h>

#include <iterator>

namespace vantrel {

std::string_view severity_name(Severity severity) {
    switch (severity) {
        case Severity::error:
            return "error";
        case Severity::warning:
            return "warning";
        case Severity::note:
            return "note";
    }
    return "error";
}

std::string count_findings(const std::vector<Finding>& findings) {
    std::size_t counts[3] = {};
    for (const Finding& f : findings) ++counts[static_cast<std::size_t>(f.severity)];
    static constexpr std::string_view NAMES[3] = {"error", "warning", "note"};
    std::string out;
    for (std::size_t i = 0; i < 3; ++i) {
        if (counts[i] == 0) continue;
        if (!out.empty()) out += ", ";
        out += fmt::format("{} {}{}", counts[i], NAMES[i], counts[i] == 1 ? "" : "s");
    }
    return out.empty() ? "No problems found" : out;
}

std::string format_finding(std::string_view file, const Finding& f) {
    std::string line = fmt::format("{}: {} [{}]", file, severity_name(f.severity), f.id);
    if (f.first && f.last) fmt::format_to(std::back_inserter(line), " 0x{:04X}-0x{:04X}", *f.first, *f.last);
    if (!f.path.empty()) {
        line += ' ';
        line += f.path;
    }
    line += ": ";
    line += f.message;
    return line;
}

}  // namespace vantrel
