#pragma once
// The display range limits descriptor (tag 0xFD) read as limits on timings,
// and the comparison of a timing's rates with them: one rule for the
// checker, the add-timing dialog and vantrel-cli.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "tables/timing_tables.h"
#include "tables/video_timing.h"

namespace vantrel {

struct RangeLimits {
    std::size_t offset;  // the descriptor's first byte
    int min_v_hz, max_v_hz, min_h_khz, max_h_khz;
    int max_clock_khz;  // 0 when not given
    [[nodiscard]] bool v_usable() const { return max_v_hz > 0 && min_v_hz <= max_v_hz; }
    [[nodiscard]] bool h_usable() const { return max_h_khz > 0 && min_h_khz <= max_h_khz; }
};

// The descriptor at `offset` of `edid`, which must hold its 18 bytes. From
// EDID 1.4 on, the offset flags of byte 4 add 255 to the rates they name and
// CVT data in bytes 11-17 takes its 0.25 MHz steps off the clock.
RangeLimits read_range_limits(std::span<const std::uint8_t> edid, std::size_t offset, bool edid_1_4);
// The first range limits descriptor of the base block at the start of
// `edid`, or nullopt when none of the four descriptors is one.
std::optional<RangeLimits> find_range_limits(std::span<const std::uint8_t> edid);

// What is known of a timing's rates: a span where two rates of one format
// (60 and 59.94 Hz) both count, and for the horizontal rate and the clock
// only a lower bound where the timing is known by its active area alone.
struct RateSpan {
    double v_low, v_high;
    double h_low, h_high;
    double clock_low_mhz;
    bool lower_bounds;  // h_low and clock_low_mhz are bounds, not rates
};
RateSpan span_of(const TimingRates& r);
RateSpan span_of(const VideoTiming& t, Variant1001 variant = Variant1001::none);

// Each limit the span lies outside of, as a phrase ("vertical 75.00 Hz above
// the maximum 60 Hz"); empty where it lies inside. The limits are whole Hz
// and kHz: a rate counts as inside when it rounds to a value inside. The
// clock limit is a ceiling.
struct RangeVerdict {
    std::string vertical, horizontal, clock;
    [[nodiscard]] bool inside() const { return vertical.empty() && horizontal.empty() && clock.empty(); }
    // The phrases that are there, joined by "; ".
    [[nodiscard]] std::string joined() const;
};
RangeVerdict compare_with_limits(const RangeLimits& limits, const RateSpan& span);

}  // namespace vantrel
