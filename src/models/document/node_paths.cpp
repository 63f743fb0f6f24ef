#include "document/node_paths.h"

#include <fmt/format.h>

#include <iterator>

namespace vantrel {

void NodePaths::append_path(std::string& path, std::span<const EdidField* const> siblings, std::size_t i) {
    const std::string_view name = siblings[i]->name;
    if (!path.empty()) path += PATH_SEPARATOR;
    path += name;
    // Sibling lists are short (a block's items, or the blocks themselves):
    // a scan costs less than a table.
    std::size_t before = 0, total = 0;
    for (std::size_t k = 0; k < siblings.size(); ++k) {
        if (siblings[k]->name != name) continue;
        ++total;
        if (k < i) ++before;
    }
    if (total > 1) fmt::format_to(std::back_inserter(path), " [{}]", before + 1);
}

void NodePaths::add_siblings(std::span<const EdidField* const> siblings, const std::string& prefix) {
    for (std::size_t i = 0; i < siblings.size(); ++i) {
        std::string path = prefix;
        append_path(path, siblings, i);
        // Pre-order: the node, then its subtree. entries_ grows below, so
        // the path is copied for the children rather than referenced.
        entries_.push_back({siblings[i], path});
        add_siblings(siblings[i]->children, path);
    }
}

NodePaths::NodePaths(const EdidData& doc) {
    add_siblings(doc.roots(), {});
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
