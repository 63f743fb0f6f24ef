#include "node_paths.h"

#include <fmt/format.h>

#include <span>

namespace vantrel {

namespace {

void add_siblings(std::vector<NodePaths::Entry>& entries, std::span<const EdidField* const> siblings,
                  const std::string& prefix) {
    // How many siblings carry each name, and how many of them came before.
    // Most sibling lists are a few nodes, where a scan costs less than a table.
    constexpr std::size_t SCANNED = 32;
    std::unordered_map<std::string_view, std::size_t> total, seen;
    if (siblings.size() > SCANNED)
        for (const EdidField* s : siblings) ++total[s->name];
    const auto count_named = [](std::span<const EdidField* const> list, std::string_view name) {
        std::size_t n = 0;
        for (const EdidField* s : list) n += s->name == name ? 1 : 0;
        return n;
    };
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        const EdidField* s = siblings[i];
        std::string path = prefix;
        if (!path.empty()) path += PATH_SEPARATOR;
        path += s->name;
        if (siblings.size() > SCANNED) {
            if (total[s->name] > 1) path += fmt::format(" [{}]", ++seen[s->name]);
        } else if (count_named(siblings, s->name) > 1) {
            path += fmt::format(" [{}]", count_named(siblings.first(i), s->name) + 1);
        }
        // Pre-order: the node, then its subtree.
        entries.push_back({s, path});
        add_siblings(entries, s->children, path);
    }
}

}  // namespace

std::vector<NodePaths::Entry> NodePaths::in_order(const EdidData& doc) {
    std::vector<Entry> entries;
    const std::vector<const EdidField*> roots = doc.roots();
    add_siblings(entries, roots, {});
    return entries;
}

NodePaths::NodePaths(const EdidData& doc) : entries_(in_order(doc)) {
    by_node_.reserve(entries_.size());
    by_path_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        by_node_.emplace(entries_[i].node, i);
        by_path_.emplace(entries_[i].path, i);
    }
}

std::string_view NodePaths::of(const EdidField& node) const {
    const auto it = by_node_.find(&node);
    return it == by_node_.end() ? std::string_view() : std::string_view(entries_[it->second].path);
}

const EdidField* NodePaths::find(std::string_view path) const {
    const auto it = by_path_.find(path);
    return it == by_path_.end() ? nullptr : entries_[it->second].node;
}

}  // namespace vantrel
