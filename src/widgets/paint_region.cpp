#include "paint_region.h"

#include <wx/control.h>
#include <wx/dcclient.h>
#include <wx/graphics.h>
#include <wx/splitter.h>
#include <wx/statusbr.h>
#ifdef __WXGTK3__
#include <cairo.h>
#endif

#include <algorithm>
#include <memory>

std::optional<std::vector<wxRect2DDouble>> paint_clip_rectangles(wxGraphicsContext* gc) {
#ifdef __WXGTK3__
    auto* cr = gc ? static_cast<cairo_t*>(gc->GetNativeContext()) : nullptr;
    if (!cr) return std::nullopt;
    const std::unique_ptr<cairo_rectangle_list_t, decltype(&cairo_rectangle_list_destroy)> list(
        cairo_copy_clip_rectangle_list(cr), &cairo_rectangle_list_destroy);
    // A clip that is not a list of rectangles (after a rotation) has no exact answer.
    if (!list || list->status != CAIRO_STATUS_SUCCESS) return std::nullopt;
    std::vector<wxRect2DDouble> out;
    out.reserve(static_cast<std::size_t>(std::max(0, list->num_rectangles)));
    for (int i = 0; i < list->num_rectangles; ++i) {
        const cairo_rectangle_t& r = list->rectangles[i];
        out.emplace_back(r.x, r.y, r.width, r.height);
    }
    return out;
#else
    (void)gc;
    return std::nullopt;
#endif
}

void paint_sash_only_when_exposed(wxSplitterWindow* splitter) {
    splitter->Bind(wxEVT_PAINT, [splitter](wxPaintEvent& event) {
        if (splitter->IsSplit()) {
            const wxSize size = splitter->GetClientSize();
            const int at = splitter->GetSashPosition(), width = splitter->GetSashSize();
            const wxRect2DDouble sash = splitter->GetSplitMode() == wxSPLIT_VERTICAL
                                            ? wxRect2DDouble(at, 0, width, size.y)
                                            : wxRect2DDouble(0, at, size.x, width);
            bool exposed = true;
            {
                // The DC goes before the splitter's own paint makes its one.
                wxPaintDC dc(splitter);
                if (const auto clip = paint_clip_rectangles(dc.GetGraphicsContext()))
                    exposed = std::any_of(clip->begin(), clip->end(),
                                          [&](const wxRect2DDouble& r) { return r.Intersects(sash); });
            }
            if (exposed) event.Skip();
            return;
        }
        // Unsplit, the splitter draws nothing on GTK: its borders are the panes'.
        wxPaintDC dc(splitter);
    });
}

void paint_first_status_field_alone(wxStatusBar* bar) {
    // The status bar's margin around a field's text, and GTK's one pixel more.
    constexpr int TEXT_MARGIN = 2;
    constexpr int GTK_TEXT_SHIFT = 1;
    // A text this far inside the field is shown whole; nearer the edge the
    // bar's own measure decides.
    constexpr double SURE_MARGIN = 4;
    struct State {
        // Whether the bar's last paint of the field showed it cut: it keeps
        // that in the field for its tooltip, and only its own paint changes it.
        bool drawn_cut = false;
        wxFont font;
        int char_height = 0;
    };
    auto state = std::make_shared<State>();
    bar->Bind(wxEVT_PAINT, [bar, state](wxPaintEvent& event) {
        wxRect field;
        const wxString text = bar->GetStatusText(0);
        bool fits = false;
        if (bar->HasFlag(wxSTB_ELLIPSIZE_END) && bar->GetStatusStyle(0) == wxSB_NORMAL && bar->GetFieldRect(0, field)) {
            wxPaintDC dc(bar);
            dc.SetFont(bar->GetFont());
            // Drawn and measured through the graphics context: the DC would
            // measure each text again for a bounding box.
            wxGraphicsContext* const gc = dc.GetGraphicsContext();
            const int max_width = field.width - 2 * TEXT_MARGIN;
            // A text with tabs the bar shows changed.
            if (gc && max_width > 0 && !text.Contains('\t')) {
                double width = 0;
                gc->GetTextExtent(text, &width, nullptr);
                fits = width + SURE_MARGIN <= max_width || wxControl::Ellipsize(text, dc, wxELLIPSIZE_END, max_width,
                                                                                wxELLIPSIZE_FLAGS_EXPAND_TABS) == text;
            }
            const auto clip = paint_clip_rectangles(gc);
            const wxRect2DDouble inside(field.x, field.y, field.width, field.height);
            const bool alone =
                clip && !clip->empty() &&
                std::all_of(clip->begin(), clip->end(), [&](const wxRect2DDouble& r) { return inside.Contains(r); });
            if (alone && fits && !state->drawn_cut) {
                if (!text.empty()) {
                    if (!state->font.IsOk() || state->font != dc.GetFont()) {
                        state->font = dc.GetFont();
                        state->char_height = dc.GetCharHeight();
                    }
                    // Centred to a whole pixel.
                    const int y = field.y + (field.height - state->char_height) / 2 + GTK_TEXT_SHIFT;
                    gc->DrawText(text, field.x + TEXT_MARGIN + GTK_TEXT_SHIFT, y);
                }
                return;
            }
        }
        state->drawn_cut = !fits;
        event.Skip();
    });
}
