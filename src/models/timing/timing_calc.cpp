// Timing formulas: VESA Coordinated Video Timings 1.2 (standard blanking,
// reduced blanking v1 and v2) and the Generalized Timing Formula with its
// default parameters, worked as the standards' own spreadsheets work them;
// the tables' timings by code; timings as detailed timing descriptors.
#include "timing/timing_calc.h"

#include <fmt/format.h>

#include <array>
#include <cmath>
#include <limits>

#include "base/text_rules.h"
#include "base/value_parsers.h"
#include "layout/edid_layout.h"

namespace vantrel {

namespace {

constexpr std::array<TimingMethodInfo, 7> METHODS = {{
    {TimingMethod::cvt, "cvt", "CVT", true},
    {TimingMethod::cvt_rb, "cvt-rb", "CVT reduced blanking", true},
    {TimingMethod::cvt_rb2, "cvt-rb2", "CVT reduced blanking v2", true},
    {TimingMethod::gtf, "gtf", "GTF", true},
    {TimingMethod::dmt, "dmt", "DMT", false},
    {TimingMethod::cta_vic, "vic", "CTA video code", false},
    {TimingMethod::hdmi_vic, "hdmi-vic", "HDMI VIC", false},
}};
static_assert(
    [] {
        for (std::size_t i = 0; i < METHODS.size(); ++i)
            if (static_cast<std::size_t>(METHODS[i].method) != i) return false;
        return true;
    }(),
    "METHODS rows must follow TimingMethod's order");

// Sizes beyond any display; they keep the formulas' arithmetic well inside an int.
constexpr int MAX_SIZE = 65535;

// ---- CVT 1.2 -----------------------------------------------------------------

constexpr int CELL_GRAN = 8;                   // pixels a character cell
constexpr double CVT_MIN_VSYNC_BP_US = 550.0;  // minimum time of vertical sync and back porch
constexpr int CVT_MIN_V_PORCH = 3;             // lines
constexpr int CVT_MIN_V_BPORCH = 6;            // lines
constexpr double CVT_H_SYNC_PERCENT = 8.0;
// The blanking formula's C' and M', from C = 40, M = 600, K = 128, J = 20.
constexpr double C_PRIME = 30.0;
constexpr double M_PRIME = 300.0;
constexpr double CVT_CLOCK_STEP_MHZ = 0.25;
constexpr double RB_MIN_V_BLANK_US = 460.0;
constexpr int RB_V_FPORCH = 3;
constexpr int RB_H_BLANK = 160, RB_H_SYNC = 32, RB_H_FPORCH = 48;
constexpr int RB2_H_BLANK = 80, RB2_H_SYNC = 32, RB2_H_FPORCH = 8;
constexpr int RB2_V_SYNC = 8, RB2_MIN_V_FPORCH = 1, RB2_V_BPORCH = 6;
constexpr double RB2_CLOCK_STEP_MHZ = 0.001;

// Rounding down as the spreadsheets do it, without losing a whole step to
// the last bit of a quotient that is a whole number.
double round_down(double v) {
    return std::floor(v + 1e-9);
}
double round_down_to(double v, double step) {
    return step * round_down(v / step);
}

struct FrameRequest {
    int width, height;
    double field_rate_hz;
    bool interlaced;
    int v_lines;       // of one field
    double interlace;  // the half line each field of an interlaced frame has
};

// The request a formula can serve: sizes it takes, and a field that lasts
// longer than the vertical blanking it asks for (`min_blank_us`).
FrameRequest check_request(std::string_view method, int width, int height, double refresh_hz, bool interlaced,
                           int min_width, double min_blank_us) {
    if (width < min_width || width > MAX_SIZE)
        throw InvalidValue(fmt::format("{}: width must be {} to {} pixels", method, min_width, MAX_SIZE));
    const int min_height = interlaced ? 2 : 1;
    if (height < min_height || height > MAX_SIZE)
        throw InvalidValue(fmt::format("{}: height must be {} to {} lines", method, min_height, MAX_SIZE));
    // Each field holds half the frame's active lines: an odd height would
    // come back as another, which the formula cannot say in its name.
    if (interlaced && height % 2 != 0)
        throw InvalidValue(fmt::format(
            "{}: an interlaced frame is two fields of equal lines, so its height must be even: {} or {}, not {}",
            method, height - 1, height + 1, height));
    if (!(refresh_hz > 0) || !std::isfinite(refresh_hz))
        throw InvalidValue(fmt::format("{}: the refresh rate must be above 0 Hz", method));
    const double field_rate = interlaced ? 2 * refresh_hz : refresh_hz;
    if (1e6 / field_rate <= min_blank_us + 1.0)
        throw InvalidValue(fmt::format("{}: {} Hz is too high a rate for the formula", method, refresh_hz));
    return {width, height, field_rate, interlaced, interlaced ? height / 2 : height, interlaced ? 0.5 : 0.0};
}

// CVT counts the width in whole character cells.
int cell_width(int width) {
    return width / CELL_GRAN * CELL_GRAN;
}

// The vertical sync width tells the aspect ratio of the frame: 4 lines for
// 4:3, 5 for 16:9, 6 for 16:10, 7 for 5:4 and 15:9, 10 for any other. The
// width of an aspect ratio is the height's share rounded down to a cell, as
// in a CVT code: 1360x768 is 16:9.
int cvt_v_sync(int width_rnd, int height) {
    struct Aspect {
        int w, h, v_sync;
    };
    constexpr Aspect ASPECTS[] = {{4, 3, 4}, {16, 9, 5}, {16, 10, 6}, {5, 4, 7}, {15, 9, 7}};
    for (const Aspect& a : ASPECTS)
        if (static_cast<long long>(height) * a.w / (static_cast<long long>(a.h) * CELL_GRAN) * CELL_GRAN == width_rnd)
            return a.v_sync;
    return 10;
}

VideoTiming finish(int h_active, int h_front, int h_sync, int h_back, int v_active, int v_front, int v_sync, int v_back,
                   bool interlaced, bool h_positive, bool v_positive, double clock_mhz) {
    return {h_active, h_front, h_sync,     h_back,     v_active,   v_front,
            v_sync,   v_back,  interlaced, h_positive, v_positive, clock_mhz * 1000.0};
}

}  // namespace

VideoTiming cvt_timing(int width, int height, double refresh_hz, bool interlaced) {
    const FrameRequest r = check_request("CVT", width, height, refresh_hz, interlaced, CELL_GRAN, CVT_MIN_VSYNC_BP_US);
    const int h_rnd = cell_width(width);
    const int v_sync = cvt_v_sync(h_rnd, height);
    const double h_period_est_us =
        (1e6 / r.field_rate_hz - CVT_MIN_VSYNC_BP_US) / (r.v_lines + CVT_MIN_V_PORCH + r.interlace);
    int v_sync_bp = static_cast<int>(round_down(CVT_MIN_VSYNC_BP_US / h_period_est_us)) + 1;
    if (v_sync_bp < v_sync + CVT_MIN_V_BPORCH) v_sync_bp = v_sync + CVT_MIN_V_BPORCH;

    double duty = C_PRIME - M_PRIME * h_period_est_us / 1000.0;
    if (duty < 20.0) duty = 20.0;
    const int h_blank = static_cast<int>(round_down(h_rnd * duty / (100.0 - duty) / (2 * CELL_GRAN))) * 2 * CELL_GRAN;
    const int total_pixels = h_rnd + h_blank;
    const double clock_mhz = round_down_to(total_pixels / h_period_est_us, CVT_CLOCK_STEP_MHZ);
    if (!(clock_mhz > 0)) throw InvalidValue("CVT: the size and rate give no pixel clock");
    const int h_sync = static_cast<int>(round_down(CVT_H_SYNC_PERCENT / 100.0 * total_pixels / CELL_GRAN)) * CELL_GRAN;
    const int h_back = h_blank / 2;
    return finish(h_rnd, h_blank - h_sync - h_back, h_sync, h_back, r.v_lines, CVT_MIN_V_PORCH, v_sync,
                  v_sync_bp - v_sync, interlaced, false, true, clock_mhz);
}

VideoTiming cvt_rb_timing(int width, int height, double refresh_hz, bool interlaced) {
    const FrameRequest r =
        check_request("CVT reduced blanking", width, height, refresh_hz, interlaced, CELL_GRAN, RB_MIN_V_BLANK_US);
    const int h_rnd = cell_width(width);
    const int v_sync = cvt_v_sync(h_rnd, height);

    const double h_period_est_us = (1e6 / r.field_rate_hz - RB_MIN_V_BLANK_US) / r.v_lines;
    const int vbi_lines = static_cast<int>(round_down(RB_MIN_V_BLANK_US / h_period_est_us)) + 1;
    const int vbi = std::max(vbi_lines, RB_V_FPORCH + v_sync + CVT_MIN_V_BPORCH);
    const double total_lines = vbi + r.v_lines + r.interlace;
    const int total_pixels = RB_H_BLANK + h_rnd;
    const double clock_mhz = round_down_to(r.field_rate_hz * total_lines * total_pixels / 1e6, CVT_CLOCK_STEP_MHZ);
    if (!(clock_mhz > 0)) throw InvalidValue("CVT reduced blanking: the size and rate give no pixel clock");
    return finish(h_rnd, RB_H_FPORCH, RB_H_SYNC, RB_H_BLANK - RB_H_FPORCH - RB_H_SYNC, r.v_lines, RB_V_FPORCH, v_sync,
                  vbi - RB_V_FPORCH - v_sync, interlaced, true, false, clock_mhz);
}

VideoTiming cvt_rb2_timing(int width, int height, double refresh_hz) {
    // Any width: the second reduced blanking counts in single pixels.
    const FrameRequest r =
        check_request("CVT reduced blanking v2", width, height, refresh_hz, false, 1, RB_MIN_V_BLANK_US);
    const double h_period_est_us = (1e6 / r.field_rate_hz - RB_MIN_V_BLANK_US) / r.v_lines;
    const int vbi_lines = static_cast<int>(round_down(RB_MIN_V_BLANK_US / h_period_est_us)) + 1;
    const int vbi = std::max(vbi_lines, RB2_MIN_V_FPORCH + RB2_V_SYNC + RB2_V_BPORCH);
    const int total_pixels = RB2_H_BLANK + width;
    const double clock_mhz =
        round_down_to(r.field_rate_hz * (vbi + r.v_lines) * total_pixels / 1e6, RB2_CLOCK_STEP_MHZ);
    if (!(clock_mhz > 0)) throw InvalidValue("CVT reduced blanking v2: the size and rate give no pixel clock");
    return finish(width, RB2_H_FPORCH, RB2_H_SYNC, RB2_H_BLANK - RB2_H_FPORCH - RB2_H_SYNC, r.v_lines,
                  vbi - RB2_V_SYNC - RB2_V_BPORCH, RB2_V_SYNC, RB2_V_BPORCH, false, true, false, clock_mhz);
}

// ---- GTF -------------------------------------------------------------------------

namespace {
constexpr double GTF_MIN_VSYNC_BP_US = 550.0;
constexpr int GTF_MIN_PORCH = 1;  // lines
constexpr int GTF_V_SYNC = 3;     // lines
constexpr double GTF_H_SYNC_PERCENT = 8.0;

// The spreadsheet's ROUND: halves away from zero.
int round_half_away(double v) {
    return static_cast<int>(std::round(v));
}
}  // namespace

VideoTiming gtf_timing(int width, int height, double refresh_hz, bool interlaced) {
    const FrameRequest r =
        check_request("GTF", width, height, refresh_hz, interlaced, CELL_GRAN / 2, GTF_MIN_VSYNC_BP_US);
    const int h_rnd = round_half_away(static_cast<double>(width) / CELL_GRAN) * CELL_GRAN;
    const int v_lines = r.v_lines;
    const double h_period_est_us =
        (1e6 / r.field_rate_hz - GTF_MIN_VSYNC_BP_US) / (v_lines + GTF_MIN_PORCH + r.interlace);
    const int v_sync_bp = round_half_away(GTF_MIN_VSYNC_BP_US / h_period_est_us);
    const double total_lines = v_lines + v_sync_bp + r.interlace + GTF_MIN_PORCH;
    const double v_field_rate_est = 1e6 / h_period_est_us / total_lines;
    const double h_period_us = h_period_est_us / (r.field_rate_hz / v_field_rate_est);
    // A rate so low that a line lasts for ever leaves nothing to work with.
    if (!std::isfinite(h_period_us) || !(h_period_us > 0))
        throw InvalidValue("GTF: the size and rate give no line period");

    const double duty = C_PRIME - M_PRIME * h_period_us / 1000.0;
    const int h_blank = round_half_away(h_rnd * duty / (100.0 - duty) / (2 * CELL_GRAN)) * 2 * CELL_GRAN;
    if (h_blank <= 0 || duty >= 100.0) throw InvalidValue("GTF: the size and rate give no horizontal blanking");
    const int total_pixels = h_rnd + h_blank;
    const double clock_mhz = total_pixels / h_period_us;
    const int h_sync = round_half_away(GTF_H_SYNC_PERCENT / 100.0 * total_pixels / CELL_GRAN) * CELL_GRAN;
    return finish(h_rnd, h_blank / 2 - h_sync, h_sync, h_blank / 2, v_lines, GTF_MIN_PORCH, GTF_V_SYNC,
                  v_sync_bp - GTF_V_SYNC, interlaced, false, true, clock_mhz);
}

// ---- Methods and requests ------------------------------------------------------

std::span<const TimingMethodInfo> timing_methods() {
    return METHODS;
}

const TimingMethodInfo& method_info(TimingMethod method) {
    return METHODS[static_cast<std::size_t>(method)];
}

const TimingMethodInfo* find_timing_method(std::string_view key) {
    for (const TimingMethodInfo& m : METHODS)
        if (m.key == key) return &m;
    return nullptr;
}

VideoTiming calculate_timing(const TimingRequest& r) {
    // A rate asked for reads as a rate shown: the fields of an interlaced
    // timing, two to the frame the formulas take.
    const double frame_hz = r.interlaced ? r.refresh_hz / 2 : r.refresh_hz;
    switch (r.method) {
        case TimingMethod::cvt:
            return cvt_timing(r.width, r.height, frame_hz, r.interlaced);
        case TimingMethod::cvt_rb:
            return cvt_rb_timing(r.width, r.height, frame_hz, r.interlaced);
        case TimingMethod::cvt_rb2:
            if (r.interlaced) throw InvalidValue("CVT reduced blanking v2 has no interlaced timings");
            return cvt_rb2_timing(r.width, r.height, frame_hz);
        case TimingMethod::gtf:
            return gtf_timing(r.width, r.height, frame_hz, r.interlaced);
        case TimingMethod::dmt:
            if (const DmtMode* m = find_dmt(r.code)) return m->timing;
            throw InvalidValue(fmt::format("DMT ID 0x{:02X} ({}) is no DMT mode; the modes are 0x{:02X} to 0x{:02X}",
                                           r.code, r.code, dmt_modes().front().id, dmt_modes().back().id));
        case TimingMethod::cta_vic:
            if (const CtaVideoFormat* f = find_cta_vic(r.code)) return f->timing;
            throw InvalidValue(
                fmt::format("VIC {} is no CTA-861 video code; the codes are 1 to 127 and 193 to 219", r.code));
        case TimingMethod::hdmi_vic:
            if (const HdmiVic* h = find_hdmi_vic(r.code)) return h->format().timing;
            throw InvalidValue(fmt::format("HDMI VIC {} is no HDMI VIC; they are 1 to {}", r.code, hdmi_vics().size()));
    }
    throw InvalidValue("no such timing method");
}

namespace {
// A whole number of at most MAX_SIZE.
std::optional<int> size_number(std::string_view s) {
    if (s.empty() || s.front() < '0' || s.front() > '9') return std::nullopt;
    const std::optional<std::int64_t> v = text::parse_decimal(s);
    if (!v || *v > MAX_SIZE) return std::nullopt;
    return static_cast<int>(*v);
}
}  // namespace

void parse_size_and_rate(std::string_view text, TimingRequest& r) {
    const std::string_view t = text::trim(text);
    const auto refuse = [&] {
        return InvalidValue(
            fmt::format("'{}' is no WIDTHxHEIGHT@HZ (for example 2560x1080@75, or 1920x1080i@60 interlaced)",
                        text::quoted_piece(t)));
    };
    const std::size_t x = t.find('x');
    const std::size_t at = t.find('@');
    if (x == std::string_view::npos || at == std::string_view::npos || at < x) throw refuse();
    std::string_view height = t.substr(x + 1, at - x - 1);
    bool interlaced = false;
    if (!height.empty() && (height.back() == 'i' || height.back() == 'p')) {
        interlaced = height.back() == 'i';
        height.remove_suffix(1);
    }
    const std::optional<int> w = size_number(t.substr(0, x));
    const std::optional<int> h = size_number(height);
    const std::optional<double> hz = text::parse_real(t.substr(at + 1));
    if (!w || !h || !hz) throw refuse();
    r.width = *w;
    r.height = *h;
    r.refresh_hz = *hz;
    r.interlaced = interlaced;
}

int parse_table_code(std::string_view text) {
    const std::optional<std::int64_t> v = parse_number(text);
    if (!v || *v < 0 || *v > std::numeric_limits<int>::max())
        throw InvalidValue(fmt::format("'{}' is no code (decimal or 0x hex)", text::quoted_piece(text)));
    return static_cast<int>(*v);
}

TimingRequest parse_timing_spec(std::string_view spec) {
    const std::size_t colon = spec.find(':');
    std::string keys;
    for (const TimingMethodInfo& m : METHODS) keys += fmt::format("{}{}", keys.empty() ? "" : ", ", m.key);
    if (colon == std::string_view::npos)
        throw InvalidValue(fmt::format("'{}' is no METHOD:WIDTHxHEIGHT@HZ or METHOD:CODE (METHOD one of {})",
                                       text::quoted_piece(spec), keys));
    const std::string_view key = text::trim(spec.substr(0, colon));
    const TimingMethodInfo* method = find_timing_method(key);
    if (method == nullptr)
        throw InvalidValue(fmt::format("no timing method '{}' (one of {})", text::quoted_piece(key), keys));
    TimingRequest r;
    r.method = method->method;
    if (method->formula)
        parse_size_and_rate(spec.substr(colon + 1), r);
    else
        r.code = parse_table_code(spec.substr(colon + 1));
    return r;
}

std::string request_name(const TimingRequest& r) {
    const TimingMethodInfo& m = method_info(r.method);
    switch (r.method) {
        case TimingMethod::dmt: {
            const DmtMode* mode = find_dmt(r.code);
            return fmt::format("DMT 0x{:02X}{}{}", r.code, mode ? ": " : "", mode ? mode->description : "");
        }
        case TimingMethod::cta_vic:
        case TimingMethod::hdmi_vic: {
            const bool cta = r.method == TimingMethod::cta_vic;
            const HdmiVic* hdmi = cta ? nullptr : find_hdmi_vic(r.code);
            const std::string_view desc = cta ? vic_description(r.code) : hdmi ? hdmi->format().description : "";
            return fmt::format("{} {}{}{}", cta ? "VIC" : "HDMI VIC", r.code, desc.empty() ? "" : ": ", desc);
        }
        default:
            return fmt::format("{} {}x{}{}@{}", m.label, r.width, r.height, r.interlaced ? "i" : "", r.refresh_hz);
    }
}

std::string timing_summary(const VideoTiming& t) {
    const TimingFrame frame = t.frame();
    return fmt::format("{}x{}{} @ {:.2f} Hz", frame.width, frame.height, frame.scan(), t.rates().v_hz);
}

// ---- Descriptors -------------------------------------------------------------------

NewTiming descriptor_fields(const VideoTiming& t, int h_image_mm, int v_image_mm) {
    // The 16-bit clock in 10 kHz steps, the nearest step.
    const double steps = std::nearbyint(t.pixel_clock_khz / 10.0);
    const double max_steps = NEW_TIMING_CLOCK_MAX_MHZ * 100.0;
    if (!(steps >= 1.0) || steps > max_steps)
        throw InvalidValue(
            fmt::format("pixel clock {:.2f} MHz does not fit a detailed timing descriptor ({:.2f} to "
                        "{:.2f} MHz)",
                        t.pixel_clock_khz / 1000.0, NEW_TIMING_CLOCK_MIN_MHZ, NEW_TIMING_CLOCK_MAX_MHZ));
    NewTiming n;
    n.pixel_clock_mhz = steps / 100.0;
    n.interlaced = t.interlaced;
    n.h_sync_positive = t.h_sync_positive;
    n.v_sync_positive = t.v_sync_positive;
    struct Field {
        std::string_view key;
        std::string_view name;
        int value;
    };
    const Field fields[] = {
        {"h_active", "horizontal active", t.h_active},
        {"h_blank", "horizontal blanking", t.h_blank()},
        {"h_sync_offset", "horizontal front porch (sync offset)", t.h_front},
        {"h_sync_width", "horizontal sync width", t.h_sync},
        {"h_image_mm", "horizontal image size", h_image_mm},
        {"v_active", t.interlaced ? "vertical active lines of a field" : "vertical active", t.v_active},
        {"v_blank", "vertical blanking", t.v_blank()},
        {"v_sync_offset", "vertical front porch (sync offset)", t.v_front},
        {"v_sync_width", "vertical sync width", t.v_sync},
        {"v_image_mm", "vertical image size", v_image_mm},
    };
    for (const Field& f : fields) {
        const TimingParameter& p = NEW_TIMING_PARAMETERS[new_timing_index(f.key)];
        if (f.value < p.min || f.value > p.max)
            throw InvalidValue(fmt::format("{} {} does not fit a detailed timing descriptor ({} to {})", f.name,
                                           f.value, p.min, p.max));
        n[f.key] = f.value;
    }
    if (const std::optional<std::string> why = impossible_timing_reason(n)) throw InvalidValue(*why);
    return n;
}

Bytes timing_descriptor(const VideoTiming& t, int h_image_mm, int v_image_mm) {
    return encode_new_timing(descriptor_fields(t, h_image_mm, v_image_mm));
}

VideoTiming video_timing_of(const NewTiming& n) {
    const int h_front = n["h_sync_offset"], h_sync = n["h_sync_width"];
    const int v_front = n["v_sync_offset"], v_sync = n["v_sync_width"];
    return {n["h_active"],
            h_front,
            h_sync,
            n["h_blank"] - h_front - h_sync,
            n["v_active"],
            v_front,
            v_sync,
            n["v_blank"] - v_front - v_sync,
            n.interlaced,
            n.h_sync_positive,
            n.v_sync_positive,
            n.pixel_clock_mhz * 1000.0};
}

TimingContext timing_context(std::span<const std::uint8_t> edid) {
    TimingContext c;
    if (edid.size() < BLOCK_SIZE) return c;
    // Both centimetres, or neither: one alone gives an aspect ratio.
    if (edid[21] != 0 && edid[22] != 0) {
        c.h_image_mm = 10 * edid[21];
        c.v_image_mm = 10 * edid[22];
    }
    c.limits = find_range_limits(edid);
    return c;
}

NewTiming new_timing_start(const TimingContext& context) {
    NewTiming start;
    if (context.h_image_mm > 0 && context.v_image_mm > 0) {
        start["h_image_mm"] = context.h_image_mm;
        start["v_image_mm"] = context.v_image_mm;
    }
    return start;
}

std::string range_warning(const TimingContext& context, const VideoTiming& t) {
    if (!context.limits || t.h_total() <= 0 || t.v_total() <= 0) return {};
    const RangeVerdict v = compare_with_limits(*context.limits, span_of(t));
    return v.inside() ? std::string() : "Outside the display's range limits: " + v.joined();
}

}  // namespace vantrel
