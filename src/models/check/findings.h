#pragma once
// What the check finds: a finding's severity, its rule, its bytes and node,
// and the lines the front ends print of findings.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vantrel {

enum class Severity { error, warning, note };

// "error", "warning", "note".
std::string_view severity_name(Severity severity);

struct Finding {
    Severity severity;
    std::string_view id;  // the rule's identifier, a view of CHECK_RULES
    std::size_t block;    // 0 for the base block
    // Absolute, inclusive; both set or both empty, always inside the buffer.
    std::optional<std::size_t> first, last;
    // NodePaths name of the most specific node covering the bytes (or the
    // node the finding is about); empty when no parsed node covers them.
    std::string path;
    std::string message;  // names the value found and the value expected
};

// How many findings of each severity: "2 errors, 5 warnings, 1 note", only
// the severities found, in that order; "No problems found" for none.
std::string count_findings(const std::vector<Finding>& findings);

// One line without newline: "FILE: severity [id] 0xSTART-0xEND path: message",
// START and END as four upper-case hex digits. Without bytes the range and its
// blank go ("FILE: severity [id] path: message"); without a path the path and
// its blank go ("FILE: severity [id] 0xSTART-0xEND: message").
std::string format_finding(std::string_view file, const Finding& finding);

}  // namespace vantrel
