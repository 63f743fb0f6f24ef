#include <gtest/gtest.h>

#include <string>

#include "edid_fields.h"

using namespace vantrel;

namespace {

struct DecodeCase {
    std::uint8_t byte;
    const char* display;
};

class CtaCapabilitiesDecode : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(CtaCapabilitiesDecode, ShowsFlagsThenNativeCount) {
    EXPECT_EQ(decode_cta_capabilities(GetParam().byte), GetParam().display);
}

INSTANTIATE_TEST_SUITE_P(
    Bytes, CtaCapabilitiesDecode,
    ::testing::Values(DecodeCase{0x00, "None, 0 native DTD(s)"},
                      DecodeCase{0xF3, "Underscan, Basic Audio, YCbCr 4:4:4, YCbCr 4:2:2, 3 native DTD(s)"},
                      DecodeCase{0x42, "Basic Audio, 2 native DTD(s)"}, DecodeCase{0x8F, "Underscan, 15 native DTD(s)"},
                      DecodeCase{0x30, "YCbCr 4:4:4, YCbCr 4:2:2, 0 native DTD(s)"}));

TEST(CtaCapabilities, EveryByteSurvivesDecodeThenEncode) {
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        EXPECT_EQ(encode_cta_capabilities(decode_cta_capabilities(byte)), Bytes{byte}) << b;
    }
}

struct EncodeCase {
    std::string text;
    std::uint8_t byte;
};

class CtaCapabilitiesEncode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(CtaCapabilitiesEncode, ReadsFlagsAndFirstNativeCount) {
    EXPECT_EQ(encode_cta_capabilities(GetParam().text), Bytes{GetParam().byte}) << GetParam().text;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CtaCapabilitiesEncode,
    ::testing::Values(EncodeCase{"Basic Audio, 2 native DTD(s)", 0x42}, EncodeCase{"None, 0 native DTD(s)", 0x00},
                      EncodeCase{"Underscan", 0x80},
                      // Flag words are case-sensitive, the count pattern is not.
                      EncodeCase{"underscan, 1 NATIVE dtd", 0x01}, EncodeCase{"YCbCr 4:2:2 YCbCr 4:4:4", 0x30},
                      EncodeCase{"15 native DTD", 0x0F}, EncodeCase{"007 native DTDs", 0x07},
                      // Any white space, Unicode included, and more than one of it.
                      EncodeCase{"4\t native\xC2\xA0\xE3\x80\x80"
                                 "DTD",
                                 0x04},
                      // The space is required on both sides; a digit run that does not start a match is skipped.
                      EncodeCase{"3native DTD", 0x00}, EncodeCase{"3 nativeDTD", 0x00},
                      EncodeCase{"3 natives DTD", 0x00}, EncodeCase{"12 dtd, 5 native DTD", 0x05},
                      EncodeCase{"1 2 native DTD", 0x02}, EncodeCase{"x9 native DTD(s)", 0x09},
                      // The leftmost match wins, even when a later one would be out of range.
                      EncodeCase{"2 native DTD, 99 native DTD", 0x02}, EncodeCase{"", 0x00},
                      EncodeCase{"00000000000000000000000000000000003 native DTD", 0x03}));

TEST(CtaCapabilities, RefusesNativeCountAboveFifteen) {
    for (const std::string text :
         {"16 native DTD(s)", "Basic Audio, 255 native dtd", "99999999999999999999999999999999999999 native DTD"}) {
        try {
            encode_cta_capabilities(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const InvalidValue& e) {
            EXPECT_STREQ(e.what(), "Native DTD count must be 0-15");
        }
    }
}

TEST(CtaCapabilities, FindsNativeCountOrNothing) {
    EXPECT_EQ(find_native_dtd_count("Underscan, 1 native DTD(s)"), 1);
    EXPECT_EQ(find_native_dtd_count("native DTD"), std::nullopt);
    EXPECT_EQ(find_native_dtd_count("5 native"), std::nullopt);
    EXPECT_EQ(find_native_dtd_count("5 native DT"), std::nullopt);
    // A huge digit run saturates instead of wrapping into range.
    const auto huge = find_native_dtd_count("184467440737095516170000 native DTD");
    ASSERT_TRUE(huge.has_value());
    EXPECT_GT(*huge, 15);
}

}  // namespace
