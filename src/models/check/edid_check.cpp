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

// The most specific node whose bytes cover [first, last]: a child is taken
// when it is narrower than its parent and no sibling covers the same bytes,
// or when it carries the name the finding is about.
const EdidField* covering_node(const EdidField& root, std::size_t first, std::size_t last, std::string_view about) {
    const auto covers = [&](const EdidField& n) {
        return n.byte_offset <= first && last < n.byte_offset + n.byte_length;
    };
    if (!covers(root)) return nullptr;
    const EdidField* node = &root;
    for (;;) {
        const EdidField* next = nullptr;
        bool tied = false;
        for (const EdidField* child : node->children) {
            if (!covers(*child)) continue;
            if (!about.empty() && child->name == about) {
                next = child;
                tied = false;
                break;
            }
            if (child->byte_length >= node->byte_length) continue;
            if (!next || child->byte_length < next->byte_length) {
                next = child;
                tied = false;
            } else if (child->byte_offset == next->byte_offset && child->byte_length == next->byte_length) {
                tied = true;
            }
        }
        if (!next || tied) return node;
        node = next;
    }
}

void attach_paths(const EdidData& doc, std::vector<CheckContext::Pending>& pending) {
    // The root of each parsed block by block index.
    std::vector<const EdidField*> roots;
    for (const EdidField* root : doc.roots()) {
        const std::size_t block = root->byte_offset / BLOCK_SIZE;
        if (roots.size() <= block) roots.resize(block + 1);
        roots[block] = root;
    }
    std::optional<NodePaths> paths;  // built once, and only when some finding lies in a parsed block
    for (auto& [f, about] : pending) {
        if (!f.first || f.block >= roots.size() || !roots[f.block]) continue;
        const EdidField* node = covering_node(*roots[f.block], *f.first, *f.last, about);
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
    const auto key = [](const CheckContext::Pending& p) {
        return std::pair(p.finding.block, p.finding.first.value_or(p.finding.block * BLOCK_SIZE));
    };
    std::stable_sort(pending.begin(), pending.end(), [&](const auto& a, const auto& b) { return key(a) < key(b); });
    attach_paths(doc, pending);
    out.reserve(pending.size());
    for (auto& p : pending) out.push_back(std::move(p.finding));
    return out;
}

}  // namespace vantrel
