#include "blocks/displayid/displayid.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blocks/cta/cta_parser.h"
#include "document/edid_document.h"
#include "layout/displayid_layout.h"
#include "tables/timing_tables.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;

namespace {

constexpr std::size_t BLOCK = 128;  // the DisplayID block is block 1

// Names come in child order with duplicates kept, so one comparison with an expected vector checks
// spelling, count and order together.
std::vector<std::string> child_names(const EdidField& node) {
    std::vector<std::string> names;
    for (const EdidField* c : node.children) names.emplace_back(c->name);
    return names;
}

// Returns the first direct child of that name, or nullptr; deeper levels are not searched. The
// pointer leads into the node's own tree, so the FieldPtr holding the root must outlive it. Tests
// that dereference the result at once rely on the field being present.
const EdidField* child(const EdidField& node, std::string_view name) {
    for (const EdidField* c : node.children)
        if (c->name == name) return c;
    return nullptr;
}

// The EDID built here lives only for this call. Tests that compare raw bytes through expect_inside
// therefore build and keep their own EDID instead of using this helper.
FieldPtr parse_block(const Bytes& block) {
    return parse_displayid_extension(make_edid({block}), BLOCK);
}

// Every node lies inside the block and carries the bytes of its range.
void expect_inside(const EdidField& node, const Bytes& edid) {
    // With one extension the EDID is 256 bytes long: a range may start at 128 at the earliest, and
    // its exclusive end may reach 256 at most.
    EXPECT_GE(node.byte_offset, BLOCK) << node.name;
    EXPECT_LE(node.byte_offset + node.byte_length, 2 * BLOCK) << node.name;
    // A field without any byte fails here, and that includes leaves with empty text: in
    // ProductIdentificationV1 the Product Name shows "" but still has to cover at least one byte.
    EXPECT_GE(node.byte_length, 1u) << node.name;
    EXPECT_TRUE(std::equal(node.raw_bytes.begin(), node.raw_bytes.end(),
                           edid.begin() + static_cast<std::ptrdiff_t>(node.byte_offset)))
        << node.name;
    // The parent link is compared for each child before descending into it. The parent of the node
    // first passed in is not checked.
    for (const EdidField* c : node.children) {
        EXPECT_EQ(c->parent, &node);
        expect_inside(*c, edid);
    }
}

// ---- The section: header, data blocks, padding, checksum, overruns

struct SectionCase {
    // Becomes the last part of the test's name, so GoogleTest needs it unique within the table and
    // made of letters, digits and underscores.
    const char* label;
    Bytes block;
    // "Data Blocks" is itself one of these names, so a case that fills data_blocks must list it
    // here as well.
    std::vector<std::string> root_children;   // between "Extension Count" and "Checksum"
    // An empty list means that the "Data Blocks" node must be absent, not that it is present
    // without children.
    std::vector<std::string> data_blocks;     // the children of "Data Blocks"
    std::string_view last_data_display = {};  // of the last child of "Data Blocks", when given
};

// The instances run under the prefixed suite name Sections/DisplayIdSection, which is why the
// plain TESTs below can use DisplayIdSection as their suite without clashing with this fixture.
class DisplayIdSection : public ::testing::TestWithParam<SectionCase> {};

// The five header leaves and the closing Checksum are the same in each case, so the table gives
// only what lies between them. That middle part shows where the parser took the section to end: a
// Section Checksum when it fits in the block, a Section Overrun when it does not.
TEST_P(DisplayIdSection, EndsWhereItsLengthsSay) {
    const SectionCase& c = GetParam();
    const Bytes edid = make_edid({c.block});
    const FieldPtr root = parse_displayid_extension(edid, BLOCK);
    expect_inside(*root, edid);
    std::vector<std::string> expected = {"Extension Tag", "Version", "Section Length", "Product Type",
                                         "Extension Count"};
    expected.insert(expected.end(), c.root_children.begin(), c.root_children.end());
    expected.emplace_back("Checksum");
    EXPECT_EQ(child_names(*root), expected);
    const EdidField* group = child(*root, "Data Blocks");
    // Without a group there is no last child to look at, so the case ends here; for the others the
    // ASSERT below guards the dereferences that follow.
    if (c.data_blocks.empty()) {
        EXPECT_EQ(group, nullptr);
        return;
    }
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(child_names(*group), c.data_blocks);
    if (!c.last_data_display.empty()) {
        EXPECT_EQ(group->children.back()->display_value, c.last_data_display);
    }
}

// Tag 0x03, revision 0 and 0x14 = 20 payload bytes, 23 in all. Numbers are little-endian and
// stored less one: 01 3A 00 is 0x3A01 = 14849, so 14850 steps of 10 kHz give 148.50 MHz; 7F 07 is
// 1919, so 1920 pixels; 17 01 gives 280 of blanking; 37 04 gives 1080 lines and 2C 00 gives 45.
// The rate follows as 148500000 / (2200 x 1125) = 60 Hz. The top bit in the 0x80 bytes of both
// sync offsets marks positive polarity and is not part of the offset.
const Bytes TYPE_1_1080P = {0x03, 0x00, 0x14, 0x01, 0x3A, 0x00, 0x84, 0x7F, 0x07, 0x17, 0x01, 0x57,
                            0x80, 0x2B, 0x00, 0x37, 0x04, 0x2C, 0x00, 0x03, 0x80, 0x04, 0x00};

// Section data starts at byte 5 of the block, absolute 133 (0x85). FullSection leaves out the
// length and gets 121 bytes: 23 for the timing and 98 of padding. With 122 the section's checksum
// would fall on byte 127, the block's own, so 99 padding bytes and an overrun are expected. With
// 12 the section data ends at 144 (0x90), while the 23-byte block would end at 155 (0x9B). With 2
// the header's third byte would be the section checksum, so the message counts 0 payload bytes
// instead of reading it as a length.
INSTANTIATE_TEST_SUITE_P(
    Sections, DisplayIdSection,
    ::testing::Values(
        SectionCase{"FullSection",
                    make_displayid_block(0x12, TYPE_1_1080P),
                    {"Data Blocks", "Section Checksum"},
                    {"Type I Detailed Timing Data Block", "Padding"},
                    "98 bytes of 0x00"},
        // A short section: the bytes behind its checksum are the block's padding.
        SectionCase{"ShortSection",
                    make_displayid_block(0x12, TYPE_1_1080P, 23),
                    {"Data Blocks", "Section Checksum", "Padding"},
                    {"Type I Detailed Timing Data Block"}},
        SectionCase{"EmptySection", make_displayid_block(0x12, {}, 0), {"Section Checksum", "Padding"}, {}},
        // 122 bytes leave no room for the section's checksum before the block's.
        SectionCase{"SectionPastTheBlock",
                    make_displayid_block(0x12, TYPE_1_1080P, 122),
                    {"Data Blocks", "Section Overrun"},
                    {"Type I Detailed Timing Data Block", "Padding"},
                    "99 bytes of 0x00"},
        SectionCase{"SectionFarPastTheBlock",
                    make_displayid_block(0x12, {0x7F, 0x00, 0xF0, 0x00, 0x10, 0xFA}, 250),
                    {"Data Blocks", "Section Overrun"},
                    {"Data Block Overrun"},
                    "Tag 0x7F with 240 payload bytes ends at 0x0177, past the block's last data byte at 0x00FE"},
        // A data block longer than the section ends the walk; the section checksum stands.
        SectionCase{"DataBlockPastTheSection",
                    make_displayid_block(0x12, TYPE_1_1080P, 12),
                    {"Data Blocks", "Section Checksum", "Padding"},
                    {"Data Block Overrun"},
                    "Tag 0x03 with 20 payload bytes ends at 0x009B, past the section's last byte at 0x0090"},
        SectionCase{"HeaderPastTheSection",
                    make_displayid_block(0x12, {0x03, 0x00}, 2),
                    {"Data Blocks", "Section Checksum", "Padding"},
                    {"Data Block Overrun"},
                    "Tag 0x03 with 0 payload bytes ends at 0x0087, past the section's last byte at 0x0086"}),
    [](const auto& param) { return std::string(param.param.label); });

// Positions count from the start of the DisplayID block, not of the EDID, and ends are exclusive.
// The first data block covers 3 + 16 bytes from 5 to 24, the second 3 + 3 bytes to 30, where the
// padding starts. The section length of 40 puts payload_end at 5 + 40 = 45; the checksum takes
// that byte, and what trails the section begins at 46.
TEST(DisplayIdSection, LayoutGivesEveryRange) {
    const Bytes block = make_displayid_block(0x20, {0x29, 0x00, 0x10, 1,  2,  3,  4,    5,    6,    7,    8,    9,   10,
                                                    11,   12,   13,   14, 15, 16, 0x7E, 0x00, 0x03, 0x3A, 0x02, 0x92},
                                             40);
    const DisplayIdLayout l = read_displayid_layout(block);
    EXPECT_EQ(l.major(), 2);
    EXPECT_EQ(l.section_length, 40u);
    ASSERT_EQ(l.data_blocks.size(), 2u);
    EXPECT_EQ(l.data_blocks[0].pos, 5u);
    EXPECT_EQ(l.data_blocks[0].end(), 24u);
    EXPECT_EQ(l.data_blocks[1].tag, 0x7E);
    EXPECT_EQ(l.data_blocks[1].end(), 30u);
    EXPECT_EQ(l.padding_start, 30u);
    EXPECT_EQ(l.payload_end, 45u);
    EXPECT_EQ(l.checksum_pos, 45u);
    EXPECT_EQ(l.trailing_start, 46u);
    EXPECT_FALSE(l.overrun);
    EXPECT_TRUE(displayid_section_checksum_valid(block, l));
}

// An empty section puts its checksum at byte 5, directly after the header. The block has a second
// checksum over all its bytes, so each change to the section has to be followed by fix_checksum,
// or both would read as wrong.
TEST(DisplayIdSection, HeaderAndChecksumLeaves) {
    Bytes block = make_displayid_block(0x20, {}, 0);
    block[3] = 0x05;
    block[4] = 0x01;
    // The two header bytes set above raise the sum by 5 + 1 = 6, and the section checksum drops by
    // the same amount.
    block[5] = static_cast<std::uint8_t>(block[5] - 0x06);  // keep the section's sum
    fix_checksum(block, 0);
    FieldPtr root = parse_block(block);
    EXPECT_EQ(child(*root, "Version")->display_value, "2.0");
    EXPECT_EQ(child(*root, "Section Length")->display_value, "0 bytes");
    EXPECT_EQ(child(*root, "Primary Use Case")->display_value, "Desktop gaming display");
    EXPECT_EQ(child(*root, "Extension Count")->display_value, "1");
    const EdidField* sum = child(*root, "Section Checksum");
    ASSERT_NE(sum, nullptr);
    EXPECT_EQ(sum->byte_offset, BLOCK + 5);
    EXPECT_TRUE(sum->display_value.ends_with("(Valid)")) << sum->display_value;

    // Flipping one bit breaks the section's sum, and recomputing the block's checksum afterwards
    // leaves that one correct. The expectations below thus show that the two are judged
    // separately.
    block[5] ^= 0x01;
    fix_checksum(block, 0);
    root = parse_block(block);
    EXPECT_TRUE(child(*root, "Section Checksum")->display_value.ends_with("(INVALID)"));
    EXPECT_TRUE(child(*root, "Checksum")->display_value.ends_with("(Valid)"));

    // Neither checksum is repaired after this change, as only the Version leaf is read. An unknown
    // version still has to give a tree with that leaf.
    block[1] = 0x31;
    EXPECT_EQ(child(*parse_block(block), "Version")->display_value, "0x31 (unknown version)");
}

// ---- Data blocks, one of each kind

struct LeafExpect {
    std::string_view name;
    // Compared as the exact text, after rounding. For DisplayParametersV2 the luminances are
    // half-precision floats: 0x5E40 is 2^8 x (1 + 576/1024) = 400, and 0x2A66 is 2^-5 x (1 +
    // 614/1024) = 0.049988, shown as 0.04999.
    std::string display;
};

// One data block, placed alone at the start of a section, with the node and the leaves it must
// give.
struct DataBlockCase {
    const char* label;
    // Version byte of the section. Its major part decides what a tag means: 0x29 is a ContainerID
    // block under 0x20 but a reserved one under 0x12.
    std::uint8_t version;
    // The whole data block with its three header bytes: tag, revision and options, payload length.
    // The length must match the bytes that follow, since the node is expected to span exactly this
    // vector.
    Bytes data_block;
    std::string_view name;
    std::string display;
    // Listed in the order of the node's children. Bytes left over after the last full entry appear
    // as a Payload leaf: TypeEightTwoByteHdmiCodes has 5 payload bytes, two 2-byte codes and the
    // odd 0xEE.
    std::vector<LeafExpect> children;  // after "Block Header"
};

class DisplayIdDataBlock : public ::testing::TestWithParam<DataBlockCase> {};

// The block under test is the first child of "Data Blocks"; what follows it in the group, such as
// padding, is not compared here, though expect_inside still visits it.
TEST_P(DisplayIdDataBlock, DecodesIntoLeaves) {
    const DataBlockCase& c = GetParam();
    const Bytes edid = make_edid({make_displayid_block(c.version, c.data_block)});
    const FieldPtr root = parse_displayid_extension(edid, BLOCK);
    expect_inside(*root, edid);
    const EdidField& group = *child(*root, "Data Blocks");
    ASSERT_FALSE(group.children.empty());
    const EdidField& node = *group.children[0];
    EXPECT_EQ(node.name, c.name);
    EXPECT_EQ(std::string_view(node.display_value), c.display);
    EXPECT_EQ(node.byte_offset, BLOCK + 5);
    EXPECT_EQ(node.byte_length, c.data_block.size());
    // Has to be an ASSERT, because the loop below indexes the children by the table's size. The
    // extra one is the Block Header, and the failure message lists the names actually found.
    ASSERT_EQ(node.children.size(), c.children.size() + 1) << fmt::format("{}", fmt::join(child_names(node), ", "));
    EXPECT_EQ(node.children[0]->name, "Block Header");
    // Only the low three bits of the second byte are the revision; the bits above carry options.
    // 0x88 in TypeEightTwoByteHdmiCodes thus reads as revision 0, with HDMI codes of two bytes
    // each, and 0x10 in TypeTenSevenByteFormula as revision 0 with one byte more than the usual
    // six per timing.
    EXPECT_EQ(std::string_view(node.children[0]->display_value),
              fmt::format("Tag 0x{:02X}, revision {}, {} payload bytes", c.data_block[0], c.data_block[1] & 7,
                          c.data_block[2]));
    for (std::size_t i = 0; i < c.children.size(); ++i) {
        SCOPED_TRACE(std::string(c.children[i].name));
        EXPECT_EQ(node.children[i + 1]->name, c.children[i].name);
        EXPECT_EQ(std::string_view(node.children[i + 1]->display_value), c.children[i].display);
        // The decoded leaves must be read-only, whatever kind of data block they come from.
        EXPECT_FALSE(node.children[i + 1]->can_edit());
    }
}

// Takes the description from vic_description instead of spelling it out, so the cases that use it
// check the code number and the format, not the wording of the video code table.
std::string vic_text(int vic) {
    return fmt::format("VIC {}: {}", vic, vic_description(vic));
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, DisplayIdDataBlock,
    ::testing::Values(
        DataBlockCase{"ProductIdentificationV2",
                      0x20,
                      {0x20, 0x00, 0x10, 0x00, 0x10, 0xFA, 0x3A, 0xAE, 0x34, 0x73, 0x52, 0x0C, 0x07, 0x16, 0x04, 'T',
                       'E', 'S', 'T'},
                      "Product Identification Data Block",
                      "TEST",
                      {{"Manufacturer ID", "00-10-FA"},
                       {"Product Code", "0xAE3A (44602)"},
                       {"Serial Number", "206730036"},
                       {"Manufacture Week", "Week 7"},
                       {"Manufacture Year", "2022"},
                       {"Product Name", "TEST"}}},
        DataBlockCase{"ProductIdentificationV1",
                      0x13,
                      {0x00, 0x00, 0x0C, 'A', 'P', 'P', 0x01, 0x00, 0, 0, 0, 0, 0xFF, 0x0A, 0x00},
                      "Product Identification Data Block",
                      "APP, product 0x0001",
                      {{"Manufacturer ID", "APP"},
                       {"Product Code", "0x0001 (1)"},
                       {"Serial Number", "Not given"},
                       {"Manufacture Week", "Model year"},
                       {"Manufacture Year", "2010"},
                       {"Product Name", ""}}},
        DataBlockCase{"DisplayParametersV1",
                      0x12,
                      {0x01, 0x00, 0x0C, 0x40, 0x17, 0x14, 0x0D, 0x00, 0x14, 0x40, 0x0B, 0x10, 0x78, 0x4E, 0xBB},
                      "Display Parameters Data Block",
                      "5120x2880, 595.2 mm x 334.8 mm",
                      {{"Image Size", "595.2 mm x 334.8 mm"},
                       {"Native Format", "5120x2880"},
                       {"Features", "0x10: Power management"},
                       {"Gamma", "2.20"},
                       {"Aspect Ratio", "1.78"},
                       {"Color Depth", "12 bits overall, 12 bits native per primary"}}},
        // Every feature flag by name, high bit first; the depths less one.
        DataBlockCase{"DisplayParametersV1Flags",
                      0x13,
                      {0x01, 0x00, 0x0C, 0x40, 0x17, 0x14, 0x0D, 0x00, 0x14, 0x40, 0x0B, 0xD1, 0x78, 0x4E, 0x97},
                      "Display Parameters Data Block",
                      "5120x2880, 595.2 mm x 334.8 mm",
                      {{"Image Size", "595.2 mm x 334.8 mm"},
                       {"Native Format", "5120x2880"},
                       {"Features",
                        "0xD1: Audio on the video interface, Separate audio inputs, Power management, "
                        "De-interlacing"},
                       {"Gamma", "2.20"},
                       {"Aspect Ratio", "1.78"},
                       {"Color Depth", "10 bits overall, 8 bits native per primary"}}},
        DataBlockCase{"DisplayParametersV2",
                      0x20,
                      {0x21, 0x00, 0x1D, 0xB8, 0x0B, 0x9A, 0x06, 0x00, 0x0F, 0x70, 0x08, 0x00, 0,    0,    0,    0,
                       0,    0,    0,    0,    0,    0,    0,    0,    0x40, 0x5E, 0xB0, 0x60, 0x66, 0x2A, 0x00, 0x78},
                      "Display Parameters Data Block",
                      "3840x2160",
                      {{"Image Size", "300.0 mm x 169.0 mm"},
                       {"Native Format", "3840x2160"},
                       {"Features", "0x00"},
                       {"Chromaticity", "00 00 00 00 00 00 00 00 00 00 00 00"},
                       {"Maximum Luminance (Full)", "400 cd/m2"},
                       {"Maximum Luminance (10%)", "600 cd/m2"},
                       {"Minimum Luminance", "0.04999 cd/m2"},
                       {"Color Depth and Technology", "Depth: not given, technology: not given"},
                       {"Gamma", "2.20"}}},
        DataBlockCase{"DisplayParametersV2Depth",
                      0x20,
                      {0x21, 0x00, 0x1D, 0xB8, 0x0B, 0x9A, 0x06, 0x00, 0x0F, 0x70, 0x08, 0x00, 0,    0,    0,    0,
                       0,    0,    0,    0,    0,    0,    0,    0,    0x40, 0x5E, 0xB0, 0x60, 0x66, 0x2A, 0x23, 0x78},
                      "Display Parameters Data Block",
                      "3840x2160",
                      {{"Image Size", "300.0 mm x 169.0 mm"},
                       {"Native Format", "3840x2160"},
                       {"Features", "0x00"},
                       {"Chromaticity", "00 00 00 00 00 00 00 00 00 00 00 00"},
                       {"Maximum Luminance (Full)", "400 cd/m2"},
                       {"Maximum Luminance (10%)", "600 cd/m2"},
                       {"Minimum Luminance", "0.04999 cd/m2"},
                       {"Color Depth and Technology", "Depth: 10 bits per primary, technology: LCD"},
                       {"Gamma", "2.20"}}},
        DataBlockCase{"TypeOneTiming",
                      0x12,
                      TYPE_1_1080P,
                      "Type I Detailed Timing Data Block",
                      "1 timing(s)",
                      {{"Timing 1", "1920x1080p @ 60.00 Hz, 148.50 MHz"}}},
        // Type VII counts the clock in kHz: 148.352 MHz is no whole number of 10 kHz.
        DataBlockCase{
            "TypeSevenTimings",
            0x20,
            {0x22, 0x00, 0x28, 0x13, 0x44, 0x02, 0x04, 0x7F, 0x07, 0x17, 0x01, 0x57, 0x00, 0x2B, 0x00,
             0x37, 0x04, 0x2C, 0x00, 0x03, 0x00, 0x04, 0x00, 0x7F, 0x43, 0x02, 0x14, 0x7F, 0x07, 0x17,
             0x01, 0x57, 0x00, 0x2B, 0x00, 0x1B, 0x02, 0x15, 0x00, 0x03, 0x00, 0x04, 0x00},
            "Type VII Detailed Timing Data Block",
            "2 timing(s)",
            {{"Timing 1", "1920x1080p @ 60.00 Hz, 148.50 MHz"}, {"Timing 2", "1920x1080i @ 119.88 Hz, 148.35 MHz"}}},
        // Bit i of payload byte j names code 8j + i + 1.
        DataBlockCase{"CtaTimingBitmap",
                      0x12,
                      {0x08, 0x00, 0x03, 0x11, 0x80, 0x00},
                      "CTA Timing Standard Data Block",
                      "3 timing(s)",
                      {{"Timings", "VICs 1, 5, 16"}}},
        DataBlockCase{"CtaTimingBitmapEmpty",
                      0x12,
                      {0x08, 0x00, 0x02, 0x00, 0x00},
                      "CTA Timing Standard Data Block",
                      "0 timing(s)",
                      {{"Timings", "None"}}},
        // Clocks in 10 kHz less one (2519: 25.20 MHz, 59999: 600.00 MHz), rates in kHz and Hz.
        DataBlockCase{"VideoTimingRangeLimits",
                      0x12,
                      {0x09, 0x00, 0x0F, 0xD7, 0x09, 0x00, 0x5F, 0xEA, 0x00, 0x1E, 0x87, 0x50, 0x00, 0x18, 0x90, 0x06,
                       0x00, 0x60},
                      "Video Timing Range Limits Data Block",
                      "V: 24-144 Hz, H: 30-135 kHz",
                      {{"Pixel Clock Range", "25.20-600.00 MHz"},
                       {"Horizontal Rate Range", "30-135 kHz"},
                       {"Minimum Horizontal Blanking", "80 pixels"},
                       {"Vertical Rate Range", "24-144 Hz"},
                       {"Minimum Vertical Blanking", "6 lines"},
                       {"Flags", "0x60"}}},
        // Shorter than its 15 bytes: the payload stays raw.
        DataBlockCase{"VideoTimingRangeLimitsShort",
                      0x12,
                      {0x09, 0x00, 0x03, 0x01, 0x02, 0x03},
                      "Video Timing Range Limits Data Block",
                      "3 byte(s)",
                      {{"Payload", "01 02 03"}}},
        DataBlockCase{"TypeTwoTiming",
                      0x12,
                      {0x04, 0x00, 0x0B, 0x01, 0x3A, 0x00, 0x0C, 0xEF, 0x44, 0xA4, 0x37, 0x04, 0x2C, 0x34},
                      "Type II Detailed Timing Data Block",
                      "1 timing(s)",
                      {{"Timing 1", "1920x1080p @ 60.00 Hz, 148.50 MHz"}}},
        DataBlockCase{
            "TypeThreeTimings",
            0x12,
            {0x05, 0x00, 0x06, 0x94, 0xEF, 0x3B, 0x08, 0x7F, 0xC9},
            "Type III Short Timing Data Block",
            "2 timing(s)",
            {{"Timing 1", "1920x1080p @ 60 Hz, CVT-RB, preferred"},
             {"Timing 2", "1024 pixels wide interlaced @ 74 Hz, CVT, aspect ratio Not given (from the active size)"}}},
        DataBlockCase{"TypeFourVideoCodes",
                      0x12,
                      {0x06, 0x40, 0x02, 0x10, 0x60},
                      "Type IV Timing Code Data Block",
                      "2 code(s)",
                      {{"Code Type", "CTA-861 video codes"}, {"Code 1", vic_text(16)}, {"Code 2", vic_text(96)}}},
        DataBlockCase{"TypeFourDmtCodes",
                      0x12,
                      {0x06, 0x00, 0x01, 0x52},
                      "Type IV Timing Code Data Block",
                      "1 code(s)",
                      {{"Code Type", "DMT ID codes"}, {"Code 1", "DMT 0x52: 1920x1080 @ 60 Hz"}}},
        DataBlockCase{"TypeEightTwoByteHdmiCodes",
                      0x20,
                      {0x23, 0x88, 0x05, 0x01, 0x00, 0x04, 0x00, 0xEE},
                      "Type VIII Timing Code Data Block",
                      "2 code(s)",
                      {{"Code Type", "HDMI VICs"},
                       {"Code 1", "HDMI VIC 1: 3840x2160p @ 29.97/30 Hz 16:9"},
                       {"Code 2", "HDMI VIC 4: 4096x2160p @ 23.98/24 Hz 256:135"},
                       {"Payload", "EE"}}},
        DataBlockCase{"TypeNineFormula",
                      0x20,
                      {0x24, 0x00, 0x06, 0x02, 0xFF, 0x0E, 0x6F, 0x08, 0x3B},
                      "Type IX Formula-based Timing Data Block",
                      "1 timing(s)",
                      {{"Timing 1", "3840x2160 @ 60 Hz, CVT-RB2"}}},
        DataBlockCase{"TypeTenSevenByteFormula",
                      0x20,
                      {0x2A, 0x10, 0x07, 0x01, 0xFF, 0x0E, 0x6F, 0x08, 0xEF, 0x00},
                      "Type X Formula-based Timing Data Block",
                      "1 timing(s)",
                      {{"Timing 1", "3840x2160 @ 240 Hz, CVT-RB"}}},
        DataBlockCase{"TiledTopology",
                      0x12,
                      {0x12, 0x00, 0x16, 0x82, 0x10, 0x00, 0x00, 0xFF, 0x09, 0x3F, 0x0B, 0x00, 0x00,
                       0x00, 0x00, 0x00, 0x41, 0x50, 0x50, 0x3B, 0xAE, 0x34, 0x73, 0x52, 0x0C},
                      "Tiled Display Topology Data Block",
                      "2 x 1 tiles of 2560x2880",
                      {{"Tile Capabilities", "One enclosure, 0x82"},
                       {"Tiles", "2 x 1"},
                       {"Tile Location", "Column 0, row 0"},
                       {"Tile Size", "2560x2880"},
                       {"Bezels", "Multiplier 0: top 0, bottom 0, right 0, left 0"},
                       {"Manufacturer ID", "APP"},
                       {"Product Code", "0xAE3B"},
                       {"Serial Number", "206730036"}}},
        // Tile counts and places beyond 16 take two more bits each from byte 3.
        DataBlockCase{"TiledTopologyHighBits",
                      0x20,
                      {0x28, 0x00, 0x16, 0x00, 0x21, 0x43, 0x94, 0xFF, 0x00, 0xFF, 0x00, 0x0A, 1,
                       2,    3,    4,    0x00, 0x10, 0xFA, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00},
                      "Tiled Display Topology Data Block",
                      "35 x 18 tiles of 256x256",
                      {{"Tile Capabilities", "Separate enclosures, 0x00"},
                       {"Tiles", "35 x 18"},
                       {"Tile Location", "Column 20, row 3"},
                       {"Tile Size", "256x256"},
                       {"Bezels", "Multiplier 10: top 1, bottom 2, right 3, left 4"},
                       {"Manufacturer ID", "00-10-FA"},
                       {"Product Code", "0x0001"},
                       {"Serial Number", "2"}}},
        DataBlockCase{"VendorSpecificV2",
                      0x20,
                      {0x7E, 0x00, 0x05, 0x3A, 0x02, 0x92, 0x01, 0x02},
                      "Vendor-Specific Data Block",
                      "OUI 3A-02-92 (VESA)",
                      {{"IEEE OUI", "3A-02-92 (VESA)"}, {"Payload", "01 02"}}},
        DataBlockCase{"VendorSpecificV1",
                      0x13,
                      {0x7F, 0x00, 0x03, 0x00, 0x10, 0xFA},
                      "Vendor-Specific Data Block",
                      "OUI 00-10-FA",
                      {{"IEEE OUI", "00-10-FA"}}},
        DataBlockCase{"ContainerId",
                      0x20,
                      {0x29, 0x00, 0x10, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C,
                       0x0D, 0x0E, 0x0F},
                      "ContainerID Data Block",
                      "00010203-0405-0607-0809-0A0B0C0D0E0F",
                      {{"Container ID", "00010203-0405-0607-0809-0A0B0C0D0E0F"}}},
        DataBlockCase{"DynamicRangeLimits",
                      0x20,
                      {0x25, 0x01, 0x09, 0xA7, 0x61, 0x00, 0xBF, 0x27, 0x09, 0x30, 0x2C, 0x81},
                      "Dynamic Video Timing Range Limits Data Block",
                      "48-300 Hz",
                      {{"Pixel Clock Range", "25.000-600.000 MHz"},
                       {"Vertical Rate Range", "48-300 Hz"},
                       {"Seamless Rate Change", "Yes"}}},
        DataBlockCase{"InterfaceFeatures",
                      0x20,
                      {0x26, 0x00, 0x07, 0x06, 0x02, 0x00, 0x06, 0x02, 0x00, 0x21},
                      "Display Interface Features Data Block",
                      "7 byte(s)",
                      {{"RGB Color Depths", "8, 10 bpc"},
                       {"YCbCr 4:4:4 Color Depths", "8 bpc"},
                       {"YCbCr 4:2:2 Color Depths", "None"},
                       {"YCbCr 4:2:0 Color Depths", "8, 10 bpc"},
                       {"YCbCr 4:2:0 Minimum Pixel Rate", "148.50 MHz"},
                       {"Audio", "0x00"},
                       {"Color Spaces and EOTFs", "sRGB, BT.2020"}}},
        DataBlockCase{"AdaptiveSync",
                      0x20,
                      {0x2B, 0x00, 0x06, 0x01, 0x00, 0x30, 0xEF, 0x00, 0x00},
                      "Adaptive-Sync Data Block",
                      "1 range(s)",
                      {{"Descriptor 1", "48-240 Hz, flags 0x01"}}},
        DataBlockCase{"DisplayInterfaceV1",
                      0x12,
                      {0x0F, 0x00, 0x02, 0xA4, 0x12},
                      "Display Interface Data Block",
                      "DisplayPort",
                      {{"Interface", "DisplayPort, 4 link(s)"}, {"Interface Version", "0x12"}}},
        DataBlockCase{"VesaTimingBitmap",
                      0x12,
                      {0x07, 0x00, 0x02, 0x09, 0x80},
                      "VESA Timing Standard Data Block",
                      "3 timing(s)",
                      {{"Timings", "DMT IDs 1, 4, 16"}}},
        DataBlockCase{"AsciiString",
                      0x12,
                      {0x0B, 0x00, 0x04, 'a', 'b', 0x00, 0x00},
                      "ASCII String Data Block",
                      "ab",
                      {{"Text", "ab"}}},
        // A 2.x tag in a 1.x section is read as its 2.x block, as real displays
        // use it; a 1.x tag in a 2.x section is reserved: raw. A tag neither
        // version gives stays raw in both.
        DataBlockCase{"VersionTwoTagInVersionOne",
                      0x12,
                      {0x29, 0x00, 0x10, 0x4E, 0x1F, 0x7C, 0x16, 0x5D, 0x5F, 0x40, 0x73, 0xB4, 0xC9, 0xF5, 0x59, 0x48,
                       0xEC, 0x71, 0x2C},
                      "ContainerID Data Block",
                      "4E1F7C16-5D5F-4073-B4C9-F55948EC712C",
                      {{"Container ID", "4E1F7C16-5D5F-4073-B4C9-F55948EC712C"}}},
        DataBlockCase{"ReservedInBothVersions",
                      0x12,
                      {0x2F, 0x00, 0x02, 0xAB, 0xCD},
                      "Reserved Data Block (Tag 0x2F)",
                      "2 byte(s)",
                      {{"Payload", "AB CD"}}},
        DataBlockCase{"ReservedInVersionTwo",
                      0x20,
                      {0x03, 0x00, 0x01, 0x00},
                      "Reserved Data Block (Tag 0x03)",
                      "1 byte(s)",
                      {{"Payload", "00"}}},
        DataBlockCase{"ColorCharacteristicsRaw",
                      0x12,
                      {0x02, 0x00, 0x03, 0x01, 0x02, 0x03},
                      "Color Characteristics Data Block",
                      "3 byte(s)",
                      {{"Payload", "01 02 03"}}}),
    [](const auto& param) { return std::string(param.param.label); });

// Goes one level deeper than the table above, which stops at the timing node's own text: here the
// single fields beneath Timing 1 are compared.
TEST(DisplayIdDataBlock, TimingLeavesAreTheBaseBlocksAndDisplayIdsOwn) {
    const FieldPtr root = parse_block(make_displayid_block(0x12, TYPE_1_1080P));
    const EdidField& timing =
        *child(*child(*child(*root, "Data Blocks"), "Type I Detailed Timing Data Block"), "Timing 1");
    // This order matters beyond the names, as the loop below pairs each child with its expected
    // text by index alone.
    EXPECT_EQ(child_names(timing),
              (std::vector<std::string>{"Pixel Clock", "H Active", "H Blanking", "V Active", "V Blanking",
                                        "H Sync Offset", "H Sync Width", "V Sync Offset", "V Sync Width", "Interlaced",
                                        "Refresh Rate", "Preferred", "Aspect Ratio", "3D Stereo", "Sync Polarity"}));
    const std::vector<std::string> shown = {
        "148.50 MHz", "1920 pixels", "280 pixels", "1080 lines", "45 lines",
        "88 pixels",  "44 pixels",   "4 lines",    "5 lines",    "No",
        "60.00 Hz",   "Yes",         "16:9",       "None",       "H positive, V positive"};
    for (std::size_t i = 0; i < shown.size(); ++i)
        EXPECT_EQ(std::string_view(timing.children[i]->display_value), shown[i]);
    // The timing covers the 20 payload bytes only; the 3 header bytes belong to the Block Header
    // leaf.
    EXPECT_EQ(timing.byte_length, 20u);
    // The value holds the clock as a number in kHz, apart from the display text. The corpus test
    // below reads its figures from the same keys.
    EXPECT_EQ(timing.value.get_int("pixel_clock_khz", 0), 148500);
    EXPECT_EQ(timing.value.find("h_image_mm"), nullptr);  // DisplayID timings carry no image size
}

// A CTA-861 header byte holds the tag in its top three bits and the length in the low five. 0x42
// is tag 2 with 2 bytes, 0x23 is tag 1 with 3 bytes, and 0x3F is tag 1 with 31 bytes although only
// 2 remain. The 10 payload bytes thus split into 3 + 4 + 3, and only the first two blocks count in
// the display text.
TEST(DisplayIdDataBlock, CtaBlocksInsideGoThroughTheCtaDecoders) {
    const Bytes cta = {0x81, 0x00, 0x0A, 0x42, 0x10, 0x04, 0x23, 0x09, 0x07, 0x07, 0x3F, 0x01, 0x02};
    const FieldPtr root = parse_block(make_displayid_block(0x20, cta));
    const EdidField& node = *child(*root, "Data Blocks")->children[0];
    EXPECT_EQ(node.name, "CTA DisplayID Data Block");
    EXPECT_EQ(node.display_value, "2 CTA-861 data block(s)");
    // The third CTA header claims 31 bytes: it ends the collection, its bytes raw.
    EXPECT_EQ(child_names(node),
              (std::vector<std::string>{"Block Header", "Video Data Block", "Audio Data Block", "Payload"}));
    EXPECT_EQ(std::string_view(node.children[1]->children[0]->display_value), vic_text(16));
    // The raw remainder starts with the header byte that claimed too much, so none of the payload
    // is lost from the tree.
    EXPECT_EQ(node.children[3]->display_value, "3F 01 02");
}

// The CTA fields DisplayID carries stay read-only: a field edit keeps the
// block's checksum, not the section's.
TEST(DisplayIdDataBlock, CtaFieldsInsideAreReadOnly) {
    const Bytes cta = {0x81, 0x00, 0x0A, 0x42, 0x10, 0x04, 0x23, 0x09, 0x07, 0x07, 0x83, 0x01, 0x00, 0x00};
    const FieldPtr root = parse_block(make_displayid_block(0x20, cta));
    const EdidField& node = *child(*root, "Data Blocks")->children[0];
    ASSERT_EQ(node.children.size(), 4u);
    for (const EdidField* leaf : node.all_leaves()) EXPECT_FALSE(leaf->can_edit()) << leaf->name;
}

// ---- The real EDIDs

// The DisplayID detailed timings of every real EDID that has them, as read
// from the bytes by hand against the standard (types I and VII: each field
// its value less one, the clock in 10 kHz or 1 kHz): file, block,
// resolution, refresh rate and clock.
TEST(DisplayIdCorpus, DetailedTimingsAreTheStandardsReading) {
    const std::vector<std::string> expected = {
        "092.bin 3 5120x1440p 59.98 Hz 469.00 MHz",
        "092.bin 3 5120x1440p 29.98 Hz 231.25 MHz",
        "094.bin 3 3440x1440p 119.96 Hz 698.75 MHz",
        "094.bin 3 3440x1440p 174.96 Hz 1019.75 MHz",
        "094.bin 3 2560x1440p 174.97 Hz 745.75 MHz",
        "095.bin 3 5120x1440p 59.98 Hz 469.00 MHz",
        "095.bin 3 2560x1440p 120.00 Hz 497.75 MHz",
        "097.bin 2 3840x2160p 143.98 Hz 1279.71 MHz",
        "097.bin 2 1280x720p 144.00 Hz 178.20 MHz",
        "097.bin 2 1920x1080p 144.00 Hz 356.40 MHz",
        "097.bin 2 2560x1440p 144.00 Hz 587.50 MHz",
        "098.bin 2 5120x1440p 59.98 Hz 469.00 MHz",
        "098.bin 2 5120x1440p 70.30 Hz 549.75 MHz",
        "098.bin 2 5120x1440p 75.00 Hz 586.48 MHz",
        "098.bin 2 5120x1440p 100.00 Hz 805.66 MHz",
        "098.bin 2 5120x1440p 120.00 Hz 966.80 MHz",
        "099.bin 2 3840x2160p 144.00 Hz 1337.21 MHz",
        "099.bin 2 3840x2160p 160.00 Hz 1468.32 MHz",
        "099.bin 2 3840x2160p 75.00 Hz 666.60 MHz",
        "103.bin 3 5120x2880p 60.00 Hz 936.00 MHz",
        "108.bin 1 2880x1600p 90.00 Hz 686.00 MHz",
        "108.bin 1 2880x1600p 80.00 Hz 686.00 MHz",
        "108.bin 1 2880x1600p 120.02 Hz 686.00 MHz",
        "108.bin 1 2880x1600p 144.00 Hz 687.10 MHz",
        "111.bin 2 3440x1440p 144.00 Hz 777.60 MHz",
        "113.bin 2 3840x2160p 144.00 Hz 1266.05 MHz",
        "113.bin 2 3840x2160p 120.00 Hz 1055.04 MHz",
        "113.bin 2 3840x2160p 160.00 Hz 1389.82 MHz",
        "113.bin 2 2560x1440p 120.00 Hz 483.40 MHz",
        "113.bin 2 1920x1080p 144.00 Hz 356.40 MHz",
        // Block 2 of three that an HF-EEODB announces, byte 126 saying 1.
        "130.bin 2 2560x1440p 59.95 Hz 241.50 MHz",
        "130.bin 2 2560x1440p 240.00 Hz 997.92 MHz",
        "130.bin 2 2560x1440p 240.00 Hz 1046.44 MHz",
        "130.bin 2 2560x1440p 49.95 Hz 200.25 MHz",
        "130.bin 2 1920x1080p 240.00 Hz 637.82 MHz",
    };
    std::vector<std::string> found;
    for (const auto& file : corpus_files()) {
        const EdidData doc = load_edid_document(std::make_shared<Bytes>(read_bytes(file)));
        for (const FieldPtr& ext : doc.extension_blocks) {
            if (ext->name != "DisplayID Extension Block") continue;
            const EdidField* group = child(*ext, "Data Blocks");
            if (!group) continue;
            for (const EdidField* db : group->children)
                for (const EdidField* t : db->children) {
                    if (!t->name.starts_with("Timing ") || !t->value.find("pixel_clock_khz")) continue;
                    const Value& v = t->value;
                    found.push_back(fmt::format(
                        "{} {} {}x{}{} {:.2f} Hz {:.2f} MHz", file.filename().string(), ext->byte_offset / 128,
                        v.get_int("h_active", 0), v.get_int("v_active", 0), v.get_bool("interlaced", false) ? "i" : "p",
                        v.get_real("refresh_hz", 0), static_cast<double>(v.get_int("pixel_clock_khz", 0)) / 1000.0));
                    // The node shows the same reading, in the base block's form
                    // (an interlaced timing as its frame).
                    const bool interlaced = v.get_bool("interlaced", false);
                    EXPECT_EQ(std::string_view(t->display_value),
                              fmt::format("{}x{}{} @ {:.2f} Hz, {:.2f} MHz", v.get_int("h_active", 0),
                                          (interlaced ? 2 : 1) * v.get_int("v_active", 0), interlaced ? "i" : "p",
                                          v.get_real("refresh_hz", 0),
                                          static_cast<double>(v.get_int("pixel_clock_khz", 0)) / 1000.0));
                }
        }
    }
    EXPECT_EQ(found, expected);
}

}  // namespace
