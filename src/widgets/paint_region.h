#pragma once
// What a paint has to cover. wx on GTK gives a paint's update region as its
// bounding box: after an edit, a box from the changed byte's row to the
// block's checksum row, across every window under it. The paint's cairo
// context holds the region's own rectangles.

#include <wx/geometry.h>

#include <optional>
#include <vector>

class wxGraphicsContext;
class wxSplitterWindow;
class wxStatusBar;

// The rectangles of the paint's clip in the user space of `gc` (a paint DC's
// graphics context), or nothing where the toolkit does not give them.
std::optional<std::vector<wxRect2DDouble>> paint_clip_rectangles(wxGraphicsContext* gc);

// The splitter's sash is drawn only by the paints that reach it; its own
// paint would draw it, through the theme, in every paint of its panes.
void paint_sash_only_when_exposed(wxSplitterWindow* splitter);

// A new message in the status bar's first field is drawn alone, as the
// status bar draws it, when it fits: the bar's own paint lays out every
// field's text and draws the size grip at every paint. A cut text, and the
// tooltip that then shows it whole, stay the bar's own work.
void paint_first_status_field_alone(wxStatusBar* bar);
