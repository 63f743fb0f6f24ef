#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "blocks/base_block_parser.h"
#include "document/edid_data.h"
#include "document/edid_document.h"
#include "layout/displayid_layout.h"
#include "layout/edid_layout.h"
#include "test_support.h"

using namespace vantrel;
using vantrel::testing::make_cta_block;
using vantrel::testing::make_displayid_block;
using vantrel::testing::make_edid;

namespace {

// Takes the bytes by value, so a caller that passes a named buffer keeps it unchanged as the
// reference for later comparisons.
EdidData document_of(Bytes bytes) {
    return load_edid_document(std::make_shared<Bytes>(std::move(bytes)));
}

// A one-leaf tree over `length` bytes at `offset` with the given encoder.
FieldPtr leaf_with_encoder(const Bytes& raw, std::size_t offset, std::size_t length, Encoder encoder) {
    auto tree = FieldTree::create();
    EdidField& leaf = tree->make(NodeKind::base_value, "Leaf", offset, length, std::span(raw).subspan(offset, length));
    leaf.encoder = std::move(encoder);
    return leaf.handle();
}

}  // namespace

TEST(Checksum, MakesTheBlockSumToZero) {
    struct Case {
        // The test puts the whole sum into one byte, so it must fit in eight bits.
        unsigned sum_of_127;
        std::uint8_t expected;
    };
    // The checksum is 256 minus the sum, modulo 256: 0x37 + 0xC9 = 0x100, and a sum of 0 needs
    // 0x00, not 256.
    for (const Case c : {Case{0x00, 0x00}, Case{0x37, 0xC9}, Case{0xFF, 0x01}}) {
        auto raw = std::make_shared<Bytes>(128, 0);
        (*raw)[5] = static_cast<std::uint8_t>(c.sum_of_127);
        (*raw)[127] = 0x55;
        EdidData doc(raw, parse_base_block(*raw));
        // The 0x55 already in the checksum byte must be replaced without counting in the sum.
        doc.recalculate_checksum(0);
        EXPECT_EQ((*raw)[127], c.expected) << c.sum_of_127;
        EXPECT_TRUE(block_checksum_valid(*raw, 0));
    }
}

TEST(Checksum, LeavesABlockThatIsNotPresentInFull) {
    auto raw = std::make_shared<Bytes>(200, 0x11);
    EdidData doc(raw, parse_base_block(*raw));
    const Bytes before = *raw;
    // Block 1 would need bytes 128 to 255 but the buffer ends at 199, and block 99 lies wholly
    // outside.
    doc.recalculate_checksum(1);
    doc.recalculate_checksum(99);
    EXPECT_EQ(*raw, before);
    // Block 0 is full, so here the call does write: 127 * 0x11 = 2159, which is 0x6F modulo 256,
    // and the checksum turns from 0x11 into 0x91.
    doc.recalculate_checksum(0);
    EXPECT_NE((*raw)[127], before[127]);
    EXPECT_TRUE(block_checksum_valid(*raw, 0));
}

TEST(UpdateField, RefusesWithoutWritingAnything) {
    const Bytes bytes = make_edid();
    // An encoder refuses by being empty, by throwing or by giving a length other than the field's.
    // update_field turns these into a false return and lets no exception out.
    const auto refused = {
        Encoder{},                                                               // no encoder
        Encoder{[](const std::string&) -> Bytes { throw InvalidValue("no"); }},  // the encoders' refusal
        Encoder{[](const std::string&) -> Bytes { throw std::runtime_error("any failure"); }},
        Encoder{[](const std::string&) { return Bytes{0x01}; }},  // one byte for a two-byte field
        Encoder{[](const std::string&) {
            return Bytes{0x01, 0x02, 0x03};
        }},
    };
    for (const Encoder& e : refused) {
        // A fresh document for each encoder, so that one case can't disturb the next.
        EdidData doc = document_of(bytes);
        EXPECT_FALSE(doc.update_field(*leaf_with_encoder(bytes, 8, 2, e), "x"));
        EXPECT_EQ(*doc.raw, bytes);
    }
}

TEST(UpdateField, WritesTheFieldAndTheChecksumOfItsOwnBlockOnly) {
    Bytes bytes = make_edid({make_cta_block(4), make_cta_block(4)});
    bytes[383] ^= 0x5A;  // block 2 starts with a wrong checksum
    EdidData doc = document_of(bytes);
    // Offset 300 lies in block 2, bytes 256 to 383. The leaf belongs to a tree of its own, so the
    // write goes by its offset, length and encoder and not by membership in the document.
    const auto field = leaf_with_encoder(bytes, 300, 2, [](const std::string&) { return Bytes{0xAB, 0xCD}; });
    ASSERT_TRUE(doc.update_field(*field, "anything"));
    EXPECT_EQ((*doc.raw)[300], 0xAB);
    EXPECT_EQ((*doc.raw)[301], 0xCD);
    // The checksum was wrong before, so adjusting it by the difference of the two bytes would
    // leave it wrong; it has to be summed afresh.
    EXPECT_TRUE(block_checksum_valid(*doc.raw, 256));
    EXPECT_EQ((*doc.raw)[127], bytes[127]);
    EXPECT_EQ((*doc.raw)[255], bytes[255]);
    EXPECT_EQ(doc.raw->size(), bytes.size());
}

TEST(UpdateField, RefusesAFieldBeyondTheBuffer) {
    const Bytes bytes = make_edid();
    // The leaf needs a valid span at 300, so it is cut from a longer buffer than the document's.
    const Bytes longer(512, 0);
    EdidData doc = document_of(bytes);
    EXPECT_FALSE(doc.update_field(*leaf_with_encoder(longer, 300, 2,
                                                     [](const std::string&) {
                                                         return Bytes{1, 2};
                                                     }),
                                  "x"));
    EXPECT_EQ(*doc.raw, bytes);
}

TEST(AllLeaves, GivesLeavesDepthFirstAndNeverAGroup) {
    const Bytes raw(128, 0);
    auto tree = FieldTree::create();
    EdidField& root = tree->make(NodeKind::base_value, "root", 0, 128, raw);
    EdidField& a = root.add(tree->make(NodeKind::base_value, "a", 0, 1, raw));
    EdidField& b = root.add(tree->make(NodeKind::base_value, "b", 1, 2, raw));
    EdidField& b1 = b.add(tree->make(NodeKind::base_value, "b1", 1, 1, raw));
    EdidField& b2 = b.add(tree->make(NodeKind::base_value, "b2", 2, 1, raw));
    EdidField& c = root.add(tree->make(NodeKind::base_value, "c", 3, 1, raw));
    EdidField& empty_holder = c.add(tree->make(NodeKind::base_value, "empty group", 3, 1, raw));

    EXPECT_EQ(a.all_leaves(), (std::vector<const EdidField*>{&a}));
    EXPECT_EQ(c.all_leaves(), (std::vector<const EdidField*>{&empty_holder}));
    EXPECT_EQ(root.all_leaves(), (std::vector<const EdidField*>{&a, &b1, &b2, &empty_holder}));
    EXPECT_EQ(b1.parent, &b);
}

TEST(FieldAtOffset, FindsTheFirstCoveringLeafOrNothing) {
    const EdidData doc = document_of(make_edid({make_cta_block(4)}));
    ASSERT_NE(doc.field_at_offset(127), nullptr);
    EXPECT_EQ(doc.field_at_offset(127)->name, "Checksum");
    EXPECT_EQ(doc.field_at_offset(255)->name, "Checksum");
    // Both blocks have a leaf of this name, so only the offset tells that the second one was
    // found.
    EXPECT_EQ(doc.field_at_offset(255)->byte_offset, 255u);
    EXPECT_EQ(doc.field_at_offset(-1), nullptr);
    EXPECT_EQ(doc.field_at_offset(256), nullptr);
}

TEST(FieldLifetime, AHeldNodeKeepsItsTreeAndParentsAlive) {
    FieldPtr held;
    {
        EdidData doc = document_of(make_edid({make_cta_block(4)}));
        held = doc.field_at_offset(8)->handle();
        EXPECT_TRUE(doc.owns(*held));
        // A second document over the same buffer builds nodes of its own: ownership goes by the
        // tree, not by the bytes.
        const EdidData reloaded = load_edid_document(doc.raw);
        EXPECT_FALSE(reloaded.owns(*held));
    }
    // Both documents are gone here. The handle to one leaf holds the whole tree, so the parent
    // link and the siblings can still be followed.
    ASSERT_NE(held->parent, nullptr);
    EXPECT_EQ(held->name, "Manufacturer ID");
    EXPECT_EQ(held->parent->name, "EDID Base Block");
    EXPECT_EQ(held->parent->children.size(), 15u);
}

TEST(DecodedValue, RecordLookupsFallBackToTheirDefaults) {
    const Value record(Record{{"h_active", 1920}, {"refresh_hz", 0}, {"interlaced", true}});
    EXPECT_EQ(record.get_int("h_active", 0), 1920);
    EXPECT_EQ(record.get_int("v_active", 7), 7);
    // A stored 0 is a value like any other and wins over the default of 5.0.
    EXPECT_EQ(record.get_real("refresh_hz", 5.0), 0.0);  // an integer reads as a real
    EXPECT_TRUE(record.get_bool("interlaced", false));
    EXPECT_FALSE(Value(42).get_bool("interlaced", false));  // not a record
    EXPECT_TRUE(record.is_nonempty_record());
    EXPECT_FALSE(Value(Record{}).is_nonempty_record());
}

TEST(ByteEdit, WritesInsideTheBufferAndLeavesTheChecksumToItsCaller) {
    EdidData doc = document_of(make_edid({make_cta_block(4)}));
    const Bytes before = *doc.raw;
    EXPECT_TRUE(doc.header_valid());
    // The document has 256 bytes, so 255 is the last offset that can be written.
    EXPECT_FALSE(doc.write_byte(256, 0x12));
    EXPECT_EQ(*doc.raw, before);

    ASSERT_TRUE(doc.write_byte(0, 0x01));
    EXPECT_FALSE(doc.header_valid());
    EXPECT_EQ((*doc.raw)[127], before[127]);
    doc.recalculate_checksum(0);
    EXPECT_TRUE(block_checksum_valid(*doc.raw, 0));
    EXPECT_TRUE(doc.write_byte(0, 0x00));
    // The checksum was computed for the 0x01 and no longer fits, yet the header counts as valid:
    // header_valid looks at the header alone.
    EXPECT_TRUE(doc.header_valid());
}

namespace {

struct SectionEdit {
    const char* label;
    std::size_t pos;  // in the DisplayID block
    std::uint8_t value;
    // Whether the section's checksum must hold after the edit; if not, the wrong one must still be
    // in place.
    bool section_recomputed;
};

class SectionChecksum : public ::testing::TestWithParam<SectionEdit> {};

// A 40-byte section (its checksum at byte 45) whose checksum starts out
// wrong: a byte edit inside the section puts it right, one outside leaves it.
TEST_P(SectionChecksum, FollowsByteEditsInsideTheSection) {
    const SectionEdit& c = GetParam();
    Bytes block = make_displayid_block(0x12, {0x7F, 0x00, 0x05, 0x00, 0x10, 0xFA, 0x01, 0x02}, 40);
    block[45] ^= 0x10;
    vantrel::testing::fix_checksum(block, 0);
    EdidData doc = document_of(make_edid({block}));
    const std::uint8_t stale = (*doc.raw)[128 + 45];
    ASSERT_TRUE(doc.edit_byte(128 + c.pos, c.value));
    const std::span<const std::uint8_t> after(doc.raw->data() + 128, 128);
    const DisplayIdLayout layout = read_displayid_layout(after);
    EXPECT_EQ(displayid_section_checksum_valid(after, layout), c.section_recomputed);
    if (!c.section_recomputed) {
        EXPECT_EQ((*doc.raw)[128 + 45], stale);
    }
    EXPECT_TRUE(block_checksum_valid(*doc.raw, 128));
    EXPECT_TRUE(block_checksum_valid(*doc.raw, 0));
}

INSTANTIATE_TEST_SUITE_P(Edits, SectionChecksum,
                         ::testing::Values(SectionEdit{"InADataBlock", 10, 0x55, true},
                                           // A shorter section moves its checksum byte to 35, in the padding.
                                           SectionEdit{"TheSectionLength", 2, 30, true},
                                           SectionEdit{"BehindTheSection", 60, 0x11, false},
                                           SectionEdit{"TheBlockTag", 0, 0x70, false}),
                         [](const auto& param) { return std::string(param.param.label); });

// Where a new section length puts the section's checksum. The fixture: two
// DisplayID blocks of one version, the second's section 40 bytes long (its
// checksum at 45) holding a data block at 5 to 12 (tag 0x7F, revision 0,
// five payload bytes) and one at 13 to 17 (tag 0x10, two), zero padding to
// 44, and behind the section zeros but for a 0x55 at 100.
struct LengthEdit {
    const char* label;
    std::size_t pos;  // in the second DisplayID block
    std::uint8_t value;
    std::optional<std::size_t> checksum;  // where the section's checksum stands after; nothing: refused
    const char* refusal = "";             // the refusal's text from "would"
};

void PrintTo(const LengthEdit& c, std::ostream* os) {
    *os << c.label;
}

class SectionLength : public ::testing::TestWithParam<LengthEdit> {};

TEST_P(SectionLength, MovesTheChecksumOnlyOntoBytesThatHoldNoData) {
    const LengthEdit& c = GetParam();
    for (const std::uint8_t version : {std::uint8_t{0x12}, std::uint8_t{0x20}}) {
        SCOPED_TRACE(version);
        const Bytes data = {0x7F, 0x00, 0x05, 1, 2, 3, 4, 5, 0x10, 0x01, 0x02, 0xAA, 0xBB};
        Bytes second = make_displayid_block(version, data, 40);
        second[100] = 0x55;
        vantrel::testing::fix_checksum(second, 0);
        EdidData doc = document_of(make_edid({make_displayid_block(version, data, 40), second}));
        const Bytes before = *doc.raw;
        const std::size_t start = 256, at = start + c.pos;

        const std::optional<std::string> refusal = byte_edit_refusal(*doc.raw, at, c.value);
        std::string reason;
        const bool done = doc.edit_byte(at, c.value, &reason);
        if (!c.checksum) {
            EXPECT_FALSE(done);
            ASSERT_TRUE(refusal.has_value());
            EXPECT_EQ(reason, *refusal);
            EXPECT_EQ(reason, fmt::format("Byte 0x{:04X} is the length of the DisplayID section in block 2: a length "
                                          "of {} {}, so it cannot be set.",
                                          at, c.value, c.refusal));
            EXPECT_EQ(*doc.raw, before);
            continue;
        }
        ASSERT_TRUE(done) << reason;
        EXPECT_FALSE(refusal.has_value());
        // Its byte, the section's checksum at its place (a zero where it moved
        // from), the block's checksum: nothing else, in no other block.
        Bytes expected = before;
        expected[at] = c.value;
        if (*c.checksum != 45) expected[start + 45] = 0;
        unsigned sum = 0;
        for (std::size_t i = 1; i < *c.checksum; ++i) sum += expected[start + i];
        expected[start + *c.checksum] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
        vantrel::testing::fix_checksum(expected, 2);
        EXPECT_EQ(*doc.raw, expected);
        const std::span<const std::uint8_t> block(doc.raw->data() + start, 128);
        const DisplayIdLayout layout = read_displayid_layout(block);
        EXPECT_EQ(layout.checksum_pos, c.checksum);
        EXPECT_TRUE(displayid_section_checksum_valid(block, layout));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Edits, SectionLength,
    ::testing::Values(
        LengthEdit{"ShrinksIntoThePadding", 2, 20, 25}, LengthEdit{"ShrinksToTheLastDataBlocksEnd", 2, 13, 18},
        LengthEdit{"ShrinksOntoADataBlock", 2, 10, std::nullopt,
                   "would move the section's checksum from 0x012D onto 0x010F, which holds the data block of tag "
                   "0x10 at 0x010D"},
        // A zero byte of a data block is data too.
        LengthEdit{"ShrinksOntoAZeroByteOfData", 2, 1, std::nullopt,
                   "would move the section's checksum from 0x012D onto 0x0106, which holds the data block of tag "
                   "0x7F at 0x0105"},
        LengthEdit{"ShrinksToNothing", 2, 0, std::nullopt,
                   "would move the section's checksum from 0x012D onto 0x0105, which holds the data block of tag "
                   "0x7F at 0x0105"},
        LengthEdit{"GrowsOverZerosBehindIt", 2, 60, 65},
        LengthEdit{"GrowsToTheLastByteBeforeTheBlocksChecksum", 2, 121, 126},
        LengthEdit{"GrowsOntoANonZeroByteBehindIt", 2, 95, std::nullopt,
                   "would move the section's checksum from 0x012D onto 0x0164, which holds a non-zero byte behind "
                   "the section"},
        LengthEdit{"GrowsPastTheBlock", 2, 122, std::nullopt,
                   "would run the section past the block, where at most 121 bytes fit, and leave its checksum no "
                   "place"},
        LengthEdit{"GrowsFarPastTheBlock", 2, 255, std::nullopt,
                   "would run the section past the block, where at most 121 bytes fit, and leave its checksum no "
                   "place"},
        LengthEdit{"StaysAsItWas", 2, 40, 45},
        // A data block's length changes the walk, not the section's checksum place.
        LengthEdit{"ADataBlocksLengthKeepsTheChecksumsPlace", 7, 2, 45}),
    [](const auto& param) { return std::string(param.param.label); });

// A section that ran past the block gets its length back: the checksum lands
// on the byte that still holds its value, and the block is as it was.
TEST(SectionLength, ALengthPutBackFindsItsChecksumInPlace) {
    const Bytes good = make_edid({make_displayid_block(0x20, {0x7F, 0x00, 0x05, 1, 2, 3, 4, 5}, 40)});
    Bytes broken = good;
    broken[128 + 2] = 200;
    vantrel::testing::fix_checksum(broken, 1);
    EdidData doc = document_of(broken);
    std::string reason;
    ASSERT_TRUE(doc.edit_byte(128 + 2, 40, &reason)) << reason;
    EXPECT_EQ(*doc.raw, good);

    // Any other value there is data of the section that ran to the block's
    // end, which reads the zeros before it as data blocks of three bytes.
    broken[128 + 45] ^= 0x01;
    vantrel::testing::fix_checksum(broken, 1);
    EdidData other = document_of(broken);
    EXPECT_FALSE(other.edit_byte(128 + 2, 40, &reason));
    EXPECT_EQ(reason,
              "Byte 0x0082 is the length of the DisplayID section in block 1: a length of 40 would put the section's "
              "checksum on 0x00AD, which holds the data block of tag 0x00 at 0x00AB, so it cannot be set.");
    EXPECT_EQ(*other.raw, broken);
}

// The byte edit's other refusals: the checksums, and bytes outside the buffer.
TEST(ByteEdit, RefusesComputedBytesAndOffsetsOutsideTheBuffer) {
    EdidData doc = document_of(make_edid({make_displayid_block(0x12, {0x7F, 0x00, 0x01, 0x09}, 40)}));
    const Bytes before = *doc.raw;
    std::string reason;
    EXPECT_FALSE(doc.edit_byte(127, 0x00, &reason));
    EXPECT_EQ(reason, *computed_byte_reason(before, 127));
    EXPECT_FALSE(doc.edit_byte(128 + 45, 0x00, &reason));
    EXPECT_EQ(reason, *computed_byte_reason(before, 128 + 45));
    EXPECT_TRUE(reason.starts_with("Byte 0x00AD is the checksum of the DisplayID section in block 1")) << reason;
    EXPECT_FALSE(doc.edit_byte(256, 0x00, &reason));
    EXPECT_EQ(*doc.raw, before);
}

TEST(SectionChecksum, OtherBlocksGetTheirBlockChecksumAlone) {
    EdidData doc = document_of(make_edid({make_cta_block(4)}));
    Bytes expected = *doc.raw;
    ASSERT_TRUE(doc.edit_byte(140, 0x33));
    expected[140] = 0x33;
    vantrel::testing::fix_checksum(expected, 1);
    EXPECT_EQ(*doc.raw, expected);

    // A partial block behind the last full one: the byte alone.
    Bytes longer = make_edid({make_displayid_block(0x12, {})});
    longer.resize(300, 0x70);
    EdidData partial = document_of(longer);
    ASSERT_TRUE(partial.edit_byte(290, 0x01));
    longer[290] = 0x01;
    EXPECT_EQ(*partial.raw, longer);
}

}  // namespace
