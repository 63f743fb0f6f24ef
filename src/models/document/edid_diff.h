#pragma once
// A field-aware comparison of two documents, for `vantrel-cli diff`: the
// nodes whose text changed, the nodes only one of them has, and the changed
// bytes that none of those accounts for. Nodes are matched as their paths
// name them, except the blocks and a CTA block's data blocks, which are
// matched by kind and order: a data block deleted is one node only in A,
// and the blocks behind it, moved with their bytes unchanged, differ in
// nothing.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "document/edid_data.h"

namespace vantrel {

// A node both documents have, whose display text differs.
struct NodeChange {
    std::string path;
    std::string old_display;
    std::string new_display;
    // Where the node lies in each document; a length change moves later nodes.
    std::size_t a_offset = 0;
    std::size_t a_length = 0;
    std::size_t b_offset = 0;
    std::size_t b_length = 0;
};

// A node whose path the other document lacks; only the top of such a subtree
// is listed, not every node below it.
struct LoneNode {
    std::string path;
    std::string display;
    std::size_t offset = 0;
    std::size_t length = 0;
};

// A node both documents have with the same bytes at another offset (the
// blocks behind a deleted data block, say); only the top of such a subtree.
// Not a difference: listed so that every changed byte has its entry.
struct MovedNode {
    std::string path;  // in the first document
    std::size_t a_offset = 0;
    std::size_t b_offset = 0;
    std::size_t length = 0;
};

// Changed bytes that no listed node accounts for: behind the parsed blocks,
// where no leaf lies, or inside a leaf whose text did not change. Changes
// at most RUN_GAP_BYTES apart join one run, so a run may hold equal bytes
// between its first and last, which both differ.
struct ByteRun {
    std::size_t offset = 0;
    std::size_t length = 0;
    // How many of the run's bytes differ (all of them where one document ends before the run).
    std::size_t differing = 0;
    // The run's first bytes in each document, at most RUN_SHOWN_BYTES; empty
    // in a document that ends before the run.
    Bytes a;
    Bytes b;
    // The path of the innermost node that alone covers the run, in the first
    // document, else in the second; empty behind the parsed blocks of both.
    std::string field;
};

// Changed bytes behind the first MAX_BYTE_RUNS runs, counted and not listed.
struct MoreByteRuns {
    std::size_t runs = 0;
    std::size_t differing = 0;
    // From the first changed byte of the first such run to the last changed byte.
    std::size_t offset = 0;
    std::size_t length = 0;
};

inline constexpr std::size_t RUN_GAP_BYTES = 16;
inline constexpr std::size_t RUN_SHOWN_BYTES = 16;
inline constexpr std::size_t MAX_BYTE_RUNS = 64;

struct EdidDiff {
    std::vector<NodeChange> changed;
    std::vector<LoneNode> only_in_a;
    std::vector<LoneNode> only_in_b;
    std::vector<MovedNode> moved;
    // At most MAX_BYTE_RUNS, in byte order; `more_bytes` counts the rest.
    std::vector<ByteRun> bytes;
    std::optional<MoreByteRuns> more_bytes;

    // Every changed byte lies in a changed leaf, a lone node, a moved node, a
    // byte run or the counted rest; a node moves only where another changed
    // or went, so equal bytes and an empty diff go together.
    [[nodiscard]] bool empty() const {
        return changed.empty() && only_in_a.empty() && only_in_b.empty() && bytes.empty() && !more_bytes;
    }
};

// Memory and result stay in proportion to what differs in the parsed blocks,
// however large the bytes behind them.
[[nodiscard]] EdidDiff diff_documents(const EdidData& a, const EdidData& b);

}  // namespace vantrel
