#pragma once
// A timing drawn to scale: for each direction a bar of active, front porch,
// sync and back porch, each part labelled with its count, and the sync
// signal above the bar, raised for positive polarity and lowered for
// negative. A count too wide for its part goes on the line below, after a
// swatch of its part's colour, beside the other such counts.

#include <wx/window.h>

#include <array>
#include <optional>

#include "tables/video_timing.h"

class TimingDiagram : public wxWindow {
public:
    explicit TimingDiagram(wxWindow* parent);

    // Redraws for `timing`; nullopt draws the empty frame.
    void set_timing(const std::optional<vantrel::VideoTiming>& timing);
    [[nodiscard]] const std::optional<vantrel::VideoTiming>& timing() const { return _timing; }

private:
    void _on_paint(wxPaintEvent& event);

    std::optional<vantrel::VideoTiming> _timing;
};

// The widths in pixels of parts `counts` of a bar `width` pixels long, to
// scale: they add up to `width`, and a part of any count gets at least one
// pixel where the bar has room. Counts below 0 count as 0.
std::array<int, 4> bar_widths(const std::array<int, 4>& counts, int width);

// Where a part's count is drawn under its bar, from the bar's left end.
struct PartLabel {
    int left = 0;
    int row = 0;    // 0 under its part, 1 the line below with a swatch
    int width = 0;  // of what is drawn: the text, and on row 1 the swatch before it
};

inline constexpr int LABEL_SWATCH = 10;  // a row 1 label's swatch, and the gap after it: 4
inline constexpr int LABEL_GAP = 4;

// The labels of parts `widths` wide, their texts `text_widths` wide, under a
// bar `bar_width` long: a count that fits within its part (with LABEL_GAP
// each side) centred under it; the others on row 1, in order, each after
// its swatch, two gaps apart, from the first such part's left end, moved
// left to end by the bar's end. No two overlap.
[[nodiscard]] std::array<PartLabel, 4> place_labels(const std::array<int, 4>& widths,
                                                    const std::array<int, 4>& text_widths, int bar_width);
