#include <gtest/gtest.h>

#include <string>

#include "codecs/edid_fields.h"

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

// Bits 7 to 4 stand for Underscan, Basic Audio, YCbCr 4:4:4 and YCbCr 4:2:2. 0x42 is 0x40 + 2,
// hence Basic Audio with 2 timings; 0x8F is 0x80 + 15.
INSTANTIATE_TEST_SUITE_P(
    Bytes, CtaCapabilitiesDecode,
    ::testing::Values(DecodeCase{0x00, "None, 0 native DTD(s)"},
                      DecodeCase{0xF3, "Underscan, Basic Audio, YCbCr 4:4:4, YCbCr 4:2:2, 3 native DTD(s)"},
                      DecodeCase{0x42, "Basic Audio, 2 native DTD(s)"}, DecodeCase{0x8F, "Underscan, 15 native DTD(s)"},
                      DecodeCase{0x30, "YCbCr 4:4:4, YCbCr 4:2:2, 0 native DTD(s)"}));

TEST(CtaCapabilities, EveryByteSurvivesDecodeThenEncode) {
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        // Braces make a vector holding this one byte; parentheses would make a vector of that many
        // zeros.
        EXPECT_EQ(encode_cta_capabilities(decode_cta_capabilities(byte)), Bytes{byte}) << b;
    }
}

struct EncodeCase {
    std::string text;
    std::uint8_t byte;
};

class CtaCapabilitiesEncode : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(CtaCapabilitiesEncode, ReadsTheFlagListOrTheByte) {
    EXPECT_EQ(encode_cta_capabilities(GetParam().text), Bytes{GetParam().byte}) << GetParam().text;
}

// Flags may come in either order: 4:2:2 and 4:4:4 give 0x10 + 0x20 = 0x30. The white-space literal
// is split before "DTD" because a hex escape takes in each hex digit that follows, so the D would
// join \x80.
INSTANTIATE_TEST_SUITE_P(Texts, CtaCapabilitiesEncode,
                         ::testing::Values(EncodeCase{"Basic Audio, 2 native DTD(s)", 0x42},
                                           EncodeCase{"None, 0 native DTD(s)", 0x00},
                                           // A missing count is 0; letter case does not matter.
                                           EncodeCase{"Underscan", 0x80}, EncodeCase{"underscan, 1 NATIVE dtd", 0x81},
                                           EncodeCase{" YCbCr 4:2:2 ,YCbCr 4:4:4 ", 0x30},
                                           EncodeCase{"15 native DTD", 0x0F}, EncodeCase{"007 native DTDs", 0x07},
                                           // Any white space, Unicode included, and more than one of it.
                                           EncodeCase{"4\t native\xC2\xA0\xE3\x80\x80"
                                                      "DTD",
                                                      0x04},
                                           // The byte itself, decimal or 0x hex.
                                           EncodeCase{"194", 0xC2}, EncodeCase{"0xC2", 0xC2},
                                           EncodeCase{" 0x0f ", 0x0F}, EncodeCase{"0", 0x00}, EncodeCase{"255", 0xFF}));

TEST(CtaCapabilities, RefusesAnyOtherTextSayingWhatItTakes) {
    // Near misses of the accepted form: a trailing or missing comma, no space after the count, a
    // wrong word, two counts, None beside a flag, or text left over at the end.
    for (const std::string text :
         {"", "junk", "Underscan,", "YCbCr 4:2:2 YCbCr 4:4:4", "3native DTD", "3 natives DTD", "12 dtd, 5 native DTD",
          "x9 native DTD(s)", "2 native DTD, 3 native DTD", "None, Underscan", "Underscan, 1 native DTD(s) extra"}) {
        try {
            encode_cta_capabilities(text);
            // Records a failure without leaving the loop, so the remaining texts are still tried.
            ADD_FAILURE() << "accepted: " << text;
        } catch (const InvalidValue& e) {
            // Compares the opening of the message, which lets the rest of its wording change.
            EXPECT_NE(std::string(e.what()).find("Capabilities are the flags as shown (Underscan, Basic Audio, "
                                                 "YCbCr 4:4:4, YCbCr 4:2:2, or None)"),
                      std::string::npos)
                << text << ": " << e.what();
        }
    }
}

TEST(CtaCapabilities, RefusesAByteOrCountOutOfRange) {
    // A number too long for 64 bits must still be answered as out of range, not as unreadable. 16
    // is the first count that four bits cannot hold, and 0x100 (256) the first value past a byte.
    const std::pair<std::string, std::string> cases[] = {
        {"16 native DTD(s)", "Native DTD count must be 0-15"},
        {"Basic Audio, 255 native dtd", "Native DTD count must be 0-15"},
        {"99999999999999999999999999999999999999 native DTD", "Native DTD count must be 0-15"},
        {"256", "Capabilities byte must be 0-255"},
        {"-1", "Capabilities byte must be 0-255"},
        {"0x100", "Capabilities byte must be 0-255"},
    };
    for (const auto& [text, message] : cases) {
        try {
            encode_cta_capabilities(text);
            ADD_FAILURE() << "accepted: " << text;
        } catch (const InvalidValue& e) {
            EXPECT_EQ(e.what(), message) << text;
        }
    }
}

}  // namespace
