#pragma once
// Conformance check of a loaded EDID against VESA E-EDID 1.3/1.4, CTA-861
// and DisplayID. The rules read the document's bytes as the standards do; the
// field tree only names where a finding lies.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/edid_data.h"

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

class CheckContext;

struct CheckRule {
    std::string_view id;
    Severity severity;
    std::string_view checks;  // one line: what the rule checks
    // Adds this rule's findings through the context.
    void (*test)(CheckContext&);
};

// Ordered by identifier; every identifier is unique.
extern const std::array<CheckRule, 41> CHECK_RULES;

// The rule with identifier `id`, or nullptr.
const CheckRule* find_check_rule(std::string_view id);

// Every rule over `doc`; the findings in byte order (block, then first byte,
// a finding without bytes first in its block), rules in table order where
// the bytes tie. Never throws on the content of the bytes.
std::vector<Finding> check_edid(const EdidData& doc);

// How many findings of each severity: "2 errors, 5 warnings, 1 note", only
// the severities found, in that order; "No problems found" for none.
std::string count_findings(const std::vector<Finding>& findings);

// One line without newline: "FILE: severity [id] 0xSTART-0xEND path: message",
// START and END as four upper-case hex digits. Without bytes the range and its
// blank go ("FILE: severity [id] path: message"); without a path the path and
// its blank go ("FILE: severity [id] 0xSTART-0xEND: message").
std::string format_finding(std::string_view file, const Finding& finding);

}  // namespace vantrel
