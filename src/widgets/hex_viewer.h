#pragma once
// Custom-drawn hex dump of the whole buffer: 16 bytes a row, offset column,
// hex area and character column. Reports selections and byte edits through
// view events; never changes its own bytes. The keyboard moves a cursor byte
// (arrows, pages, Home/End, Ctrl+Home/End, Shift to extend the selection),
// types bytes as two hex digits and opens the byte editor with Enter.

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/scrolwin.h>

#include <bitset>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/field_value.h"
#include "document/edit_session.h"

class wxGraphicsContext;

inline constexpr int BYTES_PER_ROW = 16;
inline constexpr int OFFSET_WIDTH = 8;

namespace vantrel {
// The character column's glyph for a byte: printable ASCII as itself, else '.'.
char hex_view_char(std::uint8_t b);
// "00 FF 0A": two upper-case digits a byte, single blanks between, none at the end.
std::string hex_view_text(std::span<const std::uint8_t> bytes);
}  // namespace vantrel

class HexViewerPanel : public wxScrolledWindow {
public:
    explicit HexViewerPanel(wxWindow* parent);

    // Shows a copy of `buffer`, whose identity goes with every byte edit.
    void set_data(const std::shared_ptr<const vantrel::Bytes>& buffer);
    // Shows a copy of `data`; byte edits then belong to no document.
    void set_data(const vantrel::Bytes& data);
    // The bytes on show took those of `source` in `runs`, which an edit
    // changed (the session says which): only they are copied and only their
    // cells (their rows, when there are many) repainted, as set_data would
    // after a full compare. Another size of `source` shows all of it anew.
    void show_changes(const vantrel::Bytes& source, std::span<const vantrel::ChangedRun> runs);
    void highlight_bytes(long offset, long length);
    // Tints the bytes of each run, (offset, length), and scrolls to the first:
    // a bit-packed field's bytes, which need not be next to each other.
    void highlight_runs(std::vector<std::pair<long, long>> runs);
    void clear_highlight();
    // (offset, length) of the mouse selection; (-1, 0) when there is none.
    [[nodiscard]] std::pair<long, long> get_selection() const;
    // The cursor byte, or -1 without data.
    [[nodiscard]] long cursor() const { return _data.empty() ? -1 : _cursor; }
    // The first digit of a byte being typed, or -1.
    [[nodiscard]] int pending_digit() const { return _pending; }

    // A box that the typed byte numbered `typed` (its HexByteEditedEvent's)
    // raised at `offset` stops the typing: keys typed from now on are dropped
    // (drop_key), and so are a half-typed byte and the typed bytes sent after
    // that one (drop_typed); the cursor goes back to the byte after `offset`.
    void stop_typing(std::uint64_t typed, long offset);
    // Keys land again; the typed bytes sent before stay dropped.
    void resume_typing();
    [[nodiscard]] bool typing_stopped() const { return _stopped; }
    // While typing is stopped, a key goes nowhere; a hex digit is counted.
    void drop_key(const wxKeyEvent& event);
    // True, counting its two digits, for a typed byte sent after the one that
    // stopped the typing last and before typing resumed.
    bool drop_typed(std::uint64_t typed);
    // The digits dropped since the typing stopped last, and where it stopped (-1: never).
    [[nodiscard]] int dropped_digits() const { return _stop.digits; }
    [[nodiscard]] long stopped_at() const { return _stop.offset; }

    // Read access for the window's tests.
    [[nodiscard]] const vantrel::Bytes& data() const { return _data; }
    // The tinted span, first byte to last; the runs within it.
    [[nodiscard]] long highlight_offset() const { return _highlight_offset; }
    [[nodiscard]] long highlight_length() const { return _highlight_length; }
    [[nodiscard]] const std::vector<std::pair<long, long>>& highlight_runs() const { return _highlight_runs; }
    [[nodiscard]] bool selecting() const { return _selecting; }
    [[nodiscard]] int char_width() const { return _char_w; }
    // The width that shows a whole row, offsets to characters, beside the scroll bar.
    [[nodiscard]] int content_width() const;
    [[nodiscard]] int line_height() const { return _line_height; }
    // Byte under a point in window coordinates, or -1.
    [[nodiscard]] long _byte_index_from_pos(const wxPoint& pos) const;

protected:
    // The view never scrolls by itself while the pointer is dragged outside.
    bool SendAutoScrollEvents(wxScrollWinEvent& event) const override;

private:
    // Cell positions within a row.
    static constexpr int HEX_START = OFFSET_WIDTH + 2;                                              // 10
    static constexpr int FIRST_SEPARATOR = OFFSET_WIDTH + 1;                                        // 9
    static constexpr int SECOND_SEPARATOR = HEX_START + BYTES_PER_ROW * 3;                          // 58
    static constexpr int CHAR_START = SECOND_SEPARATOR + 1;                                         // 59
    static constexpr int ROW_CELLS = OFFSET_WIDTH + 2 + BYTES_PER_ROW * 3 + 2 + BYTES_PER_ROW + 2;  // 78

    void _on_paint(wxPaintEvent& event);
    // What a paint draws of a row: the cells its region reaches, or, for the
    // row above one it repaints, the separator lines.
    struct RowPaint {
        bool lines = false;
        std::bitset<ROW_CELLS> cells;
    };
    // For each row of [begin_row, end_row), from the clip of the paint's `gc` if it has one.
    std::vector<RowPaint> _rows_to_paint(wxGraphicsContext* gc, long begin_row, long end_row) const;
    void _on_left_down(wxMouseEvent& event);
    void _on_left_up(wxMouseEvent& event);
    void _on_left_dclick(wxMouseEvent& event);
    void _on_motion(wxMouseEvent& event);
    void _on_size(wxSizeEvent& event);
    void _on_context_menu(wxContextMenuEvent& event);
    void _on_capture_lost(wxMouseCaptureLostEvent& event);
    void _on_key_down(wxKeyEvent& event);
    void _on_char(wxKeyEvent& event);
    void _on_focus(wxFocusEvent& event);
    // Puts the cursor on `index` (clamped), scrolls it into view, and makes
    // the selection that byte or, extending, from the anchor to it.
    void _move_cursor(long index, bool extend);
    void _scroll_to_row(long row);
    void _type_digit(int digit);

    [[nodiscard]] int _calc_row_width() const;  // pixels
    void _update_virtual_size();
    // Invalidates rows first..last (buffer rows, not screen rows).
    void _refresh_rows(long first, long last);
    // The cells of the byte's digits and of its character.
    void _refresh_byte(long index);
    void _post_selection();
    // After the bytes on show changed in place: the selection goes, and the
    // cells of the changed bytes (`bytes`, unless there are more than
    // MAX_REFRESHED_BYTES) or their rows (`rows`, runs of rows) are repainted.
    void _refresh_changed(const std::vector<long>& bytes, const std::vector<std::pair<long, long>>& rows,
                          bool everything);
    void _edit_byte(long index);
    void _copy_hex() const;

    vantrel::Bytes _data;
    std::weak_ptr<const vantrel::Bytes> _source;
    long _highlight_offset = -1;
    long _highlight_length = 0;
    std::vector<std::pair<long, long>> _highlight_runs;
    long _sel_start = -1;
    long _sel_end = -1;
    bool _selecting = false;
    long _cursor = 0;
    long _anchor = -1;  // where a Shift selection began
    int _pending = -1;
    std::uint64_t _typed_sent = 0;  // typed bytes sent as edits, numbered from 1
    // The last stop of the typing: the typed bytes numbered after `after`, up
    // to `until`, are dropped.
    struct TypingStop {
        std::uint64_t after = 0;
        std::uint64_t until = 0;
        long offset = -1;
        int digits = 0;
    };
    TypingStop _stop;
    bool _stopped = false;
    wxFont _font;
    int _char_w = 0;
    int _char_h = 0;
    int _line_height = 0;
    bool _whole_runs = false;  // the font advances exactly one cell a character

    wxColour _bg_color{255, 255, 255};
    wxColour _text_color{0, 0, 0};
    wxColour _offset_color{128, 128, 128};
    wxColour _ascii_color{100, 100, 160};
    wxColour _highlight_color{173, 216, 230};
    wxColour _sel_color{100, 149, 237};
    wxColour _sel_text_color{255, 255, 255};
    wxColour _separator_color{220, 220, 220};
    wxColour _cursor_color{0, 0, 0};
};
