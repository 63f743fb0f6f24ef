#include "check/edid_check.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "codecs/edid_fields.h"
#include "document/edid_document.h"
#include "document/node_paths.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;

namespace {

// Where the fixture puts things (absolute offsets).
constexpr std::size_t DTD1 = 54;
// The base block's four descriptor slots are 18 bytes each and follow one another: 54, 72, 90 and
// 108. An offset within a descriptor, such as RANGE + 5, is therefore valid up to + 17.
constexpr std::size_t RANGE = 72;
constexpr std::size_t NAME = 90;
constexpr std::size_t SERIAL = 108;
constexpr std::size_t CTA = 128;
// The collection starts 4 bytes into the CTA block, and each data block is its header plus the
// length in the header's low five bits: 132 + 1 + 5 = 138, 138 + 1 + 3 = 142, 142 + 1 + 5 = 148.
// Changing the length of one block moves all that follow it.
constexpr std::size_t VDB = 132;    // header, then 90 04 03 02 01
constexpr std::size_t AUDIO = 138;  // header, then one LPCM descriptor
constexpr std::size_t VSDB = 142;   // header, OUI 03 0C 00, address 1.0.0.0
constexpr std::size_t CTA_DTD = 148;

// Overwrites in place and never grows the buffer, so the caller must make sure that at +
// bytes.size() stays within b. Whatever lay beyond the written bytes keeps its old value.
void write(Bytes& b, std::size_t at, const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// The tag goes in byte 3 of the five-byte descriptor header, so the text starts at byte 5 of the
// slot. For "VANTREL" the letters take bytes 5 to 11, the 0x0A terminator byte 12 and the padding
// bytes 13 to 17.
Bytes text_descriptor(std::uint8_t tag, const std::string& text) {
    Bytes d = {0, 0, 0, tag, 0};
    const Bytes payload = encode_display_text(text);
    d.insert(d.end(), payload.begin(), payload.end());
    return d;
}

// Total size times rate gives the clock: (1920 + 280) x (1080 + 45) x 60 Hz = 148.5 MHz. The image
// of 597 x 336 mm fits the 60 x 34 cm screen of the fixture.
const Bytes DTD_1080P = encode_detailed_timing(148.5, 1920, 280, 1080, 45, 88, 44, 4, 5, 597, 336);
const Bytes DTD_720P = encode_detailed_timing(74.25, 1280, 370, 720, 30, 110, 40, 5, 5, 597, 336);
// The vertical figures are those of one field: 540 + 22 = 562 lines. A frame has 1125 lines, twice
// 562 and one more, which is why the field rate is 60.00 Hz while 562 lines alone give 60.05 Hz.
const Bytes DTD_1080I = encode_detailed_timing(74.25, 1920, 280, 540, 22, 88, 44, 2, 5, 597, 336, 0, 0, true);
// Tag 0x10 marks an unused slot. Tests write this over a descriptor to take it away without
// leaving a slot that breaks another rule.
const Bytes DUMMY = {0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// Goes over whole blocks only: with 200 bytes block 0 is corrected and the 72 bytes behind it are
// left as they are. Any edit made after this call leaves a wrong checksum again.
void fix_all_checksums(Bytes& b) {
    for (std::size_t block = 0; (block + 1) * 128 <= b.size(); ++block) fix_checksum(b, block);
}

// A sound EDID 1.4 with one CTA-861 block: every rule passes it. Range
// limits 48-75 Hz, 30-90 kHz, 170 MHz; screen 60 x 34 cm.
Bytes valid_edid() {
    // The payloads add up to 16 bytes behind the 4-byte CTA header, hence the DTD offset of 20,
    // where CTA_DTD points.
    Bytes cta = make_cta_block(20, {0x45, 0x90, 0x04, 0x03, 0x02, 0x01,    // VIC 16 (native), 4, 3, 2, 1
                                    0x23, 0x09, 0x07, 0x07,                // 2-channel LPCM
                                    0x65, 0x03, 0x0C, 0x00, 0x10, 0x00});  // HDMI, 1.0.0.0
    // The low four bits count the native detailed timings; the high four are feature flags.
    cta[3] = 0xF1;                                                         // one native DTD
    write(cta, CTA_DTD - CTA, DTD_720P);
    Bytes b = make_edid({cta});
    // The manufacturer is three 5-bit letters, high byte first: 0x5A8C splits into 22, 20, 12,
    // which is V, T, L. The year byte counts from 1990, so 30 is 2020.
    write(b, 8, {0x5A, 0x8C, 0x34, 0x12, 1, 0, 0, 0, 10, 30});  // VTL, week 10 of 2020
    write(b, 20, {0xA5, 60, 34, 120, 0x06});                    // DisplayPort 8 bits, preferred timing, sRGB
    write(b, 35, {0x21, 0x08, 0x00});                           // 640x480@60, 800x600@60, 1024x768@60
    // 0xD1 gives a width of (209 + 31) x 8 = 1920, and 0xC0 means 16:9 at 60 Hz. The seven other
    // slots hold 01 01, the mark for unused; zeros there would be a finding.
    write(b, 38, {0xD1, 0xC0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1});
    write(b, DTD1, DTD_1080P);
    // Bytes 5 to 9 are the vertical minimum and maximum, the horizontal minimum and maximum, and
    // the clock in units of 10 MHz, so 17 is 170 MHz. Cases that move a limit write to RANGE + 5
    // up to RANGE + 9.
    write(b, RANGE, {0, 0, 0, 0xFD, 0, 48, 75, 30, 90, 17, 0x01, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20});
    write(b, NAME, text_descriptor(0xFC, "VANTREL"));
    write(b, SERIAL, text_descriptor(0xFF, "A1"));
    // Must come last, since the writes above change both blocks after they were built.
    fix_all_checksums(b);
    return b;
}

// A Type I timing of 1920x1080 at 60 Hz in a DisplayID 1.x data block.
const Bytes DISPLAYID_TIMING = {0x03, 0x00, 0x14, 0x01, 0x3A, 0x00, 0x84, 0x7F, 0x07, 0x17, 0x01, 0x57,
                                0x80, 0x2B, 0x00, 0x37, 0x04, 0x2C, 0x00, 0x03, 0x80, 0x04, 0x00};

// Block 1 becomes `block` in place of the CTA block.
void with_block_1(Bytes& b, const Bytes& block) {
    // The block takes the place of the old one, so the count in byte 126 still holds. A block
    // shorter than 128 bytes would leave the tail of the CTA block behind it.
    write(b, CTA, block);
}

// Blocks 1 to 3: a block map listing `map_entries`, the fixture's CTA block, a DisplayID block.
void with_block_map(Bytes& b, const Bytes& map_entries) {
    // Copied out first, because the resize below cuts the buffer back to the base block and drops
    // it.
    const Bytes cta(b.begin() + CTA, b.begin() + CTA + 128);
    Bytes map(128, 0);
    map[0] = 0xF0;
    // Byte 1 of the map speaks for block 2, byte 2 for block 3, and so on. The CTA block ends up
    // as block 2 here, so VDB, AUDIO and the other offsets no longer point into it.
    std::copy(map_entries.begin(), map_entries.end(), map.begin() + 1);
    b.resize(CTA);
    b.insert(b.end(), map.begin(), map.end());
    b.insert(b.end(), cta.begin(), cta.end());
    const Bytes displayid = make_displayid_block(0x12, DISPLAYID_TIMING);
    b.insert(b.end(), displayid.begin(), displayid.end());
    b[126] = 3;
}

// The input byte has to change with the revision: the fixture's 0xA5 holds a bit depth and an
// interface, which are reserved bits in 1.3 and would add a finding. 0x80 keeps only the digital
// flag. Cases that set byte 20 themselves must do so after this call.
void to_revision_3(Bytes& b) {
    b[19] = 3;
    b[20] = 0x80;
}

// The CTA block's collection led by an HF-EEODB that counts two extension blocks.
void with_override_of_two(Bytes& b) {
    // Clears everything between the 4-byte header and the checksum, so no remains of the old
    // collection or timing lie where padding is expected.
    std::fill(b.begin() + CTA + 4, b.begin() + CTA + 127, 0);
    // The override takes three bytes with its count in the last one, at VDB + 2, and the video
    // block takes six. That makes 4 + 3 + 6 = 13, the new DTD offset; the audio and HDMI blocks
    // are gone.
    write(b, VDB, {0xE2, 0x78, 0x02, 0x45, 0x90, 0x04, 0x03, 0x02, 0x01});
    b[CTA + 2] = 13;
    write(b, CTA + 13, DTD_720P);
}

// The document is destroyed on return while the caller goes on reading the findings, so a Finding
// must not refer to memory that belongs to the document.
std::vector<Finding> check_bytes(Bytes bytes) {
    const EdidData doc = load_edid_document(std::make_shared<Bytes>(std::move(bytes)));
    return check_edid(doc);
}

// Gives an empty string when there are no findings. Comparing that string with "", rather than
// testing for emptiness, makes a failing test print the findings themselves.
std::string describe(const std::vector<Finding>& findings) {
    std::string s;
    for (const Finding& f : findings) s += format_finding("edid", f) + "\n";
    return s;
}

TEST(CheckEdid, SoundFixturesHaveNoFindings) {
    EXPECT_EQ(describe(check_bytes(valid_edid())), "");
    Bytes v13 = valid_edid();
    to_revision_3(v13);
    fix_all_checksums(v13);
    EXPECT_EQ(describe(check_bytes(v13)), "");
}

// One rule at a time: each edit of the sound fixture gives exactly the
// findings listed (rule and first byte, in order), and the near misses none.
struct Expected {
    // A view, not a copy, so it must be set from a string literal or something else that lives as
    // long as the table.
    std::string_view id;
    std::size_t first;
};

// The edit is a plain function pointer, so a lambda used here cannot capture anything; named
// helpers with the same signature fit as well. An empty message_has skips the text check. With
// fix_checksums false, the edit itself is responsible for the checksums.
struct RuleCase {
    const char* name;
    void (*edit)(Bytes&);
    std::vector<Expected> expected;
    std::string_view message_has = {};  // in the first finding's message
    bool fix_checksums = true;
};

// GoogleTest finds this overload by argument-dependent lookup. Without it, a failing case would be
// shown as a dump of the struct's raw bytes.
void PrintTo(const RuleCase& c, std::ostream* os) {
    *os << c.name;
}

class RuleCases : public ::testing::TestWithParam<RuleCase> {};

TEST_P(RuleCases, GiveExactlyTheirFindings) {
    const RuleCase& c = GetParam();
    Bytes b = valid_edid();
    c.edit(b);
    if (c.fix_checksums) fix_all_checksums(b);
    const std::vector<Finding> findings = check_bytes(b);
    // Fatal on purpose: the loop below indexes c.expected by the number of findings and would run
    // past its end if the two sizes differed.
    ASSERT_EQ(findings.size(), c.expected.size()) << describe(findings);
    for (std::size_t i = 0; i < findings.size(); ++i) {
        EXPECT_EQ(findings[i].id, c.expected[i].id) << describe(findings);
        EXPECT_EQ(findings[i].first, c.expected[i].first) << describe(findings);
    }
    if (!c.message_has.empty()) {
        // A case that gives a message but expects no findings would make at(0) throw, so
        // message_has belongs only with a non-empty expected list.
        EXPECT_NE(findings.at(0).message.find(c.message_has), std::string::npos) << describe(findings);
    }
}

const RuleCase RULE_CASES[] = {
    // Structure of the whole EDID.
    {"HeaderByteWrong", [](Bytes& b) { b[1] = 0xFE; }, {{"edid.header", 0}}, "reads 00 FE FF FF FF FF FF 00"},
    {"BaseChecksumWrong",
     [](Bytes& b) {
         // Correct first, break afterwards: the sum of the block is 0x00 before the step and
         // exactly 0x01 after it. The final false keeps the test body from repairing it.
         fix_all_checksums(b);
         b[127] += 1;
     },
     {{"edid.checksum", 127}},
     "leaves the block's sum at 0x01",
     false},
    {"ExtensionChecksumWrong",
     [](Bytes& b) {
         fix_all_checksums(b);
         b[255] += 3;
     },
     {{"edid.checksum", 255}},
     "leaves the block's sum at 0x03",
     false},
    {"MoreBlocksAnnouncedThanPresent",
     [](Bytes& b) { b[126] = 3; },
     {{"edid.missing_blocks", 126}},
     "announces 3 extension block(s), 1 present in full"},
    {"AnnouncedBlockCutShort",
     [](Bytes& b) { b.resize(200); },
     {{"edid.missing_blocks", 126}},
     "0 present in full and 72 byte(s) of the next"},
    {"BytesBehindTheAnnouncedBlocks",
     [](Bytes& b) { b.insert(b.end(), 10, 0x00); },
     {{"edid.extra_bytes", 256}},
     "10 byte(s) follow the 2 block(s)"},
    {"EdidReadTwice",
     [](Bytes& b) {
         // The copy is needed because inserting a vector's own range into itself is not allowed:
         // the insert may reallocate and invalidate the source iterators.
         const Bytes copy = b;
         b.insert(b.end(), copy.begin(), copy.end());
     },
     {{"edid.extra_bytes", 256}},
     "repeat the EDID from its first byte"},
    {"AnnouncedBlockStartsTheEdidOver",
     [](Bytes& b) {
         // The count has to be changed and the checksums corrected before the base block is
         // copied, so the repeated block matches the first one byte for byte. Although 128 more
         // bytes are there, the repeat does not count as the second extension, and the message
         // still says 1 present.
         b[126] = 2;
         fix_all_checksums(b);
         const Bytes base(b.begin(), b.begin() + 128);
         b.insert(b.end(), base.begin(), base.end());
     },
     {{"edid.missing_blocks", 126}},
     "byte 126 announces 2 extension block(s), 1 present in full; from 0x0100 the bytes repeat the EDID",
     false},
    {"FullBlockBehindWithBadChecksum",
     [](Bytes& b) {
         fix_all_checksums(b);
         // 128 bytes of 0x01 add up to 128, or 0x80, so the block's checksum is wrong. Its last
         // byte is 2 x 128 + 127 = 383.
         b.insert(b.end(), 128, 0x01);
     },
     {{"edid.extra_bytes", 256}, {"edid.checksum", 383}},
     {},
     false},
    {"BlockBehindIsNoCtaBlockForTheRules",
     [](Bytes& b) {
         // A DTD offset of 2 gives cta.dtd_offset in an announced block, as DtdOffsetTwo shows.
         // Here only the extra bytes are reported, so the CTA rules do not reach blocks behind the
         // announced ones.
         Bytes extra = make_cta_block(2);
         b.insert(b.end(), extra.begin(), extra.end());
     },
     {{"edid.extra_bytes", 256}}},
    // An HDMI Forum override data block, first in block 1, announces two blocks.
    {"OverrideAnnouncesTheBlockBehind",
     [](Bytes& b) {
         // Byte 126 still says 1. It is the override's count of 2 that makes the appended block an
         // announced one, so edid.extra_bytes stays silent.
         with_override_of_two(b);
         const Bytes extra = make_cta_block(4);
         b.insert(b.end(), extra.begin(), extra.end());
     },
     {}},
    {"OverrideAnnouncesAMissingBlock",
     with_override_of_two,
     {{"edid.missing_blocks", VDB + 2}},
     "the HF-EEODB at 0x0086 announces 2 extension block(s), 1 present in full"},
    // Byte 126 stays 1 under the override: EDID 1.3 needs no block map then.
    {"OverrideNeedsNoBlockMapIn13",
     [](Bytes& b) {
         to_revision_3(b);
         with_override_of_two(b);
         const Bytes extra = make_cta_block(4);
         b.insert(b.end(), extra.begin(), extra.end());
     },
     {}},
    // DisplayID: the section's own checksum, its lengths, its tags.
    {"DisplayIdSound", [](Bytes& b) { with_block_1(b, make_displayid_block(0x12, DISPLAYID_TIMING)); }, {}},
    {"DisplayIdSectionChecksum",
     [](Bytes& b) {
         with_block_1(b, make_displayid_block(0x12, DISPLAYID_TIMING));
         // Sections start one byte into the block, so with 121 data bytes from CTA + 5 the section
         // checksum falls on CTA + 126, just before the block's own at CTA + 127. The latter is
         // corrected after the edit, which leaves only the section's wrong.
         b[CTA + 126] ^= 0x01;
     },
     {{"displayid.checksum", CTA + 126}},
     "makes it 0x00"},
    {"DisplayIdSectionPastTheBlock",
     [](Bytes& b) { with_block_1(b, make_displayid_block(0x20, {}, 122)); },
     {{"displayid.length", CTA + 2}},
     "at most 121 bytes fit"},
    {"DisplayIdDataBlockPastTheSection",
     [](Bytes& b) { with_block_1(b, make_displayid_block(0x12, DISPLAYID_TIMING, 12)); },
     {{"displayid.length", CTA + 5}},
     "past the section's last byte 0x0090"},
    {"DisplayIdTagOfTheOtherVersion",
     [](Bytes& b) {
         // The same tag number can belong to one major version and not to the other: 0x29 is
         // judged here in a section of version 1.2.
         with_block_1(b, make_displayid_block(0x12, {0x29, 0x00, 0x00}));
     },
     {{"displayid.reserved_tag", CTA + 5}},
     "DisplayID 2.x gives it to the ContainerID Data Block"},
    {"DisplayIdReservedTag",
     [](Bytes& b) {
         with_block_1(b, make_displayid_block(0x20, {0x40, 0x00, 0x00}));
     },
     {{"displayid.reserved_tag", CTA + 5}}},
    {"DisplayIdUnknownVersion",
     [](Bytes& b) {
         // The same data block gives displayid.reserved_tag under version 2.0. With an unknown
         // version only the version is reported, as there is no tag list to judge by.
         with_block_1(b, make_displayid_block(0x30, {0x40, 0x00, 0x00}));
     },
     {{"displayid.version", CTA + 1}}},

    // Block maps: required in EDID 1.3 beyond two blocks, and true to the blocks.
    {"BlockMapListsEveryBlock",
     [](Bytes& b) {
         to_revision_3(b);
         with_block_map(b, {0x02, 0x70});
     },
     {}},
    {"BlockMapMissingInVersion13",
     [](Bytes& b) {
         to_revision_3(b);
         with_block_map(b, {0x02, 0x70});
         // Turns the map into a block of another kind. With four blocks in a 1.3 EDID the map is
         // then missing, and the finding falls on block 1, where it should have been.
         b[CTA] = 0x40;
     },
     {{"blockmap.required", CTA}},
     "block 1, which has tag 0x40 (DI)"},
    {"BlockMapNotNeededInVersion14",
     [](Bytes& b) {
         with_block_map(b, {0x02, 0x70});
         b[CTA] = 0x40;
     },
     {}},
    {"BlockMapWrongAndExtraEntries",
     [](Bytes& b) {
         to_revision_3(b);
         // The second entry names the CTA tag for block 3, which is DisplayID. The third entry
         // speaks for block 4, which does not exist, so it is reported as well.
         with_block_map(b, {0x02, 0x02, 0x10});
     },
     {{"blockmap.tags", CTA + 2}, {"blockmap.tags", CTA + 3}},
     "lists tag 0x02 (CTA-861) for block 3, which has tag 0x70 (DisplayID)"},

    {"OtherExtensionTagsGetOnlyTheirChecksum",
     [](Bytes& b) {
         b[CTA] = 0x40;
         // An offset of 2 would be a finding in a CTA block; with tag 0x40 the byte has no such
         // meaning and nothing is reported.
         b[CTA + 2] = 2;
     },
     {}},

    // Identity and version.
    {"ManufacturerCodeZero",
     [](Bytes& b) {
         // 0x0020 splits into the 5-bit codes 0, 1, 0. Letters start at code 1 for A, so 0 is no
         // letter and prints as '@'.
         b[8] = 0x00;
         b[9] = 0x20;
     },
     {{"base.manufacturer", 8}},
     "codes 0, 1, 0 ('@A@')"},
    {"ManufacturerReservedBit", [](Bytes& b) { b[8] |= 0x80; }, {{"base.manufacturer", 8}}},
    {"ManufacturerZZZ",
     [](Bytes& b) {
         // 0x6B5A splits into 26, 26, 26, the highest letter code, which must still pass.
         b[8] = 0x6B;
         b[9] = 0x5A;
     },
     {}},
    {"Week55In14", [](Bytes& b) { b[16] = 55; }, {{"base.date", 16}}, "week 55"},
    {"Week54In14", [](Bytes& b) { b[16] = 54; }, {}},
    {"Year2005In14", [](Bytes& b) { b[17] = 15; }, {{"base.date", 17}}, "2005"},
    {"ModelYear2000In14",
     [](Bytes& b) {
         // In 1.4 a week of 255 turns the year byte into a model year. The lower limit that
         // rejects 2005 as a year of manufacture does not apply then, so 1990 + 10 = 2000 passes.
         b[16] = 255;
         b[17] = 10;
     },
     {}},
    {"ModelYearFlagIn13",
     [](Bytes& b) {
         to_revision_3(b);
         // The model year flag came with 1.4; in 1.3 the value is simply a week out of range.
         b[16] = 255;
     },
     {{"base.date", 16}}},
    {"Week54In13",
     [](Bytes& b) {
         to_revision_3(b);
         b[16] = 54;
     },
     {{"base.date", 16}}},
    {"Year2000In13",
     [](Bytes& b) {
         to_revision_3(b);
         b[17] = 10;
     },
     {}},
    {"VersionTwo", [](Bytes& b) { b[18] = 2; }, {{"base.version", 18}}, "version 2, expected 1"},
    {"RevisionFive", [](Bytes& b) { b[19] = 5; }, {{"base.version", 19}}},

    // Video input definition.
    {"BitDepthReservedIn14", [](Bytes& b) { b[20] = 0xF5; }, {{"base.input_reserved", 20}}, "bit depth"},
    {"InterfaceSixIn14", [](Bytes& b) { b[20] = 0xA6; }, {{"base.input_reserved", 20}}, "interface 6"},
    {"AnalogInputIn14", [](Bytes& b) { b[20] = 0x0F; }, {}},
    {"DepthAndInterfaceIn13",
     [](Bytes& b) {
         to_revision_3(b);
         // Has to follow to_revision_3, which sets this byte to 0x80. The value is the one that
         // 1.4 accepts in the fixture.
         b[20] = 0xA5;
     },
     {{"base.input_reserved", 20}}},
    {"DfpBitIn13",
     [](Bytes& b) {
         to_revision_3(b);
         // Bit 0 is the one bit beside the digital flag that 1.3 defines in this byte, so it must
         // not count as reserved.
         b[20] = 0x81;
     },
     {}},

    // What the revisions require of the descriptors.
    {"FirstDescriptorNotATimingIn14",
     [](Bytes& b) {
         write(b, SERIAL, DTD_1080P);
         write(b, DTD1, text_descriptor(0xFF, "A1"));
     },
     {{"base.preferred_first", DTD1}},
     "tag 0xFF"},
    {"FirstDescriptorNotATimingIn12",
     [](Bytes& b) {
         b[19] = 2;
         // Replaces the 1.4 input bits for the same reason as in to_revision_3; otherwise the case
         // would also give base.input_reserved.
         b[20] = 0x80;
         write(b, SERIAL, DTD_1080P);
         write(b, DTD1, text_descriptor(0xFF, "A1"));
     },
     {}},
    {"PreferredBitClearIn13",
     [](Bytes& b) {
         to_revision_3(b);
         // Clears bit 1, the preferred timing flag, and leaves bit 2 for sRGB set.
         b[24] = 0x04;
     },
     {{"base.preferred_bit", 24}}},
    {"PreferredBitClearIn14", [](Bytes& b) { b[24] = 0x04; }, {}},
    {"NoMonitorNameIn13",
     [](Bytes& b) {
         to_revision_3(b);
         // Nothing in the buffer marks where a missing descriptor should be, so the finding points
         // at 54, the start of the descriptor area.
         write(b, NAME, DUMMY);
     },
     {{"base.monitor_name", 54}}},
    {"NoMonitorNameIn14", [](Bytes& b) { write(b, NAME, DUMMY); }, {}},
    {"NoRangeLimitsIn13",
     [](Bytes& b) {
         to_revision_3(b);
         write(b, RANGE, DUMMY);
     },
     {{"base.range_limits", 54}}},
    {"NoRangeLimitsIn14", [](Bytes& b) { write(b, RANGE, DUMMY); }, {}},
    {"ContinuousWithoutRangeLimits",
     [](Bytes& b) {
         // Adds bit 0, continuous frequency, to the fixture's 0x06. That flag needs range limits
         // even in 1.4, where they may otherwise be left out.
         b[24] = 0x07;
         write(b, RANGE, DUMMY);
     },
     {{"base.continuous_frequency", 24}}},
    {"ContinuousWithRangeLimits", [](Bytes& b) { b[24] = 0x07; }, {}},

    // Text descriptors.
    {"TextPaddedWithZeros",
     [](Bytes& b) { std::fill_n(b.begin() + NAME + 13, 5, 0x00); },
     {{"desc.text_end", NAME + 13}},
     "reads 00 00 00 00 00, expected 0x20"},
    {"TextWithoutTerminatorPaddedWithZeros",
     [](Bytes& b) { std::fill_n(b.begin() + NAME + 12, 6, 0x00); },
     {{"desc.text_end", NAME + 12}},
     "text of 7 byte(s) is padded with 0x00"},
    {"ThirteenCharacters", [](Bytes& b) { write(b, NAME, text_descriptor(0xFC, "THIRTEEN CHRS")); }, {}},
    {"ControlCharacterInText", [](Bytes& b) { b[NAME + 7] = 0x07; }, {{"desc.text_chars", NAME + 7}}, ": 07"},
    {"TextAfterTerminator",
     [](Bytes& b) {
         // The terminator of "A1" is at SERIAL + 7 and the new letters directly behind it. Two
         // rules fire: one from the terminator on, because the text seems to go on, and one from
         // the first byte that should be a space.
         write(b, SERIAL + 8, {'X', 'Y'});
     },
     {{"desc.text_after_end", SERIAL + 7}, {"desc.text_end", SERIAL + 8}},
     "reads \"A1\"; \"XY\" after it is padding"},

    // Reserved bytes of display descriptors.
    {"DescriptorByteTwo", [](Bytes& b) { b[NAME + 2] = 0x01; }, {{"desc.reserved", NAME + 2}}},
    {"DescriptorByteFour", [](Bytes& b) { b[SERIAL + 4] = 0x20; }, {{"desc.reserved", SERIAL + 4}}},
    {"ManufacturerDescriptorByteFour",
     [](Bytes& b) {
         // Tag 0x05 is in the range 0x00 to 0x0F left to manufacturers, so byte 4 is theirs to use
         // and is not held to be zero.
         write(b, NAME, {0, 0, 0, 0x05, 0x33});
     },
     {}},
    {"DummyDescriptorWithData",
     [](Bytes& b) {
         write(b, NAME, DUMMY);
         // The finding starts at NAME + 5, the first data byte, and not at the byte that is set:
         // the rule reports the data area as a whole.
         b[NAME + 9] = 0x41;
     },
     {{"desc.reserved", NAME + 5}}},
    {"RangeOffsetPairReserved", [](Bytes& b) { b[RANGE + 4] = 0x01; }, {{"desc.reserved", RANGE + 4}}},
    {"RangeOffsetHighBits", [](Bytes& b) { b[RANGE + 4] = 0x10; }, {{"desc.reserved", RANGE + 4}}},
    {"RangeOffsetsIn13",
     [](Bytes& b) {
         to_revision_3(b);
         // Bit 1 adds 255 Hz to the maximum rate in 1.4 and is accepted there; earlier revisions
         // have no offsets.
         b[RANGE + 4] = 0x02;
     },
     {{"desc.reserved", RANGE + 4}},
     "before EDID 1.4"},

    // Range limits as read.
    // A maximum of 20 Hz, 275 Hz with the offset: not below the minimum.
    {"RangeOffsetsAdd255",
     [](Bytes& b) {
         b[RANGE + 4] = 0x02;
         b[RANGE + 6] = 20;
     },
     {}},
    {"RangeMinimumAboveMaximum", [](Bytes& b) { b[RANGE + 5] = 80; }, {{"desc.range_inverted", RANGE + 5}}},

    // Standard timings.
    {"UnusedSlotZeros",
     [](Bytes& b) {
         b[40] = 0;
         b[41] = 0;
     },
     {{"std.unused_slot", 40}},
     "reads 00 00"},
    {"UnusedSlotHalfWritten",
     [](Bytes& b) {
         // Unused means 01 01 as a pair, so one right byte is not enough.
         b[42] = 1;
         b[43] = 0;
     },
     {{"std.unused_slot", 42}}},
    {"StandardTimingsInDescriptor",
     [](Bytes& b) {
         // Tag 0xFA carries six more standard timings in bytes 5 to 16. The first is valid, the
         // second, at bytes 7 and 8, is zero, which shows that the slot rule covers descriptors as
         // well as the base block's own list.
         write(b, NAME, {0, 0, 0, 0xFA, 0, 0xD1, 0xC0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 0x0A});
     },
     {{"std.unused_slot", NAME + 7}}},
    {"AspectZeroBefore13",
     [](Bytes& b) {
         b[19] = 2;
         b[20] = 0x80;
         // The width is (0x81 + 31) x 8 = 1280. Aspect bits 00 mean 1:1 before revision 3 and
         // 16:10 from then on, so the same two bytes are 1280x1280 here and 1280x800 in the next
         // case.
         b[40] = 0x81;
         b[41] = 0x00;
     },
     {{"std.aspect_1_1", 40}},
     "1280x1280 @ 60 Hz, not 1280x800"},
    {"AspectZeroIn13",
     [](Bytes& b) {
         to_revision_3(b);
         b[40] = 0x81;
         b[41] = 0x00;
     },
     {}},

    // Detailed timings.
    {"NoActivePixels",
     [](Bytes& b) { write(b, DTD1, encode_detailed_timing(148.5, 0, 2200, 1080, 45, 88, 44, 4, 5, 597, 336)); },
     {{"dtd.zero_active", DTD1}}},
    {"PorchAndSyncLongerThanBlanking",
     [](Bytes& b) { write(b, DTD1, encode_detailed_timing(148.5, 1920, 280, 1080, 45, 240, 44, 4, 5, 597, 336)); },
     {{"dtd.blanking", DTD1}},
     "porch 240 + sync 44 = 284 pixels, longer than the blanking of 280"},
    {"PorchAndSyncFillTheBlanking",
     [](Bytes& b) { write(b, DTD1, encode_detailed_timing(148.5, 1920, 280, 1080, 45, 236, 44, 40, 5, 597, 336)); },
     {}},
    {"VerticalPorchTooLong",
     [](Bytes& b) { write(b, CTA_DTD, encode_detailed_timing(74.25, 1280, 370, 720, 30, 110, 40, 26, 5, 597, 336)); },
     {{"dtd.blanking", CTA_DTD}},
     "vertical front porch 26 + sync 5 = 31 lines"},
    {"ImageWiderThanScreen",
     [](Bytes& b) { write(b, DTD1, encode_detailed_timing(148.5, 1920, 280, 1080, 45, 88, 44, 4, 5, 610, 336)); },
     {{"dtd.image_size", DTD1 + 12}},
     "610 x 336 mm is larger than the screen size of 60 x 34 cm"},
    {"ImageWithinTheLastCentimetre",
     [](Bytes& b) { write(b, DTD1, encode_detailed_timing(148.5, 1920, 280, 1080, 45, 88, 44, 4, 5, 609, 349)); },
     {}},
    // The range check reads the field rate (60 Hz, inside 48-75), not the frame rate.
    {"InterlacedTiming", [](Bytes& b) { write(b, CTA_DTD, DTD_1080I); }, {}},

    // Timings against the range limits.
    {"DetailedTimingAboveMaximumClock",
     [](Bytes& b) { b[RANGE + 9] = 14; },
     {{"timing.range_limits", DTD1}, {"timing.range_limits", VDB + 1}},
     "pixel clock 148.50 MHz above the maximum 140.00 MHz"},
    {"DetailedTimingAtMaximumClock", [](Bytes& b) { b[RANGE + 9] = 15; }, {}},
    {"CvtPrecisionLowersTheClock",
     [](Bytes& b) {
         // The limit is 15 x 10 = 150 MHz, and the upper six bits of byte 12 take off steps of
         // 0.25 MHz: 150 - 8 x 0.25 = 148 MHz. That is just below the 148.5 MHz of the detailed
         // timing and of VIC 16, both of which pass at 150. Byte 10 must be 0x04, for CVT, or byte
         // 12 would be padding.
         b[RANGE + 9] = 15;
         b[RANGE + 10] = 0x04;
         b[RANGE + 12] = 8 << 2;
     },
     {{"timing.range_limits", DTD1}, {"timing.range_limits", VDB + 1}},
     "above the maximum 148.00 MHz"},
    {"EstablishedTimingBelowMinimumRate",
     [](Bytes& b) {
         // Switches on 800x600 at 56 Hz. Raising the minimum to 57 then rejects this timing alone,
         // as the others run at about 60 Hz.
         b[35] |= 0x02;
         b[RANGE + 5] = 57;
     },
     {{"timing.range_limits", 35}},
     "800x600 @ 56 Hz outside the range limits: vertical 56.25 Hz below the minimum 57 Hz"},
    {"RatesRoundToTheLimit", [](Bytes& b) { b[RANGE + 5] = 60; }, {}},  // 640x480 at 59.94 Hz
    {"StandardTimingNeedsMoreThanTheMaximum",
     [](Bytes& b) {
         // (0xE1 + 31) x 8 = 2048, and 0x40 selects 4:3, so 1536 lines. A standard timing does not
         // state its blanking, so the check can use only a lower bound: 1536 x 60 = 92.16 kHz,
         // already above 90.
         b[40] = 0xE1;
         b[41] = 0x40;
     },  // 2048x1536 @ 60 Hz
     {{"timing.range_limits", 40}},
     "horizontal at least 92.16 kHz above the maximum 90 kHz; pixel clock at least"},
    {"VideoCodeAboveMaximumRate",
     [](Bytes& b) { b[VDB + 2] = 63; },
     {{"timing.range_limits", VDB + 2}},
     "VIC 63 (1920x1080p @ 119.88/120 Hz 16:9) outside the range limits: vertical 119.88 Hz"},
    {"SingleHorizontalRate",
     [](Bytes& b) {
         // The 11 timings are 3 established, 1 standard, 2 detailed and 5 video codes. Only the
         // two 720p ones, the detailed timing and VIC 4, run at 45 kHz (750 lines x 60). The 9
         // misses are folded into one finding on the range itself, in place of one finding per
         // timing.
         b[RANGE + 7] = 45;
         b[RANGE + 8] = 45;
     },
     {{"timing.range_limits", RANGE + 7}},
     "the horizontal range 45-45 kHz admits a single rate, which 9 of 11 timing(s) checked miss; the first is "
     "detailed timing 1920x1080p"},

    // CTA-861 block structure.
    {"DtdOffsetTwo", [](Bytes& b) { b[CTA + 2] = 2; }, {{"cta.dtd_offset", CTA + 2}}, "DTD offset 2"},
    {"DtdOffsetPastTheBlock", [](Bytes& b) { b[CTA + 2] = 130; }, {{"cta.dtd_offset", CTA + 2}}},
    {"DataBlockPastTheDtdOffset",
     [](Bytes& b) { b[AUDIO] = 0x2F; },
     {{"cta.data_block_overrun", AUDIO}},
     "ends at 0x0099, past the collection's last byte 0x0093"},
    // The DTD's first byte (01) becomes the header of a block of one byte.
    {"LastByteOfTheCollectionRunsPast", [](Bytes& b) { b[CTA + 2] = 21; }, {{"cta.data_block_overrun", CTA_DTD}}},
    {"DataBlocksInRevisionOne", [](Bytes& b) { b[CTA + 1] = 1; }, {{"cta.rev1_data_blocks", CTA + 4}}},
    {"DataBlocksInRevisionTwo", [](Bytes& b) { b[CTA + 1] = 2; }, {}},
    {"MoreNativeTimingsThanPresent",
     [](Bytes& b) { b[CTA + 3] = 0xF3; },
     {{"cta.native_dtds", CTA + 3}},
     "declares 3 native detailed timing(s); the EDID holds 2"},
    {"NativeTimingsOfTheWholeEdid", [](Bytes& b) { b[CTA + 3] = 0xF2; }, {}},
    {"PaddingAfterTheLastDtd", [](Bytes& b) { b[CTA_DTD + 30] = 0x20; }, {{"cta.padding", CTA_DTD + 30}}},
    {"UnwrittenSlotIsPadding",
     [](Bytes& b) { std::fill_n(b.begin() + CTA_DTD + 18, 18, 0xFF); },
     {{"cta.padding", CTA_DTD + 18}},
     "18 non-zero byte(s)"},
    {"DisplayDescriptorAmongTheTimingsTakesItsRoom",
     [](Bytes& b) {
         // A display descriptor in the first slot must not end the walk over the timings. The
         // second slot holds a timing with 26 + 5 = 31 lines in a blanking of 30, which proves
         // that it is still read at CTA_DTD + 18.
         write(b, CTA_DTD, text_descriptor(0xFF, "X"));
         write(b, CTA_DTD + 18, encode_detailed_timing(74.25, 1280, 370, 720, 30, 110, 40, 26, 5, 597, 336));
     },
     {{"dtd.blanking", CTA_DTD + 18}}},
    {"EmptyBlockWithContent", [](Bytes& b) { b[CTA + 2] = 0; }, {{"cta.padding", VDB}}, "DTD offset 0 declares"},

    // CTA-861 data blocks.
    {"DuplicateVideoCode",
     [](Bytes& b) { b[VDB + 5] = 16; },
     {{"cta.svd_duplicate", VDB + 5}},
     "VIC 16 is listed again (first at 0x0085)"},
    {"ReservedVideoCode", [](Bytes& b) { b[VDB + 5] = 0x80; }, {{"cta.svd_reserved", VDB + 5}}},
    // VIC 193, read as the tree reads it, and checked against the range limits.
    {"VideoCodeAbove192",
     [](Bytes& b) { b[VDB + 5] = 0xC1; },
     {{"timing.range_limits", VDB + 5}},
     "VIC 193 (5120x2160p @ 119.88/120 Hz 64:27) outside the range limits"},
    {"VideoCodeBeyondTheTable",
     [](Bytes& b) { b[VDB + 5] = 0xE2; },
     {{"cta.svd_code_above_192", VDB + 5}},
     "byte 0xE2 is VIC 226, which names no video format; before CTA-861-F it read as VIC 98 with the native flag"},
    {"NativeVideoCodeBelow193", [](Bytes& b) { b[VDB + 5] = 0x81; }, {}},
    {"AudioBlockOfFourBytes",
     [](Bytes& b) {
         // The audio block grows by one byte, so all that follows shifts: the collection is 6 + 5
         // + 6 = 17 bytes and the DTD offset 4 + 17 = 21. Moving the rest along leaves only the
         // audio length wrong, as 4 is not a multiple of the 3 bytes of a descriptor.
         std::fill(b.begin() + CTA + 4, b.begin() + CTA + 127, 0);
         write(b, VDB,
               {0x45, 0x90, 0x04, 0x03, 0x02, 0x01, 0x24, 0x09, 0x07, 0x07, 0x00, 0x65, 0x03, 0x0C, 0x00, 0x10, 0x00});
         b[CTA + 2] = 21;
         write(b, CTA + 21, DTD_720P);
     },
     {{"cta.audio_length", AUDIO}},
     "4 payload byte(s)"},
    {"PhysicalAddressWithGap",
     [](Bytes& b) {
         b[VSDB + 4] = 0x10;
         b[VSDB + 5] = 0x10;
     },
     {{"cta.hdmi_address", VSDB + 4}},
     "1.0.1.0"},
    {"PhysicalAddressWithoutGap", [](Bytes& b) { b[VSDB + 4] = 0x21; }, {}},
};

// The returned name becomes part of the test's name, so each case name must be unique and made of
// letters, digits and underscores only.
std::string case_name(const ::testing::TestParamInfo<RuleCase>& info) {
    return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(CheckEdid, RuleCases, ::testing::ValuesIn(RULE_CASES), case_name);

TEST(CheckEdid, FindingsNameTheMostSpecificNode) {
    Bytes b = valid_edid();
    b[VDB + 2] = 63;                                                                             // an SVD out of range
    write(b, DTD1, encode_detailed_timing(148.5, 1920, 280, 1080, 45, 88, 44, 4, 5, 700, 336));  // a wide image
    b[35] |= 0x02;                                                                               // 800x600 @ 56 Hz
    b[RANGE + 5] = 57;
    b.insert(b.end(), 4, 0x00);
    fix_all_checksums(b);
    const std::vector<Finding> f = check_bytes(b);
    ASSERT_EQ(f.size(), 4u) << describe(f);
    // 800x600 @ 56 Hz shares byte 35 with other timings' bits: the group owns it.
    EXPECT_EQ(f[0].path, "EDID Base Block > Established Timings");
    EXPECT_EQ(f[1].path, "EDID Base Block > Descriptor Blocks > Detailed Timing 1 > Image Size");
    EXPECT_EQ(f[2].path, "CTA-861 Extension Block > Data Blocks > Video Data Block > SVD 2");
    EXPECT_EQ(f[3].id, "edid.extra_bytes");
    EXPECT_EQ(f[3].path, "");  // no parsed node holds the bytes behind the blocks
    EXPECT_EQ(f[3].block, 2u);
}

TEST(CheckEdid, ChecksumFindingNamesTheByteThatFixesIt) {
    const Bytes sound = valid_edid();
    Bytes b = sound;
    // The cast wraps the result at 256, as the block sum does, so the sum goes from 0x00 to 0x42
    // whatever the byte held before.
    b[255] = static_cast<std::uint8_t>(b[255] + 0x42);
    const std::vector<Finding> f = check_bytes(b);
    ASSERT_EQ(f.size(), 1u) << describe(f);
    EXPECT_EQ(f[0].message, fmt::format("checksum 0x{:02X} leaves the block's sum at 0x42; 0x{:02X} makes it 0x00",
                                        b[255], sound[255]));
}

// Blocks behind the announced ones, each with a wrong checksum: the first
// eight get a finding each, one more counts the rest, so a file of 64 MiB
// gives a screenful and not half a million lines.
TEST(CheckEdid, BlocksBehindTheAnnouncedOnesAreCountedPastEight) {
    Bytes b = valid_edid();
    b.insert(b.end(), 20 * 128, 0x01);
    const std::vector<Finding> f = check_bytes(b);
    ASSERT_EQ(f.size(), 1u + 8 + 1) << describe(f);
    EXPECT_EQ(f[0].id, "edid.extra_bytes");
    // The appended blocks are numbers 2 to 21, so the single findings cover 2 to 9, with checksum
    // bytes 383, 511 and so on.
    for (std::size_t k = 0; k < 8; ++k) EXPECT_EQ(f[1 + k].first, (2 + k) * 128 + 127) << describe(f);
    const Finding& rest = f.back();
    EXPECT_EQ(rest.id, "edid.checksum");
    EXPECT_EQ(rest.severity, Severity::error);
    // The summary spans from the checksum of block 10, byte 1407, to that of block 21, byte 2815:
    // 12 blocks, the number its message gives.
    EXPECT_EQ(std::tie(*rest.first, *rest.last), std::make_tuple(10 * 128 + 127, 21 * 128 + 127));
    EXPECT_EQ(rest.message,
              "12 more block(s) behind the announced ones have a checksum that leaves the block's sum other than 0x00");
}

TEST(CheckEdid, BufferShorterThanABlock) {
    // Built directly rather than through load_edid_document, with a null second argument, so
    // check_edid has to report the short buffer from the raw bytes alone.
    const EdidData doc(std::make_shared<Bytes>(Bytes(50, 0)), nullptr);
    const std::vector<Finding> f = check_edid(doc);
    ASSERT_EQ(f.size(), 1u);
    EXPECT_EQ(f[0].id, "edid.missing_blocks");
    EXPECT_EQ(f[0].severity, Severity::error);
    EXPECT_EQ(f[0].first, 0u);
    // The last byte is inclusive, so a buffer of 50 bytes ends at 49.
    EXPECT_EQ(f[0].last, 49u);
    EXPECT_EQ(f[0].message, "the base block needs 128 bytes, the buffer holds 50");
}

TEST(CheckEdid, FormatsOneLinePerFinding) {
    Finding f{Severity::error, "edid.checksum", 0, 127, 127, "EDID Base Block > Checksum", "checksum 0x01"};
    EXPECT_EQ(format_finding("a.bin", f),
              "a.bin: error [edid.checksum] 0x007F-0x007F EDID Base Block > Checksum: "
              "checksum 0x01");
    // An empty path drops out together with the space before it, so the colon follows the range
    // directly.
    f.path.clear();
    EXPECT_EQ(format_finding("a.bin", f), "a.bin: error [edid.checksum] 0x007F-0x007F: checksum 0x01");
    // Both ends are cleared together: a finding has either a whole range or none.
    f.first.reset();
    f.last.reset();
    EXPECT_EQ(format_finding("a.bin", f), "a.bin: error [edid.checksum]: checksum 0x01");
    f.path = "EDID Base Block";
    f.severity = Severity::note;
    EXPECT_EQ(format_finding("a.bin", f), "a.bin: note [edid.checksum] EDID Base Block: checksum 0x01");
    f.first = 0x1234;
    f.last = 0x1300;
    EXPECT_EQ(format_finding("a.bin", f), "a.bin: note [edid.checksum] 0x1234-0x1300 EDID Base Block: checksum 0x01");
}

TEST(CheckEdid, RulesAreFoundByIdentifier) {
    // Compares addresses, so the lookup must return the entry in CHECK_RULES itself, not a copy,
    // and no two rules may share an identifier.
    for (const CheckRule& rule : CHECK_RULES) EXPECT_EQ(find_check_rule(rule.id), &rule);
    // A bare prefix of existing identifiers must not match.
    EXPECT_EQ(find_check_rule("edid"), nullptr);
    EXPECT_EQ(find_check_rule("zzz.none"), nullptr);
    EXPECT_EQ(severity_name(Severity::warning), "warning");
}

// Every finding on a real EDID belongs to a rule and carries its severity,
// lies in the buffer and in the block it names, and its path leads to a node
// that covers its bytes; the findings come in byte order, rules in table
// order where the bytes tie.
void expect_sound_findings(const EdidData& doc, const std::vector<Finding>& findings) {
    const NodePaths paths(doc);
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding& f = findings[i];
        SCOPED_TRACE(format_finding("", f));
        const CheckRule* rule = find_check_rule(f.id);
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(f.severity, rule->severity);
        EXPECT_FALSE(f.message.empty());
        // Guards the dereferences below, which would be undefined on an empty optional.
        ASSERT_TRUE(f.first && f.last);
        EXPECT_LE(*f.first, *f.last);
        EXPECT_LT(*f.last, doc.raw->size());
        EXPECT_EQ(f.block, *f.first / 128);
        if (!f.path.empty()) {
            const EdidField* node = paths.find(f.path);
            ASSERT_NE(node, nullptr);
            EXPECT_LE(node->byte_offset, *f.first);
            // The finding's last byte is inclusive and the node's end exclusive, hence less-than
            // and not less-or-equal.
            EXPECT_LT(*f.last, node->byte_offset + node->byte_length);
        }
        if (i > 0) {
            const Finding& p = findings[i - 1];
            const auto key = [](const Finding& x) { return std::pair(x.block, *x.first); };
            EXPECT_LE(key(p), key(f));
            // Comparing identifiers amounts to table order only as long as CHECK_RULES is sorted
            // by identifier.
            if (key(p) == key(f)) {
                EXPECT_LE(p.id, f.id);
            }
        }
    }
}

TEST(CheckEdid, EveryCorpusFileGivesSoundFindings) {
    const auto files = corpus_files();
    // Without this, an empty corpus directory would let the loop run zero times and the test would
    // check nothing.
    ASSERT_FALSE(files.empty());
    std::size_t total = 0;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const EdidData doc = load_edid_document(std::make_shared<Bytes>(read_bytes(file)));
        const std::vector<Finding> findings = check_edid(doc);
        expect_sound_findings(doc, findings);
        total += findings.size();
    }
    // Guards against the opposite failure: a check_edid that never reports anything would satisfy
    // every property above.
    EXPECT_GT(total, 0u);
}

TEST(CheckEdid, SamplesHaveNoErrorsOrWarnings) {
    for (const char* name : {"office27-dp.bin", "crt-analog-13.bin", "tv-4block.bin"}) {
        SCOPED_TRACE(name);
        const EdidData doc =
            load_edid_document(std::make_shared<Bytes>(read_bytes(std::string(VANTREL_SAMPLES_DIR) + "/" + name)));
        const std::vector<Finding> findings = check_edid(doc);
        expect_sound_findings(doc, findings);
        // Notes are allowed on the samples; only errors and warnings fail the test.
        for (const Finding& f : findings) EXPECT_EQ(f.severity, Severity::note) << format_finding(name, f);
    }
}

}  // namespace

TEST(CheckCount, NamesEachSeverityFoundWithItsCount) {
    const auto finding = [](Severity s) { return Finding{s, "x", 0, std::nullopt, std::nullopt, "", ""}; };
    EXPECT_EQ(count_findings({}), "No problems found");
    EXPECT_EQ(count_findings({finding(Severity::note)}), "1 note");
    // The input mixes the severities on purpose: the text must list errors, warnings and notes in
    // that order, whatever order they came in. A severity that does not occur is left out, and the
    // plural depends on each count.
    EXPECT_EQ(count_findings({finding(Severity::warning), finding(Severity::error), finding(Severity::warning),
                              finding(Severity::note), finding(Severity::error)}),
              "2 errors, 2 warnings, 1 note");
}
