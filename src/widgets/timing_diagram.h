#pragma once
// A timing drawn to scale: for each direction a bar of active, front porch,
// sync and back porch, each part labelled with its count, and the sync
// signal above the bar, raised for positive polarity and lowered for
// negative.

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
