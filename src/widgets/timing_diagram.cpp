/*
 * Draws a video timing as two bars, horizontal and vertical, each with its sync signal above and
 * its counts below, and ends with a colour key. Setting a timing only stores it and asks for a
 * repaint; the paint handler then works everything out again from the stored value and the current
 * window size. Pixel widths are computed once per direction, and the signal, the bar and the
 * labels all take their x positions from them. Counts, widths, colours and names share one index
 * order, so a part has the same index in each array.
 */
#include "timing_diagram.h"

#include <fmt/format.h>
#include <wx/dcbuffer.h>
#include <wx/settings.h>

#include <algorithm>
#include <numeric>
#include <string>

#include "wx_strings.h"

namespace {

constexpr int MARGIN = 8;
constexpr int BAR_HEIGHT = 18;
constexpr int SIGNAL_HEIGHT = 12;
constexpr int LABEL_ROWS = 3;

// Active, front porch, sync, back porch.
const std::array<wxColour, 4> PART_COLOURS = {wxColour(120, 170, 230), wxColour(200, 200, 200), wxColour(235, 150, 60),
                                              wxColour(160, 160, 160)};
const std::array<const char*, 4> PART_NAMES = {"active", "front porch", "sync", "back porch"};

}  // namespace

// Shares out width in proportion to the counts, with the results adding up to width. Counts 1920,
// 88, 44, 148 over 324 pixels round down to 282, 12, 6, 21, which leaves 3 pixels; these go to the
// front porch, back porch and active parts, giving 283, 13, 6, 22.
std::array<int, 4> bar_widths(const std::array<int, 4>& counts, int width) {
    std::array<int, 4> out{};
    long long total = 0;
    for (const int c : counts) total += std::max(c, 0);
    // Negative counts weigh nothing. With no positive count or no room, all widths stay 0 and do
    // not add up to width.
    if (total <= 0 || width <= 0) return out;
    // Each part's share rounded down; the pixels that leaves over go to the
    // largest remainders.
    std::array<long long, 4> remainder{};
    int given = 0;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Widened before multiplying, since a count times a width can exceed an int.
        const long long share = static_cast<long long>(std::max(counts[i], 0)) * width;
        out[i] = static_cast<int>(share / total);
        remainder[i] = share % total;
        given += out[i];
    }
    std::array<std::size_t, 4> order = {0, 1, 2, 3};
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return remainder[a] > remainder[b]; });
    // Fewer pixels are left over than there are parts with a remainder, so one pass is enough and
    // a zero count gets none. Equal remainders favour the earlier part.
    for (std::size_t k = 0; given < width && k < order.size(); ++k, ++given) ++out[order[k]];
    // A part too small for a pixel of its own takes one from the widest.
    for (std::size_t i = 0; i < counts.size(); ++i) {
        // Counts 1000, 1, 1, 1 over 10 pixels arrive here as 10, 0, 0, 0 and leave as 7, 1, 1, 1.
        if (counts[i] <= 0 || out[i] > 0) continue;
        int& widest = *std::max_element(out.begin(), out.end());
        // With fewer pixels than parts, the rest stay at 0 rather than take another part's last
        // pixel.
        if (widest <= 1) break;
        --widest;
        out[i] = 1;
    }
    return out;
}

TimingDiagram::TimingDiagram(wxWindow* parent)
    : wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE) {
    // The buffered paint DC needs this style, and the handler clears the background itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Room for both directions (title, signal, bar, label rows) and the key.
    const int line = GetCharHeight();
    // Adds up the same steps by which the paint handler advances y, so spacing changed there must
    // change here too. A line height of 16 gives 112 a direction.
    const int direction = line + 2 + SIGNAL_HEIGHT + 4 + BAR_HEIGHT + 2 + 4 + LABEL_ROWS * line + 6;
    SetMinSize(wxSize(340, 2 * MARGIN + 2 * direction + line + 4));
    Bind(wxEVT_PAINT, &TimingDiagram::_on_paint, this);
}

void TimingDiagram::set_timing(const std::optional<vantrel::VideoTiming>& timing) {
    _timing = timing;
    Refresh();
}

void TimingDiagram::_on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    const wxColour background = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOW);
    const wxColour text = wxSystemSettings::GetColour(wxSYS_COLOUR_WINDOWTEXT);
    dc.SetBackground(wxBrush(background));
    dc.Clear();
    dc.SetFont(GetFont());
    dc.SetTextForeground(text);
    const wxSize size = GetClientSize();
    const int bar_width = size.x - 2 * MARGIN;
    const int line_height = dc.GetCharHeight();
    if (!_timing || bar_width <= 0) {
        dc.DrawText("(no timing)", MARGIN, MARGIN);
        return;
    }
    const vantrel::VideoTiming& t = *_timing;

    struct Direction {
        wxString title;
        std::array<int, 4> counts;
        bool positive;
    };
    const Direction directions[] = {
        {"Horizontal (pixels)", {t.h_active, t.h_front, t.h_sync, t.h_back}, t.h_sync_positive},
        {t.interlaced ? "Vertical (lines of one field)" : "Vertical (lines)",
         {t.v_active, t.v_front, t.v_sync, t.v_back},
         t.v_sync_positive},
    };

    int y = MARGIN;
    for (const Direction& d : directions) {
        const std::array<int, 4> widths = bar_widths(d.counts, bar_width);
        dc.DrawText(to_wx(fmt::format("{}, sync {}", from_wx(d.title), d.positive ? "positive (+)" : "negative (-)")),
                    MARGIN, y);
        y += line_height + 2;

        // The sync signal: idle outside the pulse, the pulse up for +, down for -.
        const int idle = d.positive ? y + SIGNAL_HEIGHT : y;
        const int pulse = d.positive ? y : y + SIGNAL_HEIGHT;
        // The bar below starts at the same margin and adds the same widths, so the pulse stands
        // exactly over the sync part.
        const int sync_start = MARGIN + widths[0] + widths[1];
        const int sync_end = sync_start + widths[2];
        dc.SetPen(wxPen(text, 2));
        dc.DrawLine(MARGIN, idle, sync_start, idle);
        dc.DrawLine(sync_start, idle, sync_start, pulse);
        dc.DrawLine(sync_start, pulse, sync_end, pulse);
        dc.DrawLine(sync_end, pulse, sync_end, idle);
        dc.DrawLine(sync_end, idle, MARGIN + bar_width, idle);
        y += SIGNAL_HEIGHT + 4;

        // The bar, part by part.
        int x = MARGIN;
        std::array<int, 4> centres{};
        dc.SetPen(wxPen(text, 1));
        for (std::size_t i = 0; i < widths.size(); ++i) {
            // Recorded for a part of zero width too, because its count still gets a label.
            centres[i] = x + widths[i] / 2;
            if (widths[i] > 0) {
                dc.SetBrush(wxBrush(PART_COLOURS[i]));
                dc.DrawRectangle(x, y, widths[i], BAR_HEIGHT);
            }
            x += widths[i];
        }
        y += BAR_HEIGHT + 2;

        // Counts under their parts; a label that would run into the one
        // before it goes a row lower, with a tick up to its part.
        std::array<int, LABEL_ROWS> row_end;
        // Holds the right edge of the last label in each row. Starting from 0, an empty row
        // accepts any label, as none begins left of the margin.
        row_end.fill(0);
        for (std::size_t i = 0; i < widths.size(); ++i) {
            const wxString label = to_wx(std::to_string(d.counts[i]));
            const int w = dc.GetTextExtent(label).x;
            // Keeps the label within the bar. The inner max stops the upper bound falling below
            // the lower one, which std::clamp does not allow, when a label is wider than the bar.
            const int left = std::clamp(centres[i] - w / 2, MARGIN, std::max(MARGIN, MARGIN + bar_width - w));
            // Labels in a row keep 4 pixels apart: after one ending at 180, a label starting at
            // 182 moves down. The last row takes whatever is left, even if it overlaps.
            int row = 0;
            while (row + 1 < LABEL_ROWS && left < row_end[static_cast<std::size_t>(row)] + 4) ++row;
            const int label_y = y + 4 + row * line_height;
            if (row > 0) dc.DrawLine(centres[i], y, centres[i], label_y);
            dc.DrawText(label, left, label_y);
            row_end[static_cast<std::size_t>(row)] = left + w;
        }
        // Moves past all label rows, used or not, so the layout below does not shift with the
        // counts.
        y += 4 + LABEL_ROWS * line_height + 6;
    }

    // The key to the colours.
    int x = MARGIN;
    for (std::size_t i = 0; i < PART_NAMES.size(); ++i) {
        dc.SetBrush(wxBrush(PART_COLOURS[i]));
        dc.DrawRectangle(x, y + 2, 10, 10);
        x += 14;
        dc.DrawText(PART_NAMES[i], x, y);
        x += dc.GetTextExtent(PART_NAMES[i]).x + 10;
    }
}
