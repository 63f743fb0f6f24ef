// The base block's editors in the core: the range limits' leaves with the
// EDID 1.4 offsets chosen by the value, a descriptor slot made another kind
// (a custom mode in an unused slot), a timing made preferred, the color
// encodings the Force RGB preset clears, through the session with undo.

#include "document/base_edits.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "codecs/edid_fields.h"
#include "document/edit_session.h"
#include "document/node_paths.h"
#include "layout/edid_layout.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;

namespace {

constexpr std::array<std::uint8_t, 18> DTD_1080P = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                                    0x2C, 0x45, 0x00, 0x50, 0x1D, 0x74, 0x00, 0x00, 0x1E};
constexpr std::array<std::uint8_t, 18> DTD_720P = {0x01, 0x1D, 0x00, 0x72, 0x51, 0xD0, 0x1E, 0x20, 0x6E,
                                                   0x28, 0x55, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1E};

Bytes range_limits(std::uint8_t flags, std::initializer_list<std::uint8_t> rates) {
    Bytes d = {0, 0, 0, TAG_RANGE_LIMITS, flags};
    d.insert(d.end(), rates.begin(), rates.end());
    d.resize(18, 0x20);
    d[10] = 0x01;
    d[11] = 0x0A;
    return d;
}

// An EDID 1.4 digital base block: 1080p, 720p, range limits, a dummy descriptor.
Bytes base_edid(int revision = 4, std::uint8_t flags = 0x00) {
    Bytes b = make_base_block();
    b[19] = static_cast<std::uint8_t>(revision);
    b[20] = 0xA5;  // digital, 8 bits, DisplayPort
    b[24] = 0x1A;  // RGB and both YCrCb, preferred timing
    std::copy(DTD_1080P.begin(), DTD_1080P.end(), b.begin() + 54);
    std::copy(DTD_720P.begin(), DTD_720P.end(), b.begin() + 72);
    const Bytes r = range_limits(flags, {48, 144, 30, 160, 60});
    std::copy(r.begin(), r.end(), b.begin() + 90);
    b[108 + 3] = TAG_DUMMY;
    fix_checksum(b, 0);
    return b;
}

class BaseEdits : public ::testing::Test {
public:
    void open(Bytes bytes) {
        session.open(std::make_shared<Bytes>(std::move(bytes)));
        before = *session.document()->raw;
    }
    const Bytes& bytes() const { return *session.document()->raw; }
    const EdidField& at(std::string_view path) const {
        const NodePaths paths(*session.document());
        const EdidField* f = paths.find(path);
        if (!f) throw std::runtime_error("no node " + std::string(path));
        return *f;
    }
    // Every checksum right, and undo gives back the bytes opened.
    void expect_undo_restores() {
        EXPECT_TRUE(block_checksum_valid(bytes(), 0));
        ASSERT_TRUE(session.undo().done());
        EXPECT_EQ(bytes(), before);
    }

    EditSession session;
    Bytes before;
};

constexpr const char* RANGE = "EDID Base Block > Descriptor Blocks > Monitor Range Limits";

// Each leaf's text, as shown or bare, and the bytes 4 to 9 it leaves; a rate
// above 255 sets its offset flag, one at or below clears it, and a minimum
// above 255 needs the maximum's.
TEST_F(BaseEdits, RangeLimitLeavesChooseTheOffsets) {
    struct Case {
        int revision;
        std::uint8_t flags;
        const char* leaf;
        const char* text;
        std::array<std::uint8_t, 6> after;  // bytes 4-9 of the descriptor
    };
    const Case cases[] = {
        {4, 0x00, "Max Vertical Rate", "75 Hz", {0x00, 48, 75, 30, 160, 60}},
        {4, 0x00, "Max Vertical Rate", "360", {0x02, 48, 105, 30, 160, 60}},
        {4, 0x02, "Max Vertical Rate", "240hz", {0x00, 48, 240, 30, 160, 60}},
        {4, 0x02, "Min Vertical Rate", "300 Hz", {0x03, 45, 144, 30, 160, 60}},
        {4, 0x03, "Min Vertical Rate", "50", {0x02, 50, 144, 30, 160, 60}},
        {4, 0x00, "Max Horizontal Rate", "400 kHz", {0x08, 48, 144, 30, 145, 60}},
        {4, 0x0A, "Max Horizontal Rate", "255 kHz", {0x02, 48, 144, 30, 255, 60}},
        {4, 0x08, "Min Horizontal Rate", "256 kHz", {0x0C, 48, 144, 1, 160, 60}},
        {4, 0xF1, "Max Vertical Rate", "100", {0xF0, 48, 100, 30, 160, 60}},  // reserved 01 and the high bits
        {4, 0x00, "Max Pixel Clock", "170 MHz", {0x00, 48, 144, 30, 160, 17}},
        {4, 0x00, "Max Pixel Clock", "2550", {0x00, 48, 144, 30, 160, 255}},
        {3, 0x00, "Max Vertical Rate", "255 Hz", {0x00, 48, 255, 30, 160, 60}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.leaf) + "=" + c.text);
        open(base_edid(c.revision, c.flags));
        ASSERT_TRUE(session.edit_field(at(std::string(RANGE) + " > " + c.leaf), c.text).done());
        EXPECT_TRUE(std::equal(c.after.begin(), c.after.end(), bytes().begin() + 94));
        // Shown and stored agree: the text shown, typed back, writes the same bytes.
        const EdidField& leaf = at(std::string(RANGE) + " > " + c.leaf);
        const Bytes written = bytes();
        ASSERT_TRUE(session.edit_field(leaf, std::string(leaf.display_value)).done());
        EXPECT_EQ(bytes(), written);
        expect_undo_restores();
    }
}

TEST_F(BaseEdits, RangeLimitLeavesRefuseWhatTheyCannotStore) {
    struct Case {
        int revision;
        std::uint8_t flags;
        const char* leaf;
        const char* text;
        const char* says;
    };
    const Case cases[] = {
        {4, 0x00, "Max Vertical Rate", "511 Hz", "Rate must be 0-510 Hz"},
        {4, 0x00, "Max Vertical Rate", "75 kHz", "Rate must be 0-510 Hz"},
        {3, 0x00, "Max Vertical Rate", "300", "Rate must be 0-255 Hz: EDID 1.3 has no offset for more"},
        {4, 0x00, "Min Vertical Rate", "300", "needs the maximum above 255 Hz too"},
        {4, 0x03, "Max Vertical Rate", "200", "The minimum vertical rate is above 255 Hz"},
        {4, 0x0C, "Max Horizontal Rate", "200", "The minimum horizontal rate is above 255 kHz"},
        {4, 0x00, "Max Pixel Clock", "605 MHz", "in steps of 10 MHz"},
        {4, 0x00, "Max Pixel Clock", "2560", "0-2550 MHz"},
        {4, 0x00, "Min Horizontal Rate", "fast", "Rate must be 0-510 kHz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.leaf) + "=" + c.text);
        open(base_edid(c.revision, c.flags));
        const EditResult r = session.edit_field(at(std::string(RANGE) + " > " + c.leaf), c.text);
        EXPECT_EQ(r.outcome, EditResult::Outcome::refused);
        EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
        EXPECT_EQ(bytes(), before);
    }
}

// A custom mode in an unused slot: the dummy descriptor becomes a timing,
// and any slot another kind of descriptor.
TEST_F(BaseEdits, DescriptorSlotTakesAnotherKind) {
    open(base_edid());
    const EditResult r =
        session.change_descriptor(at("EDID Base Block > Descriptor Blocks > Dummy Descriptor"), DTD_720P);
    ASSERT_TRUE(r.done());
    EXPECT_TRUE(r.layout_changed);
    EXPECT_TRUE(std::equal(DTD_720P.begin(), DTD_720P.end(), bytes().begin() + 108));
    EXPECT_EQ(at("EDID Base Block > Descriptor Blocks > Detailed Timing 4").byte_offset, 108u);
    expect_undo_restores();

    struct Case {
        DescriptorKind kind;
        const char* text;
        std::uint8_t tag;
        const char* node;
        const char* shown;
    };
    const Case cases[] = {
        {DescriptorKind::monitor_name, "Bench 27", TAG_NAME, "Monitor Name", "Bench 27"},
        {DescriptorKind::monitor_serial, "SN123", TAG_SERIAL, "Monitor Serial Number", "SN123"},
        {DescriptorKind::text, "", TAG_TEXT, "Unspecified Text", ""},
        {DescriptorKind::dummy, "", TAG_DUMMY, "Dummy Descriptor", ""},
        // Covers the block's timings: 1080p and 720p at 60 Hz, 45 and 67.5 kHz, 148.5 MHz.
        {DescriptorKind::range_limits, "", TAG_RANGE_LIMITS, "Monitor Range Limits",
         "V: 60-60 Hz, H: 45-68 kHz, Max: 150 MHz"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.node);
        open(base_edid());
        const Bytes d = new_display_descriptor(c.kind, c.text, bytes());
        ASSERT_TRUE(session.change_descriptor(at("EDID Base Block > Descriptor Blocks > Detailed Timing 2"), d).done());
        EXPECT_EQ(bytes()[72 + 3], c.tag);
        const EdidField& slot = *session.document()->base_block->find(NodeKind::descriptor_slots)->children.at(1);
        EXPECT_EQ(slot.name, c.node);
        EXPECT_EQ(std::string(slot.display_value).substr(0, std::string(c.shown).size()), c.shown);
        expect_undo_restores();
    }
}

TEST_F(BaseEdits, DescriptorChangesRefused) {
    open(base_edid());
    // The first slot keeps the preferred timing.
    const Bytes dummy = new_display_descriptor(DescriptorKind::dummy, "", bytes());
    EditResult r = session.change_descriptor(at("EDID Base Block > Descriptor Blocks > Detailed Timing 1"), dummy);
    EXPECT_EQ(r.outcome, EditResult::Outcome::refused);
    EXPECT_NE(r.message.find("preferred timing"), std::string::npos);
    // Another timing there is fine; a node that is no slot is refused.
    EXPECT_TRUE(
        session.change_descriptor(at("EDID Base Block > Descriptor Blocks > Detailed Timing 1"), DTD_720P).done());
    r = session.change_descriptor(at("EDID Base Block > Standard Timings"), DTD_720P);
    EXPECT_EQ(r.outcome, EditResult::Outcome::refused);
    EXPECT_THROW((void)new_display_descriptor(DescriptorKind::monitor_name, "fourteen chars", bytes()), InvalidValue);
    EXPECT_EQ(descriptor_kind_named("Range-Limits")->kind, DescriptorKind::range_limits);
    EXPECT_EQ(descriptor_kind_named("unused"), nullptr);
}

// Range limits made in an EDID 1.4 block whose timing runs above 255 Hz take the offsets.
TEST_F(BaseEdits, NewRangeLimitsCoverFastTimings) {
    Bytes b = base_edid();
    // 1920x1080 at 600 MHz over 2080 x 1111: 259.6 Hz, 288.5 kHz.
    const Bytes fast = encode_detailed_timing(600.0, 1920, 160, 1080, 31, 48, 32, 3, 5, 527, 296);
    std::copy(fast.begin(), fast.end(), b.begin() + 72);
    const Bytes d = new_display_descriptor(DescriptorKind::range_limits, "", b);
    const RangeLimitRates r = read_range_limits(field_bytes<18>(d), 4);
    EXPECT_EQ(r.min_v_hz, 60);
    EXPECT_EQ(r.max_v_hz, 260);
    EXPECT_EQ(r.max_h_khz, 289);
    EXPECT_EQ(r.max_pixel_clock_mhz, 600);
    EXPECT_EQ(d[4], 0x0A);
}

// Make Preferred moves a timing to the first slot of its block, the others one on.
TEST_F(BaseEdits, MakePreferredMovesTheTimingFirst) {
    Bytes b = base_edid();
    // Slots: 1080p, dummy, 720p, range limits.
    const Bytes dummy = {0, 0, 0, TAG_DUMMY, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::copy(b.begin() + 90, b.begin() + 108, b.begin() + 108);  // range limits to slot 4
    std::copy(DTD_720P.begin(), DTD_720P.end(), b.begin() + 90);
    std::copy(dummy.begin(), dummy.end(), b.begin() + 72);
    fix_checksum(b, 0);
    open(b);
    const EditResult r = session.make_preferred(at("EDID Base Block > Descriptor Blocks > Detailed Timing 3"));
    ASSERT_TRUE(r.done());
    EXPECT_TRUE(std::equal(DTD_720P.begin(), DTD_720P.end(), bytes().begin() + 54));
    EXPECT_TRUE(std::equal(DTD_1080P.begin(), DTD_1080P.end(), bytes().begin() + 72));
    EXPECT_TRUE(std::equal(dummy.begin(), dummy.end(), bytes().begin() + 90));
    EXPECT_TRUE(std::equal(before.begin() + 108, before.begin() + 126, bytes().begin() + 108));
    expect_undo_restores();

    const EditResult first = session.make_preferred(at("EDID Base Block > Descriptor Blocks > Detailed Timing 1"));
    EXPECT_EQ(first.outcome, EditResult::Outcome::refused);
    EXPECT_NE(first.message.find("preferred timing"), std::string::npos);
}

TEST_F(BaseEdits, MakePreferredInACtaBlock) {
    Bytes cta = make_cta_block(4);
    std::copy(DTD_1080P.begin(), DTD_1080P.end(), cta.begin() + 4);
    std::copy(DTD_720P.begin(), DTD_720P.end(), cta.begin() + 22);
    fix_checksum(cta, 0);
    open(make_edid({cta}));
    ASSERT_TRUE(
        session.make_preferred(at("CTA-861 Extension Block > Detailed Timing Descriptors > Extension DTD 2")).done());
    EXPECT_TRUE(std::equal(DTD_720P.begin(), DTD_720P.end(), bytes().begin() + 128 + 4));
    EXPECT_TRUE(std::equal(DTD_1080P.begin(), DTD_1080P.end(), bytes().begin() + 128 + 22));
    EXPECT_TRUE(block_checksum_valid(bytes(), 128));
    expect_undo_restores();
}

// The function the Force RGB preset calls: EDID 1.4 digital only.
TEST_F(BaseEdits, ColorEncodings) {
    open(base_edid());
    ASSERT_TRUE(session.set_color_encodings({}).done());
    EXPECT_EQ(bytes()[24], 0x02);
    expect_undo_restores();
    ASSERT_TRUE(session.set_color_encodings({false, true}).done());
    EXPECT_EQ(bytes()[24], 0x12);

    for (const auto& [revision, input] : {std::pair{3, 0xA5}, std::pair{4, 0x0F}}) {
        Bytes b = base_edid();
        b[19] = static_cast<std::uint8_t>(revision);
        b[20] = static_cast<std::uint8_t>(input);
        fix_checksum(b, 0);
        open(b);
        const EditResult r = session.set_color_encodings({});
        EXPECT_EQ(r.outcome, EditResult::Outcome::refused);
        EXPECT_NE(r.message.find("display type"), std::string::npos);
        EXPECT_EQ(bytes(), before);
    }
}

}  // namespace

namespace {

// The leaves of bytes 20 and 24: each changes its own bits only; the text
// shown, typed back, writes the same byte; what the byte cannot hold is refused.
TEST_F(BaseEdits, VideoInputAndFeatureSupportLeaves) {
    struct Case {
        int revision;
        std::uint8_t input, features;
        const char* path;
        const char* text;
        std::size_t offset;
        std::uint8_t after;  // the byte at `offset`, or 0 with `says` for a refusal
        const char* says;
    };
    constexpr const char* P = "EDID Base Block > Basic Display Parameters > ";
    const std::string fs = std::string(P) + "Feature Support > ";
    const Case cases[] = {
        {4, 0xA5, 0x1A, "DPMS Standby", "Yes", 24, 0x9A, nullptr},
        {4, 0xA5, 0x9A, "DPMS Standby", "no", 24, 0x1A, nullptr},
        {4, 0xA5, 0x1A, "Color Encodings", "RGB 4:4:4", 24, 0x02, nullptr},
        {4, 0xA5, 0x02, "Color Encodings", "ycbcr 4:2:2, RGB 4:4:4", 24, 0x12, nullptr},
        {4, 0xA5, 0x02, "Color Encodings", "RGB 4:4:4, YCrCb 4:4:4", 24, 0x0A, nullptr},
        {4, 0xA5, 0x1A, "Color Encodings", "YUV", 24, 0, "Color encodings are RGB 4:4:4 alone"},
        {3, 0xA5, 0x0A, "Display Type", "Non-RGB color", 24, 0x12, nullptr},
        {4, 0x0F, 0x0A, "Display Type", "0", 24, 0x02, nullptr},
        {4, 0x0F, 0x0A, "Display Type", "Color", 24, 0, "The display type is one of \"Monochrome or grayscale\""},
        {4, 0xA5, 0x1A, "sRGB Default", "1", 24, 0x1E, nullptr},
        {4, 0xA5, 0x1A, "Preferred Timing Mode", "No", 24, 0x18, nullptr},
        {4, 0xA5, 0x1A, "Continuous Frequency", "Yes", 24, 0x1B, nullptr},
        {4, 0xA5, 0x1A, "Continuous Frequency", "maybe", 24, 0, "Give Yes or No"},
        {4, 0xA5, 0x1A, "Video Input Definition > Color Bit Depth", "10 bits per color", 20, 0xB5, nullptr},
        {4, 0xA5, 0x1A, "Video Input Definition > Digital Interface", "HDMIa", 20, 0xA2, nullptr},
        {4, 0xA5, 0x1A, "Video Input Definition > Digital Interface", "USB", 20, 0, "The interface is one of"},
        {4, 0x0E, 0x0A, "Video Input Definition > Sync on Green", "No", 20, 0x0C, nullptr},
        {4, 0x0E, 0x0A, "Video Input Definition > Signal Level", "+1.0/-0.4 V", 20, 0x4E, nullptr},
        {3, 0x80, 0x0A, "Video Input Definition > DFP 1.x Compatible", "Yes", 20, 0x81, nullptr},
        // The definition itself: the kind of input, then what the field shows of it.
        {4, 0x0E, 0x0A, "Video Input Definition", "Digital, 8 bits per color, DisplayPort", 20, 0xA5, nullptr},
        {4, 0xA5, 0x1A, "Video Input Definition", "Analog", 20, 0x00, nullptr},
        {4, 0xA5, 0x1A, "Video Input Definition", "Digital, Undefined, Undefined", 20, 0x80, nullptr},
        {4, 0x6E, 0x0A, "Video Input Definition", "analog, +0.7/-0.3 V", 20, 0x0E, nullptr},
        {3, 0x80, 0x0A, "Video Input Definition", "Digital (DFP 1.x compatible)", 20, 0x81, nullptr},
        {3, 0x80, 0x0A, "Video Input Definition", "Digital, 8 bits per color", 20, 0, "Before EDID 1.4"},
        {4, 0xA5, 0x1A, "Video Input Definition", "HDMI", 20, 0, "Give Digital or Analog"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.path) + "=" + c.text);
        Bytes b = base_edid(c.revision);
        b[20] = c.input;
        b[24] = c.features;
        fix_checksum(b, 0);
        open(b);
        const bool input_leaf = std::string_view(c.path).starts_with("Video Input Definition");
        const EdidField& leaf = at((input_leaf ? std::string(P) : fs) + c.path);
        const EditResult r = session.edit_field(leaf, c.text);
        if (c.says != nullptr) {
            EXPECT_EQ(r.outcome, EditResult::Outcome::refused);
            EXPECT_NE(r.message.find(c.says), std::string::npos) << r.message;
            EXPECT_EQ(bytes(), before);
            continue;
        }
        ASSERT_TRUE(r.done()) << r.message;
        EXPECT_EQ(bytes()[c.offset], c.after);
        for (std::size_t i = 0; i < 127; ++i) {
            if (i != c.offset) {
                EXPECT_EQ(bytes()[i], before[i]) << i;
            }
        }
        const EdidField& again = at((input_leaf ? std::string(P) : fs) + c.path);
        const Bytes written = bytes();
        ASSERT_TRUE(session.edit_field(again, std::string(again.display_value)).done());
        EXPECT_EQ(bytes(), written);
        expect_undo_restores();
    }
}

// The line rate of every detailed timing, through the one reading of its rates.
TEST_F(BaseEdits, HorizontalRateOfDetailedTimings) {
    open(base_edid());
    EXPECT_EQ(at("EDID Base Block > Descriptor Blocks > Detailed Timing 1 > Horizontal Rate").display_value,
              "67.50 kHz");
    EXPECT_EQ(at("EDID Base Block > Descriptor Blocks > Detailed Timing 2 > Horizontal Rate").display_value,
              "45.00 kHz");
    const EdidField& rate = at("EDID Base Block > Descriptor Blocks > Detailed Timing 1 > Horizontal Rate");
    EXPECT_FALSE(rate.can_edit());
    EXPECT_TRUE(rate.holds_bytes(54, 58));
    EXPECT_FALSE(rate.holds_byte(59));
}

}  // namespace

namespace {

// The established timings III, bit by bit as VESA E-EDID 1.4 table 3.30
// lists them, and each bit a flag of its byte.
TEST_F(BaseEdits, EstablishedTimingsIiiAreFlags) {
    const char* standard[] = {
        "640x350 @ 85 Hz",
        "640x400 @ 85 Hz",
        "720x400 @ 85 Hz",
        "640x480 @ 85 Hz",
        "848x480 @ 60 Hz",
        "800x600 @ 85 Hz",
        "1024x768 @ 85 Hz",
        "1152x864 @ 75 Hz",
        "1280x768 @ 60 Hz (reduced blanking)",
        "1280x768 @ 60 Hz",
        "1280x768 @ 75 Hz",
        "1280x768 @ 85 Hz",
        "1280x960 @ 60 Hz",
        "1280x960 @ 85 Hz",
        "1280x1024 @ 60 Hz",
        "1280x1024 @ 85 Hz",
        "1360x768 @ 60 Hz",
        "1440x900 @ 60 Hz (reduced blanking)",
        "1440x900 @ 60 Hz",
        "1440x900 @ 75 Hz",
        "1440x900 @ 85 Hz",
        "1400x1050 @ 60 Hz (reduced blanking)",
        "1400x1050 @ 60 Hz",
        "1400x1050 @ 75 Hz",
        "1400x1050 @ 85 Hz",
        "1680x1050 @ 60 Hz (reduced blanking)",
        "1680x1050 @ 60 Hz",
        "1680x1050 @ 75 Hz",
        "1680x1050 @ 85 Hz",
        "1600x1200 @ 60 Hz",
        "1600x1200 @ 65 Hz",
        "1600x1200 @ 70 Hz",
        "1600x1200 @ 75 Hz",
        "1600x1200 @ 85 Hz",
        "1792x1344 @ 60 Hz",
        "1792x1344 @ 75 Hz",
        "1856x1392 @ 60 Hz",
        "1856x1392 @ 75 Hz",
        "1920x1200 @ 60 Hz (reduced blanking)",
        "1920x1200 @ 60 Hz",
        "1920x1200 @ 75 Hz",
        "1920x1200 @ 85 Hz",
        "1920x1440 @ 60 Hz",
        "1920x1440 @ 75 Hz",
    };
    Bytes b = base_edid();
    put(b, 108, {0, 0, 0, TAG_EST_TIMINGS_III, 0, 0x0A, 0x80, 0x40, 0, 0, 0, 0x10, 0, 0, 0, 0, 0, 0});
    open(b);
    const EdidField& et3 = at("EDID Base Block > Descriptor Blocks > Established Timings III");
    ASSERT_EQ(et3.children.size(), std::size(standard));
    for (std::size_t i = 0; i < std::size(standard); ++i) {
        const EdidField& t = *et3.children[i];
        EXPECT_EQ(t.name, standard[i]) << i;
        EXPECT_EQ(t.byte_offset, 108 + 6 + i / 8) << i;
        EXPECT_EQ(t.display_value, i == 0 || i == 9 || i == 43 ? "Supported" : "Not supported") << i;
    }
    ASSERT_TRUE(session.edit_field(*et3.children[42], "Supported").done());
    EXPECT_EQ(bytes()[108 + 11], 0x30);
    expect_undo_restores();
}

}  // namespace
