#pragma once
// One way to name a node, shared by dump --json, set, diff and check: the
// names from the root down joined by " > ", with " [n]" (1-based) after a
// name that more than one sibling carries. The roots of one document count
// as siblings: "CTA-861 Extension Block [2] > Checksum".

#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "document/edid_data.h"

namespace vantrel {

inline constexpr std::string_view PATH_SEPARATOR = " > ";

class NodePaths {
public:
    struct Entry {
        const EdidField* node;
        std::string path;
    };

    // The document must outlive this object.
    explicit NodePaths(const EdidData& doc);
    NodePaths(const NodePaths&) = delete;
    NodePaths& operator=(const NodePaths&) = delete;

    // Every node of the document, roots in order, each tree depth-first.
    const std::vector<Entry>& entries() const { return entries_; }
    // The node's path; empty for a node of another document.
    [[nodiscard]] std::string_view of(const EdidField& node) const;
    // The node at `path`, or nullptr.
    [[nodiscard]] const EdidField* find(std::string_view path) const;

    // Appends to `path`, the path of their parent (empty for roots), the
    // path of siblings[i]: the rule above, for a reader that walks the tree
    // itself (dump --json).
    static void append_path(std::string& path, std::span<const EdidField* const> siblings, std::size_t i);

private:
    void add_siblings(std::span<const EdidField* const> siblings, const std::string& prefix);
    std::vector<Entry> entries_;
    std::unordered_map<const EdidField*, std::size_t> by_node_;
    std::unordered_map<std::string_view, std::size_t> by_path_;
};

}  // namespace vantrel
