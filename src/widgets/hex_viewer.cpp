#include "hex_viewer.h"

#include <fmt/format.h>
#include <wx/bitmap.h>
#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/dcbuffer.h>
#include <wx/dcmemory.h>
#include <wx/fontenum.h>
#include <wx/graphics.h>
#include <wx/menu.h>
#include <wx/msgdlg.h>
#include <wx/settings.h>
#include <wx/textdlg.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <vector>

#include "base/text_rules.h"
#include "base/value_parsers.h"
#include "paint_region.h"
#include "view_events.h"

namespace vantrel {

namespace {
constexpr char HEX_DIGITS[] = "0123456789ABCDEF";
}

char hex_view_char(std::uint8_t b) {
    return b >= 32 && b <= 126 ? static_cast<char>(b) : '.';
}

std::string hex_view_text(std::span<const std::uint8_t> bytes) {
    return text::hex_pairs(bytes);
}

}  // namespace vantrel

namespace {

// Floor division for a positive divisor, so that points just above the first
// row land on row -1 rather than row 0.
long floor_div(long a, long b) {
    const long q = a / b;
    return (a % b != 0 && a < 0) ? q - 1 : q;
}

int clamp_to_int(long long v) {
    return static_cast<int>(std::clamp<long long>(v, INT_MIN, INT_MAX));
}

// Plain text for the clipboard, served straight from its ASCII bytes. The
// copy of a large buffer runs to three characters a byte; widening that into
// a wxString (and converting it back to UTF-8 on every request, as the
// toolkit's text object does) costs seconds and gigabytes on big files.
class AsciiTextData : public wxDataObject {
public:
    explicit AsciiTextData(std::string text) : _text(std::move(text)) {}

    [[nodiscard]] wxDataFormat GetPreferredFormat(Direction = Get) const override { return _formats()[0]; }
    [[nodiscard]] size_t GetFormatCount(Direction dir = Get) const override {
        return dir == Get ? _formats().size() : 0;
    }
    void GetAllFormats(wxDataFormat* formats, Direction dir = Get) const override {
        if (dir != Get) return;
        for (const wxDataFormat& f : _formats()) *formats++ = f;
    }
    [[nodiscard]] size_t GetDataSize(const wxDataFormat&) const override { return _text.size(); }
    bool GetDataHere(const wxDataFormat&, void* buf) const override {
        std::copy(_text.begin(), _text.end(), static_cast<char*>(buf));
        return true;
    }

private:
    static const std::vector<wxDataFormat>& _formats() {
        // ASCII is valid in every text format offered: on GTK the Unicode
        // text format is UTF-8; elsewhere the system derives it from wxDF_TEXT.
#ifdef __WXGTK__
        static const std::vector<wxDataFormat> formats{wxDataFormat(wxDF_UNICODETEXT), wxDataFormat(wxDF_TEXT)};
#else
        static const std::vector<wxDataFormat> formats{wxDataFormat(wxDF_TEXT)};
#endif
        return formats;
    }
    std::string _text;
};

}  // namespace

HexViewerPanel::HexViewerPanel(wxWindow* parent) {
    // Set before Create so that no background erase is ever scheduled.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxVSCROLL | wxWANTS_CHARS);

    if (wxFontEnumerator::IsValidFacename("Consolas"))
        _font = wxFont(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL, false, "Consolas");
    else
        _font = wxFont(10, wxFONTFAMILY_TELETYPE, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL);

    {
        wxBitmap scratch(1, 1);
        wxMemoryDC dc(scratch);
        dc.SetFont(_font);
        wxCoord w = 0, h = 0;
        dc.GetTextExtent("0", &w, &h);
        _char_w = std::max(1, w);
        _char_h = std::max(1, h);
        // Longer than a row, so that a fractional advance shows as drift.
        wxString probe;
        for (int k = 0; k < 4; ++k) probe += "0123456789ABCDEF .~W|i";
        _whole_runs = dc.GetTextExtent(probe).x == static_cast<int>(probe.length()) * _char_w;
    }
    _line_height = _char_h + 2;

    SetScrollRate(0, _line_height);
    _update_virtual_size();

    Bind(wxEVT_PAINT, &HexViewerPanel::_on_paint, this);
    Bind(wxEVT_LEFT_DOWN, &HexViewerPanel::_on_left_down, this);
    Bind(wxEVT_LEFT_UP, &HexViewerPanel::_on_left_up, this);
    Bind(wxEVT_LEFT_DCLICK, &HexViewerPanel::_on_left_dclick, this);
    Bind(wxEVT_MOTION, &HexViewerPanel::_on_motion, this);
    Bind(wxEVT_SIZE, &HexViewerPanel::_on_size, this);
    Bind(wxEVT_CONTEXT_MENU, &HexViewerPanel::_on_context_menu, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &HexViewerPanel::_on_capture_lost, this);
    Bind(wxEVT_KEY_DOWN, &HexViewerPanel::_on_key_down, this);
    Bind(wxEVT_CHAR, &HexViewerPanel::_on_char, this);
    Bind(wxEVT_SET_FOCUS, &HexViewerPanel::_on_focus, this);
    Bind(wxEVT_KILL_FOCUS, &HexViewerPanel::_on_focus, this);
}

void HexViewerPanel::set_data(const std::shared_ptr<const vantrel::Bytes>& buffer) {
    // Other bytes than those on show: the cursor starts again at the top.
    const bool other = buffer != _source.lock();
    set_data(buffer ? *buffer : vantrel::Bytes());
    _source = buffer;
    if (other) _cursor = 0;
}

namespace {

// The rows of changed bytes, runs of neighbouring rows joined; past this
// many runs, and this many bytes, the whole view is repainted.
constexpr std::size_t MAX_ROW_RUNS = 16;
constexpr std::size_t MAX_REFRESHED_BYTES = 32;

void add_row(std::vector<std::pair<long, long>>& rows, long row) {
    if (!rows.empty() && rows.back().first <= row && row <= rows.back().second + 1)
        rows.back().second = std::max(rows.back().second, row);
    else
        rows.emplace_back(row, row);
}

}  // namespace

void HexViewerPanel::set_data(const vantrel::Bytes& data) {
    _source.reset();
    // The reload after an edit brings the same bytes but one or two. Drawing
    // text is nearly all a repaint costs, so only the bytes that change (their
    // rows, when there are many), and the rows of a selection that goes, are
    // invalidated.
    const bool same_size = data.size() == _data.size();
    std::vector<std::pair<long, long>> rows;  // runs of changed rows
    std::vector<long> bytes;                  // the changed bytes
    if (same_size) {
        for (std::size_t i = 0; i < data.size() && (rows.size() <= MAX_ROW_RUNS || bytes.size() <= MAX_REFRESHED_BYTES);
             ++i) {
            if (data[i] == _data[i]) continue;
            if (bytes.size() <= MAX_REFRESHED_BYTES) bytes.push_back(static_cast<long>(i));
            add_row(rows, static_cast<long>(i / BYTES_PER_ROW));
        }
    }
    _data = data;
    if (!same_size) {
        _cursor = 0;
        _pending = -1;
    }
    _refresh_changed(bytes, rows, !same_size);
}

void HexViewerPanel::show_changes(const vantrel::Bytes& source, std::span<const vantrel::ChangedRun> runs) {
    if (source.size() != _data.size()) {
        const std::weak_ptr<const vantrel::Bytes> kept = _source;
        set_data(source);
        _source = kept;
        return;
    }
    std::vector<std::pair<long, long>> rows;
    std::vector<long> bytes;
    for (const vantrel::ChangedRun& run : runs) {
        if (run.offset >= _data.size()) continue;
        const std::size_t end = std::min(run.offset + run.length, _data.size());
        for (std::size_t i = run.offset; i < end; ++i) {
            // A run may hold a few equal bytes between two changes.
            if (_data[i] == source[i]) continue;
            _data[i] = source[i];
            if (bytes.size() <= MAX_REFRESHED_BYTES) bytes.push_back(static_cast<long>(i));
            if (rows.size() <= MAX_ROW_RUNS) add_row(rows, static_cast<long>(i / BYTES_PER_ROW));
        }
    }
    _refresh_changed(bytes, rows, false);
}

void HexViewerPanel::_refresh_changed(const std::vector<long>& bytes, const std::vector<std::pair<long, long>>& rows,
                                      bool everything) {
    const auto [sel_offset, sel_length] = get_selection();
    _sel_start = -1;
    _sel_end = -1;
    _anchor = -1;
    _cursor = std::clamp(_cursor, 0L, std::max(0L, static_cast<long>(_data.size()) - 1));
    _update_virtual_size();
    if (everything || (rows.size() > MAX_ROW_RUNS && bytes.size() > MAX_REFRESHED_BYTES)) {
        Refresh();
        return;
    }
    // The rows of a selection that goes.
    if (sel_offset >= 0) _refresh_rows(sel_offset / BYTES_PER_ROW, (sel_offset + sel_length - 1) / BYTES_PER_ROW);
    if (bytes.size() <= MAX_REFRESHED_BYTES) {
        // A byte edit changes a byte and its block's checksum: their cells
        // alone, not the rest of their rows.
        for (long i : bytes) _refresh_byte(i);
        return;
    }
    for (const auto& [first, last] : rows) _refresh_rows(first, last);
}

void HexViewerPanel::_refresh_byte(long index) {
    const long long top = static_cast<long long>(index / BYTES_PER_ROW) * _line_height;
    const int column = static_cast<int>(index % BYTES_PER_ROW);
    const wxPoint at = CalcScrolledPosition(wxPoint(0, clamp_to_int(top)));
    RefreshRect(wxRect(at.x + (HEX_START + 3 * column) * _char_w, at.y, 2 * _char_w, _line_height));
    RefreshRect(wxRect(at.x + (CHAR_START + column) * _char_w, at.y, _char_w, _line_height));
}

void HexViewerPanel::_refresh_rows(long first, long last) {
    const long long top = static_cast<long long>(first) * _line_height;
    const long long height = static_cast<long long>(last - first + 1) * _line_height;
    const wxPoint at = CalcScrolledPosition(wxPoint(0, clamp_to_int(top)));
    RefreshRect(wxRect(0, at.y, GetClientSize().x, clamp_to_int(height)));
}

void HexViewerPanel::highlight_bytes(long offset, long length) {
    highlight_runs({{offset, length}});
}

void HexViewerPanel::highlight_runs(std::vector<std::pair<long, long>> runs) {
    _highlight_runs = std::move(runs);
    if (_highlight_runs.empty() || _highlight_runs.front().first < 0) {
        clear_highlight();
        return;
    }
    _highlight_offset = _highlight_runs.front().first;
    _highlight_length = _highlight_runs.back().first + _highlight_runs.back().second - _highlight_offset;
    Scroll(-1, clamp_to_int(_highlight_offset / BYTES_PER_ROW));
    Refresh();
}

void HexViewerPanel::clear_highlight() {
    _highlight_offset = -1;
    _highlight_length = 0;
    _highlight_runs.clear();
    Refresh();
}

std::pair<long, long> HexViewerPanel::get_selection() const {
    if (_sel_start < 0) return {-1, 0};
    const long low = std::min(_sel_start, _sel_end);
    const long high = std::max(_sel_start, _sel_end);
    return {low, high - low + 1};
}

long HexViewerPanel::_byte_index_from_pos(const wxPoint& pos) const {
    const wxPoint u = CalcUnscrolledPosition(pos);
    const long row = floor_div(u.y, _line_height);
    if (row < 0) return -1;
    const long dx = static_cast<long>(u.x) - static_cast<long>(HEX_START) * _char_w;
    if (dx < 0) return -1;
    const long column = dx / (3L * _char_w);
    if (column >= BYTES_PER_ROW) return -1;
    const long index = row * BYTES_PER_ROW + column;
    if (index >= static_cast<long>(_data.size())) return -1;
    return index;
}

bool HexViewerPanel::SendAutoScrollEvents(wxScrollWinEvent&) const {
    return false;
}

int HexViewerPanel::_calc_row_width() const {
    return ROW_CELLS * _char_w;
}

int HexViewerPanel::content_width() const {
    return _calc_row_width() + wxSystemSettings::GetMetric(wxSYS_VSCROLL_X, this);
}

void HexViewerPanel::_update_virtual_size() {
    const long long rows =
        std::max<long long>(1, (static_cast<long long>(_data.size()) + BYTES_PER_ROW - 1) / BYTES_PER_ROW);
    // Beyond 2^31 pixels the toolkit's int coordinates overflow; such a
    // buffer is shown as far as they reach.
    const long long max_rows = INT_MAX / _line_height - 1;
    SetVirtualSize(_calc_row_width(), clamp_to_int((std::min(rows, max_rows) + 1) * _line_height));
}

// Text outside the region to repaint would be clipped away, but laying it
// out would still cost as much as drawing it. wx gives the region as its
// bounding box, which after an edit spans every row between the changed byte
// and the block's checksum, so the cells come from the region's own
// rectangles where the toolkit gives them. The ends of the separator lines of
// the row above each rectangle reach into its first pixel row: that row's
// lines are drawn again, not its text.
std::vector<HexViewerPanel::RowPaint> HexViewerPanel::_rows_to_paint(wxGraphicsContext* gc, long begin_row,
                                                                     long end_row) const {
    std::vector<RowPaint> wanted(static_cast<std::size_t>(std::max(0L, end_row - begin_row)));
    // Logical coordinates; bottom and right exclusive.
    auto mark = [&](double left, double top, double right, double bottom) {
        const long first = floor_div(static_cast<long>(std::floor(top)), _line_height);
        const long from = std::max(begin_row, first - 1);
        const long to = std::min(end_row, floor_div(static_cast<long>(std::ceil(bottom)) - 1, _line_height) + 1);
        const long first_cell = std::max(0L, floor_div(static_cast<long>(std::floor(left)), _char_w));
        const long end_cell =
            std::min<long>(ROW_CELLS, floor_div(static_cast<long>(std::ceil(right)) - 1, _char_w) + 1);
        for (long r = from; r < to; ++r) {
            RowPaint& row = wanted[static_cast<std::size_t>(r - begin_row)];
            if (r < first) {
                row.lines = true;
                continue;
            }
            for (long c = first_cell; c < end_cell; ++c) row.cells.set(static_cast<std::size_t>(c));
        }
    };
    // In user space, which the DC's origin has made the unscrolled one.
    if (const auto clip = paint_clip_rectangles(gc)) {
        for (const wxRect2DDouble& r : *clip) mark(r.m_x, r.m_y, r.m_x + r.m_width, r.m_y + r.m_height);
        return wanted;
    }
    const wxRect box = GetUpdateRegion().GetBox();
    if (box.IsEmpty()) {
        for (RowPaint& row : wanted) row.cells.set();
    } else {
        const long top = CalcUnscrolledPosition(wxPoint(0, box.GetTop())).y;
        mark(0, static_cast<double>(top), static_cast<double>(ROW_CELLS) * _char_w,
             static_cast<double>(top + box.GetHeight()));
    }
    return wanted;
}

void HexViewerPanel::_on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    PrepareDC(dc);
    dc.SetBackground(wxBrush(_bg_color));
    dc.Clear();
    dc.SetFont(_font);

    if (_data.empty()) {
        dc.SetTextForeground(_offset_color);
        dc.DrawText("No data loaded. Use File > Open or File > Paste Hex.", _char_w, _char_h);
        return;
    }

    int first_row = 0;
    GetViewStart(nullptr, &first_row);
    const long visible_rows = GetClientSize().y / _line_height + 2;
    const long n = static_cast<long>(_data.size());
    const long rows = (n + BYTES_PER_ROW - 1) / BYTES_PER_ROW;
    const long begin_row = first_row;
    const long end_row = std::min(static_cast<long>(first_row) + visible_rows, rows);
    // A DC measures every text it draws, for a bounding box this view never
    // asks for; that doubled the cost of a repaint. Its graphics context
    // draws with the DC's origin, font and text colour, and measures nothing.
    wxGraphicsContext* const gc = dc.GetGraphicsContext();
    const std::vector<RowPaint> wanted = _rows_to_paint(gc, begin_row, end_row);
    long low = -1, high = -1;
    if (_sel_start >= 0) {
        low = std::min(_sel_start, _sel_end);
        high = std::max(_sel_start, _sel_end);
    }

    const wxPen separator_pen(_separator_color, 1);
    const wxBrush sel_brush(_sel_color);
    const wxBrush highlight_brush(_highlight_color);
    const int cw = _char_w;
    const int lh = _line_height;

    // A byte's look: 0 plain, 1 highlighted, 2 selected (the selection wins).
    auto look_of = [&](long i) {
        if (low <= i && i <= high) return 2;
        if (_highlight_offset >= 0 && i >= _highlight_offset && i - _highlight_offset < _highlight_length)
            for (const auto& [at, length] : _highlight_runs)
                if (i >= at && i - at < length) return 1;
        return 0;
    };
    std::string run;
    auto draw_text = [&](const char* text, int x, int y) {
        const wxString s = wxString::FromAscii(text);
        if (gc)
            gc->DrawText(s, x, y);
        else
            dc.DrawText(s, x, y);
    };

    for (long r = begin_row; r < end_row; ++r) {
        const RowPaint& paint = wanted[static_cast<std::size_t>(r - begin_row)];
        const int y = clamp_to_int(static_cast<long long>(r) * lh);
        if (paint.cells.none()) {
            if (paint.lines) {
                dc.SetPen(separator_pen);
                for (int cell : {FIRST_SEPARATOR, SECOND_SEPARATOR}) dc.DrawLine(cell * cw, y, cell * cw, y + lh);
            }
            continue;
        }
        auto any_cell = [&](int from, int to) {  // [from, to)
            for (int cell = from; cell < to; ++cell)
                if (paint.cells.test(static_cast<std::size_t>(cell))) return true;
            return false;
        };
        if (any_cell(0, FIRST_SEPARATOR)) {
            dc.SetTextForeground(_offset_color);
            draw_text(fmt::format("{:08X}", r * BYTES_PER_ROW).c_str(), 0, y);
        }
        dc.SetPen(separator_pen);
        dc.DrawLine(FIRST_SEPARATOR * cw, y, FIRST_SEPARATOR * cw, y + lh);

        const long row_start = r * BYTES_PER_ROW;
        const int count = static_cast<int>(std::min<long>(BYTES_PER_ROW, n - row_start));
        int looks[BYTES_PER_ROW];
        dc.SetPen(*wxTRANSPARENT_PEN);
        for (int c = 0; c < count; ++c) {
            looks[c] = look_of(row_start + c);
            if (looks[c] == 0) continue;
            dc.SetBrush(looks[c] == 2 ? sel_brush : highlight_brush);
            dc.DrawRectangle((HEX_START + 3 * c) * cw, y, 2 * cw, lh);
            dc.DrawRectangle((CHAR_START + c) * cw, y, cw, lh);
        }

        // Text goes out in runs of bytes that share a colour and that the
        // region reaches; one byte a run where the font's advance is not
        // exactly one cell. A byte takes `step` cells, its text the first
        // `width` of them.
        auto draw_runs = [&](int first_cell, int step, int width, const wxColour& colour, auto append) {
            auto wanted_byte = [&](int c) { return any_cell(first_cell + step * c, first_cell + step * c + width); };
            for (int c = 0; c < count;) {
                if (!wanted_byte(c)) {
                    ++c;
                    continue;
                }
                int end = c + 1;
                if (_whole_runs)
                    while (end < count && (looks[end] == 2) == (looks[c] == 2) && wanted_byte(end)) ++end;
                run.clear();
                for (int k = c; k < end; ++k) append(_data[static_cast<std::size_t>(row_start + k)], k > c);
                dc.SetTextForeground(looks[c] == 2 ? _sel_text_color : colour);
                draw_text(run.c_str(), (first_cell + step * c) * cw, y);
                c = end;
            }
        };
        draw_runs(HEX_START, 3, 2, _text_color, [&](std::uint8_t b, bool after_another) {
            if (after_another) run.push_back(' ');
            run.push_back(vantrel::HEX_DIGITS[b >> 4]);
            run.push_back(vantrel::HEX_DIGITS[b & 0x0F]);
        });
        draw_runs(CHAR_START, 1, 1, _ascii_color,
                  [&](std::uint8_t b, bool) { run.push_back(vantrel::hex_view_char(b)); });
        dc.SetPen(separator_pen);
        dc.DrawLine(SECOND_SEPARATOR * cw, y, SECOND_SEPARATOR * cw, y + lh);

        if (_cursor >= row_start && _cursor < row_start + count) {
            const int c = static_cast<int>(_cursor - row_start);
            if (_pending >= 0) {
                // The half-typed byte: its first digit and a place for the second.
                dc.SetPen(*wxTRANSPARENT_PEN);
                dc.SetBrush(wxBrush(_bg_color));
                dc.DrawRectangle((HEX_START + 3 * c) * cw, y, 2 * cw, lh);
                const char typed[] = {vantrel::HEX_DIGITS[_pending], '_', '\0'};
                dc.SetTextForeground(_text_color);
                draw_text(typed, (HEX_START + 3 * c) * cw, y);
            }
            // A frame round the byte's digits and its character; dotted
            // while the view has not the focus.
            dc.SetPen(wxPen(_cursor_color, 1, HasFocus() ? wxPENSTYLE_SOLID : wxPENSTYLE_DOT));
            dc.SetBrush(*wxTRANSPARENT_BRUSH);
            dc.DrawRectangle((HEX_START + 3 * c) * cw - 1, y, 2 * cw + 2, lh);
            dc.DrawRectangle((CHAR_START + c) * cw, y, cw, lh);
        }
    }
}

void HexViewerPanel::_on_left_down(wxMouseEvent& event) {
    event.Skip();  // keep the toolkit's focus handling
    SetFocus();
    const long index = _byte_index_from_pos(event.GetPosition());
    if (index < 0) return;
    _cursor = index;
    _anchor = index;
    _pending = -1;
    _sel_start = _sel_end = index;
    _selecting = true;
    if (!HasCapture()) CaptureMouse();
    Refresh();
}

void HexViewerPanel::_on_motion(wxMouseEvent& event) {
    if (!_selecting || !event.LeftIsDown()) return;
    const long index = _byte_index_from_pos(event.GetPosition());
    if (index < 0 || index == _sel_end) return;
    _sel_end = index;
    _cursor = index;
    Refresh();
}

void HexViewerPanel::_on_left_up(wxMouseEvent& event) {
    if (!_selecting) return;
    _selecting = false;
    if (HasCapture()) ReleaseMouse();
    const long index = _byte_index_from_pos(event.GetPosition());
    if (index >= 0) _sel_end = index;
    Refresh();
    _post_selection();
}

void HexViewerPanel::_on_capture_lost(wxMouseCaptureLostEvent&) {
    // Something else took the pointer in mid-drag. The drag ends there and
    // is reported like a release, so that the tree follows the selection
    // left on screen.
    if (!_selecting) return;
    _selecting = false;
    if (HasCapture()) ReleaseMouse();
    Refresh();
    _post_selection();
}

void HexViewerPanel::_post_selection() {
    const auto [offset, length] = get_selection();
    if (offset >= 0) post_view_event(this, new HexByteSelectedEvent(offset, length));
}

void HexViewerPanel::_on_left_dclick(wxMouseEvent& event) {
    // The second press of a double-click started a drag on the byte that the
    // first click already reported; end it quietly before the editor opens.
    if (_selecting) {
        _selecting = false;
        if (HasCapture()) ReleaseMouse();
    }
    const long index = _byte_index_from_pos(event.GetPosition());
    if (index < 0) return;
    _edit_byte(index);
}

void HexViewerPanel::_edit_byte(long index) {
    const std::uint8_t current = _data[static_cast<std::size_t>(index)];
    // The buffer shown when the editor opened: another may be loaded meanwhile.
    const std::weak_ptr<const vantrel::Bytes> source = _source;
    std::string entered;
    {
        wxTextEntryDialog dialog(
            this, to_wx(fmt::format("Edit byte at offset 0x{:04X}:\nEnter a hex value (00-FF).", index)),
            to_wx(fmt::format("Edit Byte 0x{:04X}", index)), to_wx(fmt::format("{:02X}", current)));
        if (dialog.ShowModal() != wxID_OK) return;
        entered = from_wx(dialog.GetValue());
    }
    const auto value = vantrel::parse_hex_byte(entered);
    if (!value) {
        wxMessageBox("Invalid hex value. Enter 1-2 hex characters (00-FF).", "Error", wxOK | wxICON_ERROR, this);
        return;
    }
    if (*value != current) post_view_event(this, new HexByteEditedEvent(index, *value, source));
}

void HexViewerPanel::_on_context_menu(wxContextMenuEvent&) {
    const wxWindowID copy_id = NewControlId();
    const wxWindowID paste_id = NewControlId();
    int chosen = wxID_NONE;
    {
        wxMenu menu;
        menu.Append(copy_id, "Copy Hex");
        menu.Enable(copy_id, !_data.empty());
        menu.AppendSeparator();
        menu.Append(paste_id, "Paste Hex");
        chosen = GetPopupMenuSelectionFromUser(menu);  // at the pointer
    }
    if (chosen == copy_id) {
        _copy_hex();
    } else if (chosen == paste_id) {
        if (wxWindow* top = wxGetTopLevelParent(this)) wxQueueEvent(top, new wxCommandEvent(wxEVT_MENU, wxID_PASTE));
    }
    UnreserveControlId(copy_id);
    UnreserveControlId(paste_id);
}

void HexViewerPanel::_copy_hex() const {
    if (!wxTheClipboard->Open()) return;
    wxTheClipboard->SetData(new AsciiTextData(vantrel::hex_view_text(_data)));
    wxTheClipboard->Close();
}

// ---------------------------------------------------------------- keyboard

void HexViewerPanel::_on_focus(wxFocusEvent& event) {
    event.Skip();
    if (!_data.empty()) _refresh_rows(_cursor / BYTES_PER_ROW, _cursor / BYTES_PER_ROW);
}

void HexViewerPanel::_scroll_to_row(long row) {
    int top = 0;
    GetViewStart(nullptr, &top);
    const long visible = std::max(1, GetClientSize().y / _line_height);
    if (row < top)
        Scroll(-1, clamp_to_int(row));
    else if (row >= top + visible)
        Scroll(-1, clamp_to_int(row - visible + 1));
}

void HexViewerPanel::_move_cursor(long index, bool extend) {
    if (_data.empty()) return;
    const long last = static_cast<long>(_data.size()) - 1;
    const long old_row = _cursor / BYTES_PER_ROW;
    if (!extend || _anchor < 0) _anchor = extend ? _cursor : std::clamp(index, 0L, last);
    _cursor = std::clamp(index, 0L, last);
    _pending = -1;
    // The selection's old rows, the cursor's old and new rows.
    const auto [sel_offset, sel_length] = get_selection();
    if (sel_offset >= 0) _refresh_rows(sel_offset / BYTES_PER_ROW, (sel_offset + sel_length - 1) / BYTES_PER_ROW);
    _sel_start = extend ? _anchor : _cursor;
    _sel_end = _cursor;
    const auto [low, length] = get_selection();
    _refresh_rows(low / BYTES_PER_ROW, (low + length - 1) / BYTES_PER_ROW);
    _refresh_rows(old_row, old_row);
    _scroll_to_row(_cursor / BYTES_PER_ROW);
    _post_selection();
}

void HexViewerPanel::_on_key_down(wxKeyEvent& event) {
    const int key = event.GetKeyCode();
    if (key == WXK_TAB) {
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        return;
    }
    if (_data.empty() || event.AltDown()) {
        event.Skip();
        return;
    }
    const bool extend = event.ShiftDown();
    const bool ctrl = event.ControlDown();
    const long page = std::max(1, GetClientSize().y / _line_height - 1) * static_cast<long>(BYTES_PER_ROW);
    const long row_start = _cursor / BYTES_PER_ROW * BYTES_PER_ROW;
    switch (key) {
        case WXK_LEFT:
        case WXK_NUMPAD_LEFT:
            _move_cursor(_cursor - 1, extend);
            return;
        case WXK_RIGHT:
        case WXK_NUMPAD_RIGHT:
            _move_cursor(_cursor + 1, extend);
            return;
        case WXK_UP:
        case WXK_NUMPAD_UP:
            if (_cursor >= BYTES_PER_ROW) _move_cursor(_cursor - BYTES_PER_ROW, extend);
            return;
        case WXK_DOWN:
        case WXK_NUMPAD_DOWN:
            if (_cursor + BYTES_PER_ROW < static_cast<long>(_data.size()))
                _move_cursor(_cursor + BYTES_PER_ROW, extend);
            return;
        case WXK_PAGEUP:
        case WXK_NUMPAD_PAGEUP:
            _move_cursor(_cursor >= page ? _cursor - page : _cursor % BYTES_PER_ROW, extend);
            return;
        case WXK_PAGEDOWN:
        case WXK_NUMPAD_PAGEDOWN: {
            const long rows_after = (static_cast<long>(_data.size()) - 1 - _cursor) / BYTES_PER_ROW;
            _move_cursor(_cursor + std::min(page, rows_after * BYTES_PER_ROW), extend);
            return;
        }
        case WXK_HOME:
        case WXK_NUMPAD_HOME:
            _move_cursor(ctrl ? 0 : row_start, extend);
            return;
        case WXK_END:
        case WXK_NUMPAD_END:
            _move_cursor(ctrl ? static_cast<long>(_data.size()) - 1 : row_start + BYTES_PER_ROW - 1, extend);
            return;
        case WXK_RETURN:
        case WXK_NUMPAD_ENTER:
            _pending = -1;
            _edit_byte(_cursor);
            return;
        case WXK_ESCAPE:
            if (_pending < 0) break;
            _pending = -1;
            _refresh_rows(_cursor / BYTES_PER_ROW, _cursor / BYTES_PER_ROW);
            return;
        default:
            break;
    }
    event.Skip();  // a hex digit comes back as a character event
}

namespace {
// The hex digit a key types, or -1.
int typed_digit(const wxKeyEvent& event) {
    const int c = event.GetUnicodeKey();
    if (event.ControlDown() || event.AltDown() || c == WXK_NONE) return -1;
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

void HexViewerPanel::_on_char(wxKeyEvent& event) {
    const int digit = typed_digit(event);
    if (_data.empty() || digit < 0) {
        event.Skip();
        return;
    }
    _type_digit(digit);
}

void HexViewerPanel::stop_typing(std::uint64_t typed, long offset) {
    _stop = TypingStop{typed, UINT64_MAX, offset, 0};
    _stopped = true;
    if (_pending >= 0) {
        ++_stop.digits;
        _pending = -1;
    }
    // The dropped bytes moved the cursor on; nothing was written where they went.
    if (!_data.empty()) _move_cursor(offset + 1, false);
}

void HexViewerPanel::resume_typing() {
    if (!_stopped) return;
    _stopped = false;
    _stop.until = _typed_sent;
}

void HexViewerPanel::drop_key(const wxKeyEvent& event) {
    if (_stopped && typed_digit(event) >= 0) ++_stop.digits;
}

bool HexViewerPanel::drop_typed(std::uint64_t typed) {
    if (typed == 0 || typed <= _stop.after || typed > _stop.until) return false;
    _stop.digits += 2;
    return true;
}

void HexViewerPanel::_type_digit(int digit) {
    const long row = _cursor / BYTES_PER_ROW;
    if (_pending < 0) {
        _pending = digit;
        _refresh_rows(row, row);
        return;
    }
    const int value = _pending * 16 + digit;
    _pending = -1;
    // The same edit as the byte editor's, one undo step a byte.
    if (value != _data[static_cast<std::size_t>(_cursor)])
        post_view_event(this, new HexByteEditedEvent(_cursor, value, _source, ++_typed_sent));
    _refresh_rows(row, row);
    _move_cursor(_cursor + 1, false);
}

void HexViewerPanel::_on_size(wxSizeEvent& event) {
    _update_virtual_size();
    Refresh();
    event.Skip();
}
