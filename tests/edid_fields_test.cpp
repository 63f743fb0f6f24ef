// Codecs of the base-block fields: decoders on byte patterns, encoders on typed texts.
#include "codecs/edid_fields.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tables/timing_tables.h"
#include "test_support.h"

using namespace vantrel;
using vantrel::testing::field_bytes;

namespace {

using Encode = Bytes (*)(const std::string&);

// The message an encoder refuses `text` with, or nullopt when it accepts it.
std::optional<std::string> refusal(Encode encode, const std::string& text) {
    try {
        // The returned bytes are dropped, as it matters here only whether the call throws. An
        // exception of another type is not caught and fails the running test.
        encode(text);
    } catch (const InvalidValue& e) {
        return std::string(e.what());
    }
    return std::nullopt;
}

// The text of an InvalidValue made without a message. Refused rows that name no message are
// compared with it.
const std::string GENERIC = InvalidValue().what();

Bytes week_1_4(const std::string& text) {
    return encode_manufacture_week(text, 4);
}
Bytes week_1_3(const std::string& text) {
    return encode_manufacture_week(text, 3);
}

// One row for the shared table below. `name` serves the printed output alone. Since empty
// `expected` bytes mean a refusal, a row cannot describe an encoder that returns no bytes.
struct EncodeCase {
    const char* name;
    Encode encode;
    std::string text;
    Bytes expected;  // empty: refused
    std::string message = {};
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// EncodeCase. Without it a failing row would be printed as raw bytes of the struct.
void PrintTo(const EncodeCase& c, std::ostream* os) {
    *os << c.name << " \"" << c.text << "\"";
}

// One fixture for the four instantiations below. Their prefixes (Identity, Display, Timings,
// Descriptors) must differ, as they become part of the test names.
class EncoderTable : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(EncoderTable, StoresBytesOrRefusesWithMessage) {
    const EncodeCase& c = GetParam();
    if (c.expected.empty()) {
        const auto why = refusal(c.encode, c.text);
        // Must be an ASSERT: the next line dereferences `why`, which is empty when the encoder
        // accepted the text.
        ASSERT_TRUE(why.has_value()) << "accepted";
        EXPECT_EQ(*why, c.message.empty() ? GENERIC : c.message);
    } else {
        EXPECT_EQ(c.encode(c.text), c.expected);
    }
}

const std::string MANUFACTURER_MSG = "Manufacturer ID must be exactly 3 letters";
const std::string PRODUCT_MSG = "Product code must be 0-65535";
const std::string SERIAL_MSG = "Serial number must be 0-4294967295";
const std::string WEEK_14_MSG = "Week must be 1-54, 0 for none or 255 for a model year";
const std::string WEEK_13_MSG = "Week must be 1-53, 0 for none or 255 for a model year";
const std::string YEAR_MSG = "Year must be 1990-2245";
const std::string SCREEN_MSG = "Format: HxV (e.g. 60x34)";
const std::string GAMMA_MSG = "Gamma must be 1.00-3.54";
const std::string RATE_MSG = "Refresh rate must be 60-123 Hz";
const std::string HEIGHT_1920_MSG =
    "makes no aspect ratio with width 1920: a standard timing of width 1920 has height 1200 (16:10), 1440 (4:3), "
    "1536 (5:4) or 1080 (16:9)";
const std::string WIDTH_RANGE_MSG = "Width must be 264-2288 pixels, a multiple of 8";
const std::string TEXT_LIMIT_MSG = "Text must be at most 13 characters";
const std::string ASCII_MSG = "Text must be ASCII characters only (or a byte as \\xNN)";
const std::string STD_MSG = "Format: WxH@R (e.g. 1920x1080@60)";

INSTANTIATE_TEST_SUITE_P(
    Identity, EncoderTable,
    ::testing::Values(
        EncodeCase{"manufacturer", encode_manufacturer_id, "ABC", {0x04, 0x43}},
        EncodeCase{"manufacturer", encode_manufacturer_id, "abc", {0x04, 0x43}},
        EncodeCase{"manufacturer", encode_manufacturer_id, " \tABC\u00A0 ", {0x04, 0x43}},
        EncodeCase{"manufacturer", encode_manufacturer_id, "ZZZ", {0x6B, 0x5A}},
        EncodeCase{"manufacturer", encode_manufacturer_id, "AB", {}, MANUFACTURER_MSG},
        EncodeCase{"manufacturer", encode_manufacturer_id, "ABCD", {}, MANUFACTURER_MSG},
        EncodeCase{"manufacturer", encode_manufacturer_id, "A1C", {}, MANUFACTURER_MSG},
        EncodeCase{"manufacturer", encode_manufacturer_id, "A C", {}, MANUFACTURER_MSG},
        EncodeCase{"manufacturer", encode_manufacturer_id, "@BC", {}, MANUFACTURER_MSG},
        EncodeCase{"manufacturer", encode_manufacturer_id, "\u00C4BC", {}, MANUFACTURER_MSG},
        EncodeCase{"manufacturer", encode_manufacturer_id, "", {}, MANUFACTURER_MSG},
        EncodeCase{"product", encode_product_code, "0x1234", {0x34, 0x12}},
        EncodeCase{"product", encode_product_code, " 0X1234 ", {0x34, 0x12}},
        EncodeCase{"product", encode_product_code, "4660", {0x34, 0x12}},
        EncodeCase{"product", encode_product_code, "0xabCD", {0xCD, 0xAB}},
        EncodeCase{"product", encode_product_code, "+65535", {0xFF, 0xFF}},
        EncodeCase{"product", encode_product_code, "0x1234 (4660)", {}},
        EncodeCase{"product", encode_product_code, "0x", {}}, EncodeCase{"product", encode_product_code, "12_34", {}},
        EncodeCase{"product", encode_product_code, "-1", {}, PRODUCT_MSG},
        EncodeCase{"product", encode_product_code, "65536", {}, PRODUCT_MSG},
        EncodeCase{"product", encode_product_code, "0x10000", {}, PRODUCT_MSG},
        EncodeCase{"product", encode_product_code, "99999999999999999999999", {}, PRODUCT_MSG},
        EncodeCase{"serial", encode_serial_number, "0", {0, 0, 0, 0}},
        EncodeCase{"serial", encode_serial_number, "305419896", {0x78, 0x56, 0x34, 0x12}},
        EncodeCase{"serial", encode_serial_number, "4294967295", {0xFF, 0xFF, 0xFF, 0xFF}},
        EncodeCase{"serial", encode_serial_number, "Not specified", {}},
        EncodeCase{"serial", encode_serial_number, "4294967296", {}, SERIAL_MSG},
        EncodeCase{"serial", encode_serial_number, "-1", {}, SERIAL_MSG},
        // The weeks a revision names, 0 and 255; the bytes between are reserved.
        EncodeCase{"week", week_1_4, "12", {12}}, EncodeCase{"week", week_1_4, "0", {0}},
        EncodeCase{"week", week_1_4, "54", {54}}, EncodeCase{"week", week_1_4, "255", {0xFF}},
        EncodeCase{"week", week_1_4, "Week 12", {}}, EncodeCase{"week", week_1_4, "55", {}, WEEK_14_MSG},
        EncodeCase{"week", week_1_4, "254", {}, WEEK_14_MSG}, EncodeCase{"week", week_1_4, "256", {}, WEEK_14_MSG},
        EncodeCase{"week", week_1_4, "-1", {}, WEEK_14_MSG}, EncodeCase{"week", week_1_3, "53", {53}},
        EncodeCase{"week", week_1_3, "255", {0xFF}}, EncodeCase{"week", week_1_3, "54", {}, WEEK_13_MSG},
        EncodeCase{"year", encode_manufacture_year, "1990", {0}},
        EncodeCase{"year", encode_manufacture_year, "2245", {0xFF}},
        EncodeCase{"year", encode_manufacture_year, "1989", {}, YEAR_MSG},
        EncodeCase{"year", encode_manufacture_year, "2246", {}, YEAR_MSG},
        EncodeCase{"year", encode_manufacture_year, "-99999999999999999999999", {}, YEAR_MSG},
        EncodeCase{"version", encode_edid_version, "255", {0xFF}},
        EncodeCase{"version", encode_edid_version, "256", {}}, EncodeCase{"revision", encode_edid_revision, " 4 ", {4}},
        EncodeCase{"revision", encode_edid_revision, "-1", {}},
        EncodeCase{"extensions", encode_extension_count, "255", {0xFF}},
        EncodeCase{"extensions", encode_extension_count, "256", {}},
        EncodeCase{"extensions", encode_extension_count, "1.0", {}},
        EncodeCase{"extensions", encode_extension_count, "\u0661", {}}));

// Screen size drops each "cm" in a single pass: "60cmcm" becomes 60, while "ccmm" leaves a new
// "cm" behind and is refused. The separator is a lowercase x. Gamma goes to the nearest step:
// 2.204 is 120.4 steps above 1.00 and gives 120, 2.206 gives 121. A number too large for a double,
// such as 1e400, is refused as out of range, whereas "inf" and "nan" do not count as numbers and
// get the generic message.
INSTANTIATE_TEST_SUITE_P(
    Display, EncoderTable,
    ::testing::Values(
        EncodeCase{"screen", encode_screen_size, "60x34", {0x3C, 0x22}},
        EncodeCase{"screen", encode_screen_size, " 60 cm x 34 cm ", {0x3C, 0x22}},
        EncodeCase{"screen", encode_screen_size, "79x0", {0x4F, 0x00}},
        EncodeCase{"screen", encode_screen_size, "60cmcmx34", {0x3C, 0x22}},
        EncodeCase{"screen", encode_screen_size, "60X34", {}, SCREEN_MSG},
        EncodeCase{"screen", encode_screen_size, "60x34x1", {}, SCREEN_MSG},
        EncodeCase{"screen", encode_screen_size, "60", {}, SCREEN_MSG},
        EncodeCase{"screen", encode_screen_size, "256x10", {}}, EncodeCase{"screen", encode_screen_size, "-1x10", {}},
        EncodeCase{"screen", encode_screen_size, "x10", {}}, EncodeCase{"screen", encode_screen_size, "6 0x10", {}},
        EncodeCase{"screen", encode_screen_size, "ccmmx10", {}}, EncodeCase{"gamma", encode_gamma, "2.2", {120}},
        // The nearest step, though 2.3 * 100 is just below 230.
        EncodeCase{"gamma", encode_gamma, "2.3", {130}}, EncodeCase{"gamma", encode_gamma, "1.15", {15}},
        EncodeCase{"gamma", encode_gamma, "2.204", {120}}, EncodeCase{"gamma", encode_gamma, "2.206", {121}},
        EncodeCase{"gamma", encode_gamma, "3.54", {254}}, EncodeCase{"gamma", encode_gamma, " 1 ", {0}},
        // FF is no gamma: 3.55 would read back as "Stored in extension block", which only that text stores.
        EncodeCase{"gamma", encode_gamma, "3.55", {}, GAMMA_MSG},
        EncodeCase{"gamma", encode_gamma, " stored in extension BLOCK ", {0xFF}},
        EncodeCase{"gamma", encode_gamma, "22e-1", {120}}, EncodeCase{"gamma", encode_gamma, "0.99", {}, GAMMA_MSG},
        EncodeCase{"gamma", encode_gamma, "3.56", {}, GAMMA_MSG},
        EncodeCase{"gamma", encode_gamma, "-2.2", {}, GAMMA_MSG},
        EncodeCase{"gamma", encode_gamma, "1e400", {}, GAMMA_MSG},
        EncodeCase{"gamma", encode_gamma, "1e300", {}, GAMMA_MSG},
        EncodeCase{"gamma", encode_gamma, "-1e300", {}, GAMMA_MSG}, EncodeCase{"gamma", encode_gamma, "inf", {}},
        EncodeCase{"gamma", encode_gamma, "nan", {}}, EncodeCase{"gamma", encode_gamma, "2,2", {}}));

INSTANTIATE_TEST_SUITE_P(
    Timings, EncoderTable,
    ::testing::Values(
        EncodeCase{"standard", encode_standard_timing, "1920x1080@60", {0xD1, 0xC0}},
        EncodeCase{"standard", encode_standard_timing, " 1920 x 1080 @ 60 ", {0xD1, 0xC0}},
        EncodeCase{"standard", encode_standard_timing, "1920x1200", {0xD1, 0x00}},
        EncodeCase{"standard", encode_standard_timing, "1280x1024@75", {0x81, 0x8F}},
        EncodeCase{"standard", encode_standard_timing, "1360x765@60", {0x8B, 0xC0}},
        EncodeCase{"standard", encode_standard_timing, "1024x768x70", {0x61, 0x4A}},
        EncodeCase{"standard", encode_standard_timing, "1920x1080@60xjunk", {0xD1, 0xC0}},
        EncodeCase{"standard", encode_standard_timing, "1920x1080@123", {0xD1, 0xFF}},
        // Six bits hold 60 to 123 Hz; a rate outside would come back as another.
        EncodeCase{"standard", encode_standard_timing, "1920x1080@59", {}, RATE_MSG},
        EncodeCase{"standard", encode_standard_timing, "1920x1080@124", {}, RATE_MSG},
        EncodeCase{"standard", encode_standard_timing, "1920x1080@-4", {}, RATE_MSG},
        // The height is not stored: only one the width's aspect ratios give reads back.
        EncodeCase{"standard", encode_standard_timing, "1920x800@75", {}, "Height 800 " + HEIGHT_1920_MSG},
        EncodeCase{"standard", encode_standard_timing, "1920x1079@60", {}, "Height 1079 " + HEIGHT_1920_MSG},
        EncodeCase{"standard", encode_standard_timing, "1920x0", {}, "Height 0 " + HEIGHT_1920_MSG},
        EncodeCase{"standard",
                   encode_standard_timing,
                   "1280x1000",
                   {},
                   "Height 1000 makes no aspect ratio with width 1280: a standard timing of width 1280 "
                   "has height 800 (16:10), 960 (4:3), 1024 (5:4) or 720 (16:9)"},
        // Nor is the width rounded to its steps of 8.
        EncodeCase{"standard",
                   encode_standard_timing,
                   "1927x1080@60",
                   {},
                   "Width 1927 is not a multiple of 8: a standard timing stores 1920 or 1928"},
        EncodeCase{"standard",
                   encode_standard_timing,
                   "1366x768@60",
                   {},
                   "Width 1366 is not a multiple of 8: a standard timing stores 1360 or 1368"},
        EncodeCase{"standard", encode_standard_timing, "2295x1434", {}, WIDTH_RANGE_MSG},
        EncodeCase{"standard", encode_standard_timing, "2288x1287@123", {0xFF, 0xFF}},
        EncodeCase{"standard", encode_standard_timing, "264x165", {0x02, 0x00}},
        // 00 is reserved, and 256 pixels is the 01 of an unused slot: 256x160@61 is 01 01.
        EncodeCase{"standard", encode_standard_timing, "256x160@61", {}, WIDTH_RANGE_MSG},
        EncodeCase{"standard", encode_standard_timing, "248x155", {}, WIDTH_RANGE_MSG},
        EncodeCase{"standard", encode_standard_timing, "2296x1435", {}, WIDTH_RANGE_MSG},
        EncodeCase{"standard", encode_standard_timing, "-8x-5", {}, WIDTH_RANGE_MSG},
        EncodeCase{"standard", encode_standard_timing, "UNUSED", {0x01, 0x01}},
        EncodeCase{"standard", encode_standard_timing, " unUsed ", {0x01, 0x01}},
        // The field's own text, and its pieces.
        EncodeCase{"standard", encode_standard_timing, "1920x1080 @ 60 Hz (16:9)", {0xD1, 0xC0}},
        EncodeCase{"standard", encode_standard_timing, "1920x1080@75hz", {0xD1, 0xCF}},
        EncodeCase{"standard", encode_standard_timing, "1920x1080 @ 60 Hz (16:10)", {}, "1920x1080 is 16:9, not 16:10"},
        EncodeCase{"standard", encode_standard_timing, "1920x1080 @ 60 Hz (16:9", {}, STD_MSG},
        EncodeCase{"standard", encode_standard_timing, "1920x1080 @ 60 kHz", {}, STD_MSG},
        EncodeCase{"standard", encode_standard_timing, "1920X1080", {}, STD_MSG},
        EncodeCase{"standard", encode_standard_timing, "1920", {}, STD_MSG},
        EncodeCase{"standard", encode_standard_timing, "1920x1080@", {}, STD_MSG}));

// The 13 payload bytes of a text descriptor, written as text.
Bytes text_payload(std::string_view text) {
    // Copies by the length of the view, so a NUL inside the text is kept and not taken as its end.
    return Bytes(text.begin(), text.end());
}

INSTANTIATE_TEST_SUITE_P(
    Descriptors, EncoderTable,
    ::testing::Values(
        EncodeCase{"text", encode_display_text, "", text_payload("\n            ")},
        EncodeCase{"text", encode_display_text, "ABC", text_payload("ABC\n         ")},
        EncodeCase{"text", encode_display_text, " A ", text_payload(" A \n         ")},
        EncodeCase{"text", encode_display_text, "ABCDEFGHIJKL", text_payload("ABCDEFGHIJKL\n")},
        EncodeCase{"text", encode_display_text, "ABCDEFGHIJKLM", text_payload("ABCDEFGHIJKLM")},
        EncodeCase{"text", encode_display_text, "ABCDEFGHIJKLMN", {}, TEXT_LIMIT_MSG},
        EncodeCase{"text", encode_display_text, std::string("A\0B", 3),
                   text_payload(std::string_view("A\0B\n         ", 13))},
        // What would read back as another text: a line feed ends it, trailing NULs pad it.
        EncodeCase{"text", encode_display_text, "AB\nCD", {}, "Text cannot hold a line feed: it ends the text"},
        EncodeCase{"text",
                   encode_display_text,
                   std::string("ABCDEFGHIJKL\0", 13),
                   {},
                   "A text of 13 characters cannot end in NUL: it reads as padding"},
        EncodeCase{"text", encode_display_text, std::string("ABCDEFGHIJK\0", 12),
                   text_payload(std::string_view("ABCDEFGHIJK\0\n", 13))},
        // Characters, not bytes: the 14th character may be anything.
        // Counted in characters, not bytes.
        EncodeCase{"text", encode_display_text, "ABCDEFGHIJKLM\u00E9", {}, TEXT_LIMIT_MSG},
        EncodeCase{"text", encode_display_text, "ABCDEFGHIJKLM\xFF", {}, TEXT_LIMIT_MSG},
        EncodeCase{"text", encode_display_text, "ABCDEFGHIJKL\u00E9", {}, ASCII_MSG},
        EncodeCase{"text", encode_display_text, "Caf\u00E9", {}, ASCII_MSG},
        EncodeCase{"text", encode_display_text, "\xFF\xFE", {}, ASCII_MSG},
        EncodeCase{"text", encode_display_text, "AB\xC3", {}, ASCII_MSG},
        // A byte as the tree shows one that is no printable ASCII.
        EncodeCase{"text", encode_display_text, "AB\\xC3\\x09\\X41", text_payload("AB\xC3\x09\\X41\n    ")},
        EncodeCase{"text", encode_display_text, "A\\x0a", {}, "Text cannot hold a line feed: it ends the text"}));

// --- Identity decoders

TEST(IdentityDecode, ManufacturerIdMapsFiveBitGroups) {
    // 0x0443 splits into 1, 2 and 3, and adding 64 gives the ASCII codes of A, B and C.
    EXPECT_EQ(decode_manufacturer_id(field_bytes<2>(Bytes{0x04, 0x43})).display, "ABC");
    EXPECT_EQ(decode_manufacturer_id(field_bytes<2>(Bytes{0x84, 0x43})).display, "ABC");  // bit 15 ignored
    // The decoder checks no letter range: group 0 becomes 64, '@', and group 31 in the next line
    // becomes 95, '_'. The encoder refuses '@', so such an ID is shown but cannot be typed back.
    EXPECT_EQ(decode_manufacturer_id(field_bytes<2>(Bytes{0x00, 0x00})).display, "@@@");
    EXPECT_EQ(decode_manufacturer_id(field_bytes<2>(Bytes{0x7F, 0xFF})).display, "___");
    // 0x10AC splits into 4, 5 and 12, which are D, E and L. The value holds the same text as the
    // display.
    EXPECT_EQ(decode_manufacturer_id(field_bytes<2>(Bytes{0x10, 0xAC})).value, Value("DEL"));
}

// A fixed-size decoder called with the bytes of a table row.
template <std::size_t N>
std::function<Decoded(const Bytes&)> on_bytes(Decoded (*decode)(FixedBytes<N>)) {
    // N is deduced from the decoder's parameter, so decoders of 1, 2 and 4 bytes can share one
    // table behind a common function type. The row's byte count has to match N.
    return [decode](const Bytes& b) { return decode(field_bytes<N>(b)); };
}

TEST(IdentityDecode, NumbersAndTheirTexts) {
    struct Case {
        std::function<Decoded(const Bytes&)> decode;
        Bytes bytes;
        std::int64_t value;
        std::string display;
    };
    // A special text does not change the value: a serial number of 0 reads "Not specified" and
    // week 255 "Model year flag", yet both values stay plain numbers. The largest serial number,
    // 4294967295, is why the expected value has 64 bits.
    const std::vector<Case> cases = {
        {on_bytes(decode_product_code), {0x34, 0x12}, 0x1234, "0x1234 (4660)"},
        {on_bytes(decode_product_code), {0x00, 0x00}, 0, "0x0000 (0)"},
        {on_bytes(decode_serial_number), {0, 0, 0, 0}, 0, "Not specified"},
        {on_bytes(decode_serial_number), {0x78, 0x56, 0x34, 0x12}, 305419896, "305419896"},
        {on_bytes(decode_serial_number), {0xFF, 0xFF, 0xFF, 0xFF}, 4294967295, "4294967295"},
        {on_bytes(decode_manufacture_week), {0}, 0, "Not specified"},
        {on_bytes(decode_manufacture_week), {0xFF}, 255, "Model year flag"},
        {on_bytes(decode_manufacture_week), {200}, 200, "Week 200"},
        {on_bytes(decode_manufacture_year), {0}, 1990, "1990"},
        {on_bytes(decode_manufacture_year), {0xFF}, 2245, "2245"},
        {on_bytes(decode_edid_version), {1}, 1, "1"},
        {on_bytes(decode_edid_revision), {4}, 4, "4"},
        {on_bytes(decode_extension_count), {0xFF}, 255, "255"},
    };
    for (const Case& c : cases) {
        const Decoded d = c.decode(c.bytes);
        EXPECT_EQ(d.value, Value(c.value)) << c.display;
        EXPECT_EQ(d.display, c.display);
    }
}

TEST(IdentityDecode, HeaderAndChecksum) {
    // The valid header is 00, six times FF, 00. The pattern in the next line differs in its last
    // byte alone and must already fail.
    EXPECT_EQ(decode_header(field_bytes<8>(Bytes{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00})).display, "Valid");
    const Decoded bad = decode_header(field_bytes<8>(Bytes{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}));
    EXPECT_EQ(bad.display, "INVALID");
    EXPECT_EQ(bad.value, Value(false));

    // A second block whose sum is 0 mod 256 is valid whatever its last byte; one step off is not.
    Bytes data(256, 0);
    // Bytes 130 and 255 both lie in the block that starts at 128, and 0x80 + 0x80 = 0x100 leaves 0
    // in the low byte. The 1 at index 200 further down makes the sum 0x101, which no longer does.
    data[130] = 0x80;
    data[255] = 0x80;
    EXPECT_EQ(decode_checksum(0x80, 128, data).display, "0x80 (Valid)");
    data[5] = 1;  // another block: no effect
    EXPECT_EQ(decode_checksum(0x80, 128, data).display, "0x80 (Valid)");
    data[200] = 1;
    const Decoded off = decode_checksum(0x80, 128, data);
    EXPECT_EQ(off.display, "0x80 (INVALID)");
    // The value is the stored byte, not the verdict. Whether the checksum is right can be read
    // from the display text.
    EXPECT_EQ(off.value, Value(0x80));
}

// --- Basic display parameters

TEST(VideoInput, DigitalDependsOnRevisionAnalogDoesNot) {
    struct Case {
        std::uint8_t byte;
        int revision;
        const char* display;
    };
    // At revision 4, 0xA5 is bit 7 for digital, 010 in bits 6-4 for 8 bits per color and 5 in the
    // low bits for DisplayPort. At revision 3 bit 0 alone counts, so 0xA5 is DFP compatible and
    // 0xA4 is not. A digital byte with depth and interface both 0 shows neither, but with an
    // interface set the zero depth appears as "Undefined". Analog bytes take their level from bits
    // 6-5 at both revisions.
    const Case cases[] = {
        {0x80, 3, "Digital"},
        {0x80, 4, "Digital"},
        {0xA5, 4, "Digital, 8 bits per color, DisplayPort"},
        {0x81, 3, "Digital (DFP 1.x compatible)"},
        {0x81, 4, "Digital, Undefined, DVI"},
        {0x8F, 4, "Digital, Undefined, Unknown"},
        {0xF6, 4, "Digital, Reserved, Unknown"},
        {0xA5, 3, "Digital (DFP 1.x compatible)"},
        {0xA4, 3, "Digital"},
        {0x0E, 3, "Analog, +0.7/-0.3 V"},
        {0x0E, 4, "Analog, +0.7/-0.3 V"},
        {0x20, 4, "Analog, +0.714/-0.286 V"},
        {0x40, 4, "Analog, +1.0/-0.4 V"},
        {0x7F, 4, "Analog, +0.7/0 V"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(decode_video_input(field_bytes<1>(Bytes{c.byte}), c.revision).display, c.display)
            << fmt::format("{:02X} rev {}", c.byte, c.revision);
}

TEST(VideoInput, RecordKeysPerCase) {
    // The keys depend on the byte: with depth and interface both 0, the record leaves them out and
    // does not store "Undefined". Readers of the record must cope with absent keys.
    EXPECT_EQ(decode_video_input(field_bytes<1>(Bytes{0x80}), 4).value, Value(Record{{"digital", true}}));
    EXPECT_EQ(decode_video_input(field_bytes<1>(Bytes{0x81}), 3).value,
              Value(Record{{"digital", true}, {"dfp_compatible", true}}));
    EXPECT_EQ(decode_video_input(field_bytes<1>(Bytes{0xA5}), 4).value,
              Value(Record{{"digital", true}, {"bit_depth", "8 bits per color"}, {"interface", "DisplayPort"}}));
    // 0x0E sets bits 3, 2 and 1: separate sync, composite sync and sync on green. Bit 4 (blank to
    // black) and bit 0 (serration) are clear. An analog record carries all of its flags, the false
    // ones too.
    EXPECT_EQ(decode_video_input(field_bytes<1>(Bytes{0x0E})).value, Value(Record{{"digital", false},
                                                                                  {"signal_level", "+0.7/-0.3 V"},
                                                                                  {"blank_to_black", false},
                                                                                  {"separate_sync", true},
                                                                                  {"composite_sync", true},
                                                                                  {"sync_on_green", true},
                                                                                  {"vsync_serrated", false}}));
}

TEST(ScreenSize, SizesAndAspectRatios) {
    struct Case {
        Bytes bytes;
        Value value;
        const char* display;
    };
    // With one byte at 0 the other is a ratio, not a length. Landscape is (byte + 99) / 100, so
    // 0x4F gives 178 / 100 = 1.78; portrait is 100 / (byte + 99), so 0x3D gives 100 / 160 = 0.625.
    // The two use different record keys, and neither is present when real sizes are.
    const std::vector<Case> cases = {
        {{0x00, 0x00}, Record{{"h_cm", 0}, {"v_cm", 0}}, "Not specified"},
        {{0x3C, 0x22}, Record{{"h_cm", 60}, {"v_cm", 34}}, "60 cm x 34 cm"},
        {{0x4F, 0x00}, Record{{"aspect_landscape", 1.78}}, "Aspect ratio 1.78 (landscape)"},
        {{0x00, 0x4F}, Record{{"aspect_portrait", 100.0 / 178}}, "Aspect ratio 0.56 (portrait)"},
        // Exactly 0.625: the tie goes to the even digit.
        {{0x00, 0x3D}, Record{{"aspect_portrait", 0.625}}, "Aspect ratio 0.62 (portrait)"},
        {{0xFF, 0x00}, Record{{"aspect_landscape", 3.54}}, "Aspect ratio 3.54 (landscape)"},
    };
    for (const Case& c : cases) {
        const Decoded d = decode_screen_size(field_bytes<2>(c.bytes));
        EXPECT_EQ(d.display, c.display);
        EXPECT_EQ(d.value, c.value) << c.display;
    }
    // The display text reads back as the same bytes.
    EXPECT_EQ(encode_screen_size(decode_screen_size(field_bytes<2>(Bytes{0x3C, 0x22})).display), (Bytes{0x3C, 0x22}));
}

TEST(Gamma, DecodesAndRoundsOnEncode) {
    // 0x78 is 120, and (120 + 100) / 100 = 2.20.
    EXPECT_EQ(decode_gamma(field_bytes<1>(Bytes{0x78})).display, "2.20");
    EXPECT_EQ(decode_gamma(field_bytes<1>(Bytes{0x78})).value, Value(2.2));
    EXPECT_EQ(decode_gamma(field_bytes<1>(Bytes{0x00})).display, "1.00");
    EXPECT_EQ(decode_gamma(field_bytes<1>(Bytes{0xFE})).display, "3.54");
    const Decoded ext = decode_gamma(field_bytes<1>(Bytes{0xFF}));
    EXPECT_EQ(ext.display, "Stored in extension block");
    // There is no gamma to give for FF, so the value is 0.0, a number that no other byte can
    // produce because the smallest of those is 1.00.
    EXPECT_EQ(ext.value, Value(0.0));
    // Every byte's text stores that byte again, FF's included.
    for (int b = 0; b < 256; ++b) {
        // The round trip goes through the two-decimal text, so both the rounding on display and
        // the nearest step on encoding have to agree for each byte.
        const Bytes byte{static_cast<std::uint8_t>(b)};
        EXPECT_EQ(encode_gamma(decode_gamma(field_bytes<1>(byte)).display), byte) << b;
    }
}

TEST(FeatureSupport, PowerModesAndFlags) {
    // 0x0A has bit 1 set for the preferred timing and 01 in bits 4-3 for display type 1. Neither
    // shows in the text, which lists the power modes of bits 7 to 5 alone.
    const Decoded d = decode_feature_support(field_bytes<1>(Bytes{0x0A}));
    EXPECT_EQ(d.display, "DPMS: None");
    EXPECT_EQ(d.value, Value(Record{{"dpms_standby", false},
                                    {"dpms_suspend", false},
                                    {"dpms_active_off", false},
                                    {"display_type", 1},
                                    {"srgb_default", false},
                                    {"preferred_timing", true},
                                    {"continuous_frequency", false}}));
    EXPECT_EQ(decode_feature_support(field_bytes<1>(Bytes{0xE0})).display, "DPMS: Standby, Suspend, Active-Off");
    EXPECT_EQ(decode_feature_support(field_bytes<1>(Bytes{0xA0})).display, "DPMS: Standby, Active-Off");
    // 0x5F sets bit 6 and the five low bits but neither bit 7 nor bit 5, so Suspend stands alone
    // however full the rest of the byte is.
    EXPECT_EQ(decode_feature_support(field_bytes<1>(Bytes{0x5F})).display, "DPMS: Suspend");
    // The fallback of -1 lies outside what two bits can hold, so a missing key cannot pass for a
    // stored type.
    EXPECT_EQ(decode_feature_support(field_bytes<1>(Bytes{0x18})).value.get_int("display_type", -1), 3);
}

// EDID 1.4 digital displays read bits 4-3 as their color encodings; analog
// ones, and EDID 1.3, as the display type, which shows nothing.
TEST(FeatureSupport, ColorEncodingsOfEdid14DigitalDisplays) {
    struct Case {
        std::uint8_t byte;
        int revision;
        bool digital;
        const char* display;
    };
    // RGB 4:4:4 is listed whatever the bits say; bit 3 adds YCrCb 4:4:4 and bit 4 adds YCrCb
    // 4:2:2. 0xB8 sets both, along with bits 7 and 5 for Standby and Active-Off. The last two rows
    // hold the same 0x18 and differ in one condition each, which shows that revision and digital
    // input are both needed.
    for (const Case& c : {Case{0x00, 4, true, "DPMS: None; Color encodings: RGB 4:4:4"},
                          Case{0x08, 4, true, "DPMS: None; Color encodings: RGB 4:4:4, YCrCb 4:4:4"},
                          Case{0x10, 4, true, "DPMS: None; Color encodings: RGB 4:4:4, YCrCb 4:2:2"},
                          Case{0xB8, 4, true,
                               "DPMS: Standby, Active-Off; Color encodings: RGB 4:4:4, YCrCb 4:4:4, "
                               "YCrCb 4:2:2"},
                          Case{0x18, 4, false, "DPMS: None"}, Case{0x18, 3, true, "DPMS: None"}}) {
        SCOPED_TRACE(c.display);
        const Decoded d = decode_feature_support(field_bytes<1>(Bytes{c.byte}), c.revision, c.digital);
        EXPECT_EQ(d.display, c.display);
        // The record gains its key under the same condition as the text, so callers can look for
        // the key and need not check the revision again.
        EXPECT_EQ(d.value.find("color_encodings") != nullptr, c.revision >= 4 && c.digital);
    }
}

TEST(Chromaticity, PacksLowBitsAndHighBytes) {
    // sRGB primaries as a panel stores them; white x is 320/1024 = 0.3125 exactly, a tie.
    const Bytes srgb{0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54};
    // Bytes 0 and 1 carry the lowest two bits of the coordinates, and the other eight bytes the
    // high bits. Red x is 0xA3 * 4 plus the top two bits of 0xEE: 163 * 4 + 3 = 655, and 655 /
    // 1024 = 0.640 when rounded.
    const Decoded d = decode_chromaticity(field_bytes<10>(srgb));
    EXPECT_EQ(d.display, "R(0.640,0.330) G(0.300,0.600) B(0.150,0.060) W(0.312,0.329)");
    // Exact comparison works for these reals because a whole number divided by 1024 has an exact
    // double.
    EXPECT_EQ(d.value.get_real("red_x", 0), (0xA3 * 4 + 3) / 1024.0);
    EXPECT_EQ(d.value.get_real("white_y", 0), (0x54 * 4 + 1) / 1024.0);
    // Four points with an x and a y each.
    EXPECT_EQ(d.value.as_record().size(), 8u);
}

TEST(Chromaticity, EveryCoordinatePrintsLikeExactThreeDecimals) {
    // 64/1024 = 0.0625 and 192/1024 = 0.1875 are exact ties: even digit.
    for (unsigned n = 0; n < 1024; ++n) {
        // A fresh zeroed block for each n keeps blue x at 0.000, as the expected text requires.
        // The ten bits of n are then split, so n = 1023 gives 0x30 in byte 1 and 0xFF in byte 7.
        Bytes b(10, 0);
        b[1] = static_cast<std::uint8_t>((n & 3) << 4);  // blue y low bits
        b[7] = static_cast<std::uint8_t>(n >> 2);        // blue y high bits
        const Decoded d = decode_chromaticity(field_bytes<10>(b));
        // fmt rounds the double as it stands, and n / 1024 is exact, so this text is the correctly
        // rounded one to hold the decoder against.
        const std::string expected = fmt::format("B(0.000,{:.3f})", n / 1024.0);
        ASSERT_NE(d.display.find(expected), std::string::npos) << n << ": " << d.display;
        ASSERT_EQ(d.value.get_real("blue_y", -1), n / 1024.0);
    }
    Bytes b(10, 0);
    // The high byte is worth four steps each: 16 * 4 = 64 and 48 * 4 = 192, with both low bits
    // left at 0. The ties go in opposite directions, 0.0625 down to 0.062 and 0.1875 up to 0.188.
    b[2] = 16;  // red x = 64
    b[3] = 48;  // red y = 192
    EXPECT_EQ(decode_chromaticity(field_bytes<10>(b)).display.substr(0, 13), "R(0.062,0.188");
}

// --- Timings

TEST(EstablishedTimings, NamesInBitOrder) {
    // Names are listed from bit 7 of the first byte downward. 0x20 is bit 5, the third place, and
    // 0x08 in the second byte is bit 3, the thirteenth.
    Decoded d = decode_established_timings(field_bytes<3>(Bytes{0x20, 0x08, 0x00}));
    EXPECT_EQ(d.display, "2 timing(s)");
    EXPECT_EQ(d.value, Value(std::vector<std::string>{"640x480 @ 60 Hz (VGA)", "1024x768 @ 60 Hz"}));

    d = decode_established_timings(field_bytes<3>(Bytes{0, 0, 0}));
    EXPECT_EQ(d.display, "None");
    EXPECT_TRUE(d.value.as_text_list().empty());

    d = decode_established_timings(field_bytes<3>(Bytes{0, 0, 0x01}));
    EXPECT_EQ(d.value, Value(std::vector<std::string>{"Manufacturer-specific (byte 37 bit 0)"}));

    d = decode_established_timings(field_bytes<3>(Bytes{0xFF, 0xFF, 0xFF}));
    const auto& all = d.value.as_text_list();
    // Stops here on a wrong count, since the lines below index up to 23.
    ASSERT_EQ(all.size(), 24u);
    EXPECT_EQ(d.display, "24 timing(s)");
    for (std::size_t i = 0; i < established_timings().size(); ++i) EXPECT_EQ(all[i], established_timings()[i].name);
    // Index 16 is bit 7 of the third byte, the last place with a name of its own. Indexes 17 to 23
    // are its bits 6 to 0, named by byte and bit.
    EXPECT_EQ(all[16], "1152x870 @ 75 Hz (Apple Macintosh II)");
    EXPECT_EQ(all[17], "Manufacturer-specific (byte 37 bit 6)");
    EXPECT_EQ(all[23], "Manufacturer-specific (byte 37 bit 0)");
}

TEST(StandardTiming, DecodesEntries) {
    struct Case {
        Bytes bytes;
        const char* display;
    };
    // Width is (byte 0 + 31) * 8 and the height follows from the aspect ratio, rounded down: 0x8C
    // gives 1368, and 1368 * 9 / 16 = 769.5 becomes 769. The unused mark is the exact pair 01 01:
    // 01 00 is an ordinary 256x160 timing, and so is 00 00 with 31 * 8 = 248.
    const std::vector<Case> cases = {
        {{0xD1, 0xC0}, "1920x1080 @ 60 Hz (16:9)"},
        {{0x81, 0x80}, "1280x1024 @ 60 Hz (5:4)"},
        {{0x01, 0x01}, "Unused"},
        {{0x00, 0x00}, "248x155 @ 60 Hz (16:10)"},
        {{0x8C, 0xC0}, "1368x769 @ 60 Hz (16:9)"},
        {{0x8B, 0xC0}, "1360x765 @ 60 Hz (16:9)"},
        {{0x61, 0x4A}, "1024x768 @ 70 Hz (4:3)"},
        {{0xFF, 0xFF}, "2288x1287 @ 123 Hz (16:9)"},
        {{0x01, 0x00}, "256x160 @ 60 Hz (16:10)"},
    };
    for (const Case& c : cases) EXPECT_EQ(decode_standard_timing(field_bytes<2>(c.bytes)).display, c.display);
    // An unused slot has no value at all, which tells it apart from a decoded record.
    EXPECT_TRUE(decode_standard_timing(field_bytes<2>(Bytes{0x01, 0x01})).value.is_nothing());
    EXPECT_EQ(decode_standard_timing(field_bytes<2>(Bytes{0x81, 0x8F})).value,
              Value(Record{{"h_pixels", 1280}, {"v_pixels", 1024}, {"refresh", 75}, {"aspect", "5:4"}}));
}

// Every slot the encoder may write, typed back as the field shows it, stores
// the same two bytes.
TEST(StandardTiming, OwnDisplayTextReadsBack) {
    for (unsigned first = 0x02; first <= 0xFF; ++first)
        for (unsigned aspect = 0; aspect < 4; ++aspect)
            for (unsigned rate : {0u, 15u, 63u}) {
                const Bytes b{static_cast<std::uint8_t>(first), static_cast<std::uint8_t>(aspect << 6 | rate)};
                const Decoded d = decode_standard_timing(field_bytes<2>(b));
                EXPECT_EQ(encode_standard_timing(d.display), b) << d.display;
            }
    EXPECT_EQ(encode_standard_timing("Unused"), (Bytes{0x01, 0x01}));
}

// --- Detailed timing descriptor

const Bytes DTD_1080P{0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                      0x2C, 0x45, 0x00, 0x0F, 0x28, 0x21, 0x00, 0x00, 0x1E};

TEST(DetailedTiming, DecodesEveryField) {
    // The clock is stored low byte first in units of 10 kHz: 0x3A02 = 14850 is 148.50 MHz. Sizes
    // take their high bits from a shared byte: 0x80 with the upper half of 0x71 is 0x780 = 1920,
    // and 0x18 with the lower half is 0x118 = 280. The rate is 148500000 / (2200 * 1125) = 60 Hz.
    const Decoded d = decode_detailed_timing(field_bytes<18>(DTD_1080P));
    EXPECT_EQ(d.display, "1920x1080p @ 60.00 Hz, 148.50 MHz");
    EXPECT_EQ(d.value, Value(Record{{"pixel_clock_khz", 148500},
                                    {"h_active", 1920},
                                    {"h_blank", 280},
                                    {"v_active", 1080},
                                    {"v_blank", 45},
                                    {"h_sync_offset", 88},
                                    {"h_sync_width", 44},
                                    {"v_sync_offset", 4},
                                    {"v_sync_width", 5},
                                    {"h_image_mm", 527},
                                    {"v_image_mm", 296},
                                    {"h_border", 0},
                                    {"v_border", 0},
                                    {"interlaced", false},
                                    {"refresh_hz", 60.0}}));
    // Encoding the same numbers must give back the same 18 bytes, including the flag byte 0x1E at
    // the end, which comes from the defaults for the arguments left out here.
    EXPECT_EQ(encode_detailed_timing(148.5, 1920, 280, 1080, 45, 88, 44, 4, 5, 527, 296), DTD_1080P);
}

TEST(DetailedTiming, ClockRoundsTiesToEven) {
    // 25.175 * 100 is exactly 2517.5 and 100.005 * 100 exactly 10000.5.
    const Bytes vga = encode_detailed_timing(25.175, 640, 160, 480, 45, 16, 96, 10, 2, 0, 0);
    // 2517.5 goes up to 2518 and 10000.5 below goes down to 10000. It takes both cases to tell
    // ties-to-even from plain rounding up or down.
    EXPECT_EQ(vga[0] | (vga[1] << 8), 2518);
    // The text shows what was stored, not what was asked for: 25.18 MHz, and 25180000 / (800 *
    // 525) = 59.95 Hz.
    EXPECT_EQ(decode_detailed_timing(field_bytes<18>(vga)).display, "640x480p @ 59.95 Hz, 25.18 MHz");
    const Bytes b = encode_detailed_timing(100.005, 1, 1, 1, 1, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(b[0] | (b[1] << 8), 10000);
}

TEST(DetailedTiming, InterlacedFlagAndFieldRate) {
    const Bytes b = encode_detailed_timing(74.25, 1920, 280, 540, 22, 88, 44, 2, 5, 0, 0, 0, 0, true);
    EXPECT_EQ(b[17], 0x9E);
    const Decoded d = decode_detailed_timing(field_bytes<18>(b));
    // Shown as its frame: twice the field's lines, at the field rate that
    // counts each field's half line (74.25 MHz / (2200 x 562.5)).
    EXPECT_EQ(d.display, "1920x1080i @ 60.00 Hz, 74.25 MHz");
    EXPECT_TRUE(d.value.get_bool("interlaced", false));
}

TEST(DetailedTiming, ZeroClockAndZeroTotals) {
    Bytes zero = DTD_1080P;
    // A zero clock makes the decoder give an empty record, although the other sixteen bytes still
    // hold a full timing. Code that reads the record has to expect missing keys in this case.
    zero[0] = zero[1] = 0;
    const Decoded z = decode_detailed_timing(field_bytes<18>(zero));
    EXPECT_EQ(z.display, "Invalid (pixel clock = 0)");
    EXPECT_TRUE(z.value.as_record().empty());

    Bytes empty(18, 0);
    // A clock of 1 is 10 kHz, just enough to get past the zero-clock case. The totals are then 0
    // and cannot be divided by, so the rate is set to 0.
    empty[0] = 1;
    const Decoded e = decode_detailed_timing(field_bytes<18>(empty));
    EXPECT_EQ(e.display, "0x0p @ 0.00 Hz, 0.01 MHz");
    EXPECT_EQ(*e.value.find("refresh_hz"), Value(0));  // the integer 0, not a real
}

TEST(DetailedTiming, FieldsRoundTripAtFullWidthAndWrapAbove) {
    // Each size is at or just under the limit of its field: 16 bits for the clock (65535 * 10
    // kHz), 12 for active, blanking and image sizes, 10 and 6 for the horizontal and vertical sync
    // numbers, 8 for the borders. Neighbouring fields get different values, so two that were
    // swapped would show.
    const Bytes b = encode_detailed_timing(655.35, 4095, 4094, 4093, 4092, 1023, 1022, 63, 62, 4091, 4090, 255, 254);
    const Value v = decode_detailed_timing(field_bytes<18>(b)).value;
    EXPECT_EQ(v.get_int("pixel_clock_khz", 0), 655350);
    EXPECT_EQ(v.get_int("h_active", 0), 4095);
    EXPECT_EQ(v.get_int("h_blank", 0), 4094);
    EXPECT_EQ(v.get_int("v_active", 0), 4093);
    EXPECT_EQ(v.get_int("v_blank", 0), 4092);
    EXPECT_EQ(v.get_int("h_sync_offset", 0), 1023);
    EXPECT_EQ(v.get_int("h_sync_width", 0), 1022);
    EXPECT_EQ(v.get_int("v_sync_offset", 0), 63);
    EXPECT_EQ(v.get_int("v_sync_width", 0), 62);
    EXPECT_EQ(v.get_int("h_image_mm", 0), 4091);
    EXPECT_EQ(v.get_int("v_image_mm", 0), 4090);
    EXPECT_EQ(v.get_int("h_border", 0), 255);
    EXPECT_EQ(v.get_int("v_border", 0), 254);

    // Bits above a field's width are dropped; the clock wraps at 16 bits.
    const Value w = decode_detailed_timing(field_bytes<18>(encode_detailed_timing(655.37, 4096 + 7, 0, 64, 0, 1024 + 3,
                                                                                  0, 64 + 2, 0, 0, 0)))
                        .value;
    // 655.37 MHz is 65537 units, and 65537 - 65536 = 1 unit is 10 kHz. In the same way 4096 + 7
    // keeps 7, 1024 + 3 keeps 3 and 64 + 2 keeps 2. The encoder does not refuse such numbers, so
    // callers must check the ranges first.
    EXPECT_EQ(w.get_int("pixel_clock_khz", 0), 10);
    EXPECT_EQ(w.get_int("h_active", 0), 7);
    EXPECT_EQ(w.get_int("v_active", 0), 64);
    EXPECT_EQ(w.get_int("h_sync_offset", 0), 3);
    EXPECT_EQ(w.get_int("v_sync_offset", 0), 2);
}

// A timing's own rule, which the dialog and vantrel-cli both refuse by: an
// active size, and sync inside the blanking, in each direction.
TEST(NewTimingRule, RefusesAnImpossibleTimingSayingWhy) {
    struct Case {
        std::vector<std::pair<const char*, int>> fields;
        const char* reason;  // nullptr: possible
    };
    const Case cases[] = {
        {{}, nullptr},
        {{{"h_sync_offset", 236}}, nullptr},  // 236 + 44 is the whole blanking of 280
        {{{"v_sync_offset", 40}}, nullptr},   // 40 + 5 is the whole blanking of 45
        {{{"h_sync_offset", 0}, {"h_sync_width", 0}, {"h_blank", 0}}, nullptr},
        {{{"h_active", 0}, {"v_active", 0}}, "horizontal active is 0 pixels: a timing shows at least 1"},
        {{{"v_active", 0}}, "vertical active is 0 lines: a timing shows at least 1"},
        {{{"h_sync_offset", 237}}, "horizontal sync offset 237 plus sync width 44 run past the blanking of 280 pixels"},
        {{{"h_blank", 160}, {"h_sync_offset", 200}},
         "horizontal sync offset 200 plus sync width 44 run past the blanking of 160 pixels"},
        {{{"v_sync_width", 42}}, "vertical sync offset 4 plus sync width 42 run past the blanking of 45 lines"},
        {{{"v_blank", 0}}, "vertical sync offset 4 plus sync width 5 run past the blanking of 0 lines"},
    };
    for (const Case& c : cases) {
        NewTiming t;
        for (const auto& [key, value] : c.fields) t[key] = value;
        const std::optional<std::string> why = impossible_timing_reason(t);
        if (c.reason == nullptr)
            EXPECT_FALSE(why.has_value()) << *why;
        else
            EXPECT_EQ(why.value_or("possible"), c.reason);
    }
    NewTiming interlaced;
    interlaced.interlaced = true;
    interlaced["v_active"] = 0;
    EXPECT_TRUE(impossible_timing_reason(interlaced).has_value());
}

// --- Display descriptors

Bytes descriptor(std::uint8_t tag, std::initializer_list<std::uint8_t> payload) {
    // The first three bytes stay 0, as in a descriptor that is no timing. The tag goes into byte
    // 3, byte 4 stays 0 and the payload starts at byte 5. The copy has no bounds check, so at most
    // 13 payload bytes may be passed.
    Bytes b(18, 0);
    b[3] = tag;
    std::copy(payload.begin(), payload.end(), b.begin() + 5);
    return b;
}

// A text is its bytes before the 0x0A that ends it, blanks included, so the
// tree shows what the bytes hold and the encoder, given what the tree shows,
// writes the same bytes back.
TEST(DisplayDescriptor, TextsAreTheirBytesBeforeTheLineFeed) {
    struct Case {
        std::uint8_t tag;
        std::string payload;  // 13 bytes
        std::string text;
        bool conforming;  // 0x0A and 0x20 padding, or 13 characters: the encoder writes it
    };
    const Case cases[] = {
        {0xFC, "DELL U2720\n  ", "DELL U2720", true},
        {0xFC, " A \n         ", " A ", true},
        {0xFE, "  ABC  \n     ", "  ABC  ", true},
        {0xFF, "ABCDEFGHIJKLM", "ABCDEFGHIJKLM", true},
        {0xFC, "\n            ", "", true},
        // Control characters and NUL are characters of the text.
        {0xFF, std::string("\x09\x1C A\0B\x1F\x0D\n    ", 13), std::string("\x09\x1C A\0B\x1F\x0D", 8), true},
        // Without 0x0A the text has 13 characters, trailing blanks too; a
        // trailing run of 0x00 is padding.
        {0xFC, "ABC          ", "ABC          ", true},
        {0xFC, std::string("ABC\0\0\0\0\0\0\0\0\0\0", 13), "ABC", false},
        // What follows the 0x0A is padding, whatever it holds.
        {0xFE, "AB\nCD        ", "AB", false},
        // A byte above 7F as \xNN, and a backslash that would read as one as \x5C.
        {0xFE, "x\x80\xFFy\n        ", "x\\x80\\xFFy", true},
        {0xFC, "a\\x41\\ \\xg\n  ", "a\\x5Cx41\\ \\xg", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Bytes slot(18, 0);
        slot[3] = c.tag;
        std::copy(c.payload.begin(), c.payload.end(), slot.begin() + 5);
        const DisplayDescriptor d = decode_display_descriptor(field_bytes<18>(slot));
        EXPECT_EQ(d.display, c.text);
        EXPECT_EQ(d.value, Value(c.text));
        if (c.conforming) {
            EXPECT_EQ(encode_display_text(d.display), text_payload(c.payload));
        }
    }
    EXPECT_EQ(decode_display_descriptor(field_bytes<18>(descriptor(0xFC, {'D', 'E', 'L', 'L', 0x0A}))).type_name,
              "Monitor Name");
    EXPECT_EQ(decode_display_descriptor(field_bytes<18>(descriptor(0xFF, {'A', 0x0A}))).type_name,
              "Monitor Serial Number");
    EXPECT_EQ(decode_display_descriptor(field_bytes<18>(descriptor(0xFE, {'x', 0x0A}))).type_name, "Unspecified Text");
}

// EDID 1.4 offset flags in byte 4 add 255 to the rates they name; EDID 1.3
// reads byte 4 as reserved, and 01 adds nothing.
TEST(DisplayDescriptor, RangeLimitOffsetsOfEdid14) {
    struct Case {
        std::uint8_t flags;
        int revision;
        const char* display;
    };
    // Bits 1-0 belong to the vertical rates and bits 3-2 to the horizontal ones. 10 raises the
    // maximum alone (105 + 255 = 360), and 11 raises the minimum as well (48 + 255 = 303). 0x05 is
    // 01 in both pairs. 0x0A would raise both maximums, but at revision 3 it changes nothing. The
    // clock of 60 * 10 = 600 MHz is the same throughout.
    for (const Case& c : {Case{0x02, 4, "V: 48-360 Hz, H: 30-160 kHz, Max: 600 MHz"},
                          Case{0x03, 4, "V: 303-360 Hz, H: 30-160 kHz, Max: 600 MHz"},
                          Case{0x08, 4, "V: 48-105 Hz, H: 30-415 kHz, Max: 600 MHz"},
                          Case{0x0F, 4, "V: 303-360 Hz, H: 285-415 kHz, Max: 600 MHz"},
                          Case{0x05, 4, "V: 48-105 Hz, H: 30-160 kHz, Max: 600 MHz"},
                          Case{0x0A, 3, "V: 48-105 Hz, H: 30-160 kHz, Max: 600 MHz"}}) {
        SCOPED_TRACE(c.flags);
        Bytes d = descriptor(0xFD, {48, 105, 30, 160, 60});
        // Byte 4 lies in front of the payload, so descriptor() cannot set it and it is written
        // afterwards.
        d[4] = c.flags;
        const DisplayDescriptor range = decode_display_descriptor(field_bytes<18>(d), c.revision);
        EXPECT_EQ(range.display, c.display);
    }
    // The 360 Hz monitor of the real EDIDs: byte 4 is 02, byte 6 is 105.
    Bytes d = descriptor(0xFD, {48, 105, 30, 160, 60});
    d[4] = 0x02;
    // Reads the number itself, so the offset is known to be in the limits and not added just for
    // the text. 360 is more than a byte can hold, so the fields must be wider than the stored
    // bytes.
    EXPECT_EQ(read_range_limits(field_bytes<18>(d), 4).max_v_hz, 360);
}

TEST(DisplayDescriptor, RangeLimitsDummyAndTagged) {
    // No revision is passed here, and byte 4 is 0, so the rates are the bytes as stored: 0x38 is
    // 56. The clock counts in steps of 10 MHz, so 0x11 = 17 means 170.
    const DisplayDescriptor range =
        decode_display_descriptor(field_bytes<18>(descriptor(0xFD, {0x38, 0x4C, 0x1E, 0x53, 0x11})));
    EXPECT_EQ(range.type_name, "Monitor Range Limits");
    EXPECT_EQ(range.display, "V: 56-76 Hz, H: 30-83 kHz, Max: 170 MHz");
    EXPECT_EQ(
        range.value,
        Value(Record{
            {"min_v_hz", 56}, {"max_v_hz", 76}, {"min_h_khz", 30}, {"max_h_khz", 83}, {"max_pixel_clock_mhz", 170}}));
    // Without offsets 255 is the highest rate a byte can give, and the clock ends at 255 * 10 =
    // 2550 MHz.
    EXPECT_EQ(format_range_limits(
                  Value(_decode_range_limits(field_bytes<18>(descriptor(0xFD, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF}))))),
              "V: 255-255 Hz, H: 255-255 kHz, Max: 2550 MHz");

    const DisplayDescriptor dummy = decode_display_descriptor(field_bytes<18>(descriptor(0x10, {})));
    EXPECT_EQ(dummy.type_name, "Dummy Descriptor");
    EXPECT_TRUE(dummy.value.is_nothing());
    EXPECT_EQ(dummy.display, "");

    // A tag with a name but no decoded content repeats its name as the display text. Its value is
    // the raw 13-byte payload, so index 1 is byte 6 of the slot.
    const DisplayDescriptor et3 = decode_display_descriptor(field_bytes<18>(descriptor(0xF7, {0x0A, 0xF0})));
    EXPECT_EQ(et3.type_name, "Established Timings III");
    EXPECT_EQ(et3.display, "Established Timings III");
    ASSERT_EQ(et3.value.as_bytes().size(), 13u);
    EXPECT_EQ(et3.value.as_bytes()[1], 0xF0);

    // An all-zero slot is not treated as empty: tag 0 falls under the unknown ones, which show the
    // tag in hex and keep the payload.
    const DisplayDescriptor zero = decode_display_descriptor(field_bytes<18>(Bytes(18, 0)));
    EXPECT_EQ(zero.type_name, "Unknown Descriptor (0x00)");
    EXPECT_EQ(zero.display, "Tag 0x00");
    EXPECT_EQ(zero.value, Value(Bytes(13, 0)));
    // 0xFB and 0xFA have a description sentence of their own, as checked below, but no type name
    // here. The two lookups do not cover the same tags.
    EXPECT_EQ(decode_display_descriptor(field_bytes<18>(descriptor(0xFB, {}))).type_name, "Unknown Descriptor (0xFB)");
    EXPECT_EQ(decode_display_descriptor(field_bytes<18>(descriptor(0xFA, {}))).display, "Tag 0xFA");
}

TEST(DisplayDescriptor, SentencePerTag) {
    EXPECT_EQ(_get_descriptor_description(0xFF), "Contains the monitor's serial number as ASCII text.");
    EXPECT_EQ(_get_descriptor_description(0xFE), "Unspecified ASCII text string.");
    EXPECT_EQ(_get_descriptor_description(0xFD),
              "Specifies the monitor's supported frequency ranges and maximum pixel clock.");
    EXPECT_EQ(_get_descriptor_description(0xFC), "Contains the monitor's name as ASCII text (up to 13 characters).");
    EXPECT_EQ(_get_descriptor_description(0xFB), "Additional white point data.");
    EXPECT_EQ(_get_descriptor_description(0xFA), "Additional standard timing identifiers.");
    EXPECT_EQ(_get_descriptor_description(0xF7), "Established Timings III - additional standard VESA timings.");
    EXPECT_EQ(_get_descriptor_description(0x10), "Dummy descriptor used as a placeholder.");
    // 0x00 and 0xF9 share the fallback sentence for tags without an entry, so a tag added later
    // changes its text from this one.
    EXPECT_EQ(_get_descriptor_description(0x00), "Manufacturer-defined descriptor.");
    EXPECT_EQ(_get_descriptor_description(0xF9), "Manufacturer-defined descriptor.");
}

TEST(TextEncoder, KeepsSlotHeaderCapturedAtCreation) {
    Bytes slot = descriptor(0xFE, {'o', 'l', 'd'});
    slot[4] = 0x07;  // an odd reserved byte is kept as it was
    // The encoder is tied to one tag and one slot: it takes the header bytes now and later
    // combines them with each text it is given.
    const Encoder encode = make_text_encoder(0xFE, field_bytes<18>(slot));
    slot.assign(18, 0xAA);  // the encoder holds its own copy
    const Bytes out = encode("Hi");
    ASSERT_EQ(out.size(), 18u);
    // The header must come out unchanged around the new text: three zeros, the tag and the
    // reserved byte 4.
    EXPECT_EQ(Bytes(out.begin(), out.begin() + 5), (Bytes{0, 0, 0, 0xFE, 0x07}));
    // The payload is the same as that of the plain text encoder, so the limit of 13 characters,
    // the line feed and the padding follow one set of rules.
    EXPECT_EQ(Bytes(out.begin() + 5, out.end()), encode_display_text("Hi"));
    // A refusal from the text rules passes through to the caller, and no slot is returned.
    EXPECT_THROW(encode("\u00FC"), InvalidValue);
}

}  // namespace
