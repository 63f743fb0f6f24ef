#include "tree/read_only.h"

#include <gtest/gtest.h>

#include <string>

#include "document/edid_document.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;

namespace {

// A base block with a 1920x1080 timing in its first slot, a CTA-861 block and
// a DisplayID 1.2 block.
EdidData three_blocks() {
    Bytes raw = make_edid({make_cta_block(4), make_displayid_block(0x12, {})});
    put(raw, 54,
        {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1E});
    return load_edid_document(std::make_shared<Bytes>(std::move(raw)));
}

const EdidField& root_of(const EdidData& doc, std::size_t block) {
    return block == 0 ? *doc.base_block : *doc.extension_blocks.at(block - 1);
}

// The node of `kind` whose bytes start at `byte`, depth-first.
const EdidField* node_of(const EdidField& node, NodeKind kind, std::size_t byte) {
    if (node.is(kind) && node.byte_offset == byte) return &node;
    for (const EdidField* child : node.children)
        if (const EdidField* found = node_of(*child, kind, byte)) return found;
    return nullptr;
}

TEST(ReadOnly, TheReasonFollowsTheNodesKind) {
    struct Case {
        std::size_t block;
        NodeKind kind;
        std::size_t byte;  // the node's first byte, where a block has several of the kind
        std::string reason;
    };
    const Case cases[] = {
        {0, NodeKind::header, 0, "it is the fixed header that starts every EDID"},
        {0, NodeKind::checksum, 127,
         "it is the block's checksum, computed from its bytes, and every edit keeps it right"},
        {1, NodeKind::checksum, 255,
         "it is the block's checksum, computed from its bytes, and every edit keeps it right"},
        {1, NodeKind::extension_tag, 128, "it is the tag that says what kind of block this is"},
        {2, NodeKind::extension_tag, 256, "it is the tag that says what kind of block this is"},
        // Where the CTA block's timings start, and how long the DisplayID section is.
        {1, NodeKind::layout_value, 130,
         "it is computed from where the block's data lies, and the edits that add or remove data keep it right"},
        {2, NodeKind::layout_value, 258,
         "it is computed from where the block's data lies, and the edits that add or remove data keep it right"},
        {2, NodeKind::section_checksum, 256 + 5 + 121,
         "it is the section's checksum, computed from its bytes, and every edit keeps it right"},
        {0, NodeKind::timing_detail, 54, "it is part of a detailed timing: Edit Timing... on the timing changes it"},
        {0, NodeKind::descriptor_slots, 54, "it is a group: edit the fields under it"},
        {1, NodeKind::cta_value, 129, "no editor takes its value yet; its bytes can be changed in the hex view"},
    };
    const EdidData doc = three_blocks();
    for (const Case& c : cases) {
        SCOPED_TRACE("block " + std::to_string(c.block) + ", byte " + std::to_string(c.byte));
        const EdidField* node = node_of(root_of(doc, c.block), c.kind, c.byte);
        ASSERT_NE(node, nullptr);
        ASSERT_FALSE(node->can_edit());
        EXPECT_EQ(read_only_reason(*node), c.reason);
    }
}

TEST(ReadOnly, AnEditableNodeHasNoReasonAndTheMessageNamesTheNode) {
    const EdidData doc = three_blocks();
    const EdidField* id = doc.base_block->find(NodeKind::manufacturer_id);
    ASSERT_NE(id, nullptr);
    ASSERT_TRUE(id->can_edit());
    EXPECT_EQ(read_only_reason(*id), "");
    EXPECT_EQ(cannot_edit_message("Header", *doc.base_block->find(NodeKind::header)),
              "Header cannot be edited: it is the fixed header that starts every EDID");
}

}  // namespace
