/*
 * Checks the timing tables against the readable names beside them: read_name turns a name into
 * numbers, and the tests walk each pair of tables by a common index. A separate test works out
 * line and field rates from known clocks and totals.
 */
#include "check_timings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string_view>

#include "cta_parser.h"
#include "edid_fields.h"

using namespace vantrel;

namespace {

// The numbers of a timing's name: "720(1440)x480i @ 59.94/60 Hz 4:3" gives
// 1440 pixels (the ones sent), 480 lines, interlaced, 60 Hz (the last rate
// before " Hz"); "1024x768 @ 87 Hz interlaced (IBM)" gives 1024, 768, 87.
struct NamedTiming {
    int h = 0, v = 0;
    bool interlaced = false;
    double rate = 0;
};

// Moves pos past the digits it reads. Without a digit it returns 0 and leaves pos where it was.
int leading_int(std::string_view s, std::size_t& pos) {
    int n = 0;
    while (pos < s.size() && s[pos] >= '0' && s[pos] <= '9') n = n * 10 + (s[pos++] - '0');
    return n;
}

// Relies on the two name forms described above and does not check for others.
NamedTiming read_name(std::string_view name) {
    NamedTiming t;
    std::size_t pos = 0;
    t.h = leading_int(name, pos);
    if (name[pos] == '(') {
        ++pos;
        t.h = leading_int(name, pos);
        ++pos;  // ')'
    }
    ++pos;  // 'x'
    t.v = leading_int(name, pos);
    const std::size_t hz = name.find(" Hz");
    // Searches back from the character before " Hz", or it would find that space itself. In
    // "59.94/60 Hz" it stops at the slash and gives 60.
    std::size_t start = name.find_last_of(" /", hz - 1) + 1;
    t.rate = std::stod(std::string(name.substr(start, hz - start)));
    t.interlaced = (pos < name.size() && name[pos] == 'i') || name.find("interlaced") != std::string_view::npos;
    return t;
}

TEST(CheckTimings, EveryNamedVideoCodeHasTheFormatItsNameGives) {
    // Stops the test here if the lengths differ, because one index reads both tables.
    ASSERT_EQ(VIC_TIMINGS.size(), VIC_TABLE.size());
    for (std::size_t i = 0; i < VIC_TABLE.size(); ++i) {
        const VicEntry& named = VIC_TABLE[i];
        SCOPED_TRACE(named.description);
        const KnownTiming* t = vic_timing(named.vic);
        ASSERT_NE(t, nullptr);
        // Compares addresses: the lookup must return the entry at the same index, not an equal one
        // elsewhere.
        EXPECT_EQ(t, &VIC_TIMINGS[i]);
        const NamedTiming n = read_name(named.description);
        EXPECT_EQ(t->h_active, n.h);
        EXPECT_EQ(t->v_active, n.v);
        EXPECT_EQ(t->interlaced, n.interlaced);
        // 240p formats run a little off their name: 262 lines at 60.11 Hz.
        EXPECT_NEAR(t->rates().v_hz, n.rate, 0.2);
        EXPECT_EQ(t->slower_by_1001, std::string_view(named.description).find('/') != std::string_view::npos);
    }
    // Codes without an entry give null.
    EXPECT_EQ(vic_timing(0), nullptr);
    EXPECT_EQ(vic_timing(23), nullptr);
    EXPECT_EQ(vic_timing(200), nullptr);
}

TEST(CheckTimings, EstablishedModesMatchTheBitmapNames) {
    ASSERT_EQ(ESTABLISHED_TIMING_MODES.size(), ESTABLISHED_TIMINGS.size());
    for (std::size_t i = 0; i < ESTABLISHED_TIMINGS.size(); ++i) {
        SCOPED_TRACE(ESTABLISHED_TIMINGS[i]);
        const KnownTiming& t = ESTABLISHED_TIMING_MODES[i];
        const NamedTiming n = read_name(ESTABLISHED_TIMINGS[i]);
        EXPECT_EQ(t.h_active, n.h);
        EXPECT_EQ(t.v_active, n.v);
        EXPECT_EQ(t.interlaced, n.interlaced);
        // The names round: 640x480 @ 72 Hz runs at 72.81 Hz.
        EXPECT_LT(std::fabs(t.rates().v_hz - n.rate), 1.0);
    }
}

TEST(CheckTimings, RatesOfProgressiveAndInterlacedTimings) {
    // 1080p60 and 1080i60 (1125 lines in two fields of 562.5).
    const TimingRates p = timing_rates(148500, 2200, 1125, false);
    // 148500 kHz / 2200 pixels is 67.5 kHz, and 67.5 kHz / 1125 lines is 60 Hz.
    EXPECT_DOUBLE_EQ(p.h_khz, 67.5);
    EXPECT_DOUBLE_EQ(p.v_hz, 60.0);
    EXPECT_DOUBLE_EQ(p.pixel_clock_mhz, 148.5);
    const TimingRates i = timing_rates(74250, 2200, 1125, true);
    // 74250 / 2200 is 33.75 kHz; over 1125 lines that is 30 frames, or 60 fields, a second.
    EXPECT_DOUBLE_EQ(i.h_khz, 33.75);
    EXPECT_DOUBLE_EQ(i.v_hz, 60.0);
    // Totals of zero give rates of zero instead of a division by zero.
    const TimingRates none = timing_rates(74250, 0, 0, false);
    EXPECT_EQ(none.h_khz, 0.0);
    EXPECT_EQ(none.v_hz, 0.0);
}

}  // namespace
