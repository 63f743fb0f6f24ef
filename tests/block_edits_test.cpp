#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "blocks/base_block_parser.h"
#include "blocks/cta/cta_parser.h"
#include "document/edid_document.h"
#include "tables/timing_tables.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;

namespace {

// Positions in the tests count from the start of the CTA block, so its header byte 4 is buffer
// byte 132.
constexpr std::size_t B = 128;  // the CTA block is block 1 in every fixture

// 1920x1080p60; the variant ends in a zero byte, like any descriptor without sync flags.
const Bytes DTD_A = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                     0x2C, 0x45, 0x00, 0x0F, 0x28, 0x21, 0x00, 0x00, 0x1E};
// The three descriptors differ from their first byte on, so a comparison tells which one ended up
// in a slot.
const Bytes DTD_B = {0x01, 0x1D, 0x00, 0x72, 0x51, 0xD0, 0x1E, 0x20, 0x6E,
                     0x28, 0x55, 0x00, 0xC4, 0x8E, 0x21, 0x00, 0x00, 0x1E};
const Bytes DTD_C = {0x8C, 0x0A, 0xD0, 0x8A, 0x20, 0xE0, 0x2D, 0x10, 0x10,
                     0x3E, 0x96, 0x00, 0x13, 0x8E, 0x21, 0x00, 0x00, 0x18};
// Takes its argument by value, so the shared constant keeps its own last byte.
Bytes zero_ended(Bytes dtd) {
    dtd.back() = 0;
    return dtd;
}

// Has no bounds check: pos plus the number of bytes must fit in the block. The checksum is left
// stale, so callers run fix_checksum after their last write.
void write(Bytes& block, std::size_t pos, const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<std::ptrdiff_t>(pos));
}

// The start value 0u makes the sum an unsigned int, so it does not wrap at 256 while adding; 128
// bytes of 255 give 32640. The buffer must hold 128 bytes from start.
bool sums_to_zero(const Bytes& buf, std::size_t start) {
    return std::accumulate(buf.begin() + static_cast<std::ptrdiff_t>(start),
                           buf.begin() + static_cast<std::ptrdiff_t>(start + 128), 0u) %
               256 ==
           0;
}

// The `n`th node of `kind` below `node`, depth-first, counting from 1.
const EdidField* find(const EdidField& node, NodeKind kind, int& n) {
    if (node.is(kind) && --n == 0) return &node;
    for (const EdidField* c : node.children)
        if (const EdidField* f = find(*c, kind, n)) return f;
    return nullptr;
}
const EdidField* find(const EdidField& node, NodeKind kind, int&& n = 1) {
    return find(node, kind, n);
}

// Appends in tree order and does not clear out, so a caller that reuses the vector clears it
// first. The pointers belong to the tree and last no longer than it does.
void collect(const EdidField& node, const std::function<bool(const EdidField&)>& pick,
             std::vector<const EdidField*>& out) {
    if (pick(node)) out.push_back(&node);
    for (const EdidField* c : node.children) collect(*c, pick, out);
}

class BlockEdits : public ::testing::Test {
protected:
    void load(const Bytes& cta) {
        buf = std::make_shared<Bytes>(make_edid({cta}));
        reparse();
    }
    void reparse() {
        ext = parse_cta_extension(*buf, B);
        doc = std::make_unique<EdidData>(buf, parse_base_block(*buf, 0), std::vector<FieldPtr>{ext});
    }
    const EdidField& node(NodeKind kind, int n = 1) const {
        const EdidField* f = find(*ext, kind, n);
        if (!f) throw std::runtime_error("no such node");
        return *f;
    }
    const EdidField& vdb() const { return node(NodeKind::video_data_block); }
    std::uint8_t at(std::size_t pos) const { return (*buf)[B + pos]; }

    std::shared_ptr<Bytes> buf;
    FieldPtr ext;
    std::unique_ptr<EdidData> doc;
};

// ---- Adding a short video descriptor

TEST_F(BlockEdits, InsertSvdTakesTheThirtyFirstAndNoMore) {
    // The data blocks fill the space exactly: 4 header bytes, 1 data block header and 30
    // descriptors put the first timing at 35.
    Bytes cta = make_cta_block(35);
    cta[4] = 0x5E;  // video data block, 30 descriptors
    for (std::uint8_t i = 1; i <= 30; ++i) cta[4 + i] = i;
    // The timings sit at 35 and 53, one slot of 18 bytes apart, and both have to move when a
    // descriptor goes in before them.
    write(cta, 35, DTD_A);
    write(cta, 53, DTD_B);
    fix_checksum(cta, 0);
    load(cta);
    const Bytes before = *buf;

    ASSERT_TRUE(doc->insert_svd(vdb(), 97));
    // The low five bits of the header hold the length, so 30 becomes 31 and 0x5E becomes 0x5F with
    // the tag bits unchanged.
    EXPECT_EQ(at(4), 0x5F);
    EXPECT_EQ(at(2), 36);
    // The new code goes behind the last old one at 34, where the first timing began.
    EXPECT_EQ(at(35), 97);
    // Old bytes 35 to 125 are now at 36 to 126. The old byte 126 is the one that falls out, which
    // is why it has to be free.
    for (std::size_t i = 36; i <= 126; ++i) EXPECT_EQ(at(i), before[B + i - 1]) << i;
    for (std::size_t i = 5; i < 35; ++i) EXPECT_EQ(at(i), before[B + i]) << i;
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 128, buf->begin()));
    EXPECT_TRUE(sums_to_zero(*buf, B));

    reparse();
    EXPECT_EQ(vdb().children.size(), 31u);
    const Bytes full = *buf;
    // A five-bit length ends at 31, so a thirty-second descriptor is refused although there is
    // still padding.
    EXPECT_FALSE(doc->insert_svd(vdb(), 98));
    EXPECT_EQ(*buf, full);
}

TEST_F(BlockEdits, InsertSvdNeedsByte126Free) {
    Bytes cta = make_cta_block(6, {0x41, 0x10});
    // Moving the block's tail up by one would push this byte into the checksum's place at 127, so
    // a value here means there is no room.
    cta[126] = 0x01;
    fix_checksum(cta, 0);
    load(cta);
    const Bytes before = *buf;
    EXPECT_FALSE(doc->insert_svd(vdb(), 4));
    EXPECT_EQ(*buf, before);
}

TEST_F(BlockEdits, InsertSvdStoresTheCodeAndNativeFlag) {
    load(make_cta_block(6, {0x41, 0x10}));
    // Codes 193 up are the whole byte.
    ASSERT_TRUE(doc->insert_svd(vdb(), 200));
    // The block had one descriptor at 5, so the first new one lands at 6 and the next two at 7 and
    // 8.
    EXPECT_EQ(at(6), 200);
    reparse();
    ASSERT_TRUE(doc->insert_svd(vdb(), 5, true));
    // The native flag is the top bit: 5 | 0x80 is 0x85.
    EXPECT_EQ(at(7), 0x85);
    reparse();
    ASSERT_TRUE(doc->insert_svd(vdb(), 127));
    // 127 is the largest code that leaves the top bit clear, so it is stored as it is, without
    // turning into a native flag.
    EXPECT_EQ(at(8), 127);
    // Three insertions raise the length from 1 to 4 and, below, the timing offset from 6 to 9.
    EXPECT_EQ(at(4), 0x44);
    EXPECT_EQ(at(2), 9);
    reparse();
    const EdidField& v = vdb();
    ASSERT_EQ(v.children.size(), 4u);
    EXPECT_EQ(v.children[1]->value, Value(200));
    EXPECT_EQ(v.children[1]->display_value, "VIC 200: 7680x4320p @ 100 Hz 16:9");
}

// One codec both ways: every byte svd_byte gives reads back as its code and
// flag, and what no byte stores is refused, by the codec and by the edit.
TEST_F(BlockEdits, InsertSvdStoresOnlyWhatTheByteHolds) {
    for (int vic = -1; vic <= 256; ++vic)
        for (const bool native : {false, true}) {
            const std::optional<std::uint8_t> byte = svd_byte(vic, native);
            const bool storable = (vic >= 1 && vic <= 64) || (!native && ((vic >= 65 && vic <= 127) || vic >= 193));
            ASSERT_EQ(byte.has_value(), storable && vic <= 255) << vic << (native ? " native" : "");
            if (!byte) continue;
            EXPECT_EQ(svd_code(*byte).vic, vic);
            EXPECT_EQ(svd_code(*byte).native, native) << vic;
        }

    load(make_cta_block(6, {0x41, 0x10}));
    const Bytes before = *buf;
    const struct {
        int vic;
        bool native;
    } refused[] = {{70, true}, {150, false}, {150, true}, {0, false}, {128, false}, {200, true}, {256, false}};
    for (const auto& r : refused) {
        EXPECT_FALSE(doc->insert_svd(vdb(), r.vic, r.native)) << r.vic;
        EXPECT_EQ(*buf, before) << r.vic;
    }
    ASSERT_TRUE(doc->insert_svd(vdb(), 64, true));
    EXPECT_EQ(at(6), 0xC0);
}

TEST_F(BlockEdits, InsertSvdRefusesWithoutDescriptorArea) {
    // Byte 127 is the checksum, so an offset of 127 or more leaves no descriptor area whose start
    // could be moved.
    for (const int d : {127, 200}) {
        load(make_cta_block(static_cast<std::uint8_t>(d), {0x41, 0x10}));
        const Bytes before = *buf;
        EXPECT_FALSE(doc->insert_svd(vdb(), 4)) << d;
        EXPECT_EQ(*buf, before);
    }
}

// A block whose video data block is at 4 (one descriptor), filled with
// generic data blocks up to `d`, and `slots` descriptors from d on.
Bytes layout(std::size_t d, const Bytes& dtd, std::size_t slots) {
    Bytes b = make_cta_block(static_cast<std::uint8_t>(d), {0x41, 0x10});
    // Fills up to d with blocks of at most 31 bytes behind a header. For d = 109 the headers are
    // at 6, 38, 70 and 102 with lengths 31, 31, 31 and 6, ending exactly at 109. If one byte is
    // left, a header of length 0 takes it.
    for (std::size_t pos = 6; pos < d;) {
        const std::size_t len = std::min<std::size_t>(31, d - pos - 1);
        b[pos] = static_cast<std::uint8_t>(0xA0 | len);
        pos += 1 + len;
    }
    for (std::size_t i = 0; i < slots; ++i) write(b, d + 18 * i, dtd);
    fix_checksum(b, 0);
    return b;
}

class InsertSvdLastSlot : public BlockEdits, public ::testing::WithParamInterface<std::size_t> {};

// The last slot ends at byte 126: its zero last byte is not room.
TEST_P(InsertSvdLastSlot, KeepsDescriptorEndingAtByte126) {
    const std::size_t d = GetParam();
    const std::size_t slots = (127 - d) / 18;
    load(layout(d, zero_ended(DTD_A), slots));
    ASSERT_EQ(at(126), 0);
    ASSERT_EQ(node(NodeKind::cta_dtds).children.size(), slots);
    const Bytes before = *buf;
    EXPECT_FALSE(doc->insert_svd(vdb(), 4));
    EXPECT_EQ(*buf, before);

    // With the last slot empty, the same block has room.
    load(layout(d, zero_ended(DTD_A), slots - 1));
    ASSERT_TRUE(doc->insert_svd(vdb(), 4));
    EXPECT_EQ(at(2), d + 1);
    reparse();
    EXPECT_EQ(node(NodeKind::cta_dtds).children.size(), slots - 1);
}

// Each offset is 127 less a multiple of 18, from six slots at 19 down to one at 109, so no padding
// follows the last slot.
INSTANTIATE_TEST_SUITE_P(DtdOffsets, InsertSvdLastSlot, ::testing::Values(19, 37, 55, 73, 91, 109));

TEST_F(BlockEdits, InsertSvdUsesPaddingBehindLastSlot) {
    // Five slots from 20 end at 109; bytes 110 to 126 are padding.
    load(layout(20, DTD_A, 5));
    ASSERT_TRUE(doc->insert_svd(vdb(), 4));
    reparse();
    EXPECT_EQ(node(NodeKind::cta_dtds).children.size(), 5u);
    const auto raw = node(NodeKind::cta_dtd, 5).raw_bytes;
    EXPECT_EQ(Bytes(raw.begin(), raw.end()), Bytes(DTD_A.begin(), DTD_A.end()));
}

// ---- Removing a short video descriptor

Bytes three_svds_then_audio() {
    // Three descriptors at 5 to 7, then an audio block with its header at 8 and three bytes up to
    // 11, so the timings start at 12.
    Bytes b = make_cta_block(12, {0x43, 0x10, 0x04, 0x03, 0x23, 0x09, 0x07, 0x07});
    write(b, 12, DTD_A);
    b[126] = 0x77;  // padding need not be zero
    fix_checksum(b, 0);
    return b;
}

TEST_F(BlockEdits, DeleteFirstOfThreeSvdsMovesTheRestDown) {
    load(three_svds_then_audio());
    const Bytes before = *buf;
    ASSERT_TRUE(doc->delete_svd(node(NodeKind::svd, 1)));
    EXPECT_EQ(at(4), 0x42);
    EXPECT_EQ(at(2), 11);
    EXPECT_EQ(at(3), before[B + 3]);
    for (std::size_t i = 5; i <= 125; ++i) EXPECT_EQ(at(i), before[B + i + 1]) << i;
    EXPECT_EQ(at(126), 0);
    EXPECT_TRUE(sums_to_zero(*buf, B));
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + 128, buf->begin()));
}

TEST_F(BlockEdits, DeleteSvdRefusesLastDescriptorAndOrphans) {
    load(make_cta_block(6, {0x41, 0x10}));
    const Bytes before = *buf;
    EXPECT_FALSE(doc->delete_svd(node(NodeKind::svd, 1)));

    auto tree = FieldTree::create();
    const EdidField& orphan = tree->make(NodeKind::svd, "SVD 1", B + 5, 1, std::span(*buf).subspan(B + 5, 1));
    EXPECT_FALSE(doc->delete_svd(orphan));
    EXPECT_EQ(*buf, before);
}

TEST_F(BlockEdits, InsertThenDeleteGivesBackTheBlock) {
    Bytes cta = three_svds_then_audio();
    // The insertion below needs byte 126 free, so the fixture's 0x77 is taken out.
    cta[126] = 0;
    cta[127] ^= 0x5A;  // a wrong checksum is corrected, nothing else changes
    load(cta);
    Bytes expected = *buf;
    // The second argument is a block index: 1 here for the CTA block inside the document, 0 where
    // a lone block is being built.
    fix_checksum(expected, 1);

    ASSERT_TRUE(doc->insert_svd(vdb(), 97));
    reparse();
    ASSERT_EQ(vdb().children.size(), 4u);
    // An added descriptor goes to the end of its block, so deleting the last child undoes the
    // insertion.
    ASSERT_TRUE(doc->delete_svd(*vdb().children.back()));
    EXPECT_EQ(*buf, expected);
}

// ---- Adding a detailed timing descriptor

TEST_F(BlockEdits, InsertDtdNeedsEighteenBytes) {
    load(make_cta_block(4));
    const Bytes before = *buf;
    const EdidField& group = node(NodeKind::cta_dtds);
    EXPECT_FALSE(doc->insert_dtd(group, std::span(DTD_A).first(17)));
    Bytes nineteen = DTD_A;
    nineteen.push_back(0);
    EXPECT_FALSE(doc->insert_dtd(group, nineteen));
    EXPECT_EQ(*buf, before);
}

TEST_F(BlockEdits, InsertDtdStartsBehindHeaderWhenOffsetIsBelowFour) {
    load(make_cta_block(0));
    ASSERT_TRUE(doc->insert_dtd(node(NodeKind::cta_dtds), DTD_A));
    EXPECT_TRUE(std::equal(DTD_A.begin(), DTD_A.end(), buf->begin() + B + 4));
    EXPECT_EQ(at(2), 4);
    EXPECT_TRUE(sums_to_zero(*buf, B));

    // Only an offset of 0 is rewritten.
    load(make_cta_block(2));
    ASSERT_TRUE(doc->insert_dtd(node(NodeKind::cta_dtds), DTD_A));
    EXPECT_TRUE(std::equal(DTD_A.begin(), DTD_A.end(), buf->begin() + B + 4));
    EXPECT_EQ(at(2), 2);
}

TEST_F(BlockEdits, InsertDtdFillsTheFirstEmptySlot) {
    Bytes cta = make_cta_block(10);
    write(cta, 10, DTD_A);
    write(cta, 28, DTD_B);
    write(cta, 64, DTD_C);
    fix_checksum(cta, 0);
    load(cta);
    ASSERT_TRUE(doc->insert_dtd(node(NodeKind::cta_dtds), DTD_C));
    EXPECT_TRUE(std::equal(DTD_C.begin(), DTD_C.end(), buf->begin() + B + 46));
    EXPECT_EQ(at(2), 10);
    reparse();
    EXPECT_EQ(node(NodeKind::cta_dtds).children.size(), 4u);
}

TEST_F(BlockEdits, InsertDtdRefusesWhenNoSlotIsEmpty) {
    // Every slot in use, or no slot at all from offset 110 on.
    Bytes full = make_cta_block(4);
    // Uses the six slots from 4 to 94. The next would start at 112 and end at 129, past the
    // checksum.
    for (std::size_t s = 4; s + 18 <= 127; s += 18) write(full, s, DTD_B);
    fix_checksum(full, 0);
    for (const Bytes& cta :
         {full, make_cta_block(110), make_cta_block(126), make_cta_block(127), make_cta_block(200)}) {
        load(cta);
        const Bytes before = *buf;
        // The offset is converted to int because a byte would be printed as a character.
        EXPECT_FALSE(doc->insert_dtd(*ext, DTD_A)) << int{cta[2]};
        EXPECT_EQ(*buf, before);
    }
}

// ---- Removing a detailed timing descriptor

TEST_F(BlockEdits, DeleteFirstOfThreeDtdsMovesTheRestDown) {
    Bytes cta = make_cta_block(10, {0x41, 0x10});
    cta[3] = 0x43;
    write(cta, 10, DTD_A);
    write(cta, 28, DTD_B);
    write(cta, 46, DTD_C);
    cta[126] = 0x55;
    fix_checksum(cta, 0);
    load(cta);
    const Bytes before = *buf;
    ASSERT_TRUE(doc->delete_dtd(node(NodeKind::cta_dtd, 1)));
    EXPECT_TRUE(std::equal(DTD_B.begin(), DTD_B.end(), buf->begin() + B + 10));
    EXPECT_TRUE(std::equal(DTD_C.begin(), DTD_C.end(), buf->begin() + B + 28));
    for (std::size_t i = 46; i < 109; ++i) EXPECT_EQ(at(i), before[B + i + 18]) << i;
    for (std::size_t i = 109; i <= 126; ++i) EXPECT_EQ(at(i), 0) << i;
    EXPECT_EQ(at(2), 10);
    EXPECT_EQ(at(3), 0x43);
    EXPECT_TRUE(sums_to_zero(*buf, B));
}

// ---- Removing a data block

// Audio (4 bytes), video (3), speaker (4), then one timing at the DTD offset 15.
Bytes three_data_blocks() {
    Bytes cta = make_cta_block(15, {0x23, 0x09, 0x07, 0x07, 0x42, 0x10, 0x04, 0x83, 0x01, 0x00, 0x00});
    write(cta, 15, DTD_A);
    fix_checksum(cta, 0);
    return cta;
}

struct DataBlockCase {
    const char* what;
    std::size_t header;  // block position of the data block to delete
};

class DeleteDataBlock : public BlockEdits, public ::testing::WithParamInterface<DataBlockCase> {};

TEST_P(DeleteDataBlock, MovesTheRestDownAndZeroesTheEnd) {
    load(three_data_blocks());
    const Bytes before = *buf;
    const EdidField* db = nullptr;
    for (const EdidField* c : node(NodeKind::data_blocks).children)
        if (c->byte_offset == B + GetParam().header) db = c;
    ASSERT_NE(db, nullptr);
    const std::size_t size = db->byte_length;
    ASSERT_TRUE(doc->delete_data_block(*db));

    // The block without those bytes, zeros before the checksum, the offset lowered.
    Bytes expected(before.begin() + B, before.begin() + B + 127);
    expected.erase(expected.begin() + static_cast<std::ptrdiff_t>(GetParam().header),
                   expected.begin() + static_cast<std::ptrdiff_t>(GetParam().header + size));
    expected.resize(127, 0);
    expected[2] = static_cast<std::uint8_t>(15 - size);
    for (std::size_t i = 0; i < 127; ++i) EXPECT_EQ(at(i), expected[i]) << i;
    EXPECT_TRUE(std::equal(DTD_A.begin(), DTD_A.end(), buf->begin() + static_cast<std::ptrdiff_t>(B + 15 - size)));
    EXPECT_TRUE(sums_to_zero(*buf, B));
    EXPECT_TRUE(std::equal(before.begin(), before.begin() + B, buf->begin()));

    reparse();
    EXPECT_EQ(node(NodeKind::data_blocks).children.size(), 2u);
    EXPECT_EQ(node(NodeKind::cta_dtd, 1).display_value,
              find(*parse_cta_extension(before, B), NodeKind::cta_dtd, 1)->display_value);
}

INSTANTIATE_TEST_SUITE_P(Positions, DeleteDataBlock,
                         ::testing::Values(DataBlockCase{"first", 4}, DataBlockCase{"middle", 8},
                                           DataBlockCase{"last", 11}),
                         [](const auto& row) { return std::string(row.param.what); });

TEST_F(BlockEdits, DeleteTheOnlyDataBlockLeavesAnEmptyCollection) {
    Bytes cta = make_cta_block(7, {0x42, 0x10, 0x04});
    write(cta, 7, DTD_A);
    fix_checksum(cta, 0);
    load(cta);
    ASSERT_TRUE(doc->delete_data_block(vdb()));
    EXPECT_EQ(at(2), 4);
    EXPECT_TRUE(std::equal(DTD_A.begin(), DTD_A.end(), buf->begin() + B + 4));
    for (std::size_t i = 22; i <= 126; ++i) EXPECT_EQ(at(i), 0) << i;
    EXPECT_TRUE(sums_to_zero(*buf, B));
    reparse();
    EXPECT_EQ(find(*ext, NodeKind::data_blocks), nullptr);
    EXPECT_NE(find(*ext, NodeKind::cta_dtd, 1), nullptr);
}

TEST_F(BlockEdits, DeleteDataBlockRefusesWhatIsNoWholeDataBlock) {
    load(three_data_blocks());
    const FieldPtr old_tree = ext;
    const EdidField& speaker = *node(NodeKind::data_blocks).children.back();
    const Bytes before = *buf;
    // Neither an SVD nor the group is a data block's header.
    EXPECT_FALSE(doc->delete_data_block(*find(*old_tree, NodeKind::svd, 1)));
    EXPECT_FALSE(doc->delete_data_block(node(NodeKind::cta_capabilities)));
    EXPECT_EQ(*buf, before);
    // After the first block went, the old node of the last one points into the middle of another.
    ASSERT_TRUE(doc->delete_data_block(*node(NodeKind::data_blocks).children.front()));
    const Bytes moved = *buf;
    EXPECT_FALSE(doc->delete_data_block(speaker));
    EXPECT_EQ(*buf, moved);
}

// ---- Replacing a detailed timing in place

TEST_F(BlockEdits, ReplaceDtdWritesTheSlotInBaseAndCtaBlocks) {
    Bytes cta = make_cta_block(10, {0x41, 0x10});
    write(cta, 10, DTD_A);
    write(cta, 28, DTD_B);
    fix_checksum(cta, 0);
    buf = std::make_shared<Bytes>(make_edid({cta}));
    write(*buf, 54, DTD_A);
    write(*buf, 72, {0x00, 0x00, 0x00, 0xFC, 0x00, 'V', 'T', '\n', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '});
    fix_checksum(*buf, 0);
    reparse();
    const FieldPtr base = doc->base_block;

    struct Case {
        const EdidField* slot;
        std::size_t block;
    };
    int first = 1;
    const EdidField* base_dtd = find(*base, NodeKind::detailed_timing, first);
    ASSERT_NE(base_dtd, nullptr);
    EXPECT_TRUE(is_detailed_timing(*base_dtd));
    EXPECT_TRUE(is_detailed_timing(node(NodeKind::cta_dtd, 2)));
    for (const Case& c : {Case{base_dtd, 0}, Case{&node(NodeKind::cta_dtd, 2), 1}}) {
        const Bytes before = *buf;
        ASSERT_TRUE(doc->replace_dtd(*c.slot, DTD_C)) << c.slot->name;
        EXPECT_TRUE(
            std::equal(DTD_C.begin(), DTD_C.end(), buf->begin() + static_cast<std::ptrdiff_t>(c.slot->byte_offset)));
        for (std::size_t i = 0; i < buf->size(); ++i)
            if ((i < c.slot->byte_offset || i >= c.slot->byte_offset + 18) && i != c.block * 128 + 127) {
                EXPECT_EQ((*buf)[i], before[i]) << c.slot->name << ' ' << i;
            }
        EXPECT_TRUE(sums_to_zero(*buf, c.block * 128)) << c.slot->name;
    }
}

TEST_F(BlockEdits, ReplaceDtdRefusesWhatIsNoTiming) {
    Bytes cta = make_cta_block(10, {0x41, 0x10});
    write(cta, 10, DTD_A);
    fix_checksum(cta, 0);
    buf = std::make_shared<Bytes>(make_edid({cta}));
    write(*buf, 54, {0x00, 0x00, 0x00, 0xFC, 0x00, 'V', 'T', '\n', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '});
    fix_checksum(*buf, 0);
    reparse();
    const Bytes before = *buf;
    const EdidField* name_slot = find(*doc->base_block, NodeKind::monitor_name);
    ASSERT_NE(name_slot, nullptr);
    const EdidField& name = *name_slot;
    EXPECT_FALSE(is_detailed_timing(name));
    EXPECT_FALSE(doc->replace_dtd(name, DTD_B));  // a display descriptor's slot
    EXPECT_FALSE(doc->replace_dtd(vdb(), DTD_B));
    EXPECT_FALSE(doc->replace_dtd(node(NodeKind::cta_dtd, 1), Bytes(DTD_B.begin(), DTD_B.end() - 1)));
    Bytes no_clock = DTD_B;
    no_clock[0] = no_clock[1] = 0;
    EXPECT_FALSE(doc->replace_dtd(node(NodeKind::cta_dtd, 1), no_clock));
    EXPECT_EQ(*buf, before);
}

// ---- Nodes that no longer match the buffer

TEST_F(BlockEdits, StaleNodesChangeNothing) {
    Bytes cta = three_svds_then_audio();
    load(cta);
    const FieldPtr old_tree = ext;
    const EdidField& svd = *find(*old_tree, NodeKind::svd, 2);
    const EdidField& group = *find(*old_tree, NodeKind::cta_dtds);
    const EdidField& dtd = *find(*old_tree, NodeKind::cta_dtd, 1);

    // A shorter buffer loaded since: the node's block is not there in full.
    auto shorter = std::make_shared<Bytes>(buf->begin(), buf->begin() + 200);
    EdidData other(shorter, parse_base_block(*shorter, 0));
    const Bytes short_before = *shorter;
    EXPECT_FALSE(other.insert_svd(*svd.parent, 4));
    EXPECT_FALSE(other.delete_svd(svd));
    EXPECT_FALSE(other.insert_dtd(group, DTD_B));
    EXPECT_FALSE(other.delete_dtd(dtd));
    EXPECT_EQ(*shorter, short_before);

    // The descriptor area moved under the node: it no longer starts a slot.
    ASSERT_TRUE(doc->delete_svd(*find(*old_tree, NodeKind::svd, 1)));
    const Bytes moved = *buf;
    EXPECT_FALSE(doc->delete_dtd(dtd));
    EXPECT_EQ(*buf, moved);

    // A header whose length now runs past the DTD offset is no video data block to grow.
    Bytes broken = make_cta_block(6, {0x41, 0x10});
    load(broken);
    const FieldPtr kept = ext;
    (*buf)[B + 4] = 0x45;
    const Bytes before = *buf;
    EXPECT_FALSE(doc->insert_svd(*find(*kept, NodeKind::video_data_block), 4));
    EXPECT_FALSE(doc->delete_svd(*find(*kept, NodeKind::svd, 1)));
    EXPECT_EQ(*buf, before);
}

// ---- Properties over the real corpus

struct CorpusBlock {
    std::string file;
    Bytes edid;
    std::size_t start;
};

std::vector<CorpusBlock> corpus_cta_blocks() {
    std::vector<CorpusBlock> blocks;
    for (const auto& path : corpus_files()) {
        const Bytes edid = read_bytes(path);
        // Byte 126 holds the number of extensions, so a file without a whole base block is skipped
        // before it is read.
        if (edid.size() < 128) continue;
        // Bounded by the declared count and by the file's size: with a count of 3 in 256 bytes,
        // just block 1 is looked at.
        for (std::size_t k = 1; k <= edid[126] && (k + 1) * 128 <= edid.size(); ++k)
            if (edid[128 * k] == 0x02) blocks.push_back({path.filename().string(), edid, 128 * k});
    }
    return blocks;
}

// The sizes are compared first, because the ranges of b are taken to be as long as those of a.
bool same_outside(const Bytes& a, const Bytes& b, std::size_t start) {
    return a.size() == b.size() && std::equal(a.begin(), a.begin() + static_cast<std::ptrdiff_t>(start), b.begin()) &&
           std::equal(a.begin() + static_cast<std::ptrdiff_t>(start + 128), a.end(),
                      b.begin() + static_cast<std::ptrdiff_t>(start + 128));
}

const EdidField* node_at(const EdidField& root, NodeKind kind, std::size_t offset) {
    std::vector<const EdidField*> found;
    collect(
        root, [&](const EdidField& f) { return f.is(kind) && f.byte_offset == offset; }, found);
    return found.empty() ? nullptr : found.front();
}

TEST(BlockEditsCorpus, AddingAndDeletingAnSvdGivesBackTheBlock) {
    std::size_t round_trips = 0;
    for (const CorpusBlock& c : corpus_cta_blocks()) {
        const FieldPtr root = parse_cta_extension(c.edid, c.start);
        std::vector<const EdidField*> vdbs;
        collect(
            *root, [](const EdidField& f) { return f.is(NodeKind::video_data_block); }, vdbs);
        for (const EdidField* v : vdbs) {
            int vic = 0;
            for (const CtaVideoFormat& e : cta_video_formats()) {
                const bool present = std::any_of(v->children.begin(), v->children.end(),
                                                 [&](const EdidField* s) { return s->value == Value(e.vic); });
                if (!present) {
                    vic = e.vic;
                    break;
                }
            }
            auto buf = std::make_shared<Bytes>(c.edid);
            EdidData doc(buf, parse_base_block(*buf, 0), {root});
            if (!doc.insert_svd(*v, vic)) {
                EXPECT_EQ(*buf, c.edid) << c.file;
                continue;
            }
            const FieldPtr added = parse_cta_extension(*buf, c.start);
            const EdidField* grown = node_at(*added, NodeKind::video_data_block, v->byte_offset);
            ASSERT_NE(grown, nullptr) << c.file;
            ASSERT_EQ(grown->children.size(), v->children.size() + 1) << c.file;
            EXPECT_EQ(grown->children.back()->value, Value(vic)) << c.file;
            ASSERT_TRUE(doc.delete_svd(*grown->children.back())) << c.file;
            Bytes expected = c.edid;
            fix_checksum(expected, c.start / 128);
            EXPECT_EQ(*buf, expected) << c.file;
            ++round_trips;
        }
    }
    EXPECT_GT(round_trips, 20u);
}

TEST(BlockEditsCorpus, EditsNeverTouchOtherBlocks) {
    std::size_t edits = 0;
    for (const CorpusBlock& c : corpus_cta_blocks()) {
        const FieldPtr root = parse_cta_extension(c.edid, c.start);
        auto check = [&](const char* what, const std::function<bool(EdidData&)>& edit) {
            auto buf = std::make_shared<Bytes>(c.edid);
            EdidData doc(buf, parse_base_block(*buf, 0), {root});
            if (edit(doc)) {
                EXPECT_TRUE(same_outside(*buf, c.edid, c.start)) << c.file << ' ' << what;
                EXPECT_TRUE(sums_to_zero(*buf, c.start)) << c.file << ' ' << what;
                ++edits;
            } else {
                EXPECT_EQ(*buf, c.edid) << c.file << ' ' << what;
            }
        };
        std::vector<const EdidField*> nodes;
        collect(
            *root, [](const EdidField& f) { return f.is(NodeKind::video_data_block); }, nodes);
        for (const EdidField* v : nodes) check("insert_svd", [&](EdidData& d) { return d.insert_svd(*v, 127); });
        nodes.clear();
        collect(*root, is_svd, nodes);
        for (const EdidField* s : nodes) check("delete_svd", [&](EdidData& d) { return d.delete_svd(*s); });
        if (const EdidField* group = find(*root, NodeKind::cta_dtds))
            check("insert_dtd", [&](EdidData& d) { return d.insert_dtd(*group, DTD_A); });
        nodes.clear();
        collect(*root, is_extension_dtd, nodes);
        for (const EdidField* t : nodes) {
            check("delete_dtd", [&](EdidData& d) { return d.delete_dtd(*t); });
            check("replace_dtd", [&](EdidData& d) { return d.replace_dtd(*t, DTD_B); });
        }
        nodes.clear();
        collect(*root, is_cta_data_block, nodes);
        for (const EdidField* b : nodes)
            check("delete_data_block", [&](EdidData& d) { return d.delete_data_block(*b); });
    }
    EXPECT_GT(edits, 100u);
}

}  // namespace

namespace {

// The CTA edits, handed nodes of a DisplayID block that carries the same
// data blocks: each is refused and nothing is written.
TEST(BlockEditsElsewhere, RefuseEveryBlockButCta) {
    const Bytes section = {0x81, 0x00, 0x04, 0x43, 0x10, 0x04, 0x03};
    const auto buf = std::make_shared<Bytes>(make_edid({make_displayid_block(0x12, section)}));
    EdidData doc = load_edid_document(buf);
    const EdidField& root = *doc.extension_blocks[0];
    const EdidField* vdb = find(root, NodeKind::video_data_block);
    const EdidField* svd = find(root, NodeKind::svd, 1);
    ASSERT_NE(vdb, nullptr);
    ASSERT_NE(svd, nullptr);
    const Bytes before = *buf;
    EXPECT_FALSE(doc.insert_svd(*vdb, 5));
    EXPECT_FALSE(doc.delete_svd(*svd));
    EXPECT_FALSE(doc.insert_dtd(root, DTD_A));
    for (const EdidField* n : root.children) EXPECT_FALSE(doc.delete_dtd(*n)) << n->name;
    EXPECT_FALSE(doc.delete_data_block(*vdb));
    EXPECT_FALSE(doc.replace_dtd(*vdb, DTD_A));
    EXPECT_EQ(*buf, before);
}

}  // namespace
