#include "blocks/extension_blocks.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blocks/cta/cta_parser.h"
#include "document/edid_document.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;

namespace {

std::vector<std::string> child_names(const EdidField& node) {
    std::vector<std::string> names;
    for (const EdidField* c : node.children) names.emplace_back(c->name);
    return names;
}

// Depth-first search that tries a node before its children, so it can return the starting node
// itself and gives the first match in tree order, or null. `pred` is a plain function pointer, so
// a lambda passed here must capture nothing.
const EdidField* find_node(const EdidField& node, bool (*pred)(const EdidField&)) {
    if (pred(node)) return &node;
    for (const EdidField* c : node.children)
        if (const EdidField* found = find_node(*c, pred)) return found;
    return nullptr;
}

struct KindCase {
    std::uint8_t tag;
    std::string_view root;
    std::string_view tag_display;
    // The kind's short name, as it stands behind the plus sign in the summary.
    std::string_view summary_name;
};

class ExtensionKinds : public ::testing::TestWithParam<KindCase> {};

// A block of each tag, its payload made to look like a CTA block's (a DTD
// offset of 4 and a timing from byte 4): only a CTA block reads it as one.
TEST_P(ExtensionKinds, PickTheDecoderByTag) {
    const KindCase& c = GetParam();
    Bytes block = make_cta_block(4);
    const Bytes dtd = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                       0x2C, 0x45, 0x00, 0x0F, 0x28, 0x21, 0x00, 0x00, 0x1E};
    // The descriptor's 18 bytes fill bytes 4 to 21 of the block.
    std::copy(dtd.begin(), dtd.end(), block.begin() + 4);
    block[0] = c.tag;
    // Must follow the last change to the block, or the "(Valid)" expected below would not hold.
    fix_checksum(block, 0);
    const EdidData doc = load_edid_document(std::make_shared<Bytes>(make_edid({block})));
    ASSERT_EQ(doc.extension_blocks.size(), 1u);
    const EdidField& root = *doc.extension_blocks[0];
    EXPECT_EQ(root.name, c.root);
    // The kind can be found back from the root node alone, without the tag byte.
    EXPECT_EQ(extension_kind_of_root(root).short_name, c.summary_name);
    EXPECT_TRUE(build_summary(*doc.base_block, doc.extension_blocks).ends_with("+ " + std::string(c.summary_name)));
    ASSERT_FALSE(root.children.empty());
    EXPECT_EQ(root.children.front()->name, "Extension Tag");
    EXPECT_EQ(root.children.front()->display_value, c.tag_display);
    EXPECT_EQ(root.children.back()->name, "Checksum");
    EXPECT_EQ(root.children.back()->display_value.ends_with("(Valid)"), true);
    // No invented timing outside a CTA block.
    EXPECT_EQ(find_node(root, [](const EdidField& n) { return n.name == "Detailed Timing Descriptors"; }) != nullptr,
              c.tag == CTA_EXTENSION_TAG);
}

// 0x00 and 0x1A have no kind of their own: they share the "Unknown" root but still show their tag.
// The tests are named by tag because names must be unique and may not hold the spaces and hyphens
// of the kind names.
INSTANTIATE_TEST_SUITE_P(
    Tags, ExtensionKinds,
    ::testing::Values(KindCase{0x02, "CTA-861 Extension Block", "0x02 (CTA-861)", "CTA-861"},
                      KindCase{0x10, "VTB Extension Block", "0x10 (VTB)", "VTB"},
                      KindCase{0x40, "DI Extension Block", "0x40 (DI)", "DI"},
                      KindCase{0x50, "Localized String Extension Block", "0x50 (Localized String)", "Localized String"},
                      KindCase{0x60, "DPVL Extension Block", "0x60 (DPVL)", "DPVL"},
                      KindCase{0x70, "DisplayID Extension Block", "0x70 (DisplayID)", "DisplayID"},
                      KindCase{0xF0, "Block Map", "0xF0 (Block Map)", "Block Map"},
                      KindCase{0xFF, "Manufacturer Extension Block", "0xFF (Manufacturer)", "Manufacturer"},
                      KindCase{0x00, "Unknown Extension Block", "0x00 (Unknown)", "Unknown"},
                      KindCase{0x1A, "Unknown Extension Block", "0x1A (Unknown)", "Unknown"}),
    [](const auto& param) { return fmt::format("Tag{:02X}", param.param.tag); });

TEST(ExtensionKinds, RawBlocksHoldTheirPayloadAsBytes) {
    Bytes block(128, 0);
    block[0] = 0x40;
    for (std::size_t i = 1; i < 127; ++i) block[i] = static_cast<std::uint8_t>(i);
    fix_checksum(block, 0);
    const Bytes edid = make_edid({block});
    const FieldPtr root = parse_extension_block(edid, 128);
    ASSERT_EQ(child_names(*root), (std::vector<std::string>{"Extension Tag", "Payload", "Checksum"}));
    const EdidField& payload = *root->children[1];
    // The payload is the block without its tag and checksum: it starts at 128 + 1 = 129 and has
    // 128 - 2 = 126 bytes.
    EXPECT_EQ(payload.byte_offset, 129u);
    EXPECT_EQ(payload.byte_length, 126u);
    EXPECT_EQ(payload.value, Value(Bytes(block.begin() + 1, block.begin() + 127)));
    EXPECT_TRUE(payload.display_value.starts_with("01 02 03"));
    EXPECT_TRUE(payload.display_value.ends_with("7D 7E"));
}

TEST(ExtensionKinds, SummaryNamesEveryBlockByItsKind) {
    const Bytes edid = make_edid({make_cta_block(4), make_displayid_block(0x12, {}), make_cta_block(4)});
    const EdidData doc = load_edid_document(std::make_shared<Bytes>(edid));
    // Names follow the order of the blocks, and a kind that occurs twice is named twice.
    EXPECT_TRUE(build_summary(*doc.base_block, doc.extension_blocks).ends_with("+ CTA-861, DisplayID, CTA-861"));
}

TEST(BlockMap, ListsTheTagOfEachBlockItCovers) {
    Bytes map(128, 0);
    map[0] = 0xF0;
    map[1] = 0x02;
    map[2] = 0x70;
    // Byte i of the map stands for the block i places behind the map. The map is block 1 here, so
    // byte 4 stands for block 5, and byte 3 stays zero.
    map[4] = 0x40;  // block 5, behind an unused entry
    fix_checksum(map, 0);
    const Bytes edid = make_edid({map});
    const FieldPtr root = parse_extension_block(edid, 128);
    // Block 4 gets no node, as its entry is zero. The zeros behind the last used entry are
    // gathered in one node.
    ASSERT_EQ(child_names(*root), (std::vector<std::string>{"Extension Tag", "Block 2", "Block 3", "Block 5",
                                                            "Unused Entries", "Checksum"}));
    EXPECT_EQ(root->children[1]->display_value, "0x02 (CTA-861)");
    EXPECT_EQ(root->children[1]->byte_offset, 129u);
    EXPECT_EQ(root->children[2]->display_value, "0x70 (DisplayID)");
    EXPECT_EQ(root->children[3]->display_value, "0x40 (DI)");
    EXPECT_EQ(root->children[3]->value, Value(0x40));
    // The last used entry is byte 4, so the unused ones run from byte 5 to byte 126: offset 128 +
    // 5 = 133, length 122. The gap at byte 3 is not counted.
    EXPECT_EQ(root->children[4]->byte_offset, 133u);
    EXPECT_EQ(root->children[4]->byte_length, 122u);

    // The second block map of a long EDID, in block 128, lists blocks 129 on.
    Bytes far(128 * 129, 0);
    std::copy(map.begin(), map.end(), far.begin() + 128 * 128);
    // The same map bytes give other numbers here, 128 + 1 = 129 for byte 1, so the numbering
    // depends on the offset passed in. The zeroed blocks before it don't matter to the parser.
    EXPECT_EQ(parse_extension_block(far, 128 * 128)->children[1]->name, "Block 129");
}

// The CTA edits recognise their nodes by kind, and only in a CTA-861 block:
// the same data blocks carried in DisplayID, of the same kinds, are not theirs.
TEST(ExtensionKinds, CtaNodesCountOnlyInCtaBlocks) {
    const Bytes vdb = {0x81, 0x00, 0x03, 0x42, 0x10, 0x04};  // CTA DisplayID block: a video data block of VIC 16, 4
    const Bytes edid = make_edid({make_cta_block(7, {0x42, 0x10, 0x04}), make_displayid_block(0x12, vdb)});
    const EdidData doc = load_edid_document(std::make_shared<Bytes>(edid));
    ASSERT_EQ(doc.extension_blocks.size(), 2u);
    const auto named_vdb = [](const EdidField& n) { return n.is(NodeKind::video_data_block); };
    const EdidField* in_cta = find_node(*doc.extension_blocks[0], named_vdb);
    const EdidField* in_displayid = find_node(*doc.extension_blocks[1], named_vdb);
    ASSERT_NE(in_cta, nullptr);
    ASSERT_NE(in_displayid, nullptr);
    EXPECT_TRUE(in_cta_block(*in_cta));
    EXPECT_TRUE(is_video_data_block(*in_cta));
    EXPECT_TRUE(is_svd(*in_cta->children[0]));
    EXPECT_FALSE(in_cta_block(*in_displayid));
    EXPECT_FALSE(is_video_data_block(*in_displayid));
    EXPECT_FALSE(is_svd(*in_displayid->children[0]));
    EXPECT_FALSE(in_cta_block(*doc.base_block));
}

// Over the real EDIDs: every announced block gets the root of its tag, and
// only CTA blocks carry the CTA nodes the edits act on.
TEST(ExtensionKinds, CorpusBlocksGetTheRootsOfTheirTags) {
    std::size_t non_cta = 0;
    for (const auto& file : corpus_files()) {
        SCOPED_TRACE(file.filename().string());
        const auto raw = std::make_shared<Bytes>(read_bytes(file));
        const EdidData doc = load_edid_document(raw);
        for (const FieldPtr& ext : doc.extension_blocks) {
            const std::uint8_t tag = (*raw)[ext->byte_offset];
            EXPECT_EQ(ext->name, extension_kind(tag).root_name);
            if (tag == CTA_EXTENSION_TAG) continue;
            ++non_cta;
            EXPECT_EQ(find_node(*ext,
                                [](const EdidField& n) {
                                    return is_video_data_block(n) || is_dtd_group(n) || is_capabilities(n) ||
                                           n.is(NodeKind::cta_dtd);
                                }),
                      nullptr);
        }
    }
    EXPECT_GE(non_cta, 20u);
}

}  // namespace
