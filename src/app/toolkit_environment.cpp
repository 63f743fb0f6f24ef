#include "toolkit_environment.h"

#include <cstdlib>

void prepare_toolkit_environment() {
#ifdef __WXGTK__
    // On X11, GDK loads the OpenGL library when it opens the display, only to
    // choose visuals for OpenGL drawing, which this program never does; with
    // a software OpenGL that load was over half of the start-up time.
    setenv("GDK_GL", "disable", 0);
#endif
}
