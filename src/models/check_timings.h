#pragma once
// The timings behind the codes the checker meets, in numbers: the fixed modes
// of the established timings bitmap (bytes 35-37) and the video formats of
// the CTA-861 video identification codes this program names. Rates are
// worked out from totals and clocks the same way as for a detailed timing.

#include <array>
#include <cstddef>

namespace vantrel {

struct TimingRates {
    double pixel_clock_mhz;
    double h_khz;
    double v_hz;  // field rate for an interlaced timing
};

// Horizontal rate = clock / h total; vertical = clock / (h total * lines
// of one field). An interlaced frame of `frame_lines` has two fields of
// frame_lines / 2 lines each (a half line when the count is odd).
constexpr TimingRates timing_rates(int pixel_clock_khz, int h_total, int frame_lines, bool interlaced) {
    const double field_lines = interlaced ? frame_lines / 2.0 : frame_lines;
    const double h_khz = h_total > 0 ? pixel_clock_khz / static_cast<double>(h_total) : 0.0;
    const double v_hz = h_total > 0 && field_lines > 0 ? h_khz * 1000.0 / field_lines : 0.0;
    return {pixel_clock_khz / 1000.0, h_khz, v_hz};
}

struct KnownTiming {
    int code;  // the video code; for an established timing, the bit's index (byte 35 bit 7 is 0)
    int h_active;
    int v_active;  // lines of the frame
    bool interlaced;
    int h_total;
    int frame_lines;
    int pixel_clock_khz;  // at the whole-number rate
    // The format also runs 1000/1001 slower (59.94 Hz beside 60 Hz).
    bool slower_by_1001;

    constexpr TimingRates rates() const { return timing_rates(pixel_clock_khz, h_total, frame_lines, interlaced); }
};

// The 17 established timings in bit order: byte 35 bits 7-0, byte 36 bits
// 7-0, byte 37 bit 7. The names match ESTABLISHED_TIMINGS row for row.
extern const std::array<KnownTiming, 17> ESTABLISHED_TIMING_MODES;

// One row for each code of VIC_TABLE, in ascending order.
extern const std::array<KnownTiming, 52> VIC_TIMINGS;
// The row of `vic`, or nullptr when the code is not in the table.
const KnownTiming* vic_timing(int vic);

}  // namespace vantrel
