// The editable fields of the CTA data blocks: each case types a text into
// one leaf of one data block and finds the block's bytes after it, or the
// refusal and the bytes untouched.
#include "codecs/cta_block_fields.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blocks/cta/cta_parser.h"
#include "document/edid_document.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;

namespace {

constexpr std::size_t HEADER = 132;  // the data block's header byte, in block 1

struct EditCase {
    const char* label;
    Bytes block;  // header byte and payload, the only data block
    std::string_view leaf;
    std::string text;
    Bytes after;                    // the data block after; empty for a refusal
    const char* refusal = nullptr;  // a piece of the refusal's message
    const char* renamed = nullptr;  // the leaf's name after the edit, where it follows the value
};

const EdidField* leaf_named(const EdidField& node, std::string_view name) {
    for (const EdidField* c : node.children) {
        if (c->name == name) return c;
        if (const EdidField* f = leaf_named(*c, name)) return f;
    }
    return nullptr;
}

class CtaFieldEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(CtaFieldEdit, WritesTheBytesOrRefuses) {
    const EditCase& c = GetParam();
    Bytes cta = make_cta_block(static_cast<std::uint8_t>(4 + c.block.size()));
    std::copy(c.block.begin(), c.block.end(), cta.begin() + 4);
    fix_checksum(cta, 0);
    const Bytes original = make_edid({cta});
    auto raw = std::make_shared<Bytes>(original);
    EdidData doc = load_edid_document(raw);
    const EdidField* data_blocks = doc.extension_blocks.at(0)->find(NodeKind::data_blocks);
    ASSERT_NE(data_blocks, nullptr);
    const EdidField* field = leaf_named(*data_blocks, c.leaf);
    ASSERT_NE(field, nullptr) << c.leaf;
    ASSERT_TRUE(field->can_edit()) << c.leaf;

    std::string why;
    const bool done = doc.update_field(*field, c.text, &why);
    const Bytes got(raw->begin() + HEADER, raw->begin() + static_cast<std::ptrdiff_t>(HEADER + c.block.size()));
    if (c.after.empty()) {
        EXPECT_FALSE(done);
        EXPECT_EQ(*raw, original);
        EXPECT_NE(why.find(c.refusal), std::string::npos) << why;
        return;
    }
    ASSERT_TRUE(done) << why;
    EXPECT_EQ(got, c.after);
    EXPECT_EQ(checksum_for(*raw, 128), (*raw)[255]);
    // What the leaf shows now, typed back, writes the same bytes.
    const Bytes edited = *raw;
    EdidData again = load_edid_document(raw);
    const EdidField* shown =
        leaf_named(*again.extension_blocks.at(0)->find(NodeKind::data_blocks), c.renamed ? c.renamed : c.leaf);
    ASSERT_NE(shown, nullptr);
    ASSERT_TRUE(again.update_field(*shown, std::string(shown->display_value), &why)) << why;
    EXPECT_EQ(*raw, edited) << shown->display_value;
}

std::string label(const ::testing::TestParamInfo<EditCase>& info) {
    return info.param.label;
}

const Bytes HDMI = {0x67, 0x03, 0x0C, 0x00, 0x10, 0x00, 0xB8, 0x3C};
const Bytes HF = {0x6D, 0xD8, 0x5D, 0xC4, 0x01, 0x78, 0xC5, 0x63, 0x06, 0x70, 0x20, 0x8B, 0x36, 0x0F};

INSTANTIATE_TEST_SUITE_P(
    Hdmi, CtaFieldEdit,
    ::testing::Values(
        EditCase{"Address", HDMI, "CEC Physical Address", "2.1.0.15", {0x67, 0x03, 0x0C, 0x00, 0x21, 0x0F, 0xB8, 0x3C}},
        EditCase{"AddressOutOfRange", HDMI, "CEC Physical Address", "1.0.16.0", {}, "each 0 to 15"},
        EditCase{"AddressNotFourParts", HDMI, "CEC Physical Address", "1.0.0", {}, "A.B.C.D"},
        // DC Y444 and DC 30-bit go, AI and DC 36-bit stay; the reserved bits are kept.
        EditCase{"DeepColour",
                 {0x67, 0x03, 0x0C, 0x00, 0x10, 0x00, 0xBE, 0x3C},
                 "HDMI Capabilities",
                 "ai supported, DC 36-bit",
                 {0x67, 0x03, 0x0C, 0x00, 0x10, 0x00, 0xA6, 0x3C}},
        EditCase{"DeepColourNone", HDMI, "HDMI Capabilities", "None", {0x67, 0x03, 0x0C, 0x00, 0x10, 0x00, 0x00, 0x3C}},
        EditCase{"DeepColourUnknownName", HDMI, "HDMI Capabilities", "DC 24-bit", {}, "DC Y444"},
        EditCase{"TmdsClock", HDMI, "Max TMDS Clock", "340 MHz", {0x67, 0x03, 0x0C, 0x00, 0x10, 0x00, 0xB8, 0x44}},
        EditCase{"TmdsClockBare", HDMI, "Max TMDS Clock", "600", {0x67, 0x03, 0x0C, 0x00, 0x10, 0x00, 0xB8, 0x78}},
        EditCase{"TmdsClockNotAStep", HDMI, "Max TMDS Clock", "342 MHz", {}, "steps of 5"},
        EditCase{"TmdsClockTooHigh", HDMI, "Max TMDS Clock", "1280", {}, "0 to 1275 MHz"}),
    label);

INSTANTIATE_TEST_SUITE_P(
    HdmiForum, CtaFieldEdit,
    ::testing::Values(EditCase{"TmdsRate",
                               HF,
                               "Max TMDS Character Rate",
                               "500 Mcsc",
                               {0x6D, 0xD8, 0x5D, 0xC4, 0x01, 0x64, 0xC5, 0x63, 0x06, 0x70, 0x20, 0x8B, 0x36, 0x0F}},
                      EditCase{"TmdsRate340OrLess",
                               HF,
                               "Max TMDS Character Rate",
                               "340 Mcsc or less",
                               {0x6D, 0xD8, 0x5D, 0xC4, 0x01, 0x00, 0xC5, 0x63, 0x06, 0x70, 0x20, 0x8B, 0x36, 0x0F}},
                      EditCase{"TmdsRateNotAStep", HF, "Max TMDS Character Rate", "601", {}, "steps of 5"},
                      EditCase{"Scdc",
                               HF,
                               "SCDC Present",
                               "no",
                               {0x6D, 0xD8, 0x5D, 0xC4, 0x01, 0x78, 0x45, 0x63, 0x06, 0x70, 0x20, 0x8B, 0x36, 0x0F}},
                      EditCase{"ScdcNotAFlag", HF, "SCDC Present", "maybe", {}, "Yes or No"},
                      // Bits 7-4 only: the 4:2:0 deep colour bits beside them stay.
                      EditCase{"FrlRate",
                               HF,
                               "Max FRL Rate",
                               "6 Gbps x 3 lanes",
                               {0x6D, 0xD8, 0x5D, 0xC4, 0x01, 0x78, 0xC5, 0x23, 0x06, 0x70, 0x20, 0x8B, 0x36, 0x0F}},
                      EditCase{"FrlRateByCode",
                               HF,
                               "Max FRL Rate",
                               "0",
                               {0x6D, 0xD8, 0x5D, 0xC4, 0x01, 0x78, 0xC5, 0x03, 0x06, 0x70, 0x20, 0x8B, 0x36, 0x0F}},
                      EditCase{"FrlRateUnknown", HF, "Max FRL Rate", "48 Gbps", {}, "12 Gbps x 4 lanes"},
                      EditCase{"DeepColour420",
                               HF,
                               "Deep Color 4:2:0",
                               "48-bit",
                               {0x6D, 0xD8, 0x5D, 0xC4, 0x01, 0x78, 0xC5, 0x64, 0x06, 0x70, 0x20, 0x8B, 0x36, 0x0F}},
                      EditCase{"Allm",
                               HF,
                               "ALLM",
                               "No",
                               {0x6D, 0xD8, 0x5D, 0xC4, 0x01, 0x78, 0xC5, 0x63, 0x04, 0x70, 0x20, 0x8B, 0x36, 0x0F}},
                      EditCase{"Fva",
                               HF,
                               "FVA",
                               "off",
                               {0x6D, 0xD8, 0x5D, 0xC4, 0x01, 0x78, 0xC5, 0x63, 0x02, 0x70, 0x20, 0x8B, 0x36, 0x0F}},
                      // VRR Min in bits 5-0 of byte 9, beside the maximum's high bits (0x70: 01 110000).
                      EditCase{"VrrMin",
                               HF,
                               "VRR Min",
                               "40 Hz",
                               {0x6D, 0xD8, 0x5D, 0xC4, 0x01, 0x78, 0xC5, 0x63, 0x06, 0x68, 0x20, 0x8B, 0x36, 0x0F}},
                      EditCase{"VrrMinTooHigh", HF, "VRR Min", "64", {}, "0 to 63"},
                      EditCase{"VrrMax",
                               HF,
                               "VRR Max",
                               "144 Hz",
                               {0x6D, 0xD8, 0x5D, 0xC4, 0x01, 0x78, 0xC5, 0x63, 0x06, 0x30, 0x90, 0x8B, 0x36, 0x0F}},
                      EditCase{"VrrMaxTenBits",
                               HF,
                               "VRR Max",
                               "1000",
                               {0x6D, 0xD8, 0x5D, 0xC4, 0x01, 0x78, 0xC5, 0x63, 0x06, 0xF0, 0xE8, 0x8B, 0x36, 0x0F}},
                      EditCase{"VrrMaxBelowMin", HF, "VRR Max", "47 Hz", {}, "not below VRR Min"},
                      EditCase{"VrrMaxTooHigh", HF, "VRR Max", "1024", {}, "0 to 1023"}),
    label);

const Bytes FREESYNC = {0x6A, 0x1A, 0x00, 0x00, 0x02, 0x01, 0x30, 0x90, 0x00, 0x00, 0xAA};
// Version 3 with its 10-bit maximum: 240 Hz in bytes 10 and 11, byte 3 in step.
const Bytes FREESYNC3 = {0x70, 0x1A, 0x00, 0x00, 0x03, 0x01, 0x30, 0xF0, 0x00,
                         0x00, 0x11, 0x22, 0x33, 0x44, 0xF0, 0xFC, 0x5A};

INSTANTIATE_TEST_SUITE_P(
    FreeSync, CtaFieldEdit,
    ::testing::Values(EditCase{"Min",
                               FREESYNC,
                               "Minimum Refresh Rate",
                               "40 Hz",
                               {0x6A, 0x1A, 0x00, 0x00, 0x02, 0x01, 0x28, 0x90, 0x00, 0x00, 0xAA}},
                      EditCase{"MinAboveMax", FREESYNC, "Minimum Refresh Rate", "145", {}, "1 to 144 Hz"},
                      EditCase{"MinZero", FREESYNC, "Minimum Refresh Rate", "0 Hz", {}, "1 to 144 Hz"},
                      // Without its maximum the block bounds the minimum by the byte alone.
                      EditCase{"MinWithoutMax",
                               {0x66, 0x1A, 0x00, 0x00, 0x01, 0x01, 0x28},
                               "Minimum Refresh Rate",
                               "200",
                               {0x66, 0x1A, 0x00, 0x00, 0x01, 0x01, 0xC8}},
                      EditCase{"Max",
                               FREESYNC,
                               "Maximum Refresh Rate",
                               "165hz",
                               {0x6A, 0x1A, 0x00, 0x00, 0x02, 0x01, 0x30, 0xA5, 0x00, 0x00, 0xAA}},
                      EditCase{"MaxBelowMin", FREESYNC, "Maximum Refresh Rate", "47", {}, "48 to 255 Hz"},
                      EditCase{"MaxPastByte", FREESYNC, "Maximum Refresh Rate", "300", {}, "48 to 255 Hz"},
                      // The 10-bit maximum takes the value, byte 3 keeps in step; the reserved bits of byte 11 stay.
                      EditCase{"TenBitInStep",
                               FREESYNC3,
                               "Maximum Refresh Rate",
                               "144 Hz",
                               {0x70, 0x1A, 0x00, 0x00, 0x03, 0x01, 0x30, 0x90, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44,
                                0x90, 0xFC, 0x5A}},
                      // Past 255 byte 3 holds 255.
                      EditCase{"TenBitPastByte",
                               FREESYNC3,
                               "Maximum Refresh Rate",
                               "360",
                               {0x70, 0x1A, 0x00, 0x00, 0x03, 0x01, 0x30, 0xFF, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44,
                                0x68, 0xFD, 0x5A}},
                      // The shown text's byte 3 sets byte 3 itself.
                      EditCase{"TenBitByteThreeAsShown",
                               FREESYNC3,
                               "Maximum Refresh Rate",
                               "300 Hz (byte 3: 200 Hz)",
                               {0x70, 0x1A, 0x00, 0x00, 0x03, 0x01, 0x30, 0xC8, 0x00, 0x00, 0x11, 0x22, 0x33, 0x44,
                                0x2C, 0xFD, 0x5A}},
                      EditCase{"TenBitTooHigh", FREESYNC3, "Maximum Refresh Rate", "1024", {}, "48 to 1023 Hz"}),
    label);

const Bytes HDR = {0xE6, 0x06, 0x05, 0x01, 0x78, 0x50, 0x99};

INSTANTIATE_TEST_SUITE_P(
    Hdr, CtaFieldEdit,
    ::testing::Values(
        EditCase{"Eotfs",
                 HDR,
                 "Supported EOTFs",
                 "Hybrid Log-Gamma (HLG), SMPTE ST 2084 (PQ / HDR10)",
                 {0xE6, 0x06, 0x0C, 0x01, 0x78, 0x50, 0x99}},
        // 50 x 2^(CV/32) = 1000 at CV 138.3: the nearest code is 138.
        EditCase{"MaxInCdM2", HDR, "Max Luminance", "1000 cd/m2", {0xE6, 0x06, 0x05, 0x01, 0x8A, 0x50, 0x99}},
        EditCase{"MaxInNits", HDR, "Max Luminance", "400 nits", {0xE6, 0x06, 0x05, 0x01, 0x60, 0x50, 0x99}},
        EditCase{"MaxAsCode", HDR, "Max Luminance", "code value 100", {0xE6, 0x06, 0x05, 0x01, 0x64, 0x50, 0x99}},
        EditCase{"MaxBareCode", HDR, "Max Luminance", "100", {0xE6, 0x06, 0x05, 0x01, 0x64, 0x50, 0x99}},
        EditCase{"MaxBothDisagree", HDR, "Max Luminance", "1000 cd/m\u00B2 (code value 100)", {}, "code value 138"},
        EditCase{"MaxBelowRange", HDR, "Max Luminance", "40 cd/m2", {}, "50 to"},
        EditCase{"CodeTooHigh", HDR, "Max Luminance", "256", {}, "code value 0 to 255"},
        EditCase{"NoUnit", HDR, "Max Luminance", "400.5", {}, "cd/m"},
        // The minimum is read against this block's maximum, 672.7 cd/m²: 0.05 is code 22.
        EditCase{"MinInCdM2", HDR, "Min Luminance", "0.05 cd/m2", {0xE6, 0x06, 0x05, 0x01, 0x78, 0x50, 0x16}},
        EditCase{"MinAboveRange", HDR, "Min Luminance", "7 cd/m2", {}, "0 to 6.727"}),
    label);

INSTANTIATE_TEST_SUITE_P(
    Others, CtaFieldEdit,
    ::testing::Values(
        // Bits 3-0 of byte 3 (the gamut metadata profiles) are kept.
        EditCase{"Colorimetry",
                 {0xE3, 0x05, 0xC0, 0x83},
                 "Colorimetry Standards",
                 "opRGB, BT2020RGB",
                 {0xE3, 0x05, 0x90, 0x83}},
        EditCase{"DciP3", {0xE3, 0x05, 0xC0, 0x83}, "Gamut Metadata", "None", {0xE3, 0x05, 0xC0, 0x03}},
        EditCase{"ColorimetryNoneBeside",
                 {0xE3, 0x05, 0xC0, 0x83},
                 "Colorimetry Standards",
                 "None, opRGB",
                 {},
                 "None stands alone"},
        EditCase{"Quantization", {0xE2, 0x00, 0x4B}, "YCC Quantization Range Selectable", "Yes", {0xE2, 0x00, 0xCB}},
        EditCase{"Scan", {0xE2, 0x00, 0x4B}, "IT Scan", "always overscanned", {0xE2, 0x00, 0x47}},
        EditCase{"ScanByCode", {0xE2, 0x00, 0x4B}, "Preferred Timing Scan", "3", {0xE2, 0x00, 0x7B}},
        EditCase{"ScanUnknown", {0xE2, 0x00, 0x4B}, "CE Scan", "Sometimes", {}, "Over- and underscan"},
        EditCase{"Speaker", {0x83, 0x0B, 0x00, 0x00}, "Front Center (FC)", "Yes", {0x83, 0x0F, 0x00, 0x00}},
        EditCase{"SpeakerOff", {0x83, 0x0B, 0x00, 0x00}, "Low Frequency Effects (LFE)", "No", {0x83, 0x09, 0x00, 0x00}},
        // A descriptor typed as the tree shows one: format, channels, rates, then sizes or bit rate.
        EditCase{"SadLpcm",
                 {0x23, 0x09, 0x7F, 0x07},
                 "SAD 1: Linear PCM (LPCM)",
                 "LPCM, 8ch, 48/96 kHz, 24-bit",
                 {0x23, 0x0F, 0x14, 0x04}},
        EditCase{"SadToAc3",
                 {0x23, 0x09, 0x7F, 0x07},
                 "SAD 1: Linear PCM (LPCM)",
                 "AC-3, 6ch, 32/44.1/48 kHz, max 640 kbps",
                 {0x23, 0x15, 0x07, 0x50},
                 nullptr,
                 "SAD 1: AC-3"},
        EditCase{
            "SadKeepsBitRate", {0x23, 0x15, 0x07, 0x50}, "SAD 1: AC-3", "ac-3, 2ch, 48 kHz", {0x23, 0x11, 0x04, 0x50}},
        EditCase{
            "SadBitRateNotAStep", {0x23, 0x15, 0x07, 0x50}, "SAD 1: AC-3", "AC-3, 6ch, max 100 kbps", {}, "steps of 8"},
        EditCase{"SadUnknownRate",
                 {0x23, 0x09, 0x7F, 0x07},
                 "SAD 1: Linear PCM (LPCM)",
                 "LPCM, 2ch, 22 kHz",
                 {},
                 "32/44.1/48"},
        EditCase{
            "SadTooManyChannels", {0x23, 0x09, 0x7F, 0x07}, "SAD 1: Linear PCM (LPCM)", "LPCM, 9ch", {}, "1ch to 8ch"},
        EditCase{"SadUnknownFormat",
                 {0x23, 0x09, 0x7F, 0x07},
                 "SAD 1: Linear PCM (LPCM)",
                 "Opus, 2ch",
                 {},
                 "No audio format"}),
    label);

}  // namespace

namespace {

// Every editable field of the data blocks of every real EDID takes the text
// it shows and writes the very bytes it holds.
TEST(CtaFieldCorpus, ShownTextWritesTheBytesItShows) {
    std::size_t fields = 0;
    for (const auto& path : corpus_files()) {
        const Bytes original = read_bytes(path);
        if (original.size() < 128) continue;
        SCOPED_TRACE(path.filename().string());
        auto raw = std::make_shared<Bytes>(original);
        EdidData doc = load_edid_document(raw);
        for (const FieldPtr& root : doc.extension_blocks) {
            if (!root->is(NodeKind::cta_block)) continue;
            for (const EdidField* leaf : root->all_leaves()) {
                if (!leaf->can_edit() || leaf->ancestor(NodeKind::data_blocks) == nullptr) continue;
                ++fields;
                std::string why;
                EXPECT_TRUE(doc.update_field(*leaf, std::string(leaf->display_value), &why))
                    << leaf->name << " '" << leaf->display_value << "': " << why;
                // Every byte but the block's checksum, which every edit sets right.
                for (std::size_t i = 0; i < raw->size(); ++i) {
                    if (i == root->byte_offset + 127) continue;
                    EXPECT_EQ((*raw)[i], original[i])
                        << leaf->name << " '" << leaf->display_value << "' changed byte " << i;
                }
                *raw = original;
            }
        }
    }
    EXPECT_GT(fields, 500u);
}

}  // namespace
