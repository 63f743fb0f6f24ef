// Timings of every form: the detailed timings of the base and CTA-861 blocks,
// and every timing against the range limits.
#include "check/check_context.h"
#include "check/rules.h"
#include "tables/timing_tables.h"

namespace vantrel::check_rules {

// ---- Detailed timings ------------------------------------------------------

void check_zero_active(CheckContext& c) {
    for (const auto& [offset, t] : c.timings)
        if (t.h_active == 0 || t.v_active == 0)
            c.add(offset, offset + DESCRIPTOR_LENGTH - 1,
                  "detailed timing at {:.2f} MHz has {} active pixels and {} active lines; both must be above 0",
                  t.pixel_clock_khz / 1000.0, t.h_active, t.v_active);
}

void check_blanking(CheckContext& c) {
    for (const auto& [offset, t] : c.timings) {
        const std::size_t last = offset + DESCRIPTOR_LENGTH - 1;
        if (t.h_sync_offset + t.h_sync_width > t.h_blank)
            c.add(offset, last,
                  "{}: horizontal front porch {} + sync {} = {} pixels, longer than the blanking of {} pixels",
                  timing_name(t), t.h_sync_offset, t.h_sync_width, t.h_sync_offset + t.h_sync_width, t.h_blank);
        if (t.v_sync_offset + t.v_sync_width > t.v_blank)
            c.add(offset, last,
                  "{}: vertical front porch {} + sync {} = {} lines, longer than the blanking of {} lines",
                  timing_name(t), t.v_sync_offset, t.v_sync_width, t.v_sync_offset + t.v_sync_width, t.v_blank);
    }
}

void check_image_size(CheckContext& c) {
    const int h_cm = c.at(21), v_cm = c.at(22);
    if (h_cm == 0 || v_cm == 0) return;  // unknown, or an aspect ratio
    for (const auto& [offset, t] : c.timings) {
        if (t.h_image_mm == 0 && t.v_image_mm == 0) continue;
        // The screen size is in whole centimetres, rounded or (often) cut
        // off: only a full centimetre more is larger.
        if (t.h_image_mm >= 10 * (h_cm + 1) || t.v_image_mm >= 10 * (v_cm + 1))
            c.add(offset + 12, offset + 14,
                  "{}: image size {} x {} mm is larger than the screen size of {} x {} cm (bytes 21-22)",
                  timing_name(t), t.h_image_mm, t.v_image_mm, h_cm, v_cm);
    }
}

// ---- Timings against the range limits --------------------------------------

namespace {

// Compares timings with the range limits (compare_with_limits). An axis
// whose minimum equals its maximum admits a single rate; the timings outside
// it then share one cause, given once on the descriptor instead of on each
// timing.
class RangeCheck {
public:
    RangeCheck(CheckContext& c, const CheckContext::RangeLimits& r) : c_(c), r_(r) {}

    void check(std::size_t first, std::size_t last, const std::string& name, const RateSpan& s) {
        std::string problems;
        const auto problem = [&](const std::string& text) {
            if (!problems.empty()) problems += "; ";
            problems += text;
        };
        const RangeVerdict verdict = compare_with_limits(r_, s);
        if (!verdict.vertical.empty())
            outside(r_.min_v_hz == r_.max_v_hz ? &v_single_ : nullptr, name, verdict.vertical, problem);
        if (!verdict.horizontal.empty())
            outside(r_.min_h_khz == r_.max_h_khz ? &h_single_ : nullptr, name, verdict.horizontal, problem);
        if (!verdict.clock.empty()) problem(verdict.clock);
        ++checked_;
        if (!problems.empty()) c_.emit(first, last, fmt::format("{} outside the range limits: {}", name, problems));
    }

    // The findings of the single-rate axes.
    void finish() {
        report(v_single_, r_.offset + 5, r_.offset + 6, "vertical", r_.min_v_hz, "Hz");
        report(h_single_, r_.offset + 7, r_.offset + 8, "horizontal", r_.min_h_khz, "kHz");
    }

private:
    struct SingleRate {
        std::size_t outside = 0;
        std::string first;
    };

    template <class F>
    void outside(SingleRate* single, const std::string& name, const std::string& text, F&& problem) {
        if (!single) {
            problem(text);
            return;
        }
        if (single->outside++ == 0) single->first = fmt::format("{}: {}", name, text);
    }

    void report(const SingleRate& s, std::size_t first, std::size_t last, std::string_view axis, int rate,
                std::string_view unit) {
        if (s.outside == 0) return;
        c_.add(first, last,
               "the {} range {}-{} {} admits a single rate, which {} of {} timing(s) checked miss; the first is {}",
               axis, rate, rate, unit, s.outside, checked_, s.first);
    }

    CheckContext& c_;
    const CheckContext::RangeLimits& r_;
    std::size_t checked_ = 0;
    SingleRate v_single_, h_single_;
};

}  // namespace

void check_timings_in_range(CheckContext& c) {
    if (!c.limits) return;
    RangeCheck range(c, *c.limits);
    for (const auto& [offset, t] : c.timings) {
        if (t.h_active + t.h_blank == 0 || t.v_active + t.v_blank == 0) continue;
        range.check(offset, offset + DESCRIPTOR_LENGTH - 1, fmt::format("detailed timing {}", timing_name(t)),
                    span_of(detailed_rates(t)));
    }
    const auto established = established_timings();
    for (std::size_t i = 0; i < established.size(); ++i) {
        const std::size_t byte = 35 + i / 8;
        if (!bit(c.at(byte), 7 - static_cast<unsigned>(i % 8))) continue;
        const EstablishedTiming& e = established[i];
        range.check(byte, byte, fmt::format("established timing {}", e.name), span_of(e.timing, e.variant));
    }
    // Without a table of the DMT and CVT timings a standard timing stands
    // for, only its vertical rate is known; the active area times that rate
    // bounds the horizontal rate and the clock from below.
    for_each_standard_timing(c, [&](std::size_t n) {
        if (!is_used_standard_timing(c.at(n), c.at(n + 1))) return;
        const StandardTiming s = standard_timing_at(c, n);
        const double v = s.refresh_hz;
        const RateSpan span{v,
                            v,
                            s.v_active * v / 1000.0,
                            std::numeric_limits<double>::infinity(),
                            static_cast<double>(s.h_active) * s.v_active * v / 1e6,
                            true};
        range.check(n, n + 1, fmt::format("standard timing {}x{} @ {} Hz", s.h_active, s.v_active, s.refresh_hz), span);
    });
    for_each_svd(c, [&](std::size_t offset, std::uint8_t svd) {
        const int vic = svd_code(svd).vic;
        if (const CtaVideoFormat* known = find_cta_vic(vic))
            range.check(offset, offset, fmt::format("VIC {} ({})", vic, known->description),
                        span_of(known->timing, known->variant));
    });
    range.finish();
}

}  // namespace vantrel::check_rules
