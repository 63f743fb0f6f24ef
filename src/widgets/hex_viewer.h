#pragma once
// Custom-drawn hex dump of the whole buffer: 16 bytes a row, offset column,
// hex area and character column. Reports selections and byte edits through
// view events; never changes its own bytes.

#include <utility>

#include <wx/scrolwin.h>

#include "field_value.h"

inline constexpr int BYTES_PER_ROW = 16;
inline constexpr int OFFSET_WIDTH = 8;

class HexViewerPanel : public wxScrolledWindow {
public:
    explicit HexViewerPanel(wxWindow* parent);

    void set_data(const vantrel::Bytes& data);
    void highlight_bytes(long offset, long length);
    void clear_highlight();
    // (offset, length) of the mouse selection; (-1, 0) when there is none.
    std::pair<long, long> get_selection() const;

    // Read access for the window's tests.
    const vantrel::Bytes& data() const { return _data; }
    long highlight_offset() const { return _highlight_offset; }
    long highlight_length() const { return _highlight_length; }
    bool selecting() const { return _selecting; }
    int char_width() const { return _char_w; }
    int line_height() const { return _line_height; }
    // Byte under a point in window coordinates, or -1.
    long _byte_index_from_pos(const wxPoint& pos) const;

private:
    // (the implementation adds its handlers and helpers here)
    vantrel::Bytes _data;
    long _highlight_offset = -1;
    long _highlight_length = 0;
    long _sel_start = -1;
    long _sel_end = -1;
    bool _selecting = false;
    wxFont _font;
    int _char_w = 0;
    int _char_h = 0;
    int _line_height = 0;
};
