#pragma once
// A field-aware comparison of two documents, for `vantrel-cli diff`: the
// nodes whose text changed, the nodes only one of them has (matched by node
// path), and the changed bytes that none of those accounts for.

#include <cstddef>
#include <string>
#include <vector>

#include "edid_model.h"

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

// Changed bytes that no listed node accounts for: behind the parsed blocks,
// where no leaf lies, or inside a leaf whose text did not change.
struct ByteRun {
    std::size_t offset = 0;
    std::size_t length = 0;
    // The run's bytes in each document; empty in a document that ends before it.
    Bytes a;
    Bytes b;
    // The path of the innermost node that alone covers the run, in the first
    // document, else in the second; empty behind the parsed blocks of both.
    std::string field;
};

struct EdidDiff {
    std::vector<NodeChange> changed;
    std::vector<LoneNode> only_in_a;
    std::vector<LoneNode> only_in_b;
    std::vector<ByteRun> bytes;

    // Every changed byte lies in a changed leaf, a lone node or a byte run,
    // so equal bytes and an empty diff go together.
    bool empty() const { return changed.empty() && only_in_a.empty() && only_in_b.empty() && bytes.empty(); }
};

EdidDiff diff_documents(const EdidData& a, const EdidData& b);

}  // namespace vantrel
