#include "tables/timing_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <string>
#include <string_view>

#include "timing/timing_calc.h"

using namespace vantrel;

namespace {

// The size, scan and rate a row's text gives: "720(1440)x480i @ 59.94/60 Hz
// 4:3" is 1440 pixels (those sent) by 480 lines, interlaced, 60 Hz; "1024x768
// @ 43 Hz interlaced" is 1024 by 768, interlaced, 43 Hz. Each row's numbers
// must say what its text says.
struct Named {
    int width = 0, height = 0;
    bool interlaced = false;
    double rate_hz = 0;
    bool two_rates = false;  // "59.94/60"
};

int number_at(std::string_view s, std::size_t& pos) {
    int n = 0;
    const auto r = std::from_chars(s.data() + pos, s.data() + s.size(), n);
    pos = static_cast<std::size_t>(r.ptr - s.data());
    return n;
}

Named read_text(std::string_view s) {
    Named n;
    std::size_t pos = 0;
    n.width = number_at(s, pos);
    if (s[pos] == '(') {
        ++pos;
        n.width = number_at(s, pos);
        ++pos;
    }
    ++pos;  // x
    n.height = number_at(s, pos);
    n.interlaced = s[pos] == 'i' || s.find("interlaced") != std::string_view::npos;
    const std::size_t hz = s.find(" Hz");
    const std::size_t start = s.find_last_of(" /", hz - 1) + 1;
    n.rate_hz = std::stod(std::string(s.substr(start, hz - start)));
    n.two_rates = s[start - 1] == '/';
    return n;
}

TEST(DmtModes, HoldEveryIdOnceWithTheNumbersItsTextGives) {
    ASSERT_EQ(dmt_modes().size(), 0x58u);
    for (int id = 1; id <= 0x58; ++id) {
        const DmtMode* m = find_dmt(id);
        ASSERT_NE(m, nullptr) << id;
        SCOPED_TRACE(m->description);
        EXPECT_EQ(m->id, id);
        const Named n = read_text(m->description);
        const VideoTiming& t = m->timing;
        EXPECT_EQ(t.h_active, n.width);
        EXPECT_EQ(t.frame_height(), n.height);
        EXPECT_EQ(t.interlaced, n.interlaced);
        // DMT names a mode by its frame rate, rounded: 72.8 Hz is "72 Hz".
        const double frame_rate = t.rates().v_hz / (t.interlaced ? 2 : 1);
        EXPECT_NEAR(frame_rate, n.rate_hz, n.rate_hz * 0.015);
        EXPECT_GT(t.h_front, 0);
        EXPECT_GT(t.h_back, 0);
        EXPECT_GE(t.v_front, 0);
        EXPECT_GT(t.v_back, 0);
    }
    EXPECT_EQ(find_dmt(0), nullptr);
    EXPECT_EQ(find_dmt(0x59), nullptr);
}

// Rows checked number by number against the DMT standard's own pages.
TEST(DmtModes, GiveTheStandardsExactTimings) {
    struct Row {
        int id;
        VideoTiming t;
    };
    const Row rows[] = {
        {0x04, {640, 16, 96, 48, 480, 10, 2, 33, false, false, false, 25175}},
        {0x0F, {1024, 8, 176, 56, 384, 0, 4, 20, true, true, true, 44900}},
        {0x24, {1280, 16, 144, 248, 1024, 1, 3, 38, false, true, true, 135000}},
        {0x51, {1366, 70, 143, 213, 768, 3, 3, 24, false, true, true, 85500}},
        {0x52, {1920, 88, 44, 148, 1080, 4, 5, 36, false, true, true, 148500}},
        {0x56, {1366, 14, 56, 64, 768, 1, 3, 28, false, true, true, 72000}},
        {0x58, {4096, 8, 32, 40, 2160, 48, 8, 6, false, true, false, 556188}},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const VideoTiming& t = find_dmt(r.id)->timing;
        const int got[] = {t.h_active, t.h_front, t.h_sync, t.h_back, t.v_active, t.v_front, t.v_sync, t.v_back};
        const int want[] = {r.t.h_active, r.t.h_front, r.t.h_sync, r.t.h_back,
                            r.t.v_active, r.t.v_front, r.t.v_sync, r.t.v_back};
        EXPECT_TRUE(std::equal(std::begin(got), std::end(got), std::begin(want)));
        EXPECT_EQ(t.interlaced, r.t.interlaced);
        EXPECT_EQ(t.h_sync_positive, r.t.h_sync_positive);
        EXPECT_EQ(t.v_sync_positive, r.t.v_sync_positive);
        EXPECT_EQ(t.pixel_clock_khz, r.t.pixel_clock_khz);
    }
    // 1024x768 interlaced: 817 lines a frame, 87 fields a second.
    EXPECT_EQ(find_dmt(0x0F)->timing.frame_lines(), 817);
    EXPECT_NEAR(find_dmt(0x0F)->timing.rates().v_hz, 86.96, 0.01);
}

TEST(CtaVideoFormats, HoldEveryCodeWithTheNumbersItsTextGives) {
    int expected = 1;
    for (const CtaVideoFormat& f : cta_video_formats()) {
        SCOPED_TRACE(f.description);
        EXPECT_EQ(f.vic, expected);
        expected = f.vic == 127 ? 193 : f.vic + 1;
        EXPECT_EQ(find_cta_vic(f.vic), &f);
        EXPECT_EQ(vic_description(f.vic), f.description);
        const Named n = read_text(f.description);
        const VideoTiming& t = f.timing;
        EXPECT_EQ(t.h_active, n.width);
        EXPECT_EQ(t.frame_height(), n.height);
        EXPECT_EQ(t.interlaced, n.interlaced);
        // The whole-number rate, from the clock the row gives (59.94 Hz for
        // 27 MHz); the 240- and 288-line formats run a little off it (60.05 Hz
        // with 262 lines).
        const double rate = t.rates().v_hz * (f.variant == Variant1001::faster ? 1.001 : 1.0);
        EXPECT_NEAR(rate, n.rate_hz, 0.2);
        EXPECT_EQ(f.variant != Variant1001::none, n.two_rates);
        EXPECT_TRUE(t.h_sync_positive == t.v_sync_positive || f.vic == 39);
    }
    EXPECT_EQ(expected, 220);
    EXPECT_EQ(cta_video_formats().size(), 127u + 27u);
    for (const int vic : {0, 128, 192, 220, 255, -1}) {
        EXPECT_EQ(find_cta_vic(vic), nullptr) << vic;
        EXPECT_EQ(vic_description(vic), "") << vic;
    }
}

TEST(CtaVideoFormats, GiveTheStandardsTimings) {
    // 1080p60 and 720p60 are the DMT modes 0x52 and 0x55.
    EXPECT_EQ(timing_descriptor(find_cta_vic(16)->timing), timing_descriptor(find_dmt(0x52)->timing));
    EXPECT_EQ(timing_descriptor(find_cta_vic(4)->timing), timing_descriptor(find_dmt(0x55)->timing));
    // 1080i: two fields of 540 active and 22.5 blanking lines, 1125 a frame.
    const VideoTiming& i1080 = find_cta_vic(5)->timing;
    EXPECT_EQ(i1080.v_active, 540);
    EXPECT_EQ(i1080.v_blank(), 22);
    EXPECT_EQ(i1080.frame_lines(), 1125);
    EXPECT_EQ(i1080.h_total(), 2200);
    EXPECT_DOUBLE_EQ(i1080.rates().v_hz, 60.0);
    // 1080i at 50 Hz with fields of 625 lines, and its negative vertical sync.
    EXPECT_EQ(find_cta_vic(39)->timing.v_total(), 625);
    EXPECT_FALSE(find_cta_vic(39)->timing.v_sync_positive);
    // 480p at 27 MHz is the 59.94 Hz rate; 2160p60 is 594 MHz.
    EXPECT_NEAR(find_cta_vic(2)->timing.rates().v_hz, 59.94, 0.005);
    EXPECT_EQ(find_cta_vic(2)->variant, Variant1001::faster);
    EXPECT_EQ(find_cta_vic(97)->timing.pixel_clock_khz, 594000);
    EXPECT_EQ(find_cta_vic(97)->variant, Variant1001::slower);
    // The 64:27 formats repeat the 16:9 ones' timings.
    EXPECT_EQ(timing_descriptor(find_cta_vic(69)->timing), timing_descriptor(find_cta_vic(4)->timing));
    EXPECT_EQ(find_cta_vic(107)->timing.h_total(), find_cta_vic(97)->timing.h_total());
    EXPECT_EQ(find_cta_vic(219)->timing.pixel_clock_khz, 1188000);
}

TEST(HdmiVics, AreTheFourFormatsOfTheVendorBlock) {
    ASSERT_EQ(hdmi_vics().size(), 4u);
    const int cta[] = {95, 94, 93, 98};
    for (int i = 1; i <= 4; ++i) {
        const HdmiVic* h = find_hdmi_vic(i);
        ASSERT_NE(h, nullptr);
        EXPECT_EQ(&h->format(), find_cta_vic(cta[i - 1]));
    }
    EXPECT_EQ(find_hdmi_vic(0), nullptr);
    EXPECT_EQ(find_hdmi_vic(5), nullptr);
    EXPECT_EQ(find_hdmi_vic(1)->format().description, "3840x2160p @ 29.97/30 Hz 16:9");
}

TEST(EstablishedTimings, NameAndTimeEveryBit) {
    const auto rows = established_timings();
    ASSERT_EQ(rows.size(), 17u);
    EXPECT_EQ(rows[0].name, "720x400 @ 70 Hz (VGA)");
    EXPECT_EQ(rows[11].name, "1024x768 @ 87 Hz interlaced (IBM)");
    EXPECT_EQ(rows[16].name, "1152x870 @ 75 Hz (Apple Macintosh II)");
    for (const EstablishedTiming& e : rows) {
        SCOPED_TRACE(e.name);
        if (e.dmt_id != 0) {
            EXPECT_EQ(timing_descriptor(e.timing), timing_descriptor(find_dmt(e.dmt_id)->timing));
        }
        const Named n = read_text(e.name);
        EXPECT_EQ(e.timing.h_active, n.width);
        EXPECT_EQ(e.timing.frame_height(), n.height);
        // The bitmap names field rates: the interlaced 1024x768 is "87 Hz".
        EXPECT_NEAR(e.timing.rates().v_hz, n.rate_hz, n.rate_hz * 0.015);
    }
    EXPECT_EQ(rows[2].dmt_id, 0x04);
    EXPECT_EQ(rows[3].dmt_id, 0);  // the Apple 640x480 at 67 Hz is no DMT mode
}

TEST(ShortVideoDescriptors, ReadNativeFlagsOnlyOnTheLowCodes) {
    struct Case {
        std::uint8_t byte;
        int vic;
        bool native;
    };
    const Case cases[] = {{0x00, 0, false},   {0x01, 1, false},   {0x40, 64, false}, {0x7F, 127, false},
                          {0x80, 0, false},   {0x81, 1, true},    {0xC0, 64, true},  {0xC1, 193, false},
                          {0xDB, 219, false}, {0xDC, 220, false}, {0xFF, 255, false}};
    for (const Case& c : cases) {
        const SvdCode code = svd_code(c.byte);
        EXPECT_EQ(code.vic, c.vic) << int{c.byte};
        EXPECT_EQ(code.native, c.native) << int{c.byte};
    }
}

}  // namespace
