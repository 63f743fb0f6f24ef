#pragma once
// A video timing in numbers: active, front porch, sync and back porch in each
// direction, the sync polarities and the pixel clock, with the rates they
// give. The timing tables, the formulas, the checker and the dialogs all
// speak in it.

namespace vantrel {

struct TimingRates {
    double pixel_clock_mhz;
    double h_khz;
    double v_hz;  // field rate for an interlaced timing
};

// Horizontal rate = clock / h total; vertical = clock / (h total * lines of
// one field). An interlaced frame of `frame_lines` has two fields of
// frame_lines / 2 lines each (a half line when the count is odd).
constexpr TimingRates timing_rates(double pixel_clock_khz, int h_total, int frame_lines, bool interlaced) {
    const double field_lines = interlaced ? frame_lines / 2.0 : frame_lines;
    const double h_khz = h_total > 0 ? pixel_clock_khz / static_cast<double>(h_total) : 0.0;
    const double v_hz =
        h_total > 0 && field_lines > 0 ? pixel_clock_khz * 1000.0 / (static_cast<double>(h_total) * field_lines) : 0.0;
    return {pixel_clock_khz / 1000.0, h_khz, v_hz};
}

// How every timing is named, wherever it is shown (the tree, the summary
// line, the dialogs, the calculator, the check, DisplayID): an interlaced
// timing as its frame, as CTA-861 names its formats ("1920x1080i"), twice
// the active lines of one of its fields.
struct TimingFrame {
    int width;
    int height;
    bool interlaced;
    [[nodiscard]] char scan() const { return interlaced ? 'i' : 'p'; }
};
// `v_active` is what a timing stores: the lines of a field when interlaced.
constexpr TimingFrame timing_frame(int h_active, int v_active, bool interlaced) {
    return {h_active, interlaced ? 2 * v_active : v_active, interlaced};
}
// The rate every timing shows: the field rate, which counts each field's
// half line when interlaced (1080i: 74.25 MHz over 2200 x 562.5 is 60 Hz).
// `v_total` is the stored lines of a field, active and blanking.
constexpr TimingRates stored_timing_rates(double pixel_clock_khz, int h_total, int v_total, bool interlaced) {
    return timing_rates(pixel_clock_khz, h_total, interlaced ? 2 * v_total + 1 : v_total, interlaced);
}

struct VideoTiming {
    int h_active, h_front, h_sync, h_back;
    // For an interlaced timing, the lines of one field; each field has half a
    // line more than front porch, sync and back porch count (1080i: 540
    // active and 22 blanking lines, 1125 lines a frame).
    int v_active, v_front, v_sync, v_back;
    bool interlaced;
    bool h_sync_positive, v_sync_positive;
    double pixel_clock_khz;

    [[nodiscard]] constexpr int h_blank() const { return h_front + h_sync + h_back; }
    [[nodiscard]] constexpr int h_total() const { return h_active + h_blank(); }
    [[nodiscard]] constexpr int v_blank() const { return v_front + v_sync + v_back; }
    // Whole lines of one field (the frame for a progressive timing).
    [[nodiscard]] constexpr int v_total() const { return v_active + v_blank(); }
    [[nodiscard]] constexpr int frame_lines() const { return interlaced ? 2 * v_total() + 1 : v_total(); }
    [[nodiscard]] constexpr TimingRates rates() const {
        return stored_timing_rates(pixel_clock_khz, h_total(), v_total(), interlaced);
    }
    [[nodiscard]] constexpr TimingFrame frame() const { return timing_frame(h_active, v_active, interlaced); }
    // The frame's active lines: 1080 for 1080i.
    [[nodiscard]] constexpr int frame_height() const { return frame().height; }
};

}  // namespace vantrel
