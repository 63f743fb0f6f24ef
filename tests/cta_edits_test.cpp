// The session's edits of CTA-861 data blocks and the presets: the bytes
// each writes, one undo step that gives back the exact bytes, and the
// refusals that leave every byte as it was.

#include "document/cta_edits.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "blocks/cta/cta_parser.h"
#include "document/edit_session.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;

namespace {

constexpr std::array<std::uint8_t, 18> DTD_1080P = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                                    0x2C, 0x45, 0x00, 0x50, 0x1D, 0x74, 0x00, 0x00, 0x1E};

// A CTA block of `data_blocks` from byte 4, `caps` in byte 3 and the 1080p
// timing behind the collection.
Bytes cta_with(const Bytes& data_blocks, std::uint8_t caps = 0xF1) {
    Bytes cta = make_cta_block(static_cast<std::uint8_t>(4 + data_blocks.size()));
    cta[3] = caps;
    std::copy(data_blocks.begin(), data_blocks.end(), cta.begin() + 4);
    std::copy(DTD_1080P.begin(), DTD_1080P.end(), cta.begin() + 4 + static_cast<std::ptrdiff_t>(data_blocks.size()));
    fix_checksum(cta, 0);
    return cta;
}

// EDID 1.4, digital (8 bits, DisplayPort), YCrCb 4:4:4 and 4:2:2 beside the preferred-timing bit.
Bytes edid_with(const std::vector<Bytes>& blocks, std::uint8_t video_input = 0xA5, std::uint8_t revision = 4) {
    Bytes b = make_edid(blocks);
    put(b, 18, {0x01, revision});
    put(b, 20, {video_input});
    put(b, 24, {0x1A});
    return b;
}

const Bytes VDB = {0x42, 0x10, 0x61};
const Bytes HDMI = {0x67, 0x03, 0x0C, 0x00, 0x10, 0x00, 0xB8, 0x3C};
const Bytes HF_VSDB = {0x67, 0xD8, 0x5D, 0xC4, 0x01, 0x78, 0xC5, 0x63};
const Bytes HF_SCDB = {0xE7, 0x79, 0x00, 0x00, 0x01, 0x00, 0x80, 0x33};
const Bytes YCBCR420_VDB = {0xE2, 0x0E, 0x60};
const Bytes YCBCR420_MAP = {0xE2, 0x0F, 0x02};
const Bytes COLORIMETRY = {0xE3, 0x05, 0xC0, 0x00};
const Bytes AUDIO = {0x23, 0x09, 0x07, 0x07};

Bytes cat(std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

class CtaEdits : public ::testing::Test {
public:
    void open(Bytes bytes) {
        original = bytes;
        session.open(std::make_shared<Bytes>(std::move(bytes)), {"sample.bin", "/x/sample.bin"});
    }
    const Bytes& bytes() const { return *session.document()->raw; }
    const EdidField& cta_root(std::size_t i = 0) const { return *session.document()->extension_blocks.at(i); }
    void expect_checksums() const {
        for (std::size_t start = 0; start + 128 <= bytes().size(); start += 128)
            EXPECT_EQ(checksum_for(bytes(), start), bytes()[start + 127]) << "block at " << start;
    }
    // The edit made as one step, and undone to the bytes opened.
    void expect_one_undo_step() {
        const EditResult undone = session.undo();
        ASSERT_TRUE(undone.done()) << undone.message;
        EXPECT_EQ(bytes(), original);
        EXPECT_FALSE(session.undo().done());
    }

    EditSession session;
    Bytes original;
};

// Every place a driver reads YCbCr from is cleared in one step; what is no
// YCbCr stays: the colorimetry block, the other HDMI flags, the base block's
// preferred-timing bit and the video block.
TEST_F(CtaEdits, ForceRgbClearsYcbcrEverywhere) {
    open(edid_with({cta_with(cat({VDB, HDMI, HF_VSDB, YCBCR420_VDB, HF_SCDB, YCBCR420_MAP, COLORIMETRY}))}));
    const EditResult r = session.apply_preset(*find_preset("force-rgb"));
    ASSERT_TRUE(r.done()) << r.message;
    EXPECT_EQ(r.label, "Force RGB");

    Bytes hdmi = HDMI, hf_vsdb = HF_VSDB, hf_scdb = HF_SCDB;
    hdmi[6] = 0xB0;     // DC_Y444 gone
    hf_vsdb[7] = 0x60;  // the 4:2:0 deep colour bits gone, the FRL rate kept
    hf_scdb[7] = 0x30;
    Bytes expected = edid_with({cta_with(cat({VDB, hdmi, hf_vsdb, hf_scdb, COLORIMETRY}), 0xC1)});
    put(expected, 24, {0x02});
    EXPECT_EQ(bytes(), expected);
    expect_checksums();
    expect_one_undo_step();
}

// The base block's bits 4-3 are colour encodings only in EDID 1.4 of a
// digital display: elsewhere they are the display type, which stays.
TEST_F(CtaEdits, ForceRgbKeepsTheDisplayTypeOfOtherBaseBlocks) {
    struct Case {
        const char* label;
        std::uint8_t video_input, revision;
    };
    for (const Case& c : {Case{"EDID 1.3 digital", 0xA5, 3}, Case{"EDID 1.4 analog", 0x0F, 4}}) {
        SCOPED_TRACE(c.label);
        open(edid_with({cta_with(VDB)}, c.video_input, c.revision));
        ASSERT_TRUE(session.apply_preset(*find_preset("force-rgb")).done());
        EXPECT_EQ(bytes()[24], 0x1A);
        EXPECT_EQ(bytes()[131], 0xC1);
        expect_checksums();
    }
}

TEST_F(CtaEdits, PresetsAreFoundByTheirCliName) {
    EXPECT_NE(find_preset("force-rgb"), nullptr);
    EXPECT_EQ(find_preset("Force RGB"), nullptr);
    EXPECT_EQ(preset_cli_names(), "force-rgb");
}

TEST_F(CtaEdits, AddDataBlockGoesBehindTheCollection) {
    open(edid_with({cta_with(VDB)}));
    const EditResult r = session.add_data_block(cta_root(), COLORIMETRY);
    ASSERT_TRUE(r.done()) << r.message;
    EXPECT_EQ(r.label, "Add Data Block");
    EXPECT_EQ(bytes(), edid_with({cta_with(cat({VDB, COLORIMETRY}))}));
    expect_checksums();
    expect_one_undo_step();
}

TEST_F(CtaEdits, AddDataBlockIntoABlockOfNone) {
    // d = 0: no data blocks and no timings; the first data block sets d.
    Bytes cta = make_cta_block(0);
    open(edid_with({cta}));
    ASSERT_TRUE(session.add_data_block(cta_root(), AUDIO).done());
    Bytes expected_cta = make_cta_block(8, {0x23, 0x09, 0x07, 0x07});
    EXPECT_EQ(bytes(), edid_with({expected_cta}));
}

TEST_F(CtaEdits, AddDataBlockRefusals) {
    struct Case {
        const char* label;
        Bytes cta;
        Bytes data_block;
        const char* why;
    };
    Bytes full = cta_with(VDB);
    std::fill(full.begin() + 100, full.begin() + 127, std::uint8_t{0x11});  // no free byte left
    fix_checksum(full, 0);
    Bytes revision2 = cta_with({});
    revision2[1] = 2;
    fix_checksum(revision2, 0);
    const std::vector<Case> cases = {
        {"TagZero", cta_with(VDB), {0x02, 0x01, 0x02}, "tag 0"},
        {"LengthDisagrees", cta_with(VDB), {0xE3, 0x05, 0xC0}, "counts 3 payload bytes, and 2 follow"},
        {"NoBytes", cta_with(VDB), {}, "no bytes given"},
        {"NoRoom", full, COLORIMETRY, "no 4 free bytes"},
        {"Revision2", revision2, COLORIMETRY, "revision 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open(edid_with({c.cta}));
        const EditResult r = session.add_data_block(cta_root(), c.data_block);
        EXPECT_FALSE(r.done());
        EXPECT_NE(r.message.find(c.why), std::string::npos) << r.message;
        EXPECT_EQ(bytes(), original);
        EXPECT_FALSE(session.undo().done());
    }
}

TEST_F(CtaEdits, AddAndDeleteShortAudioDescriptors) {
    open(edid_with({cta_with(cat({VDB, AUDIO}))}));
    const EdidField* audio = cta_root().find(NodeKind::audio_data_block);
    ASSERT_NE(audio, nullptr);
    const EditResult added = session.add_sad(*audio, "AC-3, 6ch, 32/44.1/48 kHz, max 640 kbps");
    ASSERT_TRUE(added.done()) << added.message;
    EXPECT_EQ(bytes(), edid_with({cta_with(cat({VDB, {0x26, 0x09, 0x07, 0x07, 0x15, 0x07, 0x50}}))}));
    expect_checksums();

    // The first one deleted, the second moves up.
    const EdidField* first = cta_root().find(NodeKind::sad);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(is_sad(*first));
    const EditResult deleted = session.delete_sad(*first);
    ASSERT_TRUE(deleted.done()) << deleted.message;
    EXPECT_EQ(bytes(), edid_with({cta_with(cat({VDB, {0x23, 0x15, 0x07, 0x50}}))}));
    expect_checksums();

    // The last one stays: the block goes as a whole.
    const EditResult last = session.delete_sad(*cta_root().find(NodeKind::sad));
    EXPECT_FALSE(last.done());
    EXPECT_NE(last.message.find("keeps at least one"), std::string::npos) << last.message;
}

TEST_F(CtaEdits, AddSadRefusals) {
    // Ten descriptors fill the block's 31 bytes.
    Bytes ten = {0x3E};
    for (int i = 0; i < 10; ++i) ten.insert(ten.end(), {0x09, 0x07, 0x07});
    struct Case {
        const char* label;
        Bytes data_blocks;
        std::string text;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"BadText", AUDIO, "Opus, 2ch", "No audio format"},
        {"BlockFull", ten, "LPCM, 2ch, 48 kHz", "10 at most"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open(edid_with({cta_with(c.data_blocks)}));
        const EditResult r = session.add_sad(*cta_root().find(NodeKind::audio_data_block), c.text);
        EXPECT_FALSE(r.done());
        EXPECT_NE(r.message.find(c.why), std::string::npos) << r.message;
        EXPECT_EQ(bytes(), original);
    }
}

}  // namespace

namespace {

// Video codes 16, 4, 97 and 96 in one video data block, an audio block behind it.
const Bytes VDB4 = {0x44, 0x90, 0x04, 0x61, 0x60};

TEST_F(CtaEdits, YCbCr420BlocksFromTheVideoCodes) {
    struct Case {
        const char* label;
        Bytes data_blocks;
        Ycbcr420Block kind;
        std::vector<int> vics;
        Bytes after;  // the collection after
    };
    const std::vector<Case> cases = {
        // Bits by the codes' places: 97 is the third, 96 the fourth.
        {"Map", cat({VDB4, AUDIO}), Ycbcr420Block::capability_map, {97, 96}, cat({VDB4, AUDIO, {0xE2, 0x0F, 0x0C}})},
        // A map there already gives way to the new one.
        {"MapReplaced",
         cat({VDB4, {0xE2, 0x0F, 0x01}, AUDIO}),
         Ycbcr420Block::capability_map,
         {4},
         cat({VDB4, AUDIO, {0xE2, 0x0F, 0x02}})},
        // The codes leave the video block for the 4:2:0 one, in the order given.
        {"VideoBlock",
         cat({VDB4, AUDIO}),
         Ycbcr420Block::video_data_block,
         {96, 97},
         cat({{0x42, 0x90, 0x04}, AUDIO, {0xE3, 0x0E, 0x60, 0x61}})},
        // A 4:2:0 video block there keeps its codes; a map keeps marking the codes it marked, at their new places.
        {"VideoBlockKeepsTheOthers",
         cat({VDB4, {0xE2, 0x0E, 0x5F}, {0xE2, 0x0F, 0x0A}}),
         Ycbcr420Block::video_data_block,
         {97},
         cat({{0x43, 0x90, 0x04, 0x60}, {0xE2, 0x0F, 0x06}, {0xE3, 0x0E, 0x5F, 0x61}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open(edid_with({cta_with(c.data_blocks)}));
        const EditResult r = session.make_ycbcr420_block(cta_root(), c.kind, c.vics);
        ASSERT_TRUE(r.done()) << r.message;
        EXPECT_EQ(bytes(), edid_with({cta_with(c.after)}));
        expect_checksums();
        expect_one_undo_step();
    }
}

TEST_F(CtaEdits, YCbCr420Refusals) {
    struct Case {
        const char* label;
        Bytes data_blocks;
        Ycbcr420Block kind;
        std::vector<int> vics;
        const char* why;
    };
    const std::vector<Case> cases = {
        {"NotInTheVideoBlock", VDB4, Ycbcr420Block::capability_map, {5}, "VIC 5 is in no video data block"},
        {"LastCode", {0x41, 0x90}, Ycbcr420Block::video_data_block, {16}, "last code of its video data block"},
        {"NoCodes", VDB4, Ycbcr420Block::capability_map, {}, "No video code"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        open(edid_with({cta_with(c.data_blocks)}));
        const EditResult r = session.make_ycbcr420_block(cta_root(), c.kind, c.vics);
        EXPECT_FALSE(r.done());
        EXPECT_NE(r.message.find(c.why), std::string::npos) << r.message;
        EXPECT_EQ(bytes(), original);
    }
}

TEST(VicList, ReadsCodesApart) {
    EXPECT_EQ(parse_vic_list("97,96"), (std::vector<int>{97, 96}));
    EXPECT_EQ(parse_vic_list(" 97 , 96 16"), (std::vector<int>{97, 96, 16}));
    EXPECT_EQ(parse_vic_list(""), std::nullopt);
    EXPECT_EQ(parse_vic_list("97;96"), std::nullopt);
    EXPECT_EQ(parse_vic_list("0"), std::nullopt);
    EXPECT_EQ(parse_vic_list("256"), std::nullopt);
}

}  // namespace
