#include "document/node_paths.h"

#include <fmt/format.h>

namespace vantrel {

NodePaths::NodePaths(const EdidData& doc) {
    add_siblings(doc.roots(), {});
    by_node_.reserve(entries_.size());
    by_path_.reserve(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        by_node_.emplace(entries_[i].node, i);
        by_path_.emplace(entries_[i].path, i);
    }
}

void NodePaths::add_siblings(const std::vector<const EdidField*>& siblings, const std::string& prefix) {
    std::unordered_map<std::string_view, int> total;
    for (const EdidField* s : siblings) ++total[s->name];
    std::unordered_map<std::string_view, int> seen;
    for (const EdidField* s : siblings) {
        std::string path = prefix;
        if (!path.empty()) path += PATH_SEPARATOR;
        path += s->name;
        if (total[s->name] > 1) path += fmt::format(" [{}]", ++seen[s->name]);
        // Pre-order: the node, then its subtree. entries_ grows below, so
        // the path is copied for the children rather than referenced.
        entries_.push_back({s, path});
        const std::vector<const EdidField*> children(s->children.begin(), s->children.end());
        add_siblings(children, path);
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
