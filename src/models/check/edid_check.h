#pragma once
// Conformance check of a loaded EDID against VESA E-EDID 1.3/1.4, CTA-861
// and DisplayID. The rules read the document's bytes as the standards do; the
// field tree only names where a finding lies.

#include <array>
#include <string_view>
#include <vector>

#include "check/findings.h"
#include "document/edid_data.h"

namespace vantrel {

class CheckContext;

struct CheckRule {
    std::string_view id;
    Severity severity;
    std::string_view checks;  // one line: what the rule checks
    // Adds this rule's findings through the context.
    void (*test)(CheckContext&);
};

// Ordered by identifier; every identifier is unique.
extern const std::array<CheckRule, 40> CHECK_RULES;

// The rule with identifier `id`, or nullptr.
const CheckRule* find_check_rule(std::string_view id);

// Every rule over `doc`; the findings in byte order (block, then first byte,
// a finding without bytes first in its block), rules in table order where
// the bytes tie. Never throws on the content of the bytes.
std::vector<Finding> check_edid(const EdidData& doc);

}  // namespace vantrel
