// The check of a document: every rule of the table over the bytes, the
// findings in byte order, each named by the node that covers its bytes.
#include "check/edid_check.h"

#include <algorithm>
#include <span>

#include "check/check_context.h"
#include "document/node_paths.h"
#include "layout/edid_layout.h"

namespace vantrel {

namespace {

void attach_paths(const EdidData& doc, std::vector<Finding>& pending) {
    // The root of each parsed block by block index.
    std::vector<const EdidField*> roots;
    for (const EdidField* root : doc.roots()) {
        const std::size_t block = root->byte_offset / BLOCK_SIZE;
        if (roots.size() <= block) roots.resize(block + 1);
        roots[block] = root;
    }
    std::optional<NodePaths> paths;  // built once, and only when some finding lies in a parsed block
    for (Finding& f : pending) {
        if (!f.first || f.block >= roots.size() || !roots[f.block]) continue;
        const EdidField* node = node_holding(*roots[f.block], *f.first, *f.last);
        if (!node) continue;
        if (!paths) paths.emplace(doc);
        f.path = std::string(paths->of(*node));
    }
}

}  // namespace

std::vector<Finding> check_edid(const EdidData& doc) {
    std::vector<Finding> out;
    if (!doc.raw) return out;
    const std::span<const std::uint8_t> raw(*doc.raw);
    if (raw.size() < BLOCK_SIZE) {
        const CheckRule* rule = find_check_rule("edid.missing_blocks");
        Finding f{rule->severity,
                  rule->id,
                  0,
                  {},
                  {},
                  {},
                  fmt::format("the base block needs 128 bytes, the buffer holds {}", raw.size())};
        if (!raw.empty()) {
            f.first = 0;
            f.last = raw.size() - 1;
        }
        out.push_back(std::move(f));
        return out;
    }

    CheckContext context(raw);
    for (const CheckRule& rule : CHECK_RULES) {
        context.rule = &rule;
        rule.test(context);
    }
    auto& pending = context.pending;
    const auto key = [](const Finding& f) { return std::pair(f.block, f.first.value_or(f.block * BLOCK_SIZE)); };
    std::stable_sort(pending.begin(), pending.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    attach_paths(doc, pending);
    out.reserve(pending.size());
    for (Finding& f : pending) out.push_back(std::move(f));
    return out;
}

}  // namespace vantrel
