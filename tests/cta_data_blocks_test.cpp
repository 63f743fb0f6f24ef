#include "blocks/cta/cta_data_blocks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blocks/cta/cta_parser.h"
#include "document/edid_data.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;

namespace {

struct ChildExpect {
    std::string_view name;
    std::size_t pos;  // from the header byte
    std::size_t length;
    std::string_view display;
    Value value;
    const char* description = nullptr;  // checked when given
    bool editable = false;              // it has an encoder
};

// One data block and the node it must become. The low five bits of the header byte give the
// payload length, so they have to agree with the bytes that follow: 0x45 is tag 2 with 5 payload
// bytes.
struct BlockCase {
    const char* label;
    Bytes bytes;  // header byte and payload
    std::string_view name;
    std::string_view display;
    const char* description;  // checked when given
    std::vector<ChildExpect> children;
};

// The fixture only carries the parameter. Its suites are registered with their prefix, as in
// Video/CtaDataBlock, so the plain TESTs named CtaDataBlock below do not collide with them.
class CtaDataBlock : public ::testing::TestWithParam<BlockCase> {};

// Each case is the only data block of a CTA block, parsed as extension block 1.
TEST_P(CtaDataBlock, DecodesIntoNodes) {
    const BlockCase& c = GetParam();
    Bytes block = make_cta_block(static_cast<std::uint8_t>(4 + c.bytes.size()));
    std::copy(c.bytes.begin(), c.bytes.end(), block.begin() + 4);
    fix_checksum(block, 0);
    const Bytes edid = make_edid({block});
    const FieldPtr root = parse_cta_extension(edid, 128);
    const EdidField* group = nullptr;
    for (const EdidField* n : root->children)
        if (n->name == "Data Blocks") group = n;
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(group->children.size(), 1u);

    const EdidField& node = *group->children[0];
    constexpr std::size_t HEADER = 132;
    EXPECT_EQ(node.name, c.name);
    EXPECT_EQ(node.display_value, c.display);
    if (c.description) {
        EXPECT_EQ(node.description, c.description);
    }
    EXPECT_EQ(node.byte_offset, HEADER);
    EXPECT_EQ(node.byte_length, c.bytes.size());
    EXPECT_TRUE(std::equal(node.raw_bytes.begin(), node.raw_bytes.end(), c.bytes.begin(), c.bytes.end()));
    EXPECT_TRUE(node.value.is_nothing());
    EXPECT_FALSE(node.can_edit());

    ASSERT_EQ(node.children.size(), c.children.size());
    for (std::size_t i = 0; i < c.children.size(); ++i) {
        const ChildExpect& e = c.children[i];
        const EdidField& f = *node.children[i];
        SCOPED_TRACE(std::string(e.name));
        EXPECT_EQ(f.name, e.name);
        EXPECT_EQ(f.byte_offset, HEADER + e.pos);
        EXPECT_EQ(f.byte_length, e.length);
        EXPECT_EQ(f.display_value, e.display);
        EXPECT_EQ(f.value, e.value);
        if (e.description) {
            EXPECT_EQ(f.description, e.description);
        }
        EXPECT_TRUE(std::equal(f.raw_bytes.begin(), f.raw_bytes.end(),
                               edid.begin() + static_cast<std::ptrdiff_t>(f.byte_offset),
                               edid.begin() + static_cast<std::ptrdiff_t>(f.byte_offset + f.byte_length)));
        EXPECT_EQ(f.parent, &node);
        EXPECT_EQ(f.can_edit(), e.editable);
        EXPECT_TRUE(f.children.empty());
    }
}

// Names the tests after their case. GoogleTest wants such names unique within one instantiation
// and made of letters and digits; "Empty" can stand in both Video and Extended because the
// prefixes differ.
std::string label(const ::testing::TestParamInfo<BlockCase>& info) {
    return info.param.label;
}

const char* const VDB_DESCRIPTION =
    "Short Video Descriptors (SVDs). Each byte identifies a supported video format by VIC (Video Identification "
    "Code). Bit 7 indicates native resolution.";

// The cases walk along the limits of the native flag. 0x90 is 144, which is 16 with bit 7 set, so
// VIC 16 and native. 0xC0 is 192, the last byte read that way, and gives VIC 64 native; 0xC1 is
// 193 and is taken whole. VIC 0 and VIC 220 have no format, so the text repeats the number in its
// place. A header of 0x40 has length 0 and still yields a node, without children.
INSTANTIATE_TEST_SUITE_P(
    Video, CtaDataBlock,
    ::testing::Values(BlockCase{"ThreeSvds",
                                {0x45, 0x90, 0x23, 0xC1, 0xC0, 0xDC},
                                "Video Data Block",
                                "5 SVD(s)",
                                VDB_DESCRIPTION,
                                {{"SVD 1", 1, 1, "VIC 16: 1920x1080p @ 59.94/60 Hz 16:9 [Native]", Value(16),
                                  "Video Identification Code 16. Native resolution. 1920x1080p @ 59.94/60 Hz 16:9"},
                                 {"SVD 2", 2, 1, "VIC 35: 2880x480p @ 59.94/60 Hz 4:3", Value(35),
                                  "Video Identification Code 35. 2880x480p @ 59.94/60 Hz 4:3"},
                                 // Bytes 193 up are codes of their own, without a native flag (CTA-861-F).
                                 {"SVD 3", 3, 1, "VIC 193: 5120x2160p @ 119.88/120 Hz 64:27", Value(193),
                                  "Video Identification Code 193. 5120x2160p @ 119.88/120 Hz 64:27"},
                                 {"SVD 4", 4, 1, "VIC 64: 1920x1080p @ 100 Hz 16:9 [Native]", Value(64)},
                                 // A code beyond the table stays a number.
                                 {"SVD 5", 5, 1, "VIC 220: VIC 220", Value(220),
                                  "Video Identification Code 220. VIC 220"}}},
                      BlockCase{"ZeroVic",
                                {0x42, 0x00, 0x61},
                                "Video Data Block",
                                "2 SVD(s)",
                                nullptr,
                                {{"SVD 1", 1, 1, "VIC 0: VIC 0", Value(0)},
                                 {"SVD 2", 2, 1, "VIC 97: 3840x2160p @ 59.94/60 Hz 16:9", Value(97),
                                  "Video Identification Code 97. 3840x2160p @ 59.94/60 Hz 16:9"}}},
                      BlockCase{"Empty", {0x40}, "Video Data Block", "0 SVD(s)", nullptr, {}}),
    label);

INSTANTIATE_TEST_SUITE_P(
    Audio, CtaDataBlock,
    ::testing::Values(
        BlockCase{"Lpcm",
                  {0x23, 0x09, 0x7F, 0x07},
                  "Audio Data Block",
                  "1 SAD(s)",
                  "Short Audio Descriptors (SADs). Each 3-byte entry describes a supported audio format with channel "
                  "count, sample rates, and bit depth or bitrate.",
                  {{"SAD 1: Linear PCM (LPCM)", 1, 3,
                    "Linear PCM (LPCM), 2ch, 32/44.1/48/88.2/96/176.4/192 kHz, 16/20/24-bit", Value(1),
                    "Audio format: Linear PCM (LPCM). Channels: 2. Supported sample rates: 32, 44.1, 48, 88.2, 96, "
                    "176.4, 192 kHz.",
                    true}}},
        BlockCase{"Ac3",
                  {0x23, 0x15, 0x07, 0x50},
                  "Audio Data Block",
                  "1 SAD(s)",
                  nullptr,
                  {{"SAD 1: AC-3", 1, 3, "AC-3, 6ch, 32/44.1/48 kHz, max 640 kbps", Value(2), nullptr, true}}},
        BlockCase{"NoRates",
                  {0x23, 0x09, 0x80, 0x02},
                  "Audio Data Block",
                  "1 SAD(s)",
                  nullptr,
                  {{"SAD 1: Linear PCM (LPCM)", 1, 3, "Linear PCM (LPCM), 2ch, 20-bit", Value(1),
                    "Audio format: Linear PCM (LPCM). Channels: 2. Supported sample rates:  kHz.", true}}},
        // Seven payload bytes: two descriptors, the seventh byte belongs to none.
        BlockCase{"PartialThird",
                  {0x27, 0x09, 0x04, 0x00, 0x55, 0x06, 0xFF, 0xAA},
                  "Audio Data Block",
                  "2 SAD(s)",
                  nullptr,
                  {{"SAD 1: Linear PCM (LPCM)", 1, 3, "Linear PCM (LPCM), 2ch, 48 kHz", Value(1), nullptr, true},
                   {"SAD 2: Enhanced AC-3 (Dolby Digital Plus)", 4, 3,
                    "Enhanced AC-3 (Dolby Digital Plus), 6ch, 44.1/48 kHz", Value(10), nullptr, true}}},
        BlockCase{"UnknownCodeAndBitrateCodes",
                  {0x26, 0x01, 0x01, 0x00, 0x47, 0x00, 0x10},
                  "Audio Data Block",
                  "2 SAD(s)",
                  nullptr,
                  {{"SAD 1: Format 0", 1, 3, "Format 0, 2ch, 32 kHz", Value(0),
                    "Audio format: Format 0. Channels: 2. Supported sample rates: 32 kHz.", true},
                   {"SAD 2: ATRAC", 4, 3, "ATRAC, 8ch, max 128 kbps", Value(8), nullptr, true}}},
        BlockCase{"NoDescriptors", {0x22, 0x09, 0x07}, "Audio Data Block", "0 SAD(s)", nullptr, {}}),
    label);

INSTANTIATE_TEST_SUITE_P(
    Speaker, CtaDataBlock,
    ::testing::Values(
        // Positions of all three payload bytes; bits 7-4 of the third are reserved.
        BlockCase{"SpeakersOfEveryByte",
                  {0x83, 0x0B, 0x41, 0xF4},
                  "Speaker Allocation Data Block",
                  "Front Left / Front Right (FL/FR), Low Frequency Effects (LFE), Back Left / Back Right (BL/BR), Top "
                  "Front Left / Top Front Right (TpFL/TpFR), Side Left / Side Right (SiL/SiR), Bottom Front Left / "
                  "Bottom Front Right (BtFL/BtFR)",
                  "Identifies which speaker positions are present in the system.",
                  // A flag per speaker position, each on its own bit.
                  {{"Front Left / Front Right (FL/FR)", 1, 1, "Yes", Value(true),
                    "Speaker position: Front Left / Front Right (FL/FR)", true},
                   {"Low Frequency Effects (LFE)", 1, 1, "Yes", Value(true), nullptr, true},
                   {"Front Center (FC)", 1, 1, "No", Value(false), nullptr, true},
                   {"Back Left / Back Right (BL/BR)", 1, 1, "Yes", Value(true), nullptr, true},
                   {"Back Center (BC)", 1, 1, "No", Value(false), nullptr, true},
                   {"Front Left Center / Front Right Center (FLC/FRC)", 1, 1, "No", Value(false), nullptr, true},
                   {"Rear Left Center / Rear Right Center (RLC/RRC)", 1, 1, "No", Value(false), nullptr, true},
                   {"Front Left Wide / Front Right Wide (FLW/FRW)", 1, 1, "No", Value(false), nullptr, true},
                   {"Top Front Left / Top Front Right (TpFL/TpFR)", 2, 1, "Yes", Value(true), nullptr, true},
                   {"Top Center (TpC)", 2, 1, "No", Value(false), nullptr, true},
                   {"Top Front Center (TpFC)", 2, 1, "No", Value(false), nullptr, true},
                   {"Left Surround / Right Surround (LS/RS)", 2, 1, "No", Value(false), nullptr, true},
                   {"Low Frequency Effects 2 (LFE2)", 2, 1, "No", Value(false), nullptr, true},
                   {"Top Back Center (TpBC)", 2, 1, "No", Value(false), nullptr, true},
                   {"Side Left / Side Right (SiL/SiR)", 2, 1, "Yes", Value(true), nullptr, true},
                   {"Top Side Left / Top Side Right (TpSiL/TpSiR)", 2, 1, "No", Value(false), nullptr, true},
                   {"Top Back Left / Top Back Right (TpBL/TpBR)", 3, 1, "No", Value(false), nullptr, true},
                   {"Bottom Front Center (BtFC)", 3, 1, "No", Value(false), nullptr, true},
                   {"Bottom Front Left / Bottom Front Right (BtFL/BtFR)", 3, 1, "Yes", Value(true), nullptr, true},
                   {"Top Left Surround / Top Right Surround (TpLS/TpRS)", 3, 1, "No", Value(false), nullptr, true}}},
        BlockCase{"NoPayload", {0x80}, "Speaker Allocation Data Block", "None", nullptr, {}}),
    label);

const char* const OUI_DESCRIPTION = "IEEE Organizationally Unique Identifier identifying the vendor.";

INSTANTIATE_TEST_SUITE_P(
    VendorSpecific, CtaDataBlock,
    ::testing::Values(
        BlockCase{"TooShort",
                  {0x62, 0x03, 0x0C},
                  "Vendor-Specific Data Block",
                  "Too short",
                  "Vendor-Specific Data Block (malformed, < 3 bytes).",
                  {}},
        BlockCase{"HdmiOuiOnly",
                  {0x63, 0x03, 0x0C, 0x00},
                  "Vendor-Specific Data Block (HDMI Licensing (HDMI 1.x))",
                  "HDMI Licensing (HDMI 1.x)",
                  "Vendor-Specific Data Block. IEEE OUI: 000C03. Contains vendor-specific capabilities and "
                  "configuration.",
                  {{"IEEE OUI", 1, 3, "0x000C03 (HDMI Licensing (HDMI 1.x))", Value(3075), OUI_DESCRIPTION}}},
        // Payload byte 4 is covered by no child.
        BlockCase{"HdmiFourBytes",
                  {0x64, 0x03, 0x0C, 0x00, 0x10},
                  "Vendor-Specific Data Block (HDMI Licensing (HDMI 1.x))",
                  "HDMI Licensing (HDMI 1.x)",
                  nullptr,
                  {{"IEEE OUI", 1, 3, "0x000C03 (HDMI Licensing (HDMI 1.x))", Value(3075)}}},
        BlockCase{"HdmiAddressOnly",
                  {0x65, 0x03, 0x0C, 0x00, 0x21, 0x43},
                  "Vendor-Specific Data Block (HDMI Licensing (HDMI 1.x))",
                  "HDMI Licensing (HDMI 1.x)",
                  nullptr,
                  {{"IEEE OUI", 1, 3, "0x000C03 (HDMI Licensing (HDMI 1.x))", Value(3075)},
                   {"CEC Physical Address", 4, 2, "2.1.4.3", Value("2.1.4.3"),
                    "HDMI CEC physical address (A.B.C.D format).", true}}},
        BlockCase{"HdmiSevenBytes",
                  {0x67, 0x03, 0x0C, 0x00, 0x10, 0x00, 0xB8, 0x3C},
                  "Vendor-Specific Data Block (HDMI Licensing (HDMI 1.x))",
                  "HDMI Licensing (HDMI 1.x)",
                  nullptr,
                  {{"IEEE OUI", 1, 3, "0x000C03 (HDMI Licensing (HDMI 1.x))", Value(3075)},
                   {"CEC Physical Address", 4, 2, "1.0.0.0", Value("1.0.0.0"), nullptr, true},
                   {"HDMI Capabilities", 6, 1, "AI supported, DC 36-bit, DC 30-bit, DC Y444", Value(),
                    "HDMI sink capabilities: deep color modes, AI support.", true},
                   {"Max TMDS Clock", 7, 1, "300 MHz", Value(300),
                    "Maximum TMDS clock frequency supported (value * 5 MHz).", true}}},
        BlockCase{"HdmiWithPayload",
                  {0x6A, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x06, 0x00, 0x20, 0x01, 0xFE},
                  "Vendor-Specific Data Block (HDMI Licensing (HDMI 1.x))",
                  "HDMI Licensing (HDMI 1.x)",
                  nullptr,
                  {{"IEEE OUI", 1, 3, "0x000C03 (HDMI Licensing (HDMI 1.x))", Value(3075)},
                   {"CEC Physical Address", 4, 2, "1.0.0.0", Value("1.0.0.0"), nullptr, true},
                   {"HDMI Capabilities", 6, 1, "None", Value(), nullptr, true},
                   {"Max TMDS Clock", 7, 1, "0 MHz", Value(0), nullptr, true},
                   // Byte 8 flags HDMI video fields (bit 5) and no latencies: the bytes behind it stay raw.
                   {"Content Types", 8, 1, "None", Value()},
                   {"Additional Payload", 9, 2, "01 FE", Value(), "Additional vendor-specific data bytes."}}},
        // Content types and both pairs of latencies, then the bytes behind them.
        BlockCase{"HdmiLatencies",
                  {0x6D, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x44, 0xC9, 0x00, 0xFF, 0x0B, 0x01, 0x77},
                  "Vendor-Specific Data Block (HDMI Licensing (HDMI 1.x))",
                  "HDMI Licensing (HDMI 1.x)",
                  nullptr,
                  {{"IEEE OUI", 1, 3, "0x000C03 (HDMI Licensing (HDMI 1.x))", Value(3075)},
                   {"CEC Physical Address", 4, 2, "1.0.0.0", Value("1.0.0.0"), nullptr, true},
                   {"HDMI Capabilities", 6, 1, "None", Value(), nullptr, true},
                   {"Max TMDS Clock", 7, 1, "340 MHz", Value(340), nullptr, true},
                   {"Content Types", 8, 1, "Graphics, Game", Value()},
                   {"Video Latency", 9, 1, "Unknown", Value()},
                   {"Audio Latency", 10, 1, "Not supported", Value()},
                   {"Interlaced Video Latency", 11, 1, "20 ms", Value()},
                   {"Interlaced Audio Latency", 12, 1, "0 ms", Value()},
                   {"Additional Payload", 13, 1, "77", Value()}}},
        // Every field of the HDMI Forum block, each on its own bits, and a byte behind them.
        BlockCase{"HdmiForum",
                  {0x6E, 0xD8, 0x5D, 0xC4, 0x01, 0x78, 0xC5, 0x6B, 0x06, 0x70, 0x20, 0x8B, 0x36, 0x0F, 0xAB},
                  "Vendor-Specific Data Block (HDMI Forum (HDMI 2.x))",
                  "HDMI Forum (HDMI 2.x)",
                  nullptr,
                  {{"IEEE OUI", 1, 3, "0xC45DD8 (HDMI Forum (HDMI 2.x))", Value(0xC45DD8)},
                   {"Version", 4, 1, "1", Value(1)},
                   {"Max TMDS Character Rate", 5, 1, "600 Mcsc", Value(600), nullptr, true},
                   {"SCDC Present", 6, 1, "Yes", Value(), nullptr, true},
                   {"Read Request Capable", 6, 1, "Yes", Value()},
                   {"3D Features", 6, 1, "Independent View, 3D OSD Disparity", Value()},
                   {"Link Flags", 6, 1, "None", Value()},
                   {"Max FRL Rate", 7, 1, "12 Gbps x 4 lanes", Value(), nullptr, true},
                   {"Deep Color 4:2:0", 7, 1, "30-bit, 36-bit", Value(), nullptr, true},
                   {"UHD VIC", 7, 1, "Yes", Value()},
                   {"ALLM", 8, 1, "Yes", Value(), nullptr, true},
                   {"FVA", 8, 1, "Yes", Value(), nullptr, true},
                   {"Gaming and VRR Flags", 8, 1, "None", Value()},
                   {"VRR Min", 9, 1, "48 Hz", Value(48), nullptr, true},
                   {"VRR Max", 9, 2, "288 Hz", Value(288), nullptr, true},
                   {"DSC 1.2", 11, 1, "Yes", Value()},
                   {"DSC Features", 11, 1, "All bpp, 12 bpc, 10 bpc", Value()},
                   {"QMS TFR", 11, 1, "None", Value()},
                   {"DSC Max FRL Rate", 12, 1, "6 Gbps x 4 lanes", Value()},
                   {"DSC Max Slices", 12, 1, "12 slices, 400 MHz", Value()},
                   {"DSC Total Chunk KBytes", 13, 1, "16384 bytes (field 15)", Value(16384)},
                   {"Additional Payload", 14, 1, "AB", Value()}}},
        // A block that ends early has the fields it holds; a TMDS rate of 0 is the 340 Mcsc of HDMI 1.4.
        BlockCase{"HdmiForumShort",
                  {0x66, 0xD8, 0x5D, 0xC4, 0x01, 0x00, 0x08},
                  "Vendor-Specific Data Block (HDMI Forum (HDMI 2.x))",
                  "HDMI Forum (HDMI 2.x)",
                  nullptr,
                  {{"IEEE OUI", 1, 3, "0xC45DD8 (HDMI Forum (HDMI 2.x))", Value(0xC45DD8)},
                   {"Version", 4, 1, "1", Value(1)},
                   {"Max TMDS Character Rate", 5, 1, "340 Mcsc or less", Value(0), nullptr, true},
                   {"SCDC Present", 6, 1, "No", Value(), nullptr, true},
                   {"Read Request Capable", 6, 1, "No", Value()},
                   {"3D Features", 6, 1, "None", Value()},
                   {"Link Flags", 6, 1, "Scrambling at 340 Mcsc or Less", Value()}}},
        BlockCase{"UnknownVendor",
                  {0x63, 0x1B, 0x00, 0x00},
                  "Vendor-Specific Data Block (Unknown (OUI 00001B))",
                  "Unknown (OUI 00001B)",
                  "Vendor-Specific Data Block. IEEE OUI: 00001B. Contains vendor-specific capabilities and "
                  "configuration.",
                  {{"IEEE OUI", 1, 3, "0x00001B (Unknown (OUI 00001B))", Value(0x1B)}}},
        // FreeSync version 2: the range in bytes 2 and 3 after the OUI; the MCCS bits of the 1.x flags.
        BlockCase{"FreeSync",
                  {0x6A, 0x1A, 0x00, 0x00, 0x02, 0x47, 0x30, 0x90, 0x02, 0x10, 0xAA},
                  "Vendor-Specific Data Block (AMD FreeSync)",
                  "AMD FreeSync",
                  nullptr,
                  {{"IEEE OUI", 1, 3, "0x00001A (AMD FreeSync)", Value(0x1A)},
                   {"Version", 4, 1, "2", Value(2)},
                   {"Features", 5, 1, "FreeSync, FreeSync 2 HDR, Global Backlight Control, Panel Replay", Value()},
                   {"Minimum Refresh Rate", 6, 1, "48 Hz", Value(48), nullptr, true},
                   {"Maximum Refresh Rate", 7, 1, "144 Hz", Value(144), nullptr, true},
                   {"FreeSync 1.x Flags", 8, 1, "0x02 (range switched over VESA MCCS)", Value()},
                   {"FreeSync 2.x Flags", 9, 1, "0x10", Value()},
                   {"Additional Payload", 10, 1, "AA", Value()}}},
        // Version 3 with bytes 10 and 11: their 10-bit maximum counts, byte 3 beside it.
        BlockCase{
            "FreeSyncTenBit",
            {0x70, 0x1A, 0x00, 0x00, 0x03, 0x01, 0x30, 0xFF, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44, 0x2C, 0xF1, 0x5A},
            "Vendor-Specific Data Block (AMD FreeSync)",
            "AMD FreeSync",
            nullptr,
            {{"IEEE OUI", 1, 3, "0x00001A (AMD FreeSync)", Value(0x1A)},
             {"Version", 4, 1, "3", Value(3)},
             {"Features", 5, 1, "FreeSync", Value()},
             {"Minimum Refresh Rate", 6, 1, "48 Hz", Value(48), nullptr, true},
             {"Maximum Refresh Rate", 7, 9, "300 Hz (byte 3: 255 Hz)", Value(300), nullptr, true},
             {"FreeSync 1.x Flags", 8, 1, "0x00", Value()},
             {"FreeSync 2.x Flags", 9, 1, "0x00", Value()},
             {"Payload", 10, 4, "11 22 33 44", Value()},
             {"Additional Payload", 16, 1, "5A", Value()}}},
        // A short block has the fields it holds.
        BlockCase{"FreeSyncShort",
                  {0x66, 0x1A, 0x00, 0x00, 0x01, 0x01, 0x28},
                  "Vendor-Specific Data Block (AMD FreeSync)",
                  "AMD FreeSync",
                  nullptr,
                  {{"IEEE OUI", 1, 3, "0x00001A (AMD FreeSync)", Value(0x1A)},
                   {"Version", 4, 1, "1", Value(1)},
                   {"Features", 5, 1, "FreeSync", Value()},
                   {"Minimum Refresh Rate", 6, 1, "40 Hz", Value(40), nullptr, true}}}),
    label);

INSTANTIATE_TEST_SUITE_P(
    Extended, CtaDataBlock,
    ::testing::Values(
        // The sink capability block: two reserved bytes where the OUI stands, then the same fields.
        BlockCase{"HdmiForumSinkCapability",
                  {0xE7, 0x79, 0x00, 0x00, 0x01, 0x00, 0x80, 0x30},
                  "HDMI Forum Sink Capability Data Block",
                  "HDMI Forum Sink Capability Data Block",
                  "Extended CTA Data Block. Extended tag: 121 (HDMI Forum Sink Capability Data Block).",
                  {{"Reserved", 2, 2, "00 00", Value()},
                   {"Version", 4, 1, "1", Value(1)},
                   {"Max TMDS Character Rate", 5, 1, "340 Mcsc or less", Value(0), nullptr, true},
                   {"SCDC Present", 6, 1, "Yes", Value(), nullptr, true},
                   {"Read Request Capable", 6, 1, "No", Value()},
                   {"3D Features", 6, 1, "None", Value()},
                   {"Link Flags", 6, 1, "None", Value()},
                   {"Max FRL Rate", 7, 1, "6 Gbps x 4 lanes", Value(), nullptr, true},
                   {"Deep Color 4:2:0", 7, 1, "None", Value(), nullptr, true},
                   {"UHD VIC", 7, 1, "No", Value()}}},
        BlockCase{"Empty", {0xE0}, "Extended Data Block (empty)", "Empty", "Extended Data Block with no payload.", {}},
        BlockCase{"TagOnly",
                  {0xE1, 0x00},
                  "Video Capability Data Block",
                  "Video Capability Data Block",
                  "Extended CTA Data Block. Extended tag: 0 (Video Capability Data Block).",
                  {}},
        BlockCase{"UnknownTag",
                  {0xE1, 0x08},
                  "Extended Tag 8",
                  "Extended Tag 8",
                  "Extended CTA Data Block. Extended tag: 8 (Extended Tag 8).",
                  {}},
        // QY and QS, then the scan behaviours of bits 5-4, 3-2 and 1-0 (0x4B: 01 00 10 11).
        BlockCase{"VideoCapability",
                  {0xE3, 0x00, 0x4B, 0x99},
                  "Video Capability Data Block",
                  "Video Capability Data Block",
                  nullptr,
                  {{"YCC Quantization Range Selectable", 2, 1, "No", Value(false), nullptr, true},
                   {"RGB Quantization Range Selectable", 2, 1, "Yes", Value(true), nullptr, true},
                   {"Preferred Timing Scan", 2, 1, "No data (see IT and CE)", Value(0), nullptr, true},
                   {"IT Scan", 2, 1, "Always underscanned", Value(2), nullptr, true},
                   {"CE Scan", 2, 1, "Over- and underscan", Value(3), nullptr, true},
                   {"Payload", 3, 1, "99", Value()}}},
        // Without a video data block the bits mark codes that are not there.
        BlockCase{"CapabilityMapWithoutVideoBlock",
                  {0xE3, 0x0F, 0x01, 0x00},
                  "YCbCr 4:2:0 Capability Map Data Block",
                  "4:2:0 also: SVD 1 (none)",
                  nullptr,
                  {{"Map Byte 1", 2, 1, "SVD 1 (none)", Value()}, {"Map Byte 2", 3, 1, "None", Value()}}},
        BlockCase{"HdrTooShortIsRaw",
                  {0xE2, 0x06, 0x05},
                  "HDR Static Metadata Data Block",
                  "HDR Static Metadata Data Block",
                  nullptr,
                  {{"Payload", 2, 1, "05", Value()}}},
        BlockCase{"HdrNoLuminance",
                  {0xE3, 0x06, 0x05, 0x01},
                  "HDR Static Metadata Data Block",
                  "HDR Static Metadata Data Block",
                  "Extended CTA Data Block. Extended tag: 6 (HDR Static Metadata Data Block).",
                  {{"Supported EOTFs", 2, 1, "Traditional SDR (gamma), SMPTE ST 2084 (PQ / HDR10)", Value(),
                    "Electro-Optical Transfer Functions supported by the display.", true},
                   {"Static Metadata Descriptors", 3, 1, "Static Metadata Type 1", Value(),
                    "Supported static metadata descriptor types."}}},
        BlockCase{"HdrLuminance",
                  {0xE7, 0x06, 0xFA, 0xFE, 0x78, 0x50, 0x00, 0x99},
                  "HDR Static Metadata Data Block",
                  "HDR Static Metadata Data Block",
                  nullptr,
                  {{"Supported EOTFs", 2, 1, "Traditional HDR (gamma), Hybrid Log-Gamma (HLG)", Value(), nullptr, true},
                   {"Static Metadata Descriptors", 3, 1, "None", Value()},
                   // 50 x 2^(120/32) = 672.7; 50 x 2^(80/32) = 282.8.
                   {"Max Luminance", 4, 1, "672.7 cd/m\u00B2 (code value 120)", Value(120), nullptr, true},
                   {"Max Frame-Average Luminance", 5, 1, "282.8 cd/m\u00B2 (code value 80)", Value(80), nullptr, true},
                   {"Min Luminance", 6, 1, "0 cd/m\u00B2 (code value 0)", Value(0), nullptr, true}}},
        // The minimum from the maximum: 672.7 x (153/255)^2 / 100 = 2.422.
        BlockCase{"HdrMinLuminance",
                  {0xE6, 0x06, 0x04, 0x01, 0x78, 0x50, 0x99},
                  "HDR Static Metadata Data Block",
                  "HDR Static Metadata Data Block",
                  nullptr,
                  {{"Supported EOTFs", 2, 1, "SMPTE ST 2084 (PQ / HDR10)", Value(), nullptr, true},
                   {"Static Metadata Descriptors", 3, 1, "Static Metadata Type 1", Value()},
                   {"Max Luminance", 4, 1, "672.7 cd/m\u00B2 (code value 120)", Value(120), nullptr, true},
                   {"Max Frame-Average Luminance", 5, 1, "282.8 cd/m\u00B2 (code value 80)", Value(80), nullptr, true},
                   {"Min Luminance", 6, 1, "2.422 cd/m\u00B2 (code value 153)", Value(153), nullptr, true}}},
        BlockCase{"HdrNoEotf",
                  {0xE4, 0x06, 0xF0, 0x00, 0x10},
                  "HDR Static Metadata Data Block",
                  "HDR Static Metadata Data Block",
                  nullptr,
                  {{"Supported EOTFs", 2, 1, "None", Value(), nullptr, true},
                   {"Static Metadata Descriptors", 3, 1, "None", Value()},
                   {"Max Luminance", 4, 1, "70.71 cd/m\u00B2 (code value 16)", Value(16), nullptr, true}}},
        BlockCase{
            "Colorimetry",
            {0xE3, 0x05, 0xC0, 0x80},
            "Colorimetry Data Block",
            "Colorimetry Data Block",
            nullptr,
            {{"Colorimetry Standards", 2, 1, "BT2020YCC, BT2020RGB", Value(), "Supported colorimetry standards.", true},
             {"Gamut Metadata", 3, 1, "DCI-P3", Value(), "Additional gamut-related metadata profiles.", true}}},
        BlockCase{"ColorimetryNoGamut",
                  {0xE2, 0x05, 0x3F},
                  "Colorimetry Data Block",
                  "Colorimetry Data Block",
                  nullptr,
                  {{"Colorimetry Standards", 2, 1, "xvYCC601, xvYCC709, sYCC601, opYCC601, opRGB, BT2020cYCC", Value(),
                    nullptr, true}}},
        BlockCase{"ColorimetryNone",
                  {0xE3, 0x05, 0x00, 0x7F},
                  "Colorimetry Data Block",
                  "Colorimetry Data Block",
                  nullptr,
                  {{"Colorimetry Standards", 2, 1, "None", Value(), nullptr, true},
                   {"Gamut Metadata", 3, 1, "None", Value(), nullptr, true}}},
        BlockCase{"ColorimetryTagOnly", {0xE1, 0x05}, "Colorimetry Data Block", "Colorimetry Data Block", nullptr, {}},
        BlockCase{"Ycbcr420",
                  {0xE3, 0x0E, 0x60, 0xE1},
                  "YCbCr 4:2:0 Video Data Block",
                  "YCbCr 4:2:0 Video Data Block",
                  nullptr,
                  {{"YCbCr 4:2:0 SVD", 2, 1, "VIC 96: 3840x2160p @ 50 Hz 16:9 (4:2:0 only)", Value(96),
                    "This video format supports only YCbCr 4:2:0 sampling. 3840x2160p @ 50 Hz 16:9"},
                   // Read as a short video descriptor: 0xE1 is code 225, beyond the table.
                   {"YCbCr 4:2:0 SVD", 3, 1, "VIC 225: VIC 225 (4:2:0 only)", Value(225)}}},
        BlockCase{"Ycbcr420CodesAbove64",
                  {0xE4, 0x0E, 0x41, 0xA1, 0xC1},
                  "YCbCr 4:2:0 Video Data Block",
                  "YCbCr 4:2:0 Video Data Block",
                  nullptr,
                  {{"YCbCr 4:2:0 SVD", 2, 1, "VIC 65: 1280x720p @ 23.98/24 Hz 64:27 (4:2:0 only)", Value(65)},
                   // A native flag means nothing here; the code is read past it.
                   {"YCbCr 4:2:0 SVD", 3, 1, "VIC 33: 1920x1080p @ 25 Hz 16:9 (4:2:0 only)", Value(33)},
                   {"YCbCr 4:2:0 SVD", 4, 1, "VIC 193: 5120x2160p @ 119.88/120 Hz 64:27 (4:2:0 only)", Value(193),
                    "This video format supports only YCbCr 4:2:0 sampling. 5120x2160p @ 119.88/120 Hz 64:27"}}},
        BlockCase{"Ycbcr420TagOnly",
                  {0xE1, 0x0E},
                  "YCbCr 4:2:0 Video Data Block",
                  "YCbCr 4:2:0 Video Data Block",
                  nullptr,
                  {}}),
    label);

// The HDMI VICs of an HDMI 1.4 block, found past the latency fields that
// byte 8 flags, each under the payload that holds them.
TEST(CtaDataBlock, HdmiBlockShowsItsHdmiVics) {
    struct Case {
        const char* label;
        Bytes vsdb;
        std::vector<std::pair<std::size_t, std::string>> vics;  // position in the block, display
    };
    // In byte 8, bits 7 and 6 each announce two latency bytes and bit 5 the video fields. 0xE0
    // sets all three, so latency fills 9 to 12, the video fields start at 13, and the top three
    // bits of byte 14 hold the count: 0x40 is 2, for the VICs at 15 and 16. With 0x20 there is no
    // latency, the count moves to byte 10 and the first VIC to 11. A count byte of 0xE0 asks for
    // 7, but one byte is left. 0xC0 lacks bit 5, so the 0x04 at the end is not read as a VIC.
    const Case cases[] = {
        {"both latency pairs",
         {0x70, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x80, 0x3C, 0xE0, 0x11, 0x12, 0x13, 0x14, 0x00, 0x40, 0x01, 0x05},
         {{15, "HDMI VIC 1: 3840x2160p @ 29.97/30 Hz 16:9"}, {16, "HDMI VIC 5"}}},
        {"no latency",
         {0x6B, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x80, 0x3C, 0x20, 0x00, 0x20, 0x04},
         {{11, "HDMI VIC 4: 4096x2160p @ 23.98/24 Hz 256:135"}}},
        // A count past the block's end: the VICs that are there.
        {"count runs past the block",
         {0x6B, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x80, 0x3C, 0x20, 0x00, 0xE0, 0x03},
         {{11, "HDMI VIC 3: 3840x2160p @ 23.98/24 Hz 16:9"}}},
        {"no video fields", {0x6B, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x80, 0x3C, 0xC0, 0x00, 0x20, 0x04}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Bytes block = make_cta_block(static_cast<std::uint8_t>(4 + c.vsdb.size()));
        std::copy(c.vsdb.begin(), c.vsdb.end(), block.begin() + 4);
        fix_checksum(block, 0);
        const Bytes edid = make_edid({block});
        const FieldPtr root = parse_cta_extension(edid, 128);
        // Index 4 is the data block group, taken by position here, so the test depends on the
        // order in which the parser adds the children of the root.
        ASSERT_EQ(root->children[4]->children.size(), 1u);
        const EdidField& vsdb = *root->children[4]->children[0];
        // The cases all reach past byte 7, so the payload field exists and comes last.
        const EdidField& payload = *vsdb.children.back();
        ASSERT_EQ(payload.name, "Additional Payload");
        // With "no video fields" this expects zero children and the loop below does not run.
        ASSERT_EQ(payload.children.size(), c.vics.size());
        for (std::size_t i = 0; i < c.vics.size(); ++i) {
            const EdidField& f = *payload.children[i];
            EXPECT_EQ(f.name, "HDMI Video Format " + std::to_string(i + 1));
            EXPECT_EQ(f.byte_offset, 132 + c.vics[i].first);
            EXPECT_EQ(f.byte_length, 1u);
            EXPECT_EQ(std::string_view(f.display_value), c.vics[i].second);
            // The value is the VIC byte itself, also when it has no known format: 5 is shown as
            // plain "HDMI VIC 5".
            EXPECT_EQ(f.value, Value(static_cast<int>(edid[f.byte_offset])));
            EXPECT_EQ(f.parent, &payload);
        }
    }
}

TEST(CtaDataBlock, HeaderByteOfAGroupBelongsToTheGroup) {
    const Bytes edid = make_edid({make_cta_block(8, {0x43, 0x10, 0x04, 0x03})});
    const EdidData doc(std::make_shared<Bytes>(edid), FieldPtr(), {parse_cta_extension(edid, 128)});
    ASSERT_NE(doc.field_at_offset(132), nullptr);
    EXPECT_EQ(doc.field_at_offset(132)->kind, NodeKind::video_data_block);
    ASSERT_NE(doc.field_at_offset(133), nullptr);
    EXPECT_EQ(doc.field_at_offset(133)->name, "SVD 1");
}

TEST(CtaTables, AudioFormatsAndExtendedTagsLookUp) {
    // Code 15 has a name although it points on to another code, while 0 has none; the audio cases
    // show it as "Format 0".
    EXPECT_EQ(audio_format_name(15), "Extension (see ext type code)");
    EXPECT_EQ(audio_format_name(0), "");
    // 32 is named and 16 is not, so the table of extended tags has gaps. The "UnknownTag" case
    // shows how a tag without a name is displayed.
    EXPECT_EQ(extended_tag_name(32), "InfoFrame Data Block");
    EXPECT_EQ(extended_tag_name(16), "");
}

}  // namespace
