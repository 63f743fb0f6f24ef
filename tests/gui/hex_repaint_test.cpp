// A new buffer repaints only the hex rows that changed: what lands on screen
// must match a repaint of the whole view to the pixel.

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "gui_test_support.h"
#include "hex_viewer.h"

namespace {

struct RepaintCase {
    std::string name;
    std::vector<long> changed;  // offsets whose byte changes
    long select_from = -1;      // a selection made before the new buffer
    long select_to = -1;
    int scroll_row = 0;
    bool keep_only_cursor = false;  // a reload clears the selection before the change
};
void PrintTo(const RepaintCase& c, std::ostream* os) {
    *os << c.name;
}

// Exposes the selection the mouse would make.
class SelectableHexViewer : public HexViewerPanel {
public:
    using HexViewerPanel::HexViewerPanel;
    void select(long from, long to) {
        for (auto [type, offset] : {std::pair{wxEVT_LEFT_DOWN, from}, std::pair{wxEVT_LEFT_UP, to}}) {
            wxMouseEvent event(type);
            event.SetPosition(CalcScrolledPosition(
                wxPoint((11 + 3 * static_cast<int>(offset % BYTES_PER_ROW)) * char_width(),
                        static_cast<int>(offset / BYTES_PER_ROW) * line_height() + line_height() / 2)));
            event.SetEventObject(this);
            GetEventHandler()->ProcessEvent(event);
        }
    }
};

class HexViewerRepaint : public ::testing::TestWithParam<RepaintCase> {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "hex repaint", wxDefaultPosition, wxSize(700, 300));
        hex = new SelectableHexViewer(frame);
        frame->Show();
        // The first map may resize the frame after Show() returns: wait
        // until the view's size holds, so all grabs compare like with like.
        wxSize last;
        int steady = 0;
        gui::wait_until([&] {
            const wxSize now = hex->GetClientSize();
            steady = (now == last && now.y > 0) ? steady + 1 : 0;
            last = now;
            return steady >= 10;
        });
    }
    void TearDown() override {
        frame->Destroy();
        gui::drain();
    }

    wxImage grab() { return gui::grab(hex); }

    // Compared over the rows' text, which ends before the 80th cell: at the
    // right edge GTK's overlay scroll bar comes, fades and goes on its own
    // clock, and may take a few pixels of the client width.
    long differing_pixels(const wxImage& a, const wxImage& b) const {
        return gui::differing_pixels(a, b, 80 * hex->char_width());
    }

    wxFrame* frame = nullptr;
    SelectableHexViewer* hex = nullptr;
};

TEST_P(HexViewerRepaint, MatchesAFullRepaint) {
    const RepaintCase& c = GetParam();
    vantrel::Bytes bytes(512);
    for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7);
    hex->set_data(bytes);
    hex->Scroll(0, c.scroll_row);
    if (c.select_from >= 0) hex->select(c.select_from, c.select_to);
    if (c.keep_only_cursor) hex->set_data(bytes);
    const wxImage before = grab();

    for (long offset : c.changed) bytes[static_cast<std::size_t>(offset)] ^= 0xFF;
    hex->set_data(bytes);
    const wxImage after = grab();
    hex->Refresh();
    const wxImage full = grab();

    EXPECT_GT(differing_pixels(before, full), 0) << "the change does not show; the case tests nothing";
    EXPECT_EQ(differing_pixels(after, full), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, HexViewerRepaint,
    ::testing::Values(RepaintCase{"OneByteMidView", {40}}, RepaintCase{"FirstAndLastVisibleRows", {0, 15, 16 * 12 + 3}},
                      RepaintCase{"AdjacentRows", {31, 32, 48}},
                      RepaintCase{"SelectionGoesWithoutAnyChange", {}, 50, 70},
                      RepaintCase{"SelectionGoesAndAByteChanges", {100}, 20, 22},
                      RepaintCase{"CursorOnTheRowAbove", {100}, 84, 84, 0, true},
                      RepaintCase{"TheCursorByteAndItsNeighbours", {99, 100, 101, 127}, 100, 100, 0, true},
                      RepaintCase{"ScrolledView", {16 * 11 + 5}, -1, -1, 10},
                      RepaintCase{"ScrolledViewRowsApart", {16 * 11 + 5, 16 * 17 + 2}, -1, -1, 10},
                      RepaintCase{
                          "ManyScatteredRows",
                          {0, 33, 66, 99, 132, 165, 198, 231, 264, 297, 330, 363, 396, 429, 462, 495, 20, 52, 84}}),
    [](const ::testing::TestParamInfo<RepaintCase>& param_info) { return param_info.param.name; });

}  // namespace
