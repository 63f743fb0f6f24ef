#include "io/input_rules.h"

#include <fmt/format.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "base/value_parsers.h"
#include "io/text_dump.h"
#include "io/xml_blocks.h"
#include "test_support.h"

using namespace vantrel;
using vantrel::testing::read_bytes;
namespace fs = std::filesystem;

namespace {

const std::string BAD_DATA = "Invalid hex data. Only hex characters (0-9, A-F) are accepted.";
const std::string ODD = "Hex string must have an even number of characters.";
const std::string TOO_SHORT = "Data is too short to be a valid EDID (need at least 128 bytes).";
const std::string REPEAT_TOO_LARGE =
    "The '*' line of the hex dump cannot be expanded: the dump would grow past 32 MiB, the most a text file (of at "
    "most 64 MiB) can hold.";

// The piece goes in as given: a test that expects a cut or escaped piece must pass it already cut
// or escaped.
std::string bad_byte(std::string_view piece) {
    return "Invalid hex byte: '" + std::string(piece) + "'\nEach byte should be 1-2 hex characters (0-FF).";
}

// 128 bytes 00, 01, ..., 7F written with `sep` between them and `prefix` before each.
std::string hex_bytes(std::string_view sep, std::string_view prefix = "", std::size_t count = 128) {
    std::string s;
    for (std::size_t i = 0; i < count; ++i) {
        // The separator comes before a piece from the second on, so the text neither starts nor
        // ends with one: 128 bytes with a one-character separator give 383 characters.
        if (i) s += sep;
        s += prefix;
        // The mask keeps two digits per byte for counts above 256: i = 256 is written as 00 again.
        s += fmt::format("{:02X}", i & 0xFF);
    }
    return s;
}

Bytes counting_bytes(std::size_t count = 128) {
    Bytes b(count);
    // The cast wraps at 256 just as the mask in hex_bytes does, so element 299 of a 300-byte
    // buffer is 0x2B.
    for (std::size_t i = 0; i < count; ++i) b[i] = static_cast<std::uint8_t>(i);
    return b;
}

std::string message_of(const InputResult& r) {
    // A loaded result gives a fixed word instead of throwing, so a comparison with an expected
    // message fails with readable output.
    const auto* e = std::get_if<InputError>(&r);
    return e ? e->message : std::string("<loaded>");
}

std::span<const std::uint8_t> as_bytes(std::string_view s) {
    // This is a view, not a copy: the characters behind s must stay alive as long as the span is
    // used.
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

struct HexCase {
    // Becomes the test's name once everything but letters and digits is dropped, so labels must
    // still differ after that.
    const char* label;
    std::string text;
    std::string message;  // empty when the text loads as counting_bytes()
};

class HexParse : public ::testing::TestWithParam<HexCase> {};

TEST_P(HexParse, LoadsOrGivesTheFirstBrokenRule) {
    const HexCase& c = GetParam();
    const InputResult r = parse_hex_text(c.text);
    if (c.message.empty()) {
        // Stops at an error and prints its message; going on would make std::get throw on the
        // wrong alternative.
        ASSERT_TRUE(std::holds_alternative<Bytes>(r)) << message_of(r);
        EXPECT_EQ(std::get<Bytes>(r), counting_bytes());
    } else {
        EXPECT_EQ(message_of(r), c.message);
    }
}

// Separators may be mixed, doubled, leading or trailing. In "one digit pieces" the first 16 bytes
// are single digits, and substr(16 * 3) skips their two-digit forms "00," to "0F,". 127 bytes make
// 254 digits, one byte below the minimum, and 257 digits cannot pair up. A bad text with neither
// separators nor a 0x prefix gets the general message, while the others name the bad piece; for
// the prefixed run the quoted piece starts after its 0x.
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
        // GoogleTest refuses parameter names with blanks or hyphens, hence the filter. The cast is
        // needed because isalnum is undefined for a negative char.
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
    // Exactly at the limit: 64 characters are quoted whole, and the 65th brings the ellipsis.
    const std::string whole(64, 'g');
    EXPECT_EQ(message_of(parse_hex_text("00 " + whole)), bad_byte(whole));
    EXPECT_EQ(message_of(parse_hex_text("00 " + whole + "g")), bad_byte(whole + "\u2026"));
    std::string accents;
    for (int i = 0; i < 2'500'000; ++i) accents += "\u00E9";  // 5 MB, two bytes a character
    // The limit counts characters, not bytes: these 64 take 128 bytes in UTF-8, and a cut at 64
    // bytes would keep only 32 of them.
    std::string first;
    for (int i = 0; i < 64; ++i) first += "\u00E9";
    EXPECT_EQ(message_of(parse_hex_text("00, " + accents + ", 11")), bad_byte(first + "\u2026"));
    // A binary EDID under a text name: the header's NUL and FF bytes.
    EXPECT_EQ(message_of(parse_hex_text(std::string("\0\xFF\xFF 00", 6))), bad_byte("\\x00\uFFFD\uFFFD"));
}

TEST(HexParse, ReadsSingleDigitsAsPaddedBytesHighHalfFirst) {
    // Three short or lower-case pieces go in front of the 128 counted bytes, giving 131. A lone 0
    // must fill a whole byte; if digits were paired across the commas, the bytes after it would
    // shift by half a byte.
    const InputResult r = parse_hex_text("0,ff,ff," + hex_bytes(","));
    ASSERT_TRUE(std::holds_alternative<Bytes>(r));
    const Bytes& b = std::get<Bytes>(r);
    ASSERT_EQ(b.size(), 131u);
    EXPECT_EQ(b[0], 0x00);
    EXPECT_EQ(b[1], 0xFF);
    EXPECT_EQ(b[2], 0xFF);
    // 7A has two different halves, so reading the low half first would give A7 here.
    EXPECT_EQ(b[3 + 0x7A], 0x7A);
}

TEST(HexLine, FollowsTheDumpLineRule) {
    struct Case {
        std::string line;
        bool hex;
    };
    // A dump line is two or more pairs of digits with blanks between them, where tabs, U+00A0,
    // U+3000 and 0x1F count as blanks. A comma, a 0x prefix, an address or a group of one or three
    // digits disqualifies the whole line.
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

// The hex a text's dump gives, or its message.
std::string dump_of(std::string_view text) {
    // The search has three outcomes: no dump, a dump that cannot be used, and a dump. Its digits
    // keep the case they had in the text, so expected values must match in case too.
    const auto found = find_text_dump(text);
    if (!found) return "<none>";
    if (const auto* e = std::get_if<InputError>(&*found)) return e->message;
    return std::get<TextDump>(*found).hex;
}

TEST(TextDump, KeepsOnlyDumpLinesAtEveryLineBreak) {
    const char* breaks[] = {"\n", "\r", "\r\n", "\v", "\f", "\x1C", "\x1D", "\x1E", "\u0085", "\u2028", "\u2029"};
    for (const char* brk : breaks) {
        // The blanks around the first pair group must not end up in the result, and the heading
        // and the last line must be left out. If one of the breaks were not recognised, the lines
        // would run together with the prose.
        const std::string text = std::string("Dump of 2 lines:") + brk + " 00 11 " + brk + "22 33" + brk + "end";
        EXPECT_EQ(dump_of(text), "00112233") << "break " << ::testing::PrintToString(brk);
    }
    // Neither U+00A0 nor 0x1F breaks a line, so this is one prose line.
    for (const std::string text : {"Dump:\u00A000 11",
                                   "Dump:\x1F"
                                   "00 11"})
        EXPECT_EQ(dump_of(text), "<none>");
}

// Where a report holds more than its dump: stray hex in the prose, a short
// last line, several dumps.
TEST(TextDump, TakesTheFirstEdidAndLeavesStrayHexOut) {
    const std::string header_line = "00 FF FF FF FF FF FF 00 AA BB";
    struct Case {
        const char* label;
        std::string text;
        std::string hex;
        std::size_t edids;
    };
    const Case cases[] = {
        {"a year and a hash around a dump",
         "Made in\n2021\nmd5 0123\n0123456789abcdef0123456789abcdef\n" + header_line + "\n11 22\n",
         "00FFFFFFFFFFFF00AABB1122", 1},
        // Without a header, the first part alone: what follows is not the dump.
        {"a single pair ends a dump; the pairs after it stay out", "00 11 22\n33\n44\n55 66\n", "00112233", 0},
        {"a blank line and a heading end a dump of part of a block",
         "Block 0:\n" + header_line + "\n\nBlock 1:\n02 03\n", "00FFFFFFFFFFFF00AABB", 1},
        {"a line of another form ends the dump", header_line + "\n0011223344556677\n22 33\n", "00FFFFFFFFFFFF00AABB",
         1},
        {"a header in the first part's later line starts the dump",
         "0123456789abcdef0123456789abcdef\n00ffffffffffff00aabb\n", "00ffffffffffff00aabb", 1},
        {"a header across short lines", "00 ff ff ff\nff ff ff 00\n11\n", "00ffffffffffff0011", 1},
        {"a header in a later part's later line", "11 22 33\n\n0123456789abcdef\n00ffffffffffff00aabb\n",
         "00ffffffffffff00aabb", 1},
        {"two EDIDs: the first", "A:\n" + header_line + "\nB:\n" + header_line + "\n", "00FFFFFFFFFFFF00AABB", 2},
        {"a dump of another form does not join", header_line + "\nxxd -p:\n0011223344556677889900\n",
         "00FFFFFFFFFFFF00AABB", 1},
        {"digits need 16 to start a dump", "CAFE\nDECADE\n00112233445566\n", "<none>", 0},
        {"an offset line of one group", "0000  00 ff", "00ff", 0},
        {"a word is no offset", "Face: 00 11\n", "0011", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(dump_of(c.text), c.hex);
        const auto found = find_text_dump(c.text);
        if (found && std::holds_alternative<TextDump>(*found)) {
            EXPECT_EQ(std::get<TextDump>(*found).edid_count, c.edids);
        }
    }
}

// A dump starts at its EDID header and ends where the dump ends, whatever
// hex the text holds around it: each text loads the sample's 256 bytes.
TEST(TextDump, EndsWhereTheDumpEnds) {
    const Bytes edid = read_bytes(fs::path(VANTREL_SAMPLES_DIR) / "office27-dp.bin");
    ASSERT_EQ(edid.size(), 256u);
    auto lines = [&](std::size_t per_line, std::string_view indent, std::string_view between) {
        std::string out;
        for (std::size_t i = 0; i < edid.size(); ++i) {
            if (i % per_line == 0) out += indent;
            out += fmt::format("{:02x}", edid[i]);
            out += (i + 1) % per_line == 0 || i + 1 == edid.size() ? "\n" : between;
        }
        return out;
    };
    const std::string pairs = lines(16, "", " "), xxd_p = lines(30, "", ""), xrandr = lines(16, "\t\t", "");
    const std::string hash(64, 'c');
    struct Case {
        const char* label;
        std::string text;
    };
    const Case cases[] = {
        {"a build number after a blank line", pairs + "\nBuild 2024\n12 34\n"},
        {"a checksum after a blank line", xxd_p + "\n# sha256:\n" + hash + "\n"},
        {"a checksum on its own line after the dump", xxd_p + hash + "  edid.bin\n"},
        {"a blank line, then hex of the dump's form", pairs + "\n12 34 56 78 9a bc de f0\n"},
        {"the next xrandr property", "\tEDID: \n" + xrandr + "\tHDR_OUTPUT_METADATA: \n\t\t" + hash.substr(0, 32) +
                                         "\n\t\t" + hash.substr(0, 32) + "\n\tmax bpc: 12 \n"},
        {"an md5 line just above xxd -p output", "md5:\n" + hash.substr(0, 32) + "\n" + xxd_p},
        {"an md5 line and hex above the dump", hash.substr(0, 32) + "\n" + hash + "\n" + xxd_p},
        {"prose after the dump with no blank line", pairs + "checked with 3 monitors\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        InputNotes as_file, as_paste;
        const InputResult r = read_edid_input("report.txt", as_bytes(c.text), &as_file);
        ASSERT_TRUE(std::holds_alternative<Bytes>(r)) << message_of(r);
        EXPECT_EQ(std::get<Bytes>(r), edid);
        const InputResult pasted = read_hex_text(c.text, &as_paste);
        ASSERT_TRUE(std::holds_alternative<Bytes>(pasted)) << message_of(pasted);
        EXPECT_EQ(std::get<Bytes>(pasted), edid);
        EXPECT_EQ(as_file.edid_count, 1u);
        EXPECT_EQ(as_paste.edid_count, 1u);
    }
    // An odd line above the header is not the dump's; one below it is.
    EXPECT_EQ(dump_of(hash.substr(0, 31) + "\n" + xxd_p), dump_of(xxd_p));
    EXPECT_EQ(dump_of(xxd_p.substr(0, 60) + "\n" + hash.substr(0, 31) + "\n" + xxd_p.substr(61)), ODD);
}

// A report may show each block under a heading of its own: the blocks the
// base block announces join it, and nothing after them.
TEST(TextDump, TakesTheAnnouncedBlocksUnderTheirHeadings) {
    const Bytes two = vantrel::testing::make_edid({vantrel::testing::make_cta_block(4)});
    const Bytes one = vantrel::testing::make_edid();
    auto block = [](const Bytes& b, std::size_t index, std::string_view indent = "    ") {
        std::string out;
        for (std::size_t i = 0; i < BLOCK_SIZE; ++i)
            out += fmt::format("{}{:02X}{}", i % 16 == 0 ? indent : "", b[index * BLOCK_SIZE + i],
                               i % 16 == 15 ? "\n" : " ");
        return out;
    };
    auto digit_lines = [](const Bytes& b, std::size_t index) {  // xrandr --verbose's
        std::string out;
        for (std::size_t i = 0; i < BLOCK_SIZE; ++i)
            out += fmt::format("{}{:02X}{}", i % 16 == 0 ? "\t\t" : "", b[index * BLOCK_SIZE + i],
                               i % 16 == 15 ? "\n" : "");
        return out;
    };
    auto hex_of = [](const Bytes& b, std::size_t blocks) {
        std::string out;
        for (std::size_t i = 0; i < blocks * BLOCK_SIZE; ++i) out += fmt::format("{:02X}", b[i]);
        return out;
    };
    struct Case {
        const char* label;
        std::string text;
        std::string hex;
        std::size_t edids;
    };
    const Case cases[] = {
        {"two blocks under headings",
         "Block 0:\n" + block(two, 0) + "\nBlock 1 (CTA-861):\n" + block(two, 1) + "\n12 34\n", hex_of(two, 2), 1},
        {"prose and another form between",
         "Block 0:\n" + block(two, 0) + "\nmd5\n0123456789abcdef0123\n" + block(two, 1), hex_of(two, 2), 1},
        {"one block announces none", block(one, 0) + "\nBuild 2024\n" + block(two, 1), hex_of(one, 1), 1},
        {"the next EDID is no block of this one", block(two, 0) + "\n" + block(two, 0) + "\n" + block(two, 1),
         hex_of(two, 1), 2},
        {"another form is no block of this one", block(two, 0) + "\n" + hex_of(two, 2).substr(256), hex_of(two, 1), 1},
        {"xrandr's next property is none either",
         "\tEDID: \n" + digit_lines(two, 0) + "\tHDR_OUTPUT_METADATA: \n" + digit_lines(two, 1), hex_of(two, 1), 1},
        {"a heading of another name is",
         "\tEDID (block 0): \n" + digit_lines(two, 0) + "\tEDID (block 1): \n" + digit_lines(two, 1), hex_of(two, 2),
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto found = find_text_dump(c.text);
        ASSERT_TRUE(found && std::holds_alternative<TextDump>(*found));
        EXPECT_EQ(std::get<TextDump>(*found).hex, c.hex);
        EXPECT_EQ(std::get<TextDump>(*found).edid_count, c.edids);
    }
}

TEST(TextDump, OffsetLinesTakeTheirGroupsAndLeaveTheCharacterColumn) {
    struct Case {
        const char* line;
        const char* hex;
    };
    // Groups are taken while they keep the width of the first one, and a shorter group is the
    // last. So in "4142 43 4445" the 43 ends the bytes and 4445 counts as characters, while in "41
    // 42 43 44 45" the widths are equal and all five are bytes. An offset needs no blank after its
    // colon. Without a colon, one-byte groups are still read, which is why "1920 60 Hz" gives 60.
    const Case cases[] = {
        {"00000000: 00ff ffff ffff ff00 4142 4344 4546 3031  ........ABCDEF01", "00ffffffffffff004142434445463031"},
        // Blanks collapsed on the way, as a web page shows them.
        {"00000000: 00ff ffff ffff ff00 0443 3412 4e61 bc00 .....C4.Na......", "00ffffffffffff00044334124e61bc00"},
        {"00000010: 4142 43  ABC", "414243"},
        {"00000010: 4142 43 4445  ABCDE", "414243"},
        {"00000010: 41 42 43 44 45  ABCDE", "4142434445"},
        {"00000000  30 31 32 33 34 35 36 37  38 39 41 42 43 44 45 46  |0123456789ABCDEF|",
         "30313233343536373839414243444546"},
        {"00000000  30 31 |01|", "3031"},
        {"0000: 00 01", "0001"},
        {"0000 0001 0203", "<none>"},  // word groups without a colon: a hexdump's own byte order, not read
        {"00000000:0001 02", "000102"},
        {"1920 60 Hz", "60"},
        {"00000000 0x00 0x01", "<none>"},
    };
    for (const Case& c : cases) EXPECT_EQ(dump_of(c.line), c.hex) << c.line;
}

// Blocks go by their numbers, whatever their order in the file; a file that
// breaks a rule says which.
TEST(XmlBlocks, JoinsBlocksByNumberOrSaysWhatIsWrong) {
    auto block = [](char digit, std::size_t digits = 256) { return std::string(digits, digit); };
    auto element = [](std::string_view number, std::string_view hex) {
        return fmt::format("<BLOCK{}>{}</BLOCK{}>\n", number, hex, number);
    };
    const std::string b0 = element("0", block('0')), b1 = element("1", block('1')), b2 = element("2", block('2'));
    struct Case {
        const char* label;
        std::string text;
        std::string hex_or_message;
    };
    const Case cases[] = {
        {"in file order already", b0 + b1, block('0') + block('1')},
        {"BLOCK1 before BLOCK0", "<EDID>\n" + b1 + b0 + "</EDID>", block('0') + block('1')},
        {"the closing number not compared", "<BLOCK0>" + block('a') + "</BLOCK12>", block('a')},
        {"leading zeros", element("00", block('0')) + element("001", block('1')), block('0') + block('1')},
        {"an element inside a broken tag", "<BLOCK<BLOCK0>" + block('a') + "</BLOCK0>>", block('a')},
        {"a comment left out", "<!-- " + element("0", block('e')) + " -->" + b0, block('0')},
        {"only BLOCK1", b1, "The XML has no <BLOCK0>, the EDID's base block: its first block is <BLOCK1>."},
        {"BLOCK0 inside a comment", "<!--" + b0 + "-->" + b1,
         "The XML has no <BLOCK0>, the EDID's base block: its first block is <BLOCK1>."},
        {"a duplicate BLOCK0", b0 + b1 + b0, "The XML has <BLOCK0> twice: each block stands once."},
        {"a gap", b0 + b2,
         "The XML has no <BLOCK1>: after <BLOCK0> comes <BLOCK2>; blocks are numbered from 0 without a gap."},
        {"a number past any count", b0 + element("99999999999999999999", block('9')),
         "The XML has no <BLOCK1>: after <BLOCK0> comes <BLOCK99999999999999999999>; blocks are numbered from 0 "
         "without a gap."},
        {"a 129-byte BLOCK0", element("0", block('0', 258)) + b1,
         "<BLOCK0> in the XML holds 258 hex digits; a block is 128 bytes, 256 digits."},
        {"an odd last block", b0 + element("1", block('1', 255)),
         "<BLOCK1> in the XML holds 255 hex digits; a block is 128 bytes, 256 digits."},
        // What Export writes for a document of 130 bytes.
        {"a short last block", b0 + element("1", "0102"), block('0') + "0102"},
        {"a short block before the last", b0 + element("1", "0102") + b2,
         "<BLOCK1> in the XML holds 4 hex digits; a block is 128 bytes, 256 digits."},
        {"a long last block", b0 + element("1", block('1', 258)),
         "<BLOCK1> in the XML holds 258 hex digits; a block is 128 bytes, 256 digits."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto scanned = scan_xml_blocks(c.text);
        ASSERT_TRUE(scanned.has_value());
        if (const auto* hex = std::get_if<std::string>(&*scanned)) {
            EXPECT_EQ(*hex, c.hex_or_message);
            Bytes expected(c.hex_or_message.size() / 2);
            for (std::size_t i = 0; i < expected.size(); ++i)
                expected[i] = static_cast<std::uint8_t>(std::stoi(c.hex_or_message.substr(2 * i, 2), nullptr, 16));
            const InputResult r = read_edid_input("a.xml", as_bytes(c.text));
            ASSERT_TRUE(std::holds_alternative<Bytes>(r)) << message_of(r);
            EXPECT_EQ(std::get<Bytes>(r), expected);
        } else {
            EXPECT_EQ(std::get<InputError>(*scanned).message, c.hex_or_message);
            EXPECT_EQ(message_of(read_edid_input("a.xml", as_bytes(c.text))), c.hex_or_message);
        }
    }
    // A very long number is quoted in part.
    const auto long_number = scan_xml_blocks(b0 + element(std::string(100, '7'), block('7')));
    ASSERT_TRUE(long_number && std::holds_alternative<InputError>(*long_number));
    EXPECT_THAT(std::get<InputError>(*long_number).message,
                ::testing::HasSubstr("comes <BLOCK" + std::string(64, '7') + "\u2026>;"));

    for (const std::string& none : std::vector<std::string>{
             "<block0>00FF</block0>", "<BLOCK0>00\nFF</BLOCK0>", "<BLOCK0>00 FF</BLOCK0>", "<BLOCK>00FF</BLOCK>",
             "<BLOCK0></BLOCK0>", "<BLOCK0>00FF</BLOCK0", "<BLOCK0>0G</BLOCK0>", "<BLOCK0 >00</BLOCK0>", "",
             "<!-- " + b0 + " -->", "<!-- -->" + b1.substr(0, 20) + "<!-- " + b0, "<!-->" + b0 + "-->"}) {
        EXPECT_EQ(scan_xml_blocks(none), std::nullopt) << none;
        EXPECT_EQ(message_of(read_edid_input("a.xml", as_bytes(none))), MSG_NO_XML_BLOCKS) << none;
    }
}

TEST(Routing, TakesTheExtensionOfTheLastComponent) {
    struct Case {
        const char* path;
        const char* ext;
        InputFormat format;
    };
    // The extension is lower-cased and comes from the last path component only, so the dot in
    // "dir.txt/edid" does not count. Leading dots belong to the name: ".edid" has no extension and
    // is read as binary. A name ending in a dot gives ".", which also means binary.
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

TEST(Routing, TellsBytesWithoutANameByWhatTheyHold) {
    const Bytes edid = vantrel::testing::make_edid();
    // A NUL or an escape character makes the bytes binary, while ordinary white space and invalid
    // UTF-8 do not. XML is recognised only when "<" comes first after blanks or a byte order mark,
    // so a tag later in the line leaves the text as hex. Empty input counts as text.
    const std::vector<std::pair<std::string, InputFormat>> cases = {
        {std::string(edid.begin(), edid.end()), InputFormat::binary},
        {"", InputFormat::text_hex},
        {"00 FF FF FF FF FF FF 00\r\n\t\v\f", InputFormat::text_hex},
        {"Report \xC3\xA9\xFF: 00ffffffffffff00", InputFormat::text_hex},  // Latin-1 or broken UTF-8 is still text
        {"00 FF\x1B[0m", InputFormat::binary},
        {std::string("00 FF \0", 7), InputFormat::binary},
        {"  \n<?xml version=\"1.0\"?><EDID>", InputFormat::xml},
        {"\xEF\xBB\xBF<EDID><BLOCK0>00</BLOCK0>", InputFormat::xml},
        {"EDID: <BLOCK0>00</BLOCK0>", InputFormat::text_hex},
    };
    for (const auto& [content, format] : cases)
        EXPECT_EQ(route_by_content(Bytes(content.begin(), content.end())), format) << content;
}

TEST(ByteValue, TakesAnOffsetsFormsAndNoBareHex) {
    // Digits without a prefix are decimal, so "12" is 12 and not 0x12, and "2A" is refused rather
    // than guessed at. Leading zeros, a plus sign and outer blanks are accepted. The empty braces
    // stand for a refusal, as for 256, one above the largest byte.
    const std::vector<std::pair<const char*, std::optional<int>>> cases = {
        {"0", 0},       {"12", 12}, {" 255 ", 255}, {"0x0C", 12}, {"0X0c", 12},  {"0xFF", 255},
        {"0x000A", 10}, {"+7", 7},  {"256", {}},    {"-1", {}},   {"0x100", {}}, {"2A", {}},
        {"AA", {}},     {"0x", {}}, {"", {}},       {"12h", {}},  {"1 2", {}},   {"0x1G", {}},
    };
    for (const auto& [text, value] : cases) {
        const std::optional<std::uint8_t> got = parse_byte_value(text);
        EXPECT_EQ(got ? std::optional<int>(*got) : std::nullopt, value) << text;
    }
    EXPECT_EQ(parse_number("0x80"), 128);
    EXPECT_EQ(parse_number("128"), 128);
    EXPECT_EQ(parse_number("80h"), std::nullopt);
}

TEST(Messages, OneLineJoinsLinesWithABlank) {
    EXPECT_EQ(one_line(read_error_message("No such file or directory")),
              "Error reading file: No such file or directory");
    EXPECT_EQ(one_line(MSG_NO_XML_BLOCKS), "No EDID data found in XML. Expected <BLOCK0>hex</BLOCK0> format.");
    // A run of breaks gives one blank, and a break at the end gives none.
    EXPECT_EQ(one_line("a\r\n\nb\u2028c\n"), "a b c");
    EXPECT_EQ(one_line("plain"), "plain");
}

TEST(ReadEdidInput, BinaryNeedsOneWholeBlock) {
    // One byte short of a block. The binary path has its own message, different from TOO_SHORT.
    EXPECT_EQ(message_of(read_edid_input("x.bin", Bytes(127, 0))), MSG_FILE_TOO_SMALL);
    // 300 is no multiple of 128: the 44 bytes after the second block must be kept, not cut off or
    // refused.
    const Bytes odd = counting_bytes(300);
    EXPECT_EQ(std::get<Bytes>(read_edid_input("noext", odd)), odd);
}

TEST(ReadEdidInput, TextWithoutHexDigitsFallsBackToBinary) {
    // The extension asks for text, but with no hex digit to read the bytes are passed on
    // unchanged.
    const Bytes binary(200, 0xFF);  // decodes to U+FFFD only
    EXPECT_EQ(std::get<Bytes>(read_edid_input("raw.edid", binary)), binary);
    // After the fallback the binary size rule applies, so the message is the binary one and not
    // TOO_SHORT.
    EXPECT_EQ(message_of(read_edid_input("raw.txt", Bytes(100, 0))), MSG_FILE_TOO_SMALL);
}

TEST(ReadEdidInput, TextRefusesBinaryWithHexDigits) {
    const Bytes sample = read_bytes(fs::path(VANTREL_SAMPLES_DIR) / "office27-dp.bin");
    // Which rule breaks first depends on the sample's bytes, so any of the four text errors will
    // do. What matters is that the file is not quietly loaded as binary.
    EXPECT_THAT(message_of(read_edid_input("office.edid", sample)),
                ::testing::AnyOf(::testing::StartsWith("Invalid hex byte: '"), BAD_DATA, ODD, TOO_SHORT));
}

TEST(ReadEdidInput, XmlNeedsWholeBlocks) {
    EXPECT_EQ(message_of(read_edid_input("a.xml", as_bytes("<edid><block0>00FF</block0></edid>"))), MSG_NO_XML_BLOCKS);
    EXPECT_EQ(message_of(read_edid_input("a.XML", as_bytes("<BLOCK0>00FF</BLOCK0>"))),
              "<BLOCK0> in the XML holds 4 hex digits; a block is 128 bytes, 256 digits.");
}

TEST(ReadEdidInput, SampleTextAndXmlGiveTheBinaryBytes) {
    const fs::path dir = VANTREL_SAMPLES_DIR;
    const Bytes bin = read_bytes(dir / "office27-dp.bin");
    // read_bytes gives an empty buffer for a file it cannot open, so this also catches a missing
    // sample. 256 bytes are a base block and one extension.
    ASSERT_EQ(bin.size(), 256u);
    for (const char* name : {"office27-dp.txt", "office27-dp.xml"}) {
        const InputResult r = read_edid_input(name, read_bytes(dir / name));
        ASSERT_TRUE(std::holds_alternative<Bytes>(r)) << name << ": " << message_of(r);
        EXPECT_EQ(std::get<Bytes>(r), bin) << name;
    }
}

// Texts as people copy them from their own systems (tests/data/pasted): each
// loads the bytes of the file it was made from, as a .txt file and as a
// paste, with LF or CR LF line ends.
struct PastedSample {
    const char* file;
    const char* made_from;  // in samples/
    // Counts the EDIDs in the text, although only the first is loaded.
    std::size_t edids;
};

class PastedText : public ::testing::TestWithParam<PastedSample> {};

TEST_P(PastedText, LoadsTheBytesOfItsFile) {
    const PastedSample& c = GetParam();
    const fs::path pasted = fs::path(VANTREL_TEST_DATA_DIR) / "pasted";
    // A text that is not in the pasted folder is looked up among the samples, as office27-dp.txt
    // can be.
    const fs::path file = fs::exists(pasted / c.file) ? pasted / c.file : fs::path(VANTREL_SAMPLES_DIR) / c.file;
    const Bytes expected = read_bytes(fs::path(VANTREL_SAMPLES_DIR) / c.made_from);
    const Bytes text_file = read_bytes(file);
    const std::string text(text_file.begin(), text_file.end());
    std::string crlf;
    // Builds the CR LF form from the LF text, so the stored file must use plain LF; one that
    // already had CR LF would get a second CR.
    for (char ch : text) crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);

    // One object per reading, so that a count left by one call cannot hide a missing count in
    // another.
    InputNotes as_file, as_paste, as_crlf_paste;
    const InputResult r = read_edid_input("pasted.txt", text_file, &as_file);
    ASSERT_TRUE(std::holds_alternative<Bytes>(r)) << message_of(r);
    EXPECT_EQ(std::get<Bytes>(r), expected);
    EXPECT_EQ(std::get<Bytes>(read_hex_text(text, &as_paste)), expected);
    EXPECT_EQ(std::get<Bytes>(read_hex_text(crlf, &as_crlf_paste)), expected);
    for (const InputNotes& n : {as_file, as_paste, as_crlf_paste}) EXPECT_EQ(n.edid_count, c.edids);
}

INSTANTIATE_TEST_SUITE_P(Samples, PastedText,
                         ::testing::Values(PastedSample{"xxd-office27.txt", "office27-dp.bin", 1},
                                           PastedSample{"xxd-p-crt13.txt", "crt-analog-13.bin", 1},
                                           PastedSample{"xxd-u-g1-c32-tv4block.txt", "tv-4block.bin", 1},
                                           PastedSample{"hexdump-C-tv4block.txt", "tv-4block.bin", 1},
                                           PastedSample{"report-hexdump-office27.txt", "office27-dp.bin", 1},
                                           PastedSample{"xrandr-verbose-tv.txt", "tv-4block.bin", 1},
                                           PastedSample{"xrandr-verbose-two-displays.txt", "office27-dp.bin", 2},
                                           PastedSample{"office27-dp.txt", "office27-dp.bin", 1}),
                         [](const auto& p) {
                             std::string name;
                             // The last four characters are the ".txt" ending; without the cut it
                             // would become part of the test name.
                             for (char ch : std::string(p.param.file).substr(0, std::string(p.param.file).size() - 4))
                                 if (std::isalnum(static_cast<unsigned char>(ch))) name += ch;
                             return name;
                         });

TEST(PastedText, SaysSoInTheStatusWhenATextHeldSeveralEdids) {
    // The suffix appears only from two EDIDs on; the default notes and a count of 1 add nothing to
    // the status.
    EXPECT_EQ(input_notes_suffix(InputNotes{}), "");
    EXPECT_EQ(input_notes_suffix(InputNotes{1}), "");
    EXPECT_EQ(input_notes_suffix(InputNotes{2}), " (first of 2 EDIDs)");
}

// What the forms cannot read ends in a message: today's for texts of none of
// them, and one of its own for a "*" whose offsets do not count the bytes.
TEST(PastedText, RefusesWhatItCannotReadForSure) {
    const std::string bad_repeat =
        "The '*' line of the hex dump cannot be expanded: the offsets around it do not follow from its bytes.";
    std::string hexdump;
    for (std::size_t row = 0; row < 8; ++row)
        hexdump += fmt::format("{:08x}  {}  |................|\n", row * 16, hex_bytes(" ").substr(row * 48, 47));
    const std::string xrandr_line = "\t\t00ffffffffffff00044334124e61bc00\n";
    struct Case {
        const char* label;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"prose", "Vantrel sample EDID\nnothing else", bad_byte("Vantrel")},
        {"colons", hex_bytes(":"), BAD_DATA},
        {"a half EDID", hexdump.substr(0, hexdump.size() / 2), TOO_SHORT},
        {"a '*' with nothing after it", hexdump + "*\n", bad_repeat},
        {"a '*' to an offset behind it", hexdump + "*\n00000010  00 00\n", bad_repeat},
        {"a '*' to an offset between lines", hexdump + "*\n00000088\n", bad_repeat},
        {"a '*' to four thousand megabytes", hexdump + "*\nffffffff\n", bad_repeat},
        {"a '*' to 64 MiB",
         hexdump + "*\n04000000  00 01 02 03 04 05 06 07  08 09 0a 0b 0c 0d 0e 0f  |................|\n",
         REPEAT_TOO_LARGE},
        {"a '*' one line past 32 MiB", hexdump + "*\n02000010\n", REPEAT_TOO_LARGE},
        // od's offsets are octal: read as hex they do not count the bytes.
        {"od -t x1",
         "0000000 00 ff ff ff ff ff ff 00 04 43 34 12 4e 61 bc 00\n"
         "0000020 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00\n*\n"
         "0000400\n",
         bad_repeat},
        {"a line cut short", xrandr_line + "\t\t0c1f0104a53c22782eee91a3544c992\n" + xrandr_line, ODD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(message_of(read_hex_text(c.text)), c.message);
        EXPECT_EQ(message_of(read_edid_input("pasted.txt", as_bytes(c.text))), c.message);
    }
    // The same dump, whole: the offsets and the '*' give its bytes back.
    const std::string with_repeat =
        hexdump + "00000080  00 00 00 00 00 00 00 00  00 00 00 00 00 00 00 00  |................|\n*\n00000100\n";
    Bytes expected = counting_bytes();
    expected.resize(256, 0);
    EXPECT_EQ(std::get<Bytes>(read_hex_text(with_repeat)), expected);
    // Up to 32 MiB, what a text file can hold.
    const InputResult largest = read_hex_text(hexdump + "*\n02000000\n");
    ASSERT_TRUE(std::holds_alternative<Bytes>(largest)) << message_of(largest);
    EXPECT_EQ(std::get<Bytes>(largest).size(), std::size_t{32} << 20);
}

// Hostile sizes must go through in one linear pass; a quadratic rule would hit the test timeout.
TEST(ReadEdidInput, HandlesLargeInputs) {
    std::string hex(10'000'000, 'a');
    EXPECT_EQ(std::get<Bytes>(parse_hex_text(hex)).size(), 5'000'000u);
    const std::string spaced = hex_bytes(" ", "", 2'000'000);
    EXPECT_EQ(std::get<Bytes>(read_edid_input("big.txt", as_bytes(spaced))).size(), 2'000'000u);

    // Many blocks, the last first: sorted by number.
    std::string xml = "<EDID>";
    const std::string block_hex(256, 'e');
    for (int i = 50'000; i-- > 0;) xml += fmt::format("<BLOCK{}>{}</BLOCK{}>\n", i, block_hex, i);
    EXPECT_EQ(std::get<Bytes>(read_edid_input("big.xml", as_bytes(xml))).size(), 50'000u * 128);
    const std::string unclosed(5'000'000, '<');
    EXPECT_EQ(scan_xml_blocks("<BLOCK1>" + std::string(5'000'000, 'A') + unclosed), std::nullopt);
    std::string comments;
    for (int i = 0; i < 1'000'000; ++i) comments += "<!-- <!-- -->";
    EXPECT_EQ(scan_xml_blocks(comments + "<!--"), std::nullopt);

    // Lines whose '*' claim more than a file may hold: refused at once, the
    // first part's before the others are looked at.
    std::string claims;
    for (int part = 0; part < 1000; ++part) claims += "00000000  00 01\n*\n03fffffe\nnext:\n";
    EXPECT_EQ(message_of(read_hex_text(claims)), REPEAT_TOO_LARGE);
    // Parts after the dump are looked at for their header alone: their '*' lines are not expanded.
    std::string after;
    for (int part = 0; part < 1000; ++part) after += "\n00000000  00 ff ff ff ff ff ff 00\n*\n01fffff8\n";
    Bytes edid = counting_bytes();
    std::copy_n(Bytes{0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00}.begin(), 8, edid.begin());
    InputNotes notes;
    const InputResult first = read_hex_text("00 FF FF FF FF FF FF 00 " + hex_bytes(" ").substr(8 * 3) + after, &notes);
    ASSERT_TRUE(std::holds_alternative<Bytes>(first)) << message_of(first);
    EXPECT_EQ(std::get<Bytes>(first), edid);
    EXPECT_EQ(notes.edid_count, 1001u);

    const Bytes binary(50'000'000, 0x5A);
    EXPECT_EQ(std::get<Bytes>(read_edid_input("big.bin", binary)).size(), binary.size());
}

}  // namespace
