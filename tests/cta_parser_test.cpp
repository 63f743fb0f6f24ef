#include "blocks/cta/cta_parser.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "blocks/base_block_parser.h"
#include "codecs/edid_fields.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;

namespace {

// 1920x1080p60 at 148.5 MHz.
const Bytes DTD_1080P = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                         0x2C, 0x45, 0x00, 0x0F, 0x28, 0x21, 0x00, 0x00, 0x1E};

// The block as the second block of an EDID, so every offset is absolute.
FieldPtr parse_as_extension(const Bytes& block, Bytes* whole = nullptr) {
    // The extension lands at byte 128, and the EDID is moved out to the caller only after parsing
    // has read it.
    Bytes edid = make_edid({block});
    FieldPtr root = parse_cta_extension(edid, 128);
    if (whole) *whole = std::move(edid);
    return root;
}

// Returns the first direct child with that name, or null when there is none; it doesn't search
// deeper levels.
const EdidField* child(const EdidField& node, std::string_view name) {
    for (const EdidField* c : node.children)
        if (c->name == name) return c;
    return nullptr;
}

// Keeps child order, so comparing the result with a list also checks the sequence of the nodes.
std::vector<std::string> child_names(const EdidField& node) {
    std::vector<std::string> names;
    for (const EdidField* c : node.children) names.emplace_back(c->name);
    return names;
}

// Overwrites bytes from pos and then recomputes the checksum, so direct edits to a block belong
// before this call if the checksum is to match. There is no bounds check: pos plus the slot size
// must fit in the block.
void put_slot(Bytes& block, std::size_t pos, const Bytes& slot) {
    std::copy(slot.begin(), slot.end(), block.begin() + static_cast<std::ptrdiff_t>(pos));
    fix_checksum(block, 0);
}

// Every node lies in its block (the "Data Blocks" length excepted, which
// follows byte 2), carries the bytes of its range, and links to its parent.
void expect_sound_tree(const EdidField& node, const Bytes& data, std::size_t block) {
    const std::size_t end = std::min(node.byte_offset + node.byte_length, block + 128);
    ASSERT_GE(node.byte_offset, block) << node.name;
    ASSERT_LE(node.byte_offset, block + 127) << node.name;
    if (node.name != "Data Blocks") {
        EXPECT_LE(node.byte_offset + node.byte_length, block + 128) << node.name;
    }
    EXPECT_GE(node.byte_length, 1u) << node.name;
    EXPECT_TRUE(std::equal(node.raw_bytes.begin(), node.raw_bytes.end(),
                           data.begin() + static_cast<std::ptrdiff_t>(node.byte_offset),
                           data.begin() + static_cast<std::ptrdiff_t>(end)))
        << node.name;
    EXPECT_EQ(node.raw_bytes.size(), end - node.byte_offset) << node.name;
    // The capabilities byte and the data blocks' fields edit; only leaves do.
    if (node.is(NodeKind::cta_capabilities)) {
        EXPECT_TRUE(node.can_edit()) << node.name;
    }
    if (node.can_edit()) {
        EXPECT_TRUE(node.is_leaf()) << node.name;
    }
    for (const EdidField* c : node.children) {
        EXPECT_EQ(c->parent, &node) << c->name;
        expect_sound_tree(*c, data, block);
    }
}

TEST(CtaParser, BuildsHeaderLeavesAndRoot) {
    Bytes block = make_cta_block(4);
    block[3] = 0xF3;
    put_slot(block, 4, DTD_1080P);
    Bytes edid;
    const FieldPtr root = parse_as_extension(block, &edid);

    EXPECT_EQ(root->name, "CTA-861 Extension Block");
    EXPECT_EQ(root->byte_offset, 128u);
    EXPECT_EQ(root->byte_length, 128u);
    EXPECT_EQ(root->description, "CTA-861 extension block for HDMI/DisplayPort capabilities.");
    EXPECT_FALSE(root->can_edit());
    EXPECT_EQ(root->parent, nullptr);
    EXPECT_EQ(child_names(*root), (std::vector<std::string>{"Extension Tag", "Revision", "DTD Offset", "Capabilities",
                                                            "Detailed Timing Descriptors", "Checksum"}));

    struct Leaf {
        const char* name;
        std::size_t offset;
        std::int64_t value;
        const char* display;
        const char* description;
    };
    const Leaf leaves[] = {
        {"Extension Tag", 128, 0x02, "0x02 (CTA-861)", "Extension block tag. 0x02 = CTA-861 extension."},
        {"Revision", 129, 3, "3", "CTA-861 revision number (typically 3)."},
        {"DTD Offset", 130, 4, "4",
         "Byte offset within this block where 18-byte Detailed Timing Descriptors begin. Data blocks occupy bytes 4 "
         "through (offset-1)."},
        {"Capabilities", 131, 0xF3, "Underscan, Basic Audio, YCbCr 4:4:4, YCbCr 4:2:2, 3 native DTD(s)",
         "Bit 7: Underscan support. Bit 6: Basic Audio. Bit 5: YCbCr 4:4:4. Bit 4: YCbCr 4:2:2. Bits 3-0: Number of "
         "native DTDs."},
        {"Checksum", 255, edid[255], nullptr,
         "Checksum byte. The sum of all 128 bytes in the block must equal 0 (mod 256)."},
    };
    for (const Leaf& l : leaves) {
        const EdidField* f = child(*root, l.name);
        ASSERT_NE(f, nullptr) << l.name;
        EXPECT_EQ(f->byte_offset, l.offset) << l.name;
        EXPECT_EQ(f->byte_length, 1u) << l.name;
        EXPECT_EQ(f->value, Value(l.value)) << l.name;
        if (l.display) {
            EXPECT_EQ(f->display_value, l.display) << l.name;
        }
        EXPECT_EQ(f->description, l.description) << l.name;
    }
    EXPECT_EQ(std::string_view(child(*root, "Checksum")->display_value), fmt::format("0x{:02X} (Valid)", edid[255]));

    const EdidField& caps = *child(*root, "Capabilities");
    EXPECT_TRUE(caps.can_edit());
    EXPECT_EQ(caps.encoder("Basic Audio, 2 native DTD(s)"), Bytes{0x42});
    expect_sound_tree(*root, edid, 128);
}

TEST(CtaParser, ChecksumLeafReportsInvalidSum) {
    Bytes block = make_cta_block(4);
    Bytes edid = make_edid({block});
    // Flipping bit 0 moves the block's sum by one, so a sum of 0 mod 256 becomes 1 or 255. The
    // edit is made on the assembled EDID, after the last step that could set the checksum.
    edid[255] ^= 0x01;
    const FieldPtr root = parse_cta_extension(edid, 128);
    EXPECT_EQ(std::string_view(child(*root, "Checksum")->display_value), fmt::format("0x{:02X} (INVALID)", edid[255]));
}

TEST(CtaParser, OtherTagsGetNoDataBlocksButStillTheirDescriptors) {
    // Bytes 4 and 5 would form a Video Data Block under tag 0x02, so the missing group below is
    // due to the tag and not to a lack of data.
    Bytes block = make_cta_block(22, {0x41, 0x10});
    block[0] = 0x70;
    put_slot(block, 22, DTD_1080P);
    const FieldPtr root = parse_as_extension(block);
    EXPECT_EQ(root->name, "CTA-861 Extension Block");
    EXPECT_EQ(child(*root, "Extension Tag")->display_value, "0x70 (Unknown)");
    EXPECT_EQ(child(*root, "Data Blocks"), nullptr);
    const EdidField* dtds = child(*root, "Detailed Timing Descriptors");
    ASSERT_NE(dtds, nullptr);
    EXPECT_EQ(dtds->byte_offset, 128u + 22);
    ASSERT_EQ(dtds->children.size(), 1u);
    EXPECT_EQ(dtds->children[0]->byte_offset, 128u + 22);
}

TEST(CtaParser, RefusesBlockNotPresentInFull) {
    // The cut leaves 72 of the extension's 128 bytes, and the parser must throw rather than return
    // a partial tree.
    const Bytes edid = make_edid({make_cta_block(4)});
    EXPECT_THROW(parse_cta_extension(std::span(edid).first(200), 128), std::out_of_range);
}

// ---- Layout by DTD offset

struct LayoutCase {
    // Value of block byte 2, the DTD offset.
    std::uint8_t d;
    bool data_blocks;              // "Data Blocks" present
    // Equals min(d - 4, 124) when the group exists: 126 gives 122, while 128 and above give 124.
    std::size_t data_raw_size;     // its raw bytes, cut at the block's end
    bool dtd_group;                // "Detailed Timing Descriptors" present
    std::size_t dtd_group_offset;  // within the block
};

class CtaLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(CtaLayout, GroupsFollowDtdOffset) {
    const LayoutCase& c = GetParam();
    Bytes edid;
    const FieldPtr root = parse_as_extension(make_cta_block(c.d), &edid);
    const EdidField* data = child(*root, "Data Blocks");
    ASSERT_EQ(data != nullptr, c.data_blocks);
    if (data) {
        EXPECT_EQ(data->byte_offset, 128u + 4);
        // The length follows the offset byte even past the block's end, unlike the raw bytes
        // checked next.
        EXPECT_EQ(data->byte_length, c.d - 4u);
        EXPECT_EQ(data->raw_bytes.size(), c.data_raw_size);
        EXPECT_EQ(data->description,
                  "CTA data blocks containing audio, video, speaker, and vendor-specific capabilities.");
    }
    const EdidField* dtds = child(*root, "Detailed Timing Descriptors");
    ASSERT_EQ(dtds != nullptr, c.dtd_group);
    if (dtds) {
        EXPECT_EQ(dtds->byte_offset, 128 + c.dtd_group_offset);
        // The group runs from the offset through byte 126, leaving out the checksum. Offset 126
        // gives length 1; offset 127 would give 0, so no group is made.
        EXPECT_EQ(dtds->byte_length, 127 - c.dtd_group_offset);
        // No timing was written, so the scan either meets an all-zero slot at once or has no room
        // for 18 bytes.
        EXPECT_TRUE(dtds->children.empty());
        EXPECT_EQ(dtds->description, "18-byte Detailed Timing Descriptors in the extension block.");
    }
    EXPECT_EQ(root->children.back()->name, "Checksum");
    expect_sound_tree(*root, edid, 128);
}

// The values sit on both sides of each limit: 4 to 5 is where data blocks appear, 126 to 127 where
// the timing group vanishes, and 127 to 128 where raw bytes stop growing. 255 is the largest value
// the byte can hold.
INSTANTIATE_TEST_SUITE_P(DtdOffsets, CtaLayout,
                         ::testing::Values(LayoutCase{0, false, 0, true, 0}, LayoutCase{3, false, 0, true, 3},
                                           LayoutCase{4, false, 0, true, 4}, LayoutCase{5, true, 1, true, 5},
                                           LayoutCase{126, true, 122, true, 126}, LayoutCase{127, true, 123, false, 0},
                                           LayoutCase{128, true, 124, false, 0}, LayoutCase{200, true, 124, false, 0},
                                           LayoutCase{255, true, 124, false, 0}));

// ---- The data block walk

struct WalkCase {
    // Used as the test name suffix, so it must be unique in the suite and hold only letters,
    // digits or underscores.
    const char* label;
    std::uint8_t d;
    Bytes data;  // from block byte 4
    // Expected children of "Data Blocks": name, block position, length.
    std::vector<std::tuple<std::string, std::size_t, std::size_t>> blocks;
};

class CtaWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(CtaWalk, TakesWholeBlocksOnly) {
    const WalkCase& c = GetParam();
    Bytes block = make_cta_block(c.d);
    // At most 124 bytes fit behind the header. The last case supplies 125, and the cap keeps the
    // copy inside the block. When byte 127 is filled, the checksum step below replaces it.
    std::copy_n(c.data.begin(), std::min<std::size_t>(c.data.size(), 124), block.begin() + 4);
    fix_checksum(block, 0);
    Bytes edid;
    const FieldPtr root = parse_as_extension(block, &edid);
    const EdidField* data = child(*root, "Data Blocks");
    // The group must exist even when no data block fits in it and the expected list is empty.
    ASSERT_NE(data, nullptr);
    // Stops here on a count mismatch, since the loop indexes both lists together.
    ASSERT_EQ(data->children.size(), c.blocks.size());
    for (std::size_t i = 0; i < c.blocks.size(); ++i) {
        const auto& [name, pos, length] = c.blocks[i];
        EXPECT_EQ(data->children[i]->name, std::string_view(name)) << i;
        EXPECT_EQ(data->children[i]->byte_offset, 128 + pos) << i;
        EXPECT_EQ(data->children[i]->byte_length, length) << i;
    }
    expect_sound_tree(*root, edid, 128);
}

Bytes filler(std::initializer_list<std::uint8_t> headers) {
    // Data blocks of tag 5 with the given headers, payload bytes 0x5A.
    Bytes out;
    // The low five bits of a header count its payload, so 0xBF yields 1 + 31 = 32 bytes.
    for (std::uint8_t h : headers) {
        out.push_back(h);
        out.insert(out.end(), h & 0x1F, 0x5A);
    }
    return out;
}

// A header holds the tag in its top three bits and the payload length in the low five. A zero byte
// is thus a one-byte block of tag 0, and the walk moves on by one. In "LengthPastOffset", 0x45 at
// position 6 needs bytes 6 to 11 but the area ends before 10, so the block is dropped whole and
// the walk stops. In "PastBlockEnd", the block at 100 needs 29 bytes and only 28 remain.
INSTANTIATE_TEST_SUITE_P(
    Cases, CtaWalk,
    ::testing::Values(
        WalkCase{"ZeroBytes",
                 8,
                 {0, 0, 0, 0},
                 {{"Data Block (Tag 0)", 4, 1},
                  {"Data Block (Tag 0)", 5, 1},
                  {"Data Block (Tag 0)", 6, 1},
                  {"Data Block (Tag 0)", 7, 1}}},
        WalkCase{"EndsExactlyAtOffset",
                 9,
                 {0x41, 0x10, 0xA2, 0x01, 0x02},
                 {{"Video Data Block", 4, 2}, {"Data Block (Tag 5)", 6, 3}}},
        WalkCase{
            "LengthPastOffset", 10, {0x41, 0x10, 0x45, 0x01, 0x02, 0x03, 0x04, 0x05}, {{"Video Data Block", 4, 2}}},
        WalkCase{"FirstBlockPastOffset", 6, {0x43, 0x01, 0x02, 0x03}, {}},
        WalkCase{"GenericTags",
                 10,
                 {0xA3, 1, 2, 3, 0xC0, 0x00},
                 {{"Data Block (Tag 5)", 4, 4}, {"Data Block (Tag 6)", 8, 1}, {"Data Block (Tag 0)", 9, 1}}},
        // d = 127: data blocks may fill bytes 4 to 126.
        WalkCase{"FillsToChecksum",
                 127,
                 filler({0xBF, 0xBF, 0xBF, 0xBA}),
                 {{"Data Block (Tag 5)", 4, 32},
                  {"Data Block (Tag 5)", 36, 32},
                  {"Data Block (Tag 5)", 68, 32},
                  {"Data Block (Tag 5)", 100, 27}}},
        // d beyond the block: a data block may cover the checksum byte, never more.
        WalkCase{"CoversChecksum",
                 200,
                 filler({0xBF, 0xBF, 0xBF, 0xBB}),
                 {{"Data Block (Tag 5)", 4, 32},
                  {"Data Block (Tag 5)", 36, 32},
                  {"Data Block (Tag 5)", 68, 32},
                  {"Data Block (Tag 5)", 100, 28}}},
        WalkCase{"PastBlockEnd",
                 255,
                 filler({0xBF, 0xBF, 0xBF, 0xBC}),
                 {{"Data Block (Tag 5)", 4, 32}, {"Data Block (Tag 5)", 36, 32}, {"Data Block (Tag 5)", 68, 32}}}),
    [](const auto& p) { return std::string(p.param.label); });

TEST(CtaWalk, GenericNodeShowsTagAndLength) {
    // 0xA3 is tag 5 with 3 payload bytes, which fills positions 4 to 7 exactly. The displayed
    // length leaves out the header, while the raw bytes include it.
    const FieldPtr root = parse_as_extension(make_cta_block(8, {0xA3, 0x01, 0x02, 0x03}));
    const EdidField& node = *child(*root, "Data Blocks")->children.at(0);
    EXPECT_EQ(node.name, "Data Block (Tag 5)");
    EXPECT_EQ(node.display_value, "Tag 5, 3 bytes");
    EXPECT_EQ(node.description, "Unknown CTA data block with tag code 5.");
    EXPECT_TRUE(node.value.is_nothing());
    EXPECT_TRUE(node.children.empty());
    EXPECT_EQ(Bytes(node.raw_bytes.begin(), node.raw_bytes.end()), (Bytes{0xA3, 0x01, 0x02, 0x03}));

    const FieldPtr zero = parse_as_extension(make_cta_block(5));
    EXPECT_EQ(child(*zero, "Data Blocks")->children.at(0)->display_value, "Tag 0, 0 bytes");
}

// ---- The DTD scan

TEST(CtaDtdScan, AllZeroSlotEndsTheList) {
    Bytes block = make_cta_block(10);
    put_slot(block, 10, DTD_1080P);
    put_slot(block, 28, DTD_1080P);
    put_slot(block, 64, DTD_1080P);  // behind the all-zero slot at 46
    const FieldPtr root = parse_as_extension(block);
    const EdidField& group = *child(*root, "Detailed Timing Descriptors");
    ASSERT_EQ(child_names(group), (std::vector<std::string>{"Extension DTD 1", "Extension DTD 2"}));
    const EdidField& dtd = *group.children[1];
    EXPECT_EQ(dtd.byte_offset, 128u + 28);
    EXPECT_EQ(dtd.byte_length, 18u);
    EXPECT_EQ(dtd.display_value, "1920x1080p @ 60.00 Hz, 148.50 MHz");
    EXPECT_EQ(dtd.value, decode_detailed_timing(field_bytes<18>(DTD_1080P)).value);
    EXPECT_EQ(dtd.description, "Detailed Timing Descriptor in CTA extension block.");
    EXPECT_FALSE(dtd.can_edit());
    // The same detail leaves as a base-block timing, from the same builder.
    Bytes base_bytes = make_base_block();
    put_slot(base_bytes, DESCRIPTORS_START, DTD_1080P);
    const FieldPtr base = parse_base_block(base_bytes, 0);
    const EdidField& base_dtd = *child(*child(*base, "Descriptor Blocks"), "Detailed Timing 1");
    ASSERT_EQ(child_names(dtd), child_names(base_dtd));
    for (std::size_t i = 0; i < dtd.children.size(); ++i) {
        EXPECT_EQ(dtd.children[i]->display_value, base_dtd.children[i]->display_value);
        // The same bytes of their descriptor.
        const auto a = dtd.children[i]->byte_ranges(), b = base_dtd.children[i]->byte_ranges();
        ASSERT_EQ(a.size(), b.size());
        for (std::size_t k = 0; k < a.size(); ++k) {
            EXPECT_EQ(a[k].offset - dtd.byte_offset, b[k].offset - base_dtd.byte_offset);
            EXPECT_EQ(a[k].length, b[k].length);
        }
    }
}

TEST(CtaDtdScan, ZeroClockSlotThatIsNotAllZeroIsShown) {
    Bytes block = make_cta_block(4);
    // The first two bytes, the pixel clock, stay zero, but bytes 3 and 5 don't. The scan must
    // report such a slot as invalid and go on to the next one, because only 18 zero bytes end the
    // list.
    Bytes display_descriptor(18, 0);
    display_descriptor[3] = 0xFC;
    display_descriptor[5] = 'A';
    put_slot(block, 4, display_descriptor);
    put_slot(block, 22, DTD_1080P);
    const FieldPtr root = parse_as_extension(block);
    const EdidField& group = *child(*root, "Detailed Timing Descriptors");
    ASSERT_EQ(group.children.size(), 2u);
    EXPECT_EQ(group.children[0]->display_value, "Invalid (pixel clock = 0)");
    EXPECT_EQ(group.children[1]->display_value, "1920x1080p @ 60.00 Hz, 148.50 MHz");
}

TEST(CtaDtdScan, StartsBehindTheHeaderWhenOffsetIsBelowFour) {
    for (const unsigned d : {0U, 1U, 3U}) {
        Bytes block = make_cta_block(static_cast<std::uint8_t>(d));
        put_slot(block, 4, DTD_1080P);
        const FieldPtr root = parse_as_extension(block);
        const EdidField& group = *child(*root, "Detailed Timing Descriptors");
        EXPECT_EQ(group.byte_offset, 128u + d);
        ASSERT_EQ(group.children.size(), 1u) << d;
        EXPECT_EQ(group.children[0]->byte_offset, 128u + 4);
    }
}

TEST(CtaDtdScan, ReadsOnlySlotsThatEndBeforeChecksum) {
    // Every slot filled: (127 - start) / 18 descriptors, none past byte 126.
    for (const int d : {4, 5, 19, 91, 109, 110, 126}) {
        Bytes block = make_cta_block(static_cast<std::uint8_t>(d));
        // A nonzero fill keeps the all-zero rule from ending the scan early, so space alone limits
        // the count.
        std::fill(block.begin() + d, block.begin() + 127, std::uint8_t{0x11});
        fix_checksum(block, 0);
        const FieldPtr root = parse_as_extension(block);
        const EdidField& group = *child(*root, "Detailed Timing Descriptors");
        EXPECT_EQ(group.children.size(), static_cast<std::size_t>((127 - d) / 18)) << d;
        // The layout reader gets the bare block, without a base block in front, and must find as
        // many slots as the tree shows.
        EXPECT_EQ(read_cta_layout(block).slots.size(), group.children.size()) << d;
    }
}

// ---- Any bytes at all

TEST(CtaParser, ParsesRandomBlocksWithinTheirBytes) {
    // A fixed seed makes a failing round repeatable with the same standard library.
    std::mt19937 rng(20240611);
    std::uniform_int_distribution<int> byte(0, 255);
    for (int round = 0; round < 3000; ++round) {
        Bytes block(128);
        for (auto& b : block) b = static_cast<std::uint8_t>(byte(rng));
        // Purely random bytes would rarely carry the CTA tag or a small offset, so both are forced
        // at intervals. Rounds divisible by 6 get both, and these 500 rounds cover each offset
        // from 0 to 130.
        if (round % 2 == 0) block[0] = 0x02;
        if (round % 3 == 0) block[2] = static_cast<std::uint8_t>(round % 131);
        // Place the block last, so any read past it would leave the buffer.
        Bytes edid = make_edid({block});
        const FieldPtr root = parse_cta_extension(edid, 128);
        expect_sound_tree(*root, edid, 128);
        // Failures inside the recursive check don't end this test, so it stops here at the first
        // bad round and names it.
        if (::testing::Test::HasFailure()) FAIL() << "round " << round;
    }
}

TEST(CtaParser, ParsesEveryCorpusBlock) {
    std::size_t cta_blocks = 0;
    for (const auto& path : corpus_files()) {
        const Bytes edid = read_bytes(path);
        // Shorter files have no byte 126 to read the extension count from.
        if (edid.size() < 128) continue;
        // The declared count is limited to blocks present in full, as the parser throws on a
        // partial one. A 300-byte file declaring two extensions gets only block 1 checked, since
        // block 2 would need 384 bytes.
        for (std::size_t k = 1; k <= edid[126] && (k + 1) * 128 <= edid.size(); ++k) {
            const FieldPtr root = parse_cta_extension(edid, 128 * k);
            expect_sound_tree(*root, edid, 128 * k);
            // Blocks with other tags are parsed and checked too, but don't count towards the
            // minimum below.
            if (edid[128 * k] == 0x02) ++cta_blocks;
        }
        if (::testing::Test::HasFailure()) FAIL() << path;
    }
    // Without this minimum, an empty corpus would pass with nothing checked.
    EXPECT_GT(cta_blocks, 50u);
}

}  // namespace
