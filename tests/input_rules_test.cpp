#include "input_rules.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "test_support.h"

using namespace vantrel;
using vantrel::testing::read_bytes;
namespace fs = std::filesystem;

namespace {

const std::string BAD_DATA = "Invalid hex data. Only hex characters (0-9, A-F) are accepted.";
const std::string ODD = "Hex string must have an even number of characters.";
const std::string TOO_SHORT = "Data is too short to be a valid EDID (need at least 128 bytes).";

std::string bad_byte(std::string_view piece) {
    return "Invalid hex byte: '" + std::string(piece) + "'\nEach byte should be 1-2 hex characters (0-FF).";
}

// 128 bytes 00, 01, ..., 7F written with `sep` between them and `prefix` before each.
std::string hex_bytes(std::string_view sep, std::string_view prefix = "", std::size_t count = 128) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i) {
        if (i) s += sep;
        s += prefix;
        s += fmt::format("{:02X}", i & 0xFF);
    }
    return s;
}

Bytes counting_bytes(std::size_t count = 128) {
    Bytes b(count);
    for (std::size_t i = 0; i < count; ++i) b[i] = static_cast<std::uint8_t>(i);
    return b;
}

std::string message_of(const InputResult& r) {
    const auto* e = std::get_if<InputError>(&r);
    return e ? e->message : std::string("<loaded>");
}

std::span<const std::uint8_t> as_bytes(std::string_view s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct HexCase {
    const char* label;
    std::string text;
    std::string message;  // empty when the text loads as counting_bytes()
};

class HexParse : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexParse, LoadsOrGivesTheFirstBrokenRule) {
    const HexCase& c = GetParam();
    const InputResult r = parse_hex_text(c.text);
    if (c.message.empty()) {
        ASSERT_TRUE(std::holds_alternative<Bytes>(r)) << message_of(r);
        EXPECT_EQ(std::get<Bytes>(r), counting_bytes());
    } else {
        EXPECT_EQ(message_of(r), c.message);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HexParse,
    ::testing::Values(
        HexCase{"blanks", hex_bytes(" "), ""}, HexCase{"commas", hex_bytes(","), ""},
        HexCase{"semicolons", hex_bytes(";"), ""}, HexCase{"mixture", hex_bytes(", ;\t\n"), ""},
        HexCase{"prefixes", hex_bytes(", ", "0x"), ""}, HexCase{"upper prefixes", hex_bytes(" ", "0X"), ""},
        HexCase{"unicode spaces", "\u3000" + hex_bytes("\u00A0") + "\u2029", ""},
        HexCase{"unbroken run", hex_bytes(""), ""},
        HexCase{"one digit pieces", "0,1,2,3,4,5,6,7,8,9,a,b,c,D,E,F," + hex_bytes(",").substr(16 * 3), ""},
        HexCase{"empty pieces", ",;;" + hex_bytes(",,") + ";", ""},
        HexCase{"254 digits", hex_bytes("", "", 127), TOO_SHORT}, HexCase{"257 digits", hex_bytes("") + "0", ODD},
        HexCase{"empty", "  \n ", TOO_SHORT}, HexCase{"colons", hex_bytes(":"), BAD_DATA},
        HexCase{"prefixed unbroken run", "0x" + hex_bytes(""), bad_byte(hex_bytes("").substr(0, 64) + "\u2026")},
        HexCase{"three digits", hex_bytes(" ") + " 123", bad_byte("123")},
        HexCase{"non-ascii piece", "00 \u00E9 11", bad_byte("\u00E9")},
        HexCase{"fullwidth digit", "00 \uFF11", bad_byte("\uFF11")},
        HexCase{"replacement char in run", hex_bytes("") + "\uFFFD", BAD_DATA}),
    [](const auto& p) {
        std::string name;
        for (char ch : std::string(p.param.label))
            if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
        return name;
    });

// A pasted megabyte-long bad piece once went whole into the message box,
// which then took most of a minute to lay out and stood thousands of pixels
// wide: pieces are quoted up to 64 characters, longer ones cut there with an
// ellipsis, and control characters show as \xNN instead of cutting the text.
TEST(HexParse, QuotesAReadablePieceOfABadOne) {
    const std::string whole(64, 'g');
    EXPECT_EQ(message_of(parse_hex_text("00 " + whole)), bad_byte(whole));
    EXPECT_EQ(message_of(parse_hex_text("00 " + whole + "g")), bad_byte(whole + "\u2026"));
    std::string accents;
    for (int i = 0; i < 2'500'000; ++i) accents += "\u00E9";  // 5 MB, two bytes a character
    std::string first;
    for (int i = 0; i < 64; ++i) first += "\u00E9";
    EXPECT_EQ(message_of(parse_hex_text("00, " + accents + ", 11")), bad_byte(first + "\u2026"));
    // A binary EDID under a text name: the header's NUL and FF bytes.
    EXPECT_EQ(message_of(parse_hex_text(std::string("\0\xFF\xFF 00", 6))), bad_byte("\\x00\uFFFD\uFFFD"));
}

TEST(HexParse, ReadsSingleDigitsAsPaddedBytesHighHalfFirst) {
    const InputResult r = parse_hex_text("0,ff,ff," + hex_bytes(","));
    ASSERT_TRUE(std::holds_alternative<Bytes>(r));
    const Bytes& b = std::get<Bytes>(r);
    ASSERT_EQ(b.size(), 131u);
    EXPECT_EQ(b[0], 0x00);
    EXPECT_EQ(b[1], 0xFF);
    EXPECT_EQ(b[2], 0xFF);
    EXPECT_EQ(b[3 + 0x7A], 0x7A);
}

TEST(HexLine, FollowsTheDumpLineRule) {
    struct Case {
        std::string line;
        bool hex;
    };
    const Case cases[] = {
        {"00 FF FF FF FF FF FF 00", true},
        {"  00\tff  ", true},
        {"00\u00A0FF\u3000", true},
        {"00  \x1F FF", true},
        {"00", false},           // a single pair
        {"0000: 00 FF", false},  // address column
        {"00, FF", false},
        {"000 FF", false},
        {"00 FFF", false},
        {"00 F", false},
        {"0x00 0xFF", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(is_hex_line(c.line), c.hex) << '"' << c.line << '"';
}

TEST(TextDump, KeepsOnlyHexLinesAtEveryLineBreak) {
    const char* breaks[] = {"\n", "\r", "\r\n", "\v", "\f", "\x1C", "\x1D", "\x1E", "\u0085", "\u2028", "\u2029"};
    for (const char* brk : breaks) {
        const std::string text = std::string("Dump of 2 lines:") + brk + " 00 11 " + brk + "22 33" + brk + "end";
        EXPECT_EQ(filter_text_dump(text), "00 11 22 33") << "break " << ::testing::PrintToString(brk);
    }
    // Neither U+00A0 nor 0x1F breaks a line, so this is one prose line and the text stays as it was.
    for (const std::string text : {"Dump:\u00A000 11",
                                   "Dump:\x1F"
                                   "00 11"})
        EXPECT_EQ(filter_text_dump(text), text);
}

TEST(XmlBlocks, JoinsBlockElementsInFileOrder) {
    EXPECT_EQ(scan_xml_blocks("<EDID>\n<BLOCK1>cdEF</BLOCK1>\n <BLOCK0>00ab</BLOCK12> </EDID>"), "cdEF00ab");
    EXPECT_EQ(scan_xml_blocks("<BLOCK<BLOCK3>AB</BLOCK3>>"), "AB");
    for (const char* none :
         {"<block0>00FF</block0>", "<BLOCK0>00\nFF</BLOCK0>", "<BLOCK0>00 FF</BLOCK0>", "<BLOCK>00FF</BLOCK>",
          "<BLOCK0></BLOCK0>", "<BLOCK0>00FF</BLOCK0", "<BLOCK0>0G</BLOCK0>", "<BLOCK0 >00</BLOCK0>", ""})
        EXPECT_EQ(scan_xml_blocks(none), std::nullopt) << none;
}

TEST(Routing, TakesTheExtensionOfTheLastComponent) {
    struct Case {
        const char* path;
        const char* ext;
        InputFormat format;
    };
    const Case cases[] = {
        {"a.xml", ".xml", InputFormat::xml},
        {"/x/A.XML", ".xml", InputFormat::xml},
        {"dump.Txt", ".txt", InputFormat::text_hex},
        {"m.tar.EDID", ".edid", InputFormat::text_hex},
        {".edid", "", InputFormat::binary},
        {"..edid", "", InputFormat::binary},
        {"dir/.hidden.txt", ".txt", InputFormat::text_hex},
        {"dir.txt/edid", "", InputFormat::binary},
        {"monitor.bin", ".bin", InputFormat::binary},
        {"trailing.", ".", InputFormat::binary},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(file_extension(c.path), c.ext) << c.path;
        EXPECT_EQ(route_by_extension(c.path), c.format) << c.path;
    }
    EXPECT_EQ(file_name_of("/a/b/mon.bin"), "mon.bin");
    EXPECT_EQ(file_name_of("mon.bin"), "mon.bin");
}

TEST(ReadEdidInput, BinaryNeedsOneWholeBlock) {
    EXPECT_EQ(message_of(read_edid_input("x.bin", Bytes(127, 0))), MSG_FILE_TOO_SMALL);
    const Bytes odd = counting_bytes(300);
    EXPECT_EQ(std::get<Bytes>(read_edid_input("noext", odd)), odd);
}

TEST(ReadEdidInput, TextWithoutHexDigitsFallsBackToBinary) {
    const Bytes binary(200, 0xFF);  // decodes to U+FFFD only
    EXPECT_EQ(std::get<Bytes>(read_edid_input("raw.edid", binary)), binary);
    EXPECT_EQ(message_of(read_edid_input("raw.txt", Bytes(100, 0))), MSG_FILE_TOO_SMALL);
}

TEST(ReadEdidInput, TextRefusesBinaryWithHexDigitsAndAddressColumns) {
    const Bytes sample = read_bytes(fs::path(VANTREL_SAMPLES_DIR) / "office27-dp.bin");
    EXPECT_THAT(message_of(read_edid_input("office.edid", sample)),
                ::testing::AnyOf(::testing::StartsWith("Invalid hex byte: '"), BAD_DATA, ODD, TOO_SHORT));

    std::string dump;
    for (int row = 0; row < 8; ++row)
        dump += fmt::format("{:04X}: {}\n", row * 16, hex_bytes(" ").substr(row * 48, 47));
    EXPECT_EQ(message_of(read_edid_input("a.txt", as_bytes(dump))), bad_byte("0000:"));
}

TEST(ReadEdidInput, XmlNeedsBlocks) {
    EXPECT_EQ(message_of(read_edid_input("a.xml", as_bytes("<edid><block0>00FF</block0></edid>"))), MSG_NO_XML_BLOCKS);
    EXPECT_EQ(message_of(read_edid_input("a.XML", as_bytes("<BLOCK0>00FF</BLOCK0>"))), TOO_SHORT);
}

TEST(ReadEdidInput, SampleTextAndXmlGiveTheBinaryBytes) {
    const fs::path dir = VANTREL_SAMPLES_DIR;
    const Bytes bin = read_bytes(dir / "office27-dp.bin");
    ASSERT_EQ(bin.size(), 256u);
    for (const char* name : {"office27-dp.txt", "office27-dp.xml"}) {
        const InputResult r = read_edid_input(name, read_bytes(dir / name));
        ASSERT_TRUE(std::holds_alternative<Bytes>(r)) << name << ": " << message_of(r);
        EXPECT_EQ(std::get<Bytes>(r), bin) << name;
    }
}

// Hostile sizes must go through in one linear pass; a quadratic rule would hit the test timeout.
TEST(ReadEdidInput, HandlesLargeInputs) {
    std::string hex(10'000'000, 'a');
    EXPECT_EQ(std::get<Bytes>(parse_hex_text(hex)).size(), 5'000'000u);
    const std::string spaced = hex_bytes(" ", "", 2'000'000);
    EXPECT_EQ(std::get<Bytes>(read_edid_input("big.txt", as_bytes(spaced))).size(), 2'000'000u);

    std::string xml = "<EDID>";
    for (int i = 0; i < 100'000; ++i) xml += fmt::format("<BLOCK{}>00FF</BLOCK{}>\n", i, i);
    EXPECT_EQ(std::get<Bytes>(read_edid_input("big.xml", as_bytes(xml))).size(), 200'000u);
    const std::string unclosed(5'000'000, '<');
    EXPECT_EQ(scan_xml_blocks("<BLOCK1>" + std::string(5'000'000, 'A') + unclosed), std::nullopt);

    const Bytes binary(50'000'000, 0x5A);
    EXPECT_EQ(std::get<Bytes>(read_edid_input("big.bin", binary)).size(), binary.size());
}

}  // namespace
