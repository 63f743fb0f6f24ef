// Display range limits (VESA E-EDID 1.4, section 3.10.3.3) against timings.
#include "timing/range_limits.h"

#include <fmt/format.h>

#include <cmath>

#include "base/bit_utils.h"
#include "codecs/edid_fields.h"
#include "layout/edid_layout.h"

namespace vantrel {

namespace {
constexpr std::uint8_t RANGE_FORMULA_CVT = 0x04;
}  // namespace

RangeLimits read_range_limits(std::span<const std::uint8_t> edid, std::size_t offset, bool edid_1_4) {
    // The rates as the decoder reads them, the EDID 1.4 offset flags included.
    const RangeLimitRates rates = read_range_limits(fixed_at<DESCRIPTOR_LENGTH>(edid, offset), edid_1_4 ? 4 : 3);
    RangeLimits r{offset,          rates.min_v_hz,  rates.max_v_hz,
                  rates.min_h_khz, rates.max_h_khz, rates.max_pixel_clock_mhz * 1000};
    // With CVT data (EDID 1.4), byte 12 bits 7-2 take 0.25 MHz steps off the clock.
    if (edid_1_4 && edid[offset + 10] == RANGE_FORMULA_CVT)
        r.max_clock_khz -= static_cast<int>(bits(edid[offset + 12], 7, 2)) * 250;
    return r;
}

std::optional<RangeLimits> find_range_limits(std::span<const std::uint8_t> edid) {
    if (edid.size() < BLOCK_SIZE) return std::nullopt;
    const BaseLayout base = read_base_layout(edid);
    if (const BaseSlot* slot = base.first_display_descriptor(TAG_RANGE_LIMITS))
        return read_range_limits(edid, slot->pos, base.edid_1_4);
    return std::nullopt;
}

RateSpan span_of(const TimingRates& r) {
    return {r.v_hz, r.v_hz, r.h_khz, r.h_khz, r.pixel_clock_mhz, false};
}

RateSpan span_of(const VideoTiming& t, Variant1001 variant) {
    const TimingRates r = t.rates();
    const double f = 1000.0 / 1001.0;
    switch (variant) {
        case Variant1001::slower:
            return {r.v_hz * f, r.v_hz, r.h_khz * f, r.h_khz, r.pixel_clock_mhz * f, false};
        case Variant1001::faster:
            return {r.v_hz, r.v_hz / f, r.h_khz, r.h_khz / f, r.pixel_clock_mhz, false};
        case Variant1001::none:
            break;
    }
    return span_of(r);
}

std::string RangeVerdict::joined() const {
    std::string out;
    for (const std::string* s : {&vertical, &horizontal, &clock}) {
        if (s->empty()) continue;
        if (!out.empty()) out += "; ";
        out += *s;
    }
    return out;
}

RangeVerdict compare_with_limits(const RangeLimits& r, const RateSpan& s) {
    RangeVerdict v;
    const char* bound = s.lower_bounds ? "at least " : "";
    if (r.v_usable()) {
        if (std::lround(s.v_high) < r.min_v_hz)
            v.vertical = fmt::format("vertical {:.2f} Hz below the minimum {} Hz", s.v_high, r.min_v_hz);
        else if (std::lround(s.v_low) > r.max_v_hz)
            v.vertical = fmt::format("vertical {:.2f} Hz above the maximum {} Hz", s.v_low, r.max_v_hz);
    }
    if (r.h_usable()) {
        if (!s.lower_bounds && std::lround(s.h_high) < r.min_h_khz)
            v.horizontal = fmt::format("horizontal {:.2f} kHz below the minimum {} kHz", s.h_high, r.min_h_khz);
        else if (std::lround(s.h_low) > r.max_h_khz)
            v.horizontal = fmt::format("horizontal {}{:.2f} kHz above the maximum {} kHz", bound, s.h_low, r.max_h_khz);
    }
    if (r.max_clock_khz > 0 && s.clock_low_mhz * 1000.0 > r.max_clock_khz + 1e-6)
        v.clock = fmt::format("pixel clock {}{:.2f} MHz above the maximum {:.2f} MHz", bound, s.clock_low_mhz,
                              r.max_clock_khz / 1000.0);
    return v;
}

}  // namespace vantrel
