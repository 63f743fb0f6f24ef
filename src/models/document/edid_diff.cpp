#include "document/edid_diff.h"

#include <algorithm>

#include "document/node_paths.h"

namespace vantrel {

namespace {

// Marks the bytes of `node` that lie within `marks`.
void mark(std::vector<bool>& marks, const EdidField& node) {
    for (const ByteRange& r : node.byte_ranges()) {
        const std::size_t end = std::min(r.end(), marks.size());
        for (std::size_t i = r.offset; i < end; ++i) marks[i] = true;
    }
}

// The node that owns byte `i` (node_holding) in one document.
class ByteOwners {
public:
    explicit ByteOwners(const EdidData& doc) : roots_(doc.roots()) {
        for (const EdidField* root : roots_) parsed_end_ = std::max(parsed_end_, root->byte_offset + root->byte_length);
    }
    [[nodiscard]] const EdidField* at(std::size_t i) const {
        // Most of a large file lies behind its blocks.
        if (i >= parsed_end_) return nullptr;
        for (const EdidField* root : roots_)
            if (const EdidField* owner = node_holding(*root, i)) return owner;
        return nullptr;
    }

private:
    std::vector<const EdidField*> roots_;
    std::size_t parsed_end_ = 0;
};

// Nodes of `from` whose path `other` lacks, the top of each such subtree only.
std::vector<LoneNode> lone_nodes(const NodePaths& from, const NodePaths& other, std::vector<bool>& accounted) {
    std::vector<LoneNode> out;
    for (const auto& [node, path] : from.entries()) {
        if (other.find(path) != nullptr) continue;
        if (node->parent != nullptr && other.find(from.of(*node->parent)) == nullptr) continue;
        out.push_back({path, std::string(node->display_value), node->byte_offset, node->byte_length});
        mark(accounted, *node);
    }
    return out;
}

Bytes slice(const Bytes& raw, std::size_t offset, std::size_t length) {
    if (offset >= raw.size()) return {};
    const std::size_t end = std::min(offset + length, raw.size());
    return Bytes(raw.begin() + static_cast<std::ptrdiff_t>(offset), raw.begin() + static_cast<std::ptrdiff_t>(end));
}

}  // namespace

EdidDiff diff_documents(const EdidData& a, const EdidData& b) {
    const Bytes& raw_a = *a.raw;
    const Bytes& raw_b = *b.raw;
    const std::size_t size = std::max(raw_a.size(), raw_b.size());
    const std::size_t common = std::min(raw_a.size(), raw_b.size());
    const NodePaths paths_a(a), paths_b(b);
    std::vector<bool> accounted(size, false);

    EdidDiff diff;
    for (const auto& [node, path] : paths_a.entries()) {
        const EdidField* other = paths_b.find(path);
        if (other == nullptr || node->display_value == other->display_value) continue;
        diff.changed.push_back({path, std::string(node->display_value), std::string(other->display_value),
                                node->byte_offset, node->byte_length, other->byte_offset, other->byte_length});
        // A changed group may hide a changed byte in a leaf whose text stayed;
        // only leaves speak for their bytes.
        if (node->is_leaf()) mark(accounted, *node);
        if (other->is_leaf()) mark(accounted, *other);
    }
    diff.only_in_a = lone_nodes(paths_a, paths_b, accounted);
    diff.only_in_b = lone_nodes(paths_b, paths_a, accounted);

    const ByteOwners owners_a(a), owners_b(b);
    auto owner_at = [&](std::size_t i) -> std::string_view {
        if (const EdidField* owner = owners_a.at(i)) return paths_a.of(*owner);
        if (const EdidField* owner = owners_b.at(i)) return paths_b.of(*owner);
        return {};
    };
    auto differs = [&](std::size_t i) { return i >= common || raw_a[i] != raw_b[i]; };
    // A run takes the changes after its first that no entry accounts for,
    // while each is within RUN_GAP_BYTES of the last, the bytes between them
    // are equal, the node around them stays the same and both documents (or
    // only one) still hold them.
    for (std::size_t i = 0; i < size;) {
        if (accounted[i] || !differs(i)) {
            ++i;
            continue;
        }
        const std::string_view field = owner_at(i);
        const bool in_both = i < common;
        std::size_t last = i, differing = 1;
        for (std::size_t j = i + 1; j < size && j - last <= RUN_GAP_BYTES && (j < common) == in_both; ++j) {
            if (!differs(j)) continue;
            if (accounted[j] || owner_at(j) != field) break;
            last = j;
            ++differing;
        }
        const std::size_t length = last - i + 1;
        if (diff.bytes.size() < MAX_BYTE_RUNS) {
            const std::size_t shown = std::min(length, RUN_SHOWN_BYTES);
            diff.bytes.push_back(
                {i, length, differing, slice(raw_a, i, shown), slice(raw_b, i, shown), std::string(field)});
        } else {
            if (!diff.more_bytes) diff.more_bytes = MoreByteRuns{0, 0, i, 0};
            ++diff.more_bytes->runs;
            diff.more_bytes->differing += differing;
            diff.more_bytes->length = last + 1 - diff.more_bytes->offset;
        }
        i = last + 1;
    }
    return diff;
}

}  // namespace vantrel
