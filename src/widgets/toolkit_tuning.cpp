#include "toolkit_tuning.h"

#include <cstdlib>

namespace {
bool gdk_gl_set_here = false;
}  // namespace

void prepare_toolkit_start() {
#ifdef __WXGTK__
    // On X11, GDK loads the OpenGL library when it opens the display, only to
    // choose visuals for OpenGL drawing, which this program never does; with
    // a software OpenGL that load was over half of the start-up time.
    // GDK_GL=disable is GDK's documented switch for it.
    if (std::getenv("GDK_GL") == nullptr) {
        setenv("GDK_GL", "disable", 1);
        gdk_gl_set_here = true;
    }
#endif
}

void undo_toolkit_start() {
    // GDK read the variable when it opened the display.
    if (gdk_gl_set_here) unsetenv("GDK_GL");
    gdk_gl_set_here = false;
}
