// The base-block tree: shape, byte ranges, links, editability, and parses of real EDIDs.
#include "blocks/base_block_parser.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "codecs/edid_fields.h"
#include "document/edid_data.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;

namespace {

// The clock is little-endian in units of 10 kHz: 0x3A02 is 14850, or 148.50 MHz. Sizes keep their
// high bits in shared nibbles: 0x80 with the 7 of 0x71 gives 0x780, 1920 pixels, and 0x18 with its
// 1 gives 0x118, 280 blank.
const Bytes DTD_1080P{0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                      0x2C, 0x45, 0x00, 0x0F, 0x28, 0x21, 0x00, 0x00, 0x1E};

// Overwrites in place and does not grow the block, so offset plus length must fit. The checksum
// byte is left as it was.
void put_bytes(Bytes& b, std::size_t offset, const Bytes& bytes) {
    std::copy(bytes.begin(), bytes.end(), b.begin() + static_cast<std::ptrdiff_t>(offset));
}

// A typical 1.4 block: a DTD, a monitor name, range limits and a serial number.
Bytes typical_block() {
    Bytes b = make_base_block();
    // 0x10AC packs three 5-bit letters, 4, 5 and 12, for DEL. Product code and serial number are
    // little-endian, 0x1234 and 0x12345678, and the year byte counts from 1990, so 30 is 2020.
    put_bytes(b, 8, {0x10, 0xAC, 0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 12, 30});
    put_bytes(b, 20, {0xA5, 0x3C, 0x22, 0x78, 0x0A});
    // The first two bytes hold the low two bits of the eight coordinates, the rest their high
    // eight. Red x is 0xA3 * 4 + 3 = 655, and 655 / 1024 shows as 0.640.
    put_bytes(b, 25, {0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54});
    put_bytes(b, 35, {0x21, 0x08, 0x00});
    // The pair 01 01 marks a standard timing as unused. The loop fills the eight entries first,
    // then the next line replaces entry 1: (0xD1 + 31) * 8 = 1920, with 0xC0 meaning 16:9 at 60
    // Hz.
    for (std::size_t i = 0; i < 8; ++i) put_bytes(b, 38 + 2 * i, {0x01, 0x01});
    put_bytes(b, 38, {0xD1, 0xC0});
    put_bytes(b, 54, DTD_1080P);
    put_bytes(b, 72, {0, 0, 0, 0xFC, 0, 'D', 'E', 'L', 'L', ' ', 'U', '2', '7', '2', 0x0A, 0x20, 0x20, 0x20});
    // Rates are stored as plain numbers, 0x38 to 0x4C being 56 to 76 Hz, but the clock limit is in
    // steps of 10 MHz: 0x11 is 17, so 170 MHz.
    put_bytes(b, 90, {0, 0, 0, 0xFD, 0, 0x38, 0x4C, 0x1E, 0x53, 0x11, 0, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20});
    put_bytes(b, 108, {0, 0, 0, 0xFF, 0, 'S', 'N', '1', '2', '3', 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20});
    // Must come last, since any byte written later would make the checksum wrong.
    fix_checksum(b, 0);
    return b;
}

// Returns the first child of that name, so nodes that may share a name are better reached by
// index.
const EdidField& child(const EdidField& node, std::string_view name) {
    for (const EdidField* c : node.children)
        if (c->name == name) return *c;
    // A missing child fails the test but still yields a valid reference, the node itself. Later
    // mismatches in the same test may merely follow from this one.
    ADD_FAILURE() << "no child " << name << " under " << node.name;
    return node;
}

// Invariants every node of a parse keeps, checked on the whole tree.
void expect_sound_tree(const EdidField& root, ByteSpan data, std::size_t block_offset) {
    EXPECT_EQ(root.parent, nullptr);
    EXPECT_FALSE(root.can_edit());
    std::vector<const EdidField*> stack{&root};
    while (!stack.empty()) {
        const EdidField& n = *stack.back();
        stack.pop_back();
        ASSERT_GE(n.byte_length, 1u) << n.name;
        ASSERT_GE(n.byte_offset, block_offset) << n.name;
        ASSERT_LE(n.byte_offset + n.byte_length, block_offset + 128) << n.name;
        EXPECT_EQ(Bytes(n.raw_bytes.begin(), n.raw_bytes.end()),
                  Bytes(data.begin() + static_cast<std::ptrdiff_t>(n.byte_offset),
                        data.begin() + static_cast<std::ptrdiff_t>(n.byte_offset + n.byte_length)))
            << n.name;
        for (const EdidField* c : n.children) {
            EXPECT_EQ(c->parent, &n) << c->name;
            stack.push_back(c);
        }
    }
}

TEST(BaseBlockParser, RootAndItsFifteenChildren) {
    const Bytes b = typical_block();
    const FieldPtr root = parse_base_block(b);
    EXPECT_EQ(root->name, "EDID Base Block");
    EXPECT_EQ(root->byte_offset, 0u);
    EXPECT_EQ(root->byte_length, 128u);
    EXPECT_EQ(root->description, "EDID 1.3/1.4 base block (128 bytes)");
    EXPECT_TRUE(root->value.is_nothing());
    EXPECT_EQ(root->display_value, "");

    struct Row {
        const char* name;
        std::size_t offset, length;
        bool editable;
        const char* display;
    };
    // The ranges follow one another without gap or overlap from 0 to 128, so any byte of the block
    // belongs to one of these nodes. An empty display text means that the loop does not compare
    // it.
    const Row rows[] = {
        {"Header", 0, 8, false, "Valid"},
        {"Manufacturer ID", 8, 2, true, "DEL"},
        {"Product Code", 10, 2, true, "0x1234 (4660)"},
        {"Serial Number", 12, 4, true, "305419896"},
        {"Manufacture Week", 16, 1, true, "Week 12"},
        {"Manufacture Year", 17, 1, true, "2020"},
        {"EDID Version", 18, 1, true, "1"},
        {"EDID Revision", 19, 1, true, "4"},
        {"Basic Display Parameters", 20, 5, false, ""},
        {"Chromaticity Coordinates", 25, 10, false, "R(0.640,0.330) G(0.300,0.600) B(0.150,0.060) W(0.312,0.329)"},
        {"Established Timings", 35, 3, false, "3 timing(s)"},
        {"Standard Timings", 38, 16, false, ""},
        {"Descriptor Blocks", 54, 72, false, ""},
        {"Extension Block Count", 126, 1, true, "0"},
        {"Checksum", 127, 1, false, ""},
    };
    // An ASSERT, because the loop indexes the children by row and would read past the end of a
    // shorter list.
    ASSERT_EQ(root->children.size(), std::size(rows));
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        const EdidField& c = *root->children[i];
        EXPECT_EQ(c.name, rows[i].name);
        EXPECT_EQ(c.byte_offset, rows[i].offset) << c.name;
        EXPECT_EQ(c.byte_length, rows[i].length) << c.name;
        EXPECT_EQ(c.can_edit(), rows[i].editable) << c.name;
        if (*rows[i].display) {
            EXPECT_EQ(c.display_value, rows[i].display) << c.name;
        }
        EXPECT_FALSE(c.description.empty()) << c.name;
    }
    EXPECT_EQ(std::string_view(child(*root, "Checksum").display_value), fmt::format("0x{:02X} (Valid)", b[127]));
    EXPECT_EQ(child(*root, "Manufacture Year").value, Value(2020));
    EXPECT_EQ(child(*root, "Header").description,
              "Fixed header pattern: 00 FF FF FF FF FF FF 00. Identifies this data block as EDID.");
    expect_sound_tree(*root, b, 0);
}

TEST(BaseBlockParser, DisplayParametersAndTimingGroups) {
    const Bytes b = typical_block();
    const FieldPtr root = parse_base_block(b);

    const EdidField& basic = child(*root, "Basic Display Parameters");
    ASSERT_EQ(basic.children.size(), 4u);
    const char* names[] = {"Video Input Definition", "Screen Size", "Display Gamma", "Feature Support"};
    const std::size_t offsets[] = {20, 21, 23, 24};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(basic.children[i]->name, names[i]);
        EXPECT_EQ(basic.children[i]->byte_offset, offsets[i]);
    }
    EXPECT_EQ(basic.children[0]->display_value, "Digital, 8 bits per color, DisplayPort");
    EXPECT_EQ(basic.children[1]->display_value, "60 cm x 34 cm");
    EXPECT_TRUE(basic.children[1]->can_edit());
    EXPECT_EQ(basic.children[2]->display_value, "2.20");
    EXPECT_TRUE(basic.children[2]->can_edit());
    // EDID 1.4, digital: bits 4-3 are the color encodings.
    EXPECT_EQ(basic.children[3]->display_value, "DPMS: None; Color encodings: RGB 4:4:4, YCrCb 4:4:4");

    const EdidField& established = child(*root, "Established Timings");
    EXPECT_EQ(established.value,
              Value(std::vector<std::string>{"640x480 @ 60 Hz (VGA)", "800x600 @ 60 Hz", "1024x768 @ 60 Hz"}));
    // Every timing of the table as a flag, each in the byte of its bit: 640x480
    // (bit 5) and 800x600 (bit 0) in byte 35, 1024x768 (bit 3) in byte 36.
    ASSERT_EQ(established.children.size(), 17u);
    for (std::size_t i = 0; i < 17; ++i) {
        const EdidField* t = established.children[i];
        const bool set = i == 2 || i == 7 || i == 12;
        EXPECT_EQ(t->byte_offset, 35 + i / 8);
        EXPECT_EQ(t->byte_length, 1u);
        EXPECT_EQ(t->value, Value(set));
        EXPECT_EQ(t->display_value, set ? "Supported" : "Not supported");
        EXPECT_EQ(t->description, t->name);
        EXPECT_TRUE(t->can_edit());
    }
    EXPECT_EQ(established.children[7]->name, "800x600 @ 60 Hz");

    const EdidField& standard = child(*root, "Standard Timings");
    ASSERT_EQ(standard.children.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        const EdidField& s = *standard.children[i];
        EXPECT_EQ(std::string_view(s.name), fmt::format("Standard Timing {}", i + 1));
        EXPECT_EQ(s.byte_offset, 38 + 2 * i);
        EXPECT_EQ(s.byte_length, 2u);
        EXPECT_TRUE(s.can_edit());
        EXPECT_EQ(std::string_view(s.description),
                  fmt::format("Standard timing entry {}. Format: (H_pixels/8-31), aspect ratio (2 "
                              "bits), refresh rate - 60.",
                              i + 1));
    }
    EXPECT_EQ(standard.children[0]->display_value, "1920x1080 @ 60 Hz (16:9)");
    EXPECT_EQ(standard.children[7]->display_value, "Unused");
    EXPECT_TRUE(standard.children[7]->value.is_nothing());
}

// With no bit set, every timing still shows as a flag to set; a
// manufacturer's bit of byte 37 shows only where it is set.
TEST(BaseBlockParser, EstablishedTimingsAreFlags) {
    Bytes b = make_base_block();
    const FieldPtr none = parse_base_block(b);
    const EdidField& established = child(*none, "Established Timings");
    EXPECT_EQ(established.display_value, "None");
    ASSERT_EQ(established.children.size(), 17u);
    for (const EdidField* t : established.children) EXPECT_EQ(t->display_value, "Not supported");

    put_bytes(b, 37, {0x82});
    const FieldPtr with = parse_base_block(b);
    const EdidField& flags = child(*with, "Established Timings");
    ASSERT_EQ(flags.children.size(), 18u);
    EXPECT_EQ(flags.children[16]->display_value, "Supported");
    EXPECT_EQ(flags.children[17]->name, "Manufacturer-specific (byte 37 bit 1)");
    // Each writes its own bit of its byte.
    struct Case {
        std::size_t child;
        const char* text;
        std::uint8_t byte;
    };
    for (const Case& c : {Case{2, "Supported", 0x20}, Case{0, "yes", 0x80}, Case{16, "Not supported", 0x02},
                          Case{17, "No", 0x80}, Case{12, "1", 0x08}}) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(flags.children[c.child]->encoder(c.text), Bytes{c.byte});
    }
    EXPECT_THROW(flags.children[0]->encoder("perhaps"), InvalidValue);
}

TEST(BaseBlockParser, DescriptorSlots) {
    const Bytes b = typical_block();
    const FieldPtr root = parse_base_block(b);
    const EdidField& group = child(*root, "Descriptor Blocks");
    ASSERT_EQ(group.children.size(), 4u);

    const EdidField& dtd = *group.children[0];
    EXPECT_EQ(dtd.name, "Detailed Timing 1");
    EXPECT_EQ(dtd.display_value, "1920x1080p @ 60.00 Hz, 148.50 MHz");
    EXPECT_EQ(dtd.value.get_int("h_active", 0), 1920);
    EXPECT_EQ(
        dtd.description,
        "Detailed Timing Descriptor specifying pixel clock, active/blanking pixels, sync timing, and image size.");
    EXPECT_FALSE(dtd.can_edit());
    const char* detail[] = {"Pixel Clock",  "H Active",      "H Blanking",   "V Active",
                            "V Blanking",   "H Sync Offset", "H Sync Width", "V Sync Offset",
                            "V Sync Width", "Image Size",    "Interlaced",   "Refresh Rate"};
    const char* shown[] = {"148.50 MHz", "1920 pixels", "280 pixels", "1080 lines",    "45 lines", "88 pixels",
                           "44 pixels",  "4 lines",     "5 lines",    "527mm x 296mm", "No",       "60.00 Hz"};
    // Each over the descriptor bytes its value lies in: the low bits, then
    // the byte of upper bits it shares.
    const std::vector<std::vector<ByteRange>> runs = {{{54, 2}},          {{56, 1}, {58, 1}}, {{57, 1}, {58, 1}},
                                                      {{59, 1}, {61, 1}}, {{60, 1}, {61, 1}}, {{62, 1}, {65, 1}},
                                                      {{63, 1}, {65, 1}}, {{64, 1}, {65, 1}}, {{64, 1}, {65, 1}},
                                                      {{66, 3}},          {{71, 1}},          {{54, 8}}};
    ASSERT_EQ(dtd.children.size(), 13u);
    for (std::size_t i = 0; i < 12; ++i) {
        const EdidField& d = *dtd.children[i];
        EXPECT_EQ(d.name, detail[i]);
        EXPECT_EQ(d.display_value, shown[i]) << d.name;
        const auto r = d.byte_ranges();
        EXPECT_EQ(std::vector<ByteRange>(r.begin(), r.end()), runs[i]) << d.name;
        EXPECT_EQ(d.byte_offset, runs[i].front().offset) << d.name;
        EXPECT_EQ(d.byte_offset + d.byte_length, runs[i].back().end()) << d.name;
        EXPECT_TRUE(d.value.is_nothing());
        EXPECT_FALSE(d.can_edit());
    }

    const EdidField& name = *group.children[1];
    EXPECT_EQ(name.name, "Monitor Name");
    EXPECT_EQ(name.display_value, "DELL U272");
    EXPECT_EQ(name.description,
              "Monitor Name descriptor (tag 0xFC). Contains the monitor's name as ASCII text (up to 13 characters).");
    EXPECT_TRUE(name.can_edit());
    EXPECT_TRUE(name.is_leaf());

    const EdidField& range = *group.children[2];
    EXPECT_EQ(range.name, "Monitor Range Limits");
    EXPECT_EQ(range.display_value, "V: 56-76 Hz, H: 30-83 kHz, Max: 170 MHz");
    EXPECT_FALSE(range.can_edit());
    const char* limits[] = {"Min Vertical Rate", "Max Vertical Rate", "Min Horizontal Rate", "Max Horizontal Rate",
                            "Max Pixel Clock"};
    const char* limit_texts[] = {"56 Hz", "76 Hz", "30 kHz", "83 kHz", "170 MHz"};
    // Each rate in its byte and the offset flags of byte 4; the clock in byte 9.
    const std::vector<std::vector<ByteRange>> limit_runs = {
        {{94, 1}, {95, 1}}, {{94, 1}, {96, 1}}, {{94, 1}, {97, 1}}, {{94, 1}, {98, 1}}, {{99, 1}}};
    ASSERT_EQ(range.children.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(range.children[i]->name, limits[i]);
        EXPECT_EQ(range.children[i]->display_value, limit_texts[i]);
        const auto r = range.children[i]->byte_ranges();
        EXPECT_EQ(std::vector<ByteRange>(r.begin(), r.end()), limit_runs[i]) << limits[i];
    }

    const EdidField& serial = *group.children[3];
    EXPECT_EQ(serial.name, "Monitor Serial Number");
    EXPECT_EQ(serial.value, Value("SN123"));
    EXPECT_TRUE(serial.can_edit());
}

// The clock's MHz text, shown in the node and in its first leaf, is exactly
// what "{:.2f}" gives for every 16-bit clock value, 0.01 to 655.35 MHz.
TEST(BaseBlockParser, ClockTextOfEveryClockValue) {
    Bytes b = typical_block();
    // Starts at 1 because a clock of 0 means that the slot holds a display descriptor, not a
    // timing.
    for (unsigned raw = 1; raw <= 0xFFFF; ++raw) {
        b[54] = static_cast<std::uint8_t>(raw & 0xFF);
        b[55] = static_cast<std::uint8_t>(raw >> 8);
        // Decoding the descriptor alone keeps 65535 rounds cheap; a full parse is done for a
        // sample further down.
        const Decoded node = decode_detailed_timing(field_bytes<18>(ByteSpan(b).subspan(54, 18)));
        // The clock counts 10 kHz steps, so 14850 * 10 / 1000.0 gives 148.50. Dividing by a double
        // keeps the fraction.
        const std::string mhz = fmt::format("{:.2f} MHz", raw * 10 / 1000.0);
        ASSERT_TRUE(std::string_view(node.display).ends_with(", " + mhz)) << raw << ": " << node.display;
        // The sample takes multiples of 97, which spread over the range, and clocks ending in 00
        // to 09, where the first decimal is a zero that must not be lost: 14805 has to read
        // 148.05.
        if (raw % 97 == 0 || raw % 100 < 10) {
            const FieldPtr root = parse_base_block(b);
            const EdidField& dtd = *child(*root, "Descriptor Blocks").children[0];
            ASSERT_EQ(std::string_view(dtd.children.at(0)->display_value), mhz) << raw;
        }
    }
}

TEST(BaseBlockParser, SlotKindsAndNumbers) {
    Bytes b = make_base_block();
    put_bytes(b, 54, {0, 0, 0, 0x10});                    // dummy
    put_bytes(b, 90, {0x00, 0x01, 0x40, 0, 0x10, 0x10});  // byte 1 alone makes a DTD
    put_bytes(b, 108, {0, 0, 0, 0xFB});
    fix_checksum(b, 0);
    const FieldPtr root = parse_base_block(b);
    const auto& slots = child(*root, "Descriptor Blocks").children;

    EXPECT_EQ(slots[0]->name, "Dummy Descriptor");
    EXPECT_EQ(slots[0]->description, "Dummy Descriptor descriptor (tag 0x10). Dummy descriptor used as a placeholder.");
    EXPECT_EQ(slots[1]->name, "Unknown Descriptor (0x00)");
    EXPECT_EQ(slots[1]->display_value, "Tag 0x00");
    EXPECT_EQ(slots[1]->description,
              "Unknown Descriptor (0x00) descriptor (tag 0x00). Manufacturer-defined descriptor.");
    EXPECT_EQ(slots[2]->name, "Detailed Timing 3");
    EXPECT_EQ(slots[2]->children.size(), 13u);
    EXPECT_EQ(slots[3]->name, "Unknown Descriptor (0xFB)");
    EXPECT_EQ(slots[3]->description, "Unknown Descriptor (0xFB) descriptor (tag 0xFB). Additional white point data.");
    for (const EdidField* s : slots) EXPECT_FALSE(s->can_edit()) << s->name;
}

TEST(BaseBlockParser, OffsetsAreAbsoluteForABlockLaterInTheBuffer) {
    // The filler in front differs from a real header, so a parser that ignored the offset and read
    // from the start would fail the checks below.
    Bytes data(128, 0xEE);
    const Bytes block = typical_block();
    data.insert(data.end(), block.begin(), block.end());
    data.push_back(0x42);  // trailing byte: not part of the block's checksum
    const FieldPtr root = parse_base_block(data, 128);
    EXPECT_EQ(root->byte_offset, 128u);
    // 128 + 127: offsets count from the start of the buffer, not of the block.
    EXPECT_EQ(child(*root, "Checksum").byte_offset, 255u);
    EXPECT_EQ(std::string_view(child(*root, "Checksum").display_value), fmt::format("0x{:02X} (Valid)", block[127]));
    const EdidField& dtd = *child(*root, "Descriptor Blocks").children[0];
    EXPECT_EQ(dtd.byte_offset, 128u + 54u);
    EXPECT_EQ(dtd.children.back()->byte_offset, 128u + 54u);
    expect_sound_tree(*root, data, 128);
}

TEST(BaseBlockParser, WrongHeaderAndChecksumStillParse) {
    Bytes b = typical_block();
    // This raises the sum of the block by one, so a single change breaks both the header and the
    // checksum.
    b[0] = 0x01;  // header and checksum both off by one
    const FieldPtr root = parse_base_block(b);
    ASSERT_EQ(root->children.size(), 15u);
    EXPECT_EQ(child(*root, "Header").display_value, "INVALID");
    EXPECT_EQ(std::string_view(child(*root, "Checksum").display_value), fmt::format("0x{:02X} (INVALID)", b[127]));
    // Taking one off the checksum byte makes up for the header's extra one, so the checksum turns
    // valid while the header stays wrong. The cast wraps 0 round to 255.
    b[127] = static_cast<std::uint8_t>(b[127] - 1);
    EXPECT_EQ(std::string_view(child(*parse_base_block(b), "Checksum").display_value),
              fmt::format("0x{:02X} (Valid)", b[127]));
}

TEST(BaseBlockParser, VideoInputReadsTheRevisionByte) {
    Bytes b = make_base_block();
    // The same byte is read two ways. Under revision 3 its bit 0 means DFP 1.x; under revision 4
    // bits 6-4 are the depth, here 0 for undefined, and the low four bits the interface, 1 for
    // DVI.
    b[20] = 0x81;
    b[19] = 3;
    // The parsed tree is a temporary that lasts until the end of this statement, so the reference
    // from child() must not be kept beyond it.
    EXPECT_EQ(child(child(*parse_base_block(b), "Basic Display Parameters"), "Video Input Definition").display_value,
              "Digital (DFP 1.x compatible)");
    b[19] = 4;
    EXPECT_EQ(child(child(*parse_base_block(b), "Basic Display Parameters"), "Video Input Definition").display_value,
              "Digital, Undefined, DVI");
}

TEST(BaseBlockParser, ModelYearWeekLeavesTheYearAlone) {
    Bytes b = make_base_block();
    // Week 0xFF says that the next byte is a model year. The year is still counted from 1990,
    // giving 2020.
    b[16] = 0xFF;
    b[17] = 30;
    const FieldPtr root = parse_base_block(b);
    EXPECT_EQ(child(*root, "Manufacture Week").display_value, "Model year flag");
    EXPECT_EQ(child(*root, "Manufacture Year").display_value, "2020");
}

// The week's encoder takes the weeks of the block's own revision: EDID 1.4
// names 1 to 54, earlier revisions 1 to 53; 0 and 255 in both.
TEST(BaseBlockParser, WeekEncoderKnowsTheRevision) {
    for (const int revision : {3, 4}) {
        SCOPED_TRACE(revision);
        Bytes b = make_base_block();
        b[19] = static_cast<std::uint8_t>(revision);
        const FieldPtr root = parse_base_block(b);
        const Encoder& encode = child(*root, "Manufacture Week").encoder;
        EXPECT_EQ(encode("53"), Bytes{53});
        EXPECT_EQ(encode("255"), Bytes{0xFF});
        EXPECT_EQ(encode("0"), Bytes{0});
        if (revision == 4) {
            EXPECT_EQ(encode("54"), Bytes{54});
        } else {
            EXPECT_THROW(encode("54"), InvalidValue);
        }
        EXPECT_THROW(encode("55"), InvalidValue);
    }
}

// Edits go through the document the way the field tree applies them.
TEST(BaseBlockParser, EncodersWriteTheirFieldThroughTheDocument) {
    // The document shares this buffer with the test, so its edits can be read directly through
    // raw.
    auto raw = std::make_shared<Bytes>(typical_block());
    EdidData doc(raw, parse_base_block(*raw));
    const EdidField& group = child(*doc.base_block, "Descriptor Blocks");

    // The new name is shorter than the old one, so the line feed and spaces must overwrite the
    // rest of "DELL U272" to fill the 18 bytes.
    ASSERT_TRUE(doc.update_field(*group.children[1], "ABC"));
    EXPECT_EQ(Bytes(raw->begin() + 72, raw->begin() + 90),
              (Bytes{0, 0, 0, 0xFC, 0, 'A', 'B', 'C', 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20}));
    // The accented letter is not ASCII, so the edit is refused.
    EXPECT_FALSE(doc.update_field(*group.children[3], "S\u00E9rie"));

    // Surrounding spaces and lower case are accepted here, and the block then holds ABC.
    ASSERT_TRUE(doc.update_field(child(*doc.base_block, "Manufacturer ID"), " abc "));
    ASSERT_TRUE(doc.update_field(*child(*doc.base_block, "Standard Timings").children[2], "1280x1024@75"));
    ASSERT_TRUE(doc.update_field(child(child(*doc.base_block, "Basic Display Parameters"), "Display Gamma"), "2.3"));
    // The year byte counts up from 1990, so 1989 has no encoding. The header on the next line is
    // refused because it has no encoder.
    EXPECT_FALSE(doc.update_field(child(*doc.base_block, "Manufacture Year"), "1989"));
    EXPECT_FALSE(doc.update_field(child(*doc.base_block, "Header"), "Valid"));

    // A fresh parse of the buffer proves that the edits reached the bytes, whatever the document's
    // own tree shows.
    const FieldPtr again = parse_base_block(*raw);
    EXPECT_EQ(child(*again, "Manufacturer ID").display_value, "ABC");
    EXPECT_EQ(child(*again, "Descriptor Blocks").children[1]->display_value, "ABC");
    EXPECT_EQ(child(*again, "Standard Timings").children[2]->display_value, "1280x1024 @ 75 Hz (5:4)");
    EXPECT_EQ(child(child(*again, "Basic Display Parameters"), "Display Gamma").display_value, "2.30");
    // Skips the five characters of "0xNN ". The test itself does not fix the checksum after the
    // edits, so a valid one shows that the edits keep it up to date.
    EXPECT_EQ(child(*again, "Checksum").display_value.substr(5), "(Valid)");
}

// The owner of a byte is the most specific node whose bytes hold it; bytes
// that equally specific leaves share belong to the node above them.
TEST(BaseBlockParser, LookupOfAByteFindsTheNodeThatHoldsIt) {
    auto raw = std::make_shared<Bytes>(typical_block());
    EdidData doc(raw, parse_base_block(*raw));
    const struct {
        long long offset;
        const char* name;
    } cases[] = {
        // The leaves of the descriptor over their own bytes; byte 4 (0x3A)
        // holds the upper bits of H active and H blanking, byte 10 (0x40) the
        // V sync offset and width, byte 11 (0x41) the upper bits of all four
        // sync values, byte 15 (0x45) a border no leaf shows.
        {0x36, "Pixel Clock"},
        {0x37, "Pixel Clock"},
        {0x38, "H Active"},
        {0x3A, "Detailed Timing 1"},
        {0x3E, "H Sync Offset"},
        {0x3F, "H Sync Width"},
        {0x40, "Detailed Timing 1"},
        {0x41, "Detailed Timing 1"},
        {0x42, "Image Size"},
        {0x44, "Image Size"},
        {0x45, "Detailed Timing 1"},
        {0x47, "Interlaced"},
        // Bytes 35 and 36 hold eight established timings each, byte 37 one.
        {35, "Established Timings"},
        {36, "Established Timings"},
        {37, "1152x870 @ 75 Hz (Apple Macintosh II)"},
        {8, "Manufacturer ID"},
        {127, "Checksum"},
    };
    for (const auto& c : cases) {
        const EdidField* f = doc.field_at_offset(c.offset);
        ASSERT_NE(f, nullptr) << c.offset;
        EXPECT_EQ(f->name, c.name) << "byte 0x" << std::hex << c.offset;
    }
}

TEST(BaseBlockParser, AnyBytesParseIntoASoundTree) {
    // A fixed seed gives the same blocks on each run, so a failure can be repeated.
    std::mt19937 rng(1234);
    // The two extremes: zeros make the four slots display descriptors with tag 0, and 0xFF makes
    // them timings with their fields at the maximum.
    std::vector<Bytes> blocks{Bytes(128, 0x00), Bytes(128, 0xFF)};
    for (int i = 0; i < 300; ++i) {
        Bytes b(128);
        for (auto& x : b) x = static_cast<std::uint8_t>(rng());
        // Mostly display descriptors, so every tag gets its turn.
        for (std::size_t slot = 54; slot < 126 && (i % 2) == 0; slot += 18) b[slot] = b[slot + 1] = 0;
        blocks.push_back(std::move(b));
    }
    for (const Bytes& b : blocks) {
        const FieldPtr root = parse_base_block(b);
        ASSERT_EQ(root->children.size(), 15u);
        expect_sound_tree(*root, b, 0);
        // Stops at the first bad block, since one fault could otherwise be reported for hundreds
        // of them.
        if (HasFailure()) return;
    }
}

TEST(BaseBlockParser, EveryRealEdidParses) {
    const auto files = corpus_files();
    // Without this an empty corpus would pass, as the loop would check nothing.
    ASSERT_FALSE(files.empty());
    for (const auto& path : files) {
        const Bytes data = read_bytes(path);
        // A base block needs 128 bytes; shorter files are skipped rather than counted as failures.
        if (data.size() < 128) continue;
        const FieldPtr root = parse_base_block(data);
        ASSERT_EQ(root->children.size(), 15u) << path;
        EXPECT_EQ(child(*root, "Header").display_value, "Valid") << path;
        EXPECT_EQ(child(*root, "Descriptor Blocks").children.size(), 4u) << path;
        expect_sound_tree(*root, data, 0);
        if (HasFailure()) {
            // The tree check names the node but not the file, so the path is added here.
            ADD_FAILURE() << "in " << path;
            return;
        }
    }
}

}  // namespace
