#include "io/export_formats.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <variant>

#include "io/input_rules.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;

namespace {

std::string as_text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

std::vector<std::string> lines_of(const std::string& s) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (std::size_t nl; (nl = s.find('\n', start)) != std::string::npos; start = nl + 1)
        out.push_back(s.substr(start, nl - start));
    // The loop takes only text that ends in a line break, so `start` reaches the end just when the
    // last line has one. Any rest is reported here, as it is not in the result.
    EXPECT_EQ(start, s.size()) << "the last line has no line break";
    return out;
}

// 130 bytes: a full block and a short one.
Bytes counting_bytes() {
    Bytes b(130);
    // Byte i holds the value i, so a lost, doubled or swapped byte shows in the expected text.
    for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(i);
    return b;
}

Bytes read_back(std::string_view name, const Bytes& file) {
    InputResult r = read_edid_input(name, file);
    if (const auto* e = std::get_if<InputError>(&r)) {
        // A refusal is recorded with its message and gives empty bytes, so the caller's comparison
        // fails as well and std::get is not reached with the wrong alternative.
        ADD_FAILURE() << name << ": " << e->message;
        return {};
    }
    return std::get<Bytes>(r);
}

// What a user pastes of the C form: the values between the braces.
Bytes c_values_read_back(const std::string& c) {
    // The declaration in front of the brace has digits of its own, as in edid[130], and must be
    // cut away before the hex parser sees the text.
    const std::size_t open = c.find('{'), close = c.rfind('}');
    InputResult r = parse_hex_text(std::string_view(c).substr(open + 1, close - open - 1));
    if (const auto* e = std::get_if<InputError>(&r)) {
        ADD_FAILURE() << e->message;
        return {};
    }
    return std::get<Bytes>(r);
}

TEST(ExportFormats, NamesOfTheFormats) {
    EXPECT_EQ(export_format_named("hex"), ExportFormat::hex);
    EXPECT_EQ(export_format_named("c"), ExportFormat::c_array);
    EXPECT_EQ(export_format_named("xml"), ExportFormat::xml);
    EXPECT_EQ(export_format_named("bin"), ExportFormat::binary);
    // Names match exactly: other case, a trailing space or the enumerator's own name "binary" give
    // no format.
    for (const char* other : {"", "HEX", "txt", "binary", "c "}) EXPECT_EQ(export_format_named(other), std::nullopt);
}

TEST(ExportFormats, HexHasSixteenPairsALine) {
    const std::vector<std::string> lines = lines_of(export_hex(counting_bytes()));
    // 130 = 8 * 16 + 2: eight full lines and one of two pairs, with no space at a line's end.
    ASSERT_EQ(lines.size(), 9u);
    EXPECT_EQ(lines[0], "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E 0F");
    EXPECT_EQ(lines[7], "70 71 72 73 74 75 76 77 78 79 7A 7B 7C 7D 7E 7F");
    EXPECT_EQ(lines[8], "80 81");
}

TEST(ExportFormats, CArrayCountsItsBytes) {
    const std::vector<std::string> lines = lines_of(export_c_array(counting_bytes()));
    ASSERT_EQ(lines.size(), 12u);
    EXPECT_EQ(lines[0], "/* 130 bytes */");
    EXPECT_EQ(lines[1], "static const unsigned char edid[130] = {");
    EXPECT_EQ(lines[2],
              "    0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,");
    EXPECT_EQ(lines[9],
              "    0x70, 0x71, 0x72, 0x73, 0x74, 0x75, 0x76, 0x77, 0x78, 0x79, 0x7A, 0x7B, 0x7C, 0x7D, 0x7E, 0x7F,");
    // The last value takes no comma, while a full line before it ends in one.
    EXPECT_EQ(lines[10], "    0x80, 0x81");
    EXPECT_EQ(lines[11], "};");
}

TEST(ExportFormats, XmlHasOneElementPerBlockAndTheShortRestInItsOwn) {
    const std::vector<std::string> lines = lines_of(export_xml(counting_bytes()));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], R"(<?xml version="1.0" encoding="UTF-8"?>)");
    EXPECT_EQ(lines[1], "<EDID>");
    EXPECT_THAT(lines[2], ::testing::StartsWith("  <BLOCK0>000102030405060708090A0B0C0D0E0F1011"));
    EXPECT_THAT(lines[2], ::testing::EndsWith("7C7D7E7F</BLOCK0>"));
    // Two spaces, 8 characters for <BLOCK0>, two digits for each of 128 bytes and 9 for </BLOCK0>:
    // 275, so there are no separators inside.
    EXPECT_EQ(lines[2].size(), 2 + 8 + 256 + 9);
    EXPECT_EQ(lines[3], "  <BLOCK1>8081</BLOCK1>");
    EXPECT_EQ(lines[4], "</EDID>");
}

TEST(ExportFormats, EveryFormReadsBackToTheSameBytes) {
    // 129 bytes end the hex form in a line of one pair.
    Bytes odd = counting_bytes();
    odd.pop_back();
    std::vector<std::pair<std::string, Bytes>> inputs{{"130 counting bytes", counting_bytes()}, {"129", odd}};
    for (const auto& f : corpus_files()) inputs.emplace_back(f.filename().string(), read_bytes(f));
    // Without the corpus the loop would pass on the two made-up inputs alone.
    ASSERT_GT(inputs.size(), 100u);
    for (const auto& [name, raw] : inputs) {
        SCOPED_TRACE(name);
        const Bytes hex = export_bytes(ExportFormat::hex, raw);
        EXPECT_EQ(read_back("edid.txt", hex), raw);
        EXPECT_EQ(std::get<Bytes>(parse_hex_text(as_text(hex))), raw);  // pasted
        EXPECT_EQ(read_back("edid.xml", export_bytes(ExportFormat::xml, raw)), raw);
        EXPECT_EQ(c_values_read_back(as_text(export_bytes(ExportFormat::c_array, raw))), raw);
        EXPECT_EQ(export_bytes(ExportFormat::binary, raw), raw);
        EXPECT_EQ(read_back("edid.bin", export_bytes(ExportFormat::binary, raw)), raw);
    }
}

}  // namespace
