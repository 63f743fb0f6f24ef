#include "timing/timing_calc.h"

#include <gtest/gtest.h>

#include <string>

#include "test_support.h"

using namespace vantrel;

namespace {

// A formula's result in the numbers a published timing gives. An interlaced
// rate is asked for as it is shown, of fields: the published 30 Hz frames
// are 60 fields.
struct FormulaCase {
    // Becomes the last part of the test's name, where GoogleTest takes only letters, digits and
    // underscores and wants no duplicates; hence "At85" and not "@85".
    const char* name;
    TimingMethod method;
    int width, height;
    double rate;
    bool interlaced;
    // In MHz, while VideoTiming holds kHz; the test divides by 1000 before comparing.
    double clock_mhz;
    // In pixels. The four add up to the line's total: 1920 + 128 + 200 + 328 = 2576 for the first
    // case.
    int h_active, h_front, h_sync, h_back;
    // In lines of one field when interlaced, so a height of 1080 is expected back as 540.
    int v_active, v_front, v_sync, v_back;
    // The polarity tells the formulas apart: the cvt and gtf cases expect negative horizontal and
    // positive vertical sync, the reduced blanking ones the reverse.
    bool h_positive, v_positive;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FormulaCase. Without it a failure would show the struct as raw bytes.
void PrintTo(const FormulaCase& c, std::ostream* os) {
    *os << c.name;
}

// Needed by TEST_P, which takes its parameter from the fixture. The plain TEST cases named
// Formulas share only the word: they don't use this class, and the parameterised ones run as
// Published/Formulas.
class Formulas : public ::testing::TestWithParam<FormulaCase> {};

TEST_P(Formulas, AgreeWithPublishedTimings) {
    const FormulaCase& c = GetParam();
    TimingRequest r;
    r.method = c.method;
    r.width = c.width;
    r.height = c.height;
    r.refresh_hz = c.rate;
    r.interlaced = c.interlaced;
    const VideoTiming t = calculate_timing(r);
    // The tolerance is 0.5 kHz because GTF clocks are not round numbers and the table gives some
    // to three decimals only, such as 172.798.
    EXPECT_NEAR(t.pixel_clock_khz / 1000.0, c.clock_mhz, 0.0005);
    EXPECT_EQ(t.h_active, c.h_active);
    EXPECT_EQ(t.h_front, c.h_front);
    EXPECT_EQ(t.h_sync, c.h_sync);
    EXPECT_EQ(t.h_back, c.h_back);
    EXPECT_EQ(t.v_active, c.v_active);
    EXPECT_EQ(t.v_front, c.v_front);
    EXPECT_EQ(t.v_sync, c.v_sync);
    EXPECT_EQ(t.v_back, c.v_back);
    EXPECT_EQ(t.interlaced, c.interlaced);
    EXPECT_EQ(t.h_sync_positive, c.h_positive);
    EXPECT_EQ(t.v_sync_positive, c.v_positive);
}

// The progressive cases are the ones VESA's own tables and the widely
// published mode lines give; the interlaced ones are worked step by step
// from the formulas (a frame rate of 30 Hz: fields at 60 Hz).
INSTANTIATE_TEST_SUITE_P(Published, Formulas,
                         ::testing::Values(FormulaCase{"Cvt1920x1080", TimingMethod::cvt, 1920, 1080, 60, false, 173.00,
                                                       1920, 128, 200, 328, 1080, 3, 5, 32, false, true},
                                           FormulaCase{"Cvt1280x720", TimingMethod::cvt, 1280, 720, 60, false, 74.50,
                                                       1280, 64, 128, 192, 720, 3, 5, 20, false, true},
                                           FormulaCase{"Cvt1024x768", TimingMethod::cvt, 1024, 768, 60, false, 63.50,
                                                       1024, 48, 104, 152, 768, 3, 4, 23, false, true},
                                           FormulaCase{"Cvt640x480", TimingMethod::cvt, 640, 480, 60, false, 23.75, 640,
                                                       16, 64, 80, 480, 3, 4, 13, false, true},
                                           // 1366 is cut to the cell of 8 below; 1360x768 is 16:9, so a 5-line sync.
                                           FormulaCase{"Cvt1366x768", TimingMethod::cvt, 1366, 768, 60, false, 84.75,
                                                       1360, 72, 136, 208, 768, 3, 5, 22, false, true},
                                           FormulaCase{"Cvt2560x1600At85", TimingMethod::cvt, 2560, 1600, 85, false,
                                                       505.25, 2560, 208, 280, 488, 1600, 3, 6, 73, false, true},
                                           FormulaCase{"CvtInterlaced1920x1080", TimingMethod::cvt, 1920, 1080, 60,
                                                       true, 82.00, 1920, 64, 192, 256, 540, 3, 5, 14, false, true},
                                           FormulaCase{"CvtRb1920x1080", TimingMethod::cvt_rb, 1920, 1080, 60, false,
                                                       138.50, 1920, 48, 32, 80, 1080, 3, 5, 23, true, false},
                                           FormulaCase{"CvtRb2560x1440", TimingMethod::cvt_rb, 2560, 1440, 60, false,
                                                       241.50, 2560, 48, 32, 80, 1440, 3, 5, 33, true, false},
                                           FormulaCase{"CvtRb1920x1200", TimingMethod::cvt_rb, 1920, 1200, 60, false,
                                                       154.00, 1920, 48, 32, 80, 1200, 3, 6, 26, true, false},
                                           FormulaCase{"CvtRbInterlaced1920x1080", TimingMethod::cvt_rb, 1920, 1080, 60,
                                                       true, 69.25, 1920, 48, 32, 80, 540, 3, 5, 8, true, false},
                                           FormulaCase{"CvtRb2_3840x2160", TimingMethod::cvt_rb2, 3840, 2160, 60, false,
                                                       522.614, 3840, 8, 32, 40, 2160, 48, 8, 6, true, false},
                                           // Any width: 2566 stays 2566.
                                           FormulaCase{"CvtRb2_2566x1080", TimingMethod::cvt_rb2, 2566, 1080, 75, false,
                                                       222.065, 2566, 8, 32, 40, 1080, 25, 8, 6, true, false},
                                           FormulaCase{"Gtf1920x1080", TimingMethod::gtf, 1920, 1080, 60, false,
                                                       172.798, 1920, 120, 208, 328, 1080, 1, 3, 34, false, true},
                                           FormulaCase{"Gtf800x600At85", TimingMethod::gtf, 800, 600, 85, false,
                                                       56.5488, 800, 40, 88, 128, 600, 1, 3, 26, false, true},
                                           FormulaCase{"GtfInterlaced1920x1080", TimingMethod::gtf, 1920, 1080, 60,
                                                       true, 81.6422, 1920, 64, 192, 256, 540, 1, 3, 15, false, true}),
                         [](const ::testing::TestParamInfo<FormulaCase>& p) { return std::string(p.param.name); });

// VESA made these DMT modes with CVT: the formulas give them exactly.
TEST(Formulas, GiveTheDmtModesVesaMadeWithThem) {
    struct Made {
        int id;
        TimingMethod method;
    };
    // Each mode is paired with the formula that yields it. The ids must be in the DMT table, as
    // find_dmt's result is used below without a null check.
    const Made made[] = {
        {0x0D, TimingMethod::cvt_rb}, {0x17, TimingMethod::cvt},    {0x19, TimingMethod::cvt},
        {0x1B, TimingMethod::cvt_rb}, {0x1D, TimingMethod::cvt},    {0x22, TimingMethod::cvt_rb},
        {0x26, TimingMethod::cvt_rb}, {0x28, TimingMethod::cvt_rb}, {0x2A, TimingMethod::cvt},
        {0x2F, TimingMethod::cvt},    {0x3A, TimingMethod::cvt},    {0x3C, TimingMethod::cvt},
        {0x44, TimingMethod::cvt_rb}, {0x45, TimingMethod::cvt},    {0x4C, TimingMethod::cvt_rb},
        {0x4D, TimingMethod::cvt},    {0x50, TimingMethod::cvt_rb}, {0x57, TimingMethod::cvt_rb2},
    };
    for (const Made& m : made) {
        const DmtMode& mode = *find_dmt(m.id);
        SCOPED_TRACE(mode.description);
        const VideoTiming& d = mode.timing;
        // The fields are method, width, height, rate, interlaced and code. Passing v_active as the
        // height holds only for progressive modes; an interlaced one would need the frame's
        // height, twice as many lines.
        TimingRequest r{m.method, d.h_active, d.v_active, 0, false, 0};
        // The rate is taken from the text because the formula needs the nominal one, and the
        // timing's own rate is slightly off it. Adding 2 skips the "@" and the space, and stod
        // stops at " Hz": "1920x1080 @ 60 Hz" gives 60.
        r.refresh_hz = std::stod(std::string(mode.description.substr(mode.description.find('@') + 2)));
        const VideoTiming c = calculate_timing(r);
        // Compared to within a few units in the last place, far tighter than the 0.5 kHz above, as
        // the table's clock and the calculated one should be the same number.
        EXPECT_DOUBLE_EQ(c.pixel_clock_khz, d.pixel_clock_khz);
        EXPECT_EQ(c.h_front, d.h_front);
        EXPECT_EQ(c.h_sync, d.h_sync);
        EXPECT_EQ(c.h_back, d.h_back);
        EXPECT_EQ(c.v_front, d.v_front);
        EXPECT_EQ(c.v_sync, d.v_sync);
        EXPECT_EQ(c.v_back, d.v_back);
        EXPECT_EQ(c.h_sync_positive, d.h_sync_positive);
        EXPECT_EQ(c.v_sync_positive, d.v_sync_positive);
    }
}

TEST(Formulas, RefuseWhatTheyCannotServe) {
    const std::pair<TimingRequest, std::string> cases[] = {
        {{TimingMethod::cvt, 7, 768, 60, false, 0}, "CVT: width must be 8 to 65535 pixels"},
        {{TimingMethod::gtf, 1024, 0, 60, false, 0}, "GTF: height must be 1 to 65535 lines"},
        {{TimingMethod::cvt, 1024, 1, 60, true, 0}, "CVT: height must be 2 to 65535 lines"},
        {{TimingMethod::cvt_rb, 1024, 768, 0, false, 0}, "CVT reduced blanking: the refresh rate must be above 0 Hz"},
        {{TimingMethod::cvt, 1024, 768, 2000, false, 0}, "CVT: 2000 Hz is too high a rate for the formula"},
        {{TimingMethod::cvt_rb2, 1920, 1080, 60, true, 0}, "CVT reduced blanking v2 has no interlaced timings"},
        // Two fields of equal lines: an odd frame would come back as another height.
        {{TimingMethod::gtf, 1920, 1081, 30, true, 0},
         "GTF: an interlaced frame is two fields of equal lines, so its height must be even: 1080 or 1082, not 1081"},
        {{TimingMethod::cvt, 1920, 1081, 30, true, 0},
         "CVT: an interlaced frame is two fields of equal lines, so its height must be even: 1080 or 1082, not 1081"},
        {{TimingMethod::cvt_rb, 720, 3, 30, true, 0},
         "CVT reduced blanking: an interlaced frame is two fields of equal lines, so its height must be even: 2 or 4, "
         "not 3"},
        // Rates too low for a line to end, for every formula.
        {{TimingMethod::gtf, 1920, 1080, 1e-300, false, 0}, "GTF: the size and rate give no horizontal blanking"},
        {{TimingMethod::gtf, 1920, 1080, 1e-310, false, 0}, "GTF: the size and rate give no line period"},
        {{TimingMethod::cvt, 1920, 1080, 1e-300, false, 0}, "CVT: the size and rate give no pixel clock"},
        {{TimingMethod::cvt_rb, 1920, 1080, 1e-300, true, 0},
         "CVT reduced blanking: the size and rate give no pixel clock"},
        {{TimingMethod::cvt_rb2, 1920, 1080, 1e-300, false, 0},
         "CVT reduced blanking v2: the size and rate give no pixel clock"},
        {{TimingMethod::dmt, 0, 0, 0, false, 0x59}, "DMT ID 0x59 (89) is no DMT mode; the modes are 0x01 to 0x58"},
        {{TimingMethod::cta_vic, 0, 0, 0, false, 128},
         "VIC 128 is no CTA-861 video code; the codes are 1 to 127 and 193 to 219"},
        {{TimingMethod::hdmi_vic, 0, 0, 0, false, 5}, "HDMI VIC 5 is no HDMI VIC; they are 1 to 4"},
    };
    for (const auto& [request, message] : cases) {
        try {
            calculate_timing(request);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const InvalidValue& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
}

TEST(TimingSpecs, ReadAFormulaOrATableCode) {
    TimingRequest r = parse_timing_spec("cvt-rb2:2560x1080@75");
    EXPECT_EQ(r.method, TimingMethod::cvt_rb2);
    EXPECT_EQ(r.width, 2560);
    EXPECT_EQ(r.height, 1080);
    EXPECT_EQ(r.refresh_hz, 75);
    EXPECT_FALSE(r.interlaced);
    // The blanks after the colon and at the end must be ignored, and the "i" after the height
    // marks interlaced.
    r = parse_timing_spec("gtf: 1920x1080i@29.97 ");
    EXPECT_EQ(r.method, TimingMethod::gtf);
    EXPECT_TRUE(r.interlaced);
    // Exact comparison works here because the parsed text and the literal round to the same
    // double.
    EXPECT_EQ(r.refresh_hz, 29.97);
    // Codes may be hexadecimal or decimal: 0x52 and 82 are the same mode.
    EXPECT_EQ(parse_timing_spec("dmt:0x52").code, 0x52);
    EXPECT_EQ(parse_timing_spec("dmt:82").code, 82);
    EXPECT_EQ(parse_timing_spec("vic:97").method, TimingMethod::cta_vic);
    EXPECT_EQ(parse_timing_spec("hdmi-vic:1").method, TimingMethod::hdmi_vic);

    // Covers missing parts, words in place of numbers, negative and oversized numbers, a stray
    // letter after the height, and an unknown or empty method. A code that is merely absent from
    // its table is not among them: "vic:300" parses, as the naming test shows.
    for (const char* bad : {"cvt", "cvt:", "cvt:1920x1080", "cvt:1920@60", "cvt:x1080@60", "cvt:1920x1080@",
                            "cvt:1920x1080@sixty", "cvt:-1920x1080@60", "cvt:99999x1080@60", "cvt:1920x1080q@60",
                            "vga:640x480@60", "dmt:", "dmt:0x", "vic:-1", "vic:ninety", ":97"}) {
        EXPECT_THROW(parse_timing_spec(bad), InvalidValue) << bad;
    }
}

TEST(TimingNames, SayWhatARequestNames) {
    EXPECT_EQ(request_name(parse_timing_spec("cvt-rb2:2560x1080@75")), "CVT reduced blanking v2 2560x1080@75");
    EXPECT_EQ(request_name(parse_timing_spec("gtf:1920x1080i@29.97")), "GTF 1920x1080i@29.97");
    EXPECT_EQ(request_name(parse_timing_spec("dmt:0x52")), "DMT 0x52: 1920x1080 @ 60 Hz");
    // An unknown code still gets a name, without the description, so that a request can be named
    // before calculate_timing refuses it.
    EXPECT_EQ(request_name(parse_timing_spec("dmt:0x99")), "DMT 0x99");
    EXPECT_EQ(request_name(parse_timing_spec("vic:97")), "VIC 97: 3840x2160p @ 59.94/60 Hz 16:9");
    EXPECT_EQ(request_name(parse_timing_spec("vic:300")), "VIC 300");
    EXPECT_EQ(request_name(parse_timing_spec("hdmi-vic:4")), "HDMI VIC 4: 4096x2160p @ 23.98/24 Hz 256:135");
    // The summary joins the frame's height with the field rate: 540 lines a field appear as 1080i,
    // at 60 Hz and not 30. request_name above instead repeats the rate asked for, 29.97.
    EXPECT_EQ(timing_summary(find_cta_vic(5)->timing), "1920x1080i @ 60.00 Hz");
    // The rate shown is the one reached, not the 60 Hz asked for: 173 MHz / (2576 x 1120) = 59.96
    // Hz.
    EXPECT_EQ(timing_summary(cvt_timing(1920, 1080, 60)), "1920x1080p @ 59.96 Hz");
}

// ---- Detailed timing descriptors

TEST(TimingDescriptors, HoldTheTimingWithItsClockInTenKilohertz) {
    // 1080p60 on a 527 x 296 mm screen: the descriptor of the field codec's own example.
    EXPECT_EQ(timing_descriptor(find_dmt(0x52)->timing, 527, 296),
              (Bytes{0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45, 0x00, 0x0F, 0x28, 0x21, 0x00,
                     0x00, 0x1E}));
    // CVT: horizontal sync negative, vertical positive.
    const Bytes cvt = timing_descriptor(cvt_timing(1920, 1080, 60));
    // The last byte holds the sync flags. It differs from the 0x1E above only in bit 1, the
    // horizontal polarity; bit 2, the vertical one, stays set.
    EXPECT_EQ(cvt[17], 0x1C);
    // GTF's clock of 172.798 MHz goes to the nearest 10 kHz.
    const DetailedTiming gtf = read_detailed_timing(fixed_at<18>(timing_descriptor(gtf_timing(1920, 1080, 60)), 0));
    // 172798 kHz is 17279.8 steps of 10 kHz and rounds to 17280; cutting it off would give 172790.
    EXPECT_EQ(gtf.pixel_clock_khz, 172800);
    // An interlaced timing keeps the lines of one field, the flag in bit 7.
    const DetailedTiming i1080 = read_detailed_timing(fixed_at<18>(timing_descriptor(find_cta_vic(5)->timing), 0));
    EXPECT_TRUE(i1080.interlaced);
    EXPECT_EQ(i1080.v_active, 540);
    // Front porch 2, sync 5 and back porch 15. The extra half line of a field is not stored: 2 x
    // (540 + 22) is 1124, one short of the frame's 1125 lines.
    EXPECT_EQ(i1080.v_blank, 22);
    EXPECT_EQ(i1080.v_sync_offset, 2);
    EXPECT_EQ(i1080.v_sync_width, 5);
    EXPECT_TRUE(i1080.h_sync_positive && i1080.v_sync_positive);
    // What the descriptor holds comes back as the same timing.
    for (const DmtMode& m : dmt_modes()) {
        // Leaves out modes the descriptor cannot hold: the active width has 12 bits, and the clock
        // has 16 bits in steps of 10 kHz, so 65535 x 10 = 655350 kHz at most. timing_descriptor
        // would throw for them.
        if (m.timing.h_active > 4095 || m.timing.pixel_clock_khz > 655350) continue;
        const Bytes b = timing_descriptor(m.timing, 600, 340);
        const VideoTiming back = video_timing_of(new_timing_of(fixed_at<18>(b, 0)));
        // Bytes are compared, not clocks, because a clock such as 25175 kHz is rounded on the way
        // in and cannot come back exactly. Packing the decoded timing again must change nothing
        // more.
        EXPECT_EQ(timing_descriptor(back, 600, 340), b) << m.description;
        // The descriptor stores no back porch; it is what remains of the blanking after front
        // porch and sync. For 1080p60 that is 280 - 88 - 44 = 148.
        EXPECT_EQ(back.h_back, m.timing.h_back) << m.description;
        EXPECT_EQ(back.v_sync_positive, m.timing.v_sync_positive) << m.description;
    }
}

TEST(TimingDescriptors, RefuseAFieldTooWideNamingIt) {
    VideoTiming v_front_wide = find_dmt(0x52)->timing;
    v_front_wide.v_front = 64;
    VideoTiming wide_blank = find_dmt(0x52)->timing;
    wide_blank.h_back = 5000 - wide_blank.h_front - wide_blank.h_sync;
    VideoTiming negative_back = find_dmt(0x52)->timing;
    negative_back.h_back = -1;
    const std::pair<VideoTiming, std::string> cases[] = {
        {find_cta_vic(117)->timing,
         "pixel clock 1188.00 MHz does not fit a detailed timing descriptor (0.01 to 655.35 MHz)"},
        {find_dmt(0x57)->timing, "horizontal active 4096 does not fit a detailed timing descriptor (0 to 4095)"},
        {find_cta_vic(93)->timing,
         "horizontal front porch (sync offset) 1276 does not fit a detailed timing descriptor (0 to 1023)"},
        {wide_blank, "horizontal blanking 5000 does not fit a detailed timing descriptor (0 to 4095)"},
        {v_front_wide, "vertical front porch (sync offset) 64 does not fit a detailed timing descriptor (0 to 63)"},
        {negative_back, "horizontal sync offset 88 plus sync width 44 run past the blanking of 131 pixels"},
    };
    for (const auto& [t, message] : cases) {
        try {
            timing_descriptor(t);
            ADD_FAILURE() << "accepted: " << message;
        } catch (const InvalidValue& e) {
            EXPECT_EQ(e.what(), message);
        }
    }
    // The clock's last step: 655.35 MHz fits, 655.355 MHz rounds past it.
    VideoTiming fast = find_dmt(0x52)->timing;
    fast.pixel_clock_khz = 655350;
    EXPECT_EQ(timing_descriptor(fast)[0], 0xFF);
    fast.pixel_clock_khz = 655355.1;
    EXPECT_THROW(timing_descriptor(fast), InvalidValue);
    EXPECT_THROW(timing_descriptor(find_dmt(0x52)->timing, 4096, 0), InvalidValue);
}

// ---- What an EDID gives a new timing

Bytes base_with_limits(std::uint8_t h_cm, std::uint8_t v_cm, std::uint8_t revision = 3, std::uint8_t offset_flags = 0) {
    // The defaults give EDID 1.3 without offsets. The sizes are in centimetres, and the limits go
    // at byte 90, since descriptors of 18 bytes start at 54: 54 + 2 x 18 = 90.
    Bytes b = vantrel::testing::make_base_block();
    b[19] = revision;
    b[21] = h_cm;
    b[22] = v_cm;
    // 56-76 Hz, 30-83 kHz, 170 MHz, in the third descriptor.
    vantrel::testing::put(
        b, 90, {0, 0, 0, 0xFD, offset_flags, 56, 76, 30, 83, 17, 0, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20});
    return b;
}

TEST(TimingContexts, TakeTheScreenSizeAndTheRangeLimits) {
    TimingContext c = timing_context(base_with_limits(60, 34));
    // The block gives 60 cm, the context millimetres.
    EXPECT_EQ(c.h_image_mm, 600);
    EXPECT_EQ(c.v_image_mm, 340);
    ASSERT_TRUE(c.limits.has_value());
    EXPECT_EQ(c.limits->offset, 90u);
    EXPECT_EQ(c.limits->max_v_hz, 76);
    // The descriptor counts the clock in steps of 10 MHz: 17 becomes 170000 kHz.
    EXPECT_EQ(c.limits->max_clock_khz, 170000);

    // A screen size given as an aspect ratio has no size: the image size stays 0.
    c = timing_context(base_with_limits(79, 0));
    // With a zero beside it, the 79 must not be read as a width of 790 mm.
    EXPECT_EQ(c.h_image_mm, 0);
    EXPECT_EQ(c.v_image_mm, 0);
    // EDID 1.4 offsets add 255 to the maximum vertical rate.
    EXPECT_EQ(timing_context(base_with_limits(60, 34, 4, 0x02)).limits->max_v_hz, 76 + 255);
    // The same flag under revision 3 has no such meaning and must be ignored: 76 stays 76, where
    // revision 4 gives 331.
    EXPECT_EQ(timing_context(base_with_limits(60, 34, 3, 0x02)).limits->max_v_hz, 76);
    EXPECT_FALSE(timing_context(vantrel::testing::make_base_block()).limits.has_value());
    // 100 bytes are fewer than a 128-byte base block and would end inside a descriptor at byte 90.
    // Such input gives an empty result, not an exception.
    EXPECT_FALSE(timing_context(Bytes(100, 0)).limits.has_value());
}

TEST(TimingContexts, WarnOfATimingOutsideTheRangeLimits) {
    const TimingContext c = timing_context(base_with_limits(60, 34));
    // An empty string means no warning: 60 Hz, 67.5 kHz and 148.5 MHz are inside the three ranges.
    EXPECT_EQ(range_warning(c, find_dmt(0x52)->timing), "");
    // One message collects each limit broken, in the order vertical, horizontal, clock, and
    // doesn't stop at the first.
    EXPECT_EQ(range_warning(c, cvt_rb_timing(2560, 1440, 144)),
              "Outside the display's range limits: vertical 143.97 Hz above the maximum 76 Hz; horizontal 222.15 kHz "
              "above the maximum 83 kHz; pixel clock 604.25 MHz above the maximum 170.00 MHz");
    // A rate that rounds to the limit is inside it.
    EXPECT_EQ(range_warning(c, cvt_timing(1280, 1024, 76.4)), "");
    // The field rate is what counts, 50 Hz and not 25 frames. The line rate is 15.625 kHz, which
    // two decimals show as 15.62.
    EXPECT_EQ(range_warning(c, find_cta_vic(21)->timing),
              "Outside the display's range limits: vertical 50.00 Hz below the minimum 56 Hz; horizontal 15.62 kHz "
              "below the minimum 30 kHz");
    // Without range limits there is nothing to compare with, so the timing that broke three limits
    // above draws no warning.
    EXPECT_EQ(range_warning(TimingContext{}, cvt_rb_timing(2560, 1440, 144)), "");
}

}  // namespace
