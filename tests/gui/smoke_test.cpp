/*
 * Shows a hex panel in a bare frame, then destroys both.
 */
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "gui_test_support.h"
#include "hex_viewer.h"

TEST(GuiHarness, CreatesAndDestroysAFrame) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "t");
    auto* hex = new HexViewerPanel(frame);
    frame->Show();
    gui::drain();
    EXPECT_TRUE(hex->IsShown());
    frame->Destroy();
    // Destroy() defers a frame's deletion to idle time, so events must run again.
    gui::drain();
}
