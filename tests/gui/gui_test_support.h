#pragma once
// Helpers for tests that drive real windows under Xvfb.

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/image.h>
#include <wx/string.h>
#include <wx/testing.h>
#include <wx/window.h>

#include <algorithm>
#include <ostream>

#include "event_loop.h"

// Print wxString as UTF-8 in failures.
inline void PrintTo(const wxString& s, std::ostream* os) {
    *os << '"' << s.utf8_str().data() << '"';
}

namespace gui {

// How many RealDialogs live now.
inline int& real_dialogs() {
    static int count = 0;
    return count;
}

// While one lives, a dialog that no expectation answers is shown for real,
// with its own modal loop, for a test that acts inside it and closes it
// itself; otherwise the safety net fails the test and cancels the dialog.
class RealDialogs {
public:
    RealDialogs() { ++real_dialogs(); }
    ~RealDialogs() { --real_dialogs(); }
    RealDialogs(const RealDialogs&) = delete;
    RealDialogs& operator=(const RealDialogs&) = delete;
};

// The window's pixels once every pending repaint has run.
inline wxImage grab(wxWindow* window) {
    window->Update();
    drain();
    const wxSize size = window->GetClientSize();
    wxBitmap bmp(size);
    wxMemoryDC mem(bmp);
    wxClientDC src(window);
    mem.Blit(0, 0, size.x, size.y, &src, 0, 0);
    mem.SelectObject(wxNullBitmap);
    return bmp.ConvertToImage();
}

// How many pixels differ in the first `width` columns (all by default).
inline long differing_pixels(const wxImage& a, const wxImage& b, int width = -1) {
    const int w = std::min(a.GetWidth(), b.GetWidth()), h = std::min(a.GetHeight(), b.GetHeight());
    const int columns = width < 0 ? w : std::min(w, width);
    long diff = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < columns; ++x)
            diff += a.GetRed(x, y) != b.GetRed(x, y) || a.GetGreen(x, y) != b.GetGreen(x, y) ||
                    a.GetBlue(x, y) != b.GetBlue(x, y);
    return diff;
}

}  // namespace gui
