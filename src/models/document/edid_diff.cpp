#include "document/edid_diff.h"

#include <algorithm>
#include <span>
#include <unordered_map>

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

bool same_bytes(const EdidField& x, const EdidField& y) {
    return std::equal(x.raw_bytes.begin(), x.raw_bytes.end(), y.raw_bytes.begin(), y.raw_bytes.end());
}

// Which node of B is which node of A. Siblings pair as their paths name
// them (the same name, the k-th of that name with the k-th); the blocks and
// the data blocks of a CTA block pair by kind and name in order, the
// pairing that keeps the most pairs, those with the same bytes first.
class Counterparts {
public:
    Counterparts(const EdidData& a, const EdidData& b) {
        const std::vector<const EdidField*> roots_a = a.roots(), roots_b = b.roots();
        pair_in_order(roots_a, roots_b);
    }
    const EdidField* in_b(const EdidField& a) const { return lookup(a_to_b_, a); }
    const EdidField* in_a(const EdidField& b) const { return lookup(b_to_a_, b); }

private:
    using Siblings = std::span<const EdidField* const>;
    static const EdidField* lookup(const std::unordered_map<const EdidField*, const EdidField*>& m,
                                   const EdidField& n) {
        const auto it = m.find(&n);
        return it == m.end() ? nullptr : it->second;
    }
    void pair(const EdidField& a, const EdidField& b) {
        a_to_b_.emplace(&a, &b);
        b_to_a_.emplace(&b, &a);
        if (a.is(NodeKind::data_blocks) && b.is(NodeKind::data_blocks))
            pair_in_order(a.children, b.children);
        else
            pair_by_name(a.children, b.children);
    }
    void pair_by_name(Siblings a, Siblings b) {
        std::vector<bool> taken(b.size(), false);
        for (const EdidField* x : a)
            for (std::size_t j = 0; j < b.size(); ++j)
                if (!taken[j] && b[j]->name == x->name) {
                    taken[j] = true;
                    pair(*x, *b[j]);
                    break;
                }
    }
    // An alignment of the two sequences: 2 for a pair with the same bytes, 1
    // for one of the same kind and name only.
    void pair_in_order(Siblings a, Siblings b) {
        auto score = [&](std::size_t i, std::size_t j) -> unsigned {
            if (a[i]->kind != b[j]->kind || a[i]->name != b[j]->name) return 0;
            return same_bytes(*a[i], *b[j]) ? 2 : 1;
        };
        const std::size_t n = a.size(), m = b.size();
        // best[i][j]: the best score of a[i..] with b[j..].
        std::vector<unsigned> best((n + 1) * (m + 1), 0);
        auto at = [&](std::size_t i, std::size_t j) -> unsigned& { return best[i * (m + 1) + j]; };
        for (std::size_t i = n; i-- > 0;)
            for (std::size_t j = m; j-- > 0;) {
                const unsigned s = score(i, j);
                at(i, j) = std::max({at(i + 1, j), at(i, j + 1), s > 0 ? s + at(i + 1, j + 1) : 0u});
            }
        for (std::size_t i = 0, j = 0; i < n && j < m;) {
            const unsigned s = score(i, j);
            if (s > 0 && at(i, j) == s + at(i + 1, j + 1)) {
                pair(*a[i++], *b[j++]);
            } else if (at(i, j) == at(i + 1, j)) {
                ++i;
            } else {
                ++j;
            }
        }
    }

    std::unordered_map<const EdidField*, const EdidField*> a_to_b_, b_to_a_;
};

// Nodes of `from` without a counterpart, the top of each such subtree only.
template <class Find>
std::vector<LoneNode> lone_nodes(const NodePaths& from, Find counterpart, std::vector<bool>& accounted) {
    std::vector<LoneNode> out;
    for (const auto& [node, path] : from.entries()) {
        if (counterpart(*node) != nullptr) continue;
        if (node->parent != nullptr && counterpart(*node->parent) == nullptr) continue;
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

    const Counterparts pairs(a, b);
    auto moved = [&](const EdidField& x, const EdidField& y) {
        return x.byte_offset != y.byte_offset && x.byte_length > 0 && same_bytes(x, y);
    };

    EdidDiff diff;
    for (const auto& [node, path] : paths_a.entries()) {
        const EdidField* other = pairs.in_b(*node);
        if (other == nullptr) continue;
        if (moved(*node, *other)) {
            // Its bytes, at both places, are accounted for; a node below it moved with it.
            mark(accounted, *node);
            mark(accounted, *other);
            const EdidField* up = node->parent;
            const EdidField* up_other = up ? pairs.in_b(*up) : nullptr;
            if (up_other == nullptr || !moved(*up, *up_other))
                diff.moved.push_back({path, node->byte_offset, other->byte_offset, node->byte_length});
        }
        if (node->display_value == other->display_value) continue;
        diff.changed.push_back({path, std::string(node->display_value), std::string(other->display_value),
                                node->byte_offset, node->byte_length, other->byte_offset, other->byte_length});
        // A changed group may hide a changed byte in a leaf whose text stayed;
        // only leaves speak for their bytes.
        if (node->is_leaf()) mark(accounted, *node);
        if (other->is_leaf()) mark(accounted, *other);
    }
    diff.only_in_a = lone_nodes(
        paths_a, [&](const EdidField& n) { return pairs.in_b(n); }, accounted);
    diff.only_in_b = lone_nodes(
        paths_b, [&](const EdidField& n) { return pairs.in_a(n); }, accounted);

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
