// The capabilities dialog and the add-timing dialog, shown modeless so their
// controls can be driven and read.

#include "edit_dialogs.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdint>
#include <cstdlib>
#include <string>

#include "codecs/edid_fields.h"
#include "gui_test_support.h"
#include "timing/timing_calc.h"
#include "timing_diagram.h"
#include "wx_strings.h"

namespace {

// Gives every test a fresh parent window and clears it away afterwards. A dialog built on the
// stack dies at the end of the test body, before TearDown, so it has already left the frame's list
// of children when the frame goes and is not deleted twice. Dialogs made with new are destroyed by
// the tests themselves.
class EditDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "Dialog test", wxPoint(0, 0), wxSize(400, 300));
        frame->Show();
        gui::drain();
    }
    void TearDown() override {
        // Destroy only schedules a top-level window for deletion. Running the event loop
        // afterwards lets that happen before the next test builds its own frame.
        frame->Destroy();
        gui::drain();
    }
    wxFrame* frame = nullptr;
};

// Sets a spin control as the user would, with its change notification.
void change(wxSpinCtrl* spin, int value) {
    // SetValue on a wxSpinCtrl sends no wxEVT_SPINCTRL, so the dialog's handler would not run. The
    // event is therefore built by hand, and ProcessWindowEvent handles it before returning, so a
    // test can check the result on its next line.
    spin->SetValue(value);
    wxSpinEvent event(wxEVT_SPINCTRL, spin->GetId());
    event.SetEventObject(spin);
    event.SetPosition(value);
    spin->ProcessWindowEvent(event);
}

void change(wxCheckBox* box, bool value) {
    box->SetValue(value);
    wxCommandEvent event(wxEVT_CHECKBOX, box->GetId());
    event.SetEventObject(box);
    event.SetInt(value ? 1 : 0);
    box->ProcessWindowEvent(event);
}

// The control clamps the value to its range, but the event carries the number as passed:
// change(d._pc, 1000.0) leaves 655.35 in the control and 1000 in the event.
void change(wxSpinCtrlDouble* spin, double value) {
    spin->SetValue(value);
    wxSpinDoubleEvent event(wxEVT_SPINCTRLDOUBLE, spin->GetId(), value);
    event.SetEventObject(spin);
    spin->ProcessWindowEvent(event);
}

// Like SetValue on the spin controls, SetSelection is silent, so the choice event has to follow by
// hand.
void choose(wxChoice* choice, int index) {
    choice->SetSelection(index);
    wxCommandEvent event(wxEVT_CHOICE, choice->GetId());
    event.SetEventObject(choice);
    event.SetInt(index);
    choice->ProcessWindowEvent(event);
}

void choose(wxChoice* choice, const wxString& label) {
    const int index = choice->FindString(label);
    // FindString compares whole labels, so "CVT" does not match "CVT reduced blanking". A failed
    // ASSERT leaves only this helper: the calling test goes on with the old selection.
    ASSERT_NE(index, wxNOT_FOUND) << label;
    choose(choice, index);
}

// A shown window as the user sees it, saved by ImageMagick's import where
// VANTREL_SCREENSHOTS names a folder: for looking at, not for asserting.
void screenshot(wxWindow* w, const wxString& name) {
    const char* dir = std::getenv("VANTREL_SCREENSHOTS");
    // Leaves before the half-second wait, so ordinary runs lose no time here.
    if (dir == nullptr) return;
    // Long enough for the X server to have the window painted.
    gui::wait_until([] { return false; }, 500);
    // The crop is taken from the root window, so it needs screen coordinates, not ones relative to
    // the parent.
    const wxRect r = w->GetScreenRect();
    // Runs synchronously, so the picture is taken before the test changes or destroys the window.
    // The exit code is ignored: a failed import fails no test.
    wxExecute(wxString::Format("import -window root -crop %dx%d+%d+%d %s/%s.png", r.width, r.height, r.x, r.y,
                               wxString::FromUTF8(dir), name),
              wxEXEC_SYNC);
}

// Types `text` one key at a time into the focused control, checking `after`
// once each key has been handled.
void type_keys(const std::string& text, const std::function<void(const std::string& typed)>& after) {
    wxUIActionSimulator sim;
    std::string typed;
    for (const char c : text) {
        sim.Char(c);
        typed += c;
        // The simulator sends real key events, which reach the control through the event loop, so
        // they must be handled before `after` looks at the dialog.
        gui::drain();
        after(typed);
    }
}

// The range limits descriptor of a display for 56-76 Hz, 30-83 kHz and 170
// MHz, with a screen of 60 x 34 cm.
vantrel::TimingContext office_display() {
    // Everything not set below stays zero, including header and checksum; only the version, the
    // screen size and one descriptor are filled in.
    vantrel::Bytes base(128, 0);
    base[18] = 1;
    base[19] = 3;
    base[21] = 60;
    base[22] = 34;
    // The descriptor stores the maximum pixel clock in units of 10 MHz, so 17 stands for 170 MHz.
    // 0x0A ends the data and spaces pad it to 18 bytes. It goes to offset 72, the second
    // descriptor slot: the slots start at 54 and are 18 bytes long.
    const std::uint8_t limits[] = {0, 0, 0, 0xFD, 0, 56, 76, 30, 83, 17, 0, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    std::copy(std::begin(limits), std::end(limits), base.begin() + 72);
    return vantrel::timing_context(base);
}

}  // namespace

// --- AddDtdDialog

TEST_F(EditDialogs, AddDtdStartsAt1080p60AndEncodesIt) {
    AddDtdDialog dialog(frame);
    EXPECT_EQ(dialog.GetTitle(), "Add Detailed Timing Descriptor");
    EXPECT_TRUE(dialog.HasFlag(wxRESIZE_BORDER));
    EXPECT_EQ(dialog.refresh_text(), "Calculated: 1920x1080p @ 60.00 Hz");
    // The clock is little-endian in 10 kHz units: 0x3A02 is 14850, or 148.50 MHz. Sizes split into
    // low bytes and shared high nibbles: 0x80, 0x18, 0x71 give 0x780 = 1920 active and 0x118 = 280
    // blanking. The image size 0x0F, 0x28, 0x21 gives 527 x 296 mm in the same way.
    EXPECT_EQ(dialog.get_dtd_bytes(), (vantrel::Bytes{0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58, 0x2C, 0x45,
                                                      0x00, 0x0F, 0x28, 0x21, 0x00, 0x00, 0x1E}));
}

TEST_F(EditDialogs, AddDtdControlsCoverTheirDescriptorFields) {
    AddDtdDialog d(frame);
    struct Case {
        const char* name;
        wxSpinCtrl* spin;
        int max;
        int initial;
    };
    // The maxima follow the field widths in the descriptor: 12 bits hold 4095, 10 bits hold 1023
    // and the vertical sync fields' 6 bits hold 63.
    const Case cases[] = {
        {"h_active", d._h_active, 4095, 1920},   {"h_blank", d._h_blank, 4095, 280},
        {"h_sync_off", d._h_sync_off, 1023, 88}, {"h_sync_w", d._h_sync_w, 1023, 44},
        {"h_image", d._h_image, 4095, 527},      {"v_active", d._v_active, 4095, 1080},
        {"v_blank", d._v_blank, 4095, 45},       {"v_sync_off", d._v_sync_off, 63, 4},
        {"v_sync_w", d._v_sync_w, 63, 5},        {"v_image", d._v_image, 4095, 296},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.spin->GetMin(), 0);
        EXPECT_EQ(c.spin->GetMax(), c.max);
        EXPECT_EQ(c.spin->GetValue(), c.initial);
        // Going one past the limit shows that the control clamps, and it leaves each field at its
        // maximum, which the encoding check after the loop relies on. No change event is sent
        // here, yet the descriptor must still contain these values.
        c.spin->SetValue(c.max + 1);
        EXPECT_EQ(c.spin->GetValue(), c.max);
    }
    EXPECT_FALSE(d._interlaced->GetValue());
    EXPECT_DOUBLE_EQ(d._pc->GetMin(), 0.01);
    EXPECT_DOUBLE_EQ(d._pc->GetMax(), 655.35);
    EXPECT_DOUBLE_EQ(d._pc->GetIncrement(), 0.25);
    EXPECT_EQ(d._pc->GetDigits(), 2u);

    // Every field at its maximum lands in the descriptor unclipped.
    change(d._pc, 1000.0);
    EXPECT_DOUBLE_EQ(d._pc->GetValue(), 655.35);
    const vantrel::Bytes bytes = d.get_dtd_bytes();
    ASSERT_EQ(bytes.size(), 18u);
    // 655.35 MHz is 65535 steps of 10 kHz, so both clock bytes are full.
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFF);
    const vantrel::Decoded back = vantrel::decode_detailed_timing(vantrel::fixed_at<18>(bytes, 0));
    EXPECT_EQ(back.value.get_int("pixel_clock_khz", -1), 655350);
    EXPECT_EQ(back.value.get_int("h_sync_offset", -1), 1023);
    EXPECT_EQ(back.value.get_int("v_sync_width", -1), 63);
    EXPECT_EQ(back.value.get_int("v_image_mm", -1), 4095);

    // The lower limit is one 10 kHz step, so the stored clock cannot become zero.
    change(d._pc, 0.0);
    EXPECT_DOUBLE_EQ(d._pc->GetValue(), 0.01);
}

TEST_F(EditDialogs, AddDtdRefreshFollowsEveryControl) {
    AddDtdDialog d(frame);
    // The lines typed are a field's: 1080 of them make a 2160-line frame.
    change(d._interlaced, true);
    EXPECT_EQ(d.refresh_text(), "Calculated: 1920x2160i @ 59.97 Hz");
    EXPECT_EQ(d.get_dtd_bytes()[17], 0x9E);
    change(d._interlaced, false);

    change(d._pc, 74.25);
    EXPECT_EQ(d.refresh_text(), "Calculated: 1920x1080p @ 30.00 Hz");
    change(d._h_active, 1280);
    change(d._h_blank, 370);
    change(d._v_active, 720);
    change(d._v_blank, 30);
    EXPECT_EQ(d.refresh_text(), "Calculated: 1280x720p @ 60.00 Hz");

    change(d._h_active, 0);
    change(d._h_blank, 0);
    EXPECT_EQ(d.refresh_text(), "Calculated: (horizontal active is 0 pixels: a timing shows at least 1)");
    change(d._h_active, 1280);
    change(d._h_blank, 370);
    change(d._v_active, 0);
    EXPECT_EQ(d.refresh_text(), "Calculated: (vertical active is 0 lines: a timing shows at least 1)");
}

// A timing no display could show is refused as the field list of
// vantrel-cli refuses it: the reason in the dialog, OK disabled, nothing
// drawn; as soon as the numbers make a timing again, OK is back.
TEST_F(EditDialogs, AddDtdRefusesATimingNoDisplayCouldShow) {
    const vantrel::Bytes stored = vantrel::timing_descriptor(vantrel::cvt_rb_timing(2560, 1440, 60), 600, 340);
    AddDtdDialog d(frame, office_display(), vantrel::new_timing_of(vantrel::fixed_at<18>(stored, 0)),
                   "Edit Detailed Timing Descriptor");
    d.Show();
    ASSERT_TRUE(d.FindWindow(wxID_OK)->IsEnabled());
    struct Case {
        wxSpinCtrl* spin;
        int value;
        const char* reason;
    };
    const Case cases[] = {
        {d._h_sync_off, 200, "horizontal sync offset 200 plus sync width 32 run past the blanking of 160 pixels"},
        {d._h_active, 0, "horizontal active is 0 pixels: a timing shows at least 1"},
        {d._v_sync_off, 40, "vertical sync offset 40 plus sync width 5 run past the blanking of 41 lines"},
        {d._v_active, 0, "vertical active is 0 lines: a timing shows at least 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        const int before = c.spin->GetValue();
        change(c.spin, c.value);
        EXPECT_EQ(d.refresh_text(), to_wx(std::string("Calculated: (") + c.reason + ")"));
        EXPECT_FALSE(d.FindWindow(wxID_OK)->IsEnabled());
        EXPECT_FALSE(d._diagram->timing().has_value());
        EXPECT_TRUE(d.get_dtd_bytes().empty());
        change(c.spin, before);
        EXPECT_TRUE(d.FindWindow(wxID_OK)->IsEnabled());
        EXPECT_EQ(d.get_dtd_bytes(), stored);
    }
    // Sync that fills the blanking to its end leaves a back porch of 0, which is a timing.
    change(d._h_sync_off, 128);
    EXPECT_TRUE(d.FindWindow(wxID_OK)->IsEnabled());
    EXPECT_EQ(d._diagram->timing()->h_back, 0);
    change(d._h_sync_off, 48);
    change(d._h_blank, 100);
    change(d._h_sync_off, 69);
    EXPECT_EQ(d.refresh_text(),
              "Calculated: (horizontal sync offset 69 plus sync width 32 run past the blanking of 100 pixels)");
    screenshot(&d, "edit-timing-sync-past-blanking");
    d.Hide();
}

// The calculator's refusal of an odd interlaced height is the dialog's: it
// computed another height before, without a word.
TEST_F(EditDialogs, AddDtdRefusesAnOddInterlacedHeight) {
    AddDtdDialog d(frame);
    d.Show();
    for (const char* method : {"GTF", "CVT", "CVT reduced blanking"}) {
        SCOPED_TRACE(method);
        choose(d._method, method);
        change(d._width, 1920);
        change(d._height, 1081);
        change(d._rate, 60);
        change(d._interlaced, true);
        EXPECT_TRUE(d.refresh_text().EndsWith("its height must be even: 1080 or 1082, not 1081)")) << d.refresh_text();
        EXPECT_FALSE(d.FindWindow(wxID_OK)->IsEnabled());
        change(d._height, 1080);
        EXPECT_TRUE(d.refresh_text().StartsWith("Calculated: 1920x1080i @ ")) << d.refresh_text();
        EXPECT_TRUE(d.FindWindow(wxID_OK)->IsEnabled());
        change(d._interlaced, false);
    }
    d.Hide();
}

TEST_F(EditDialogs, AddDtdInterlacedBoxRespondsToAClick) {
    auto* d = new AddDtdDialog(frame);
    d->Show();
    gui::drain();
    wxUIActionSimulator sim;
    const wxSize size = d->_interlaced->GetSize();
    sim.MouseMove(d->_interlaced->ClientToScreen(wxPoint(8, size.y / 2)));
    gui::drain();
    sim.MouseClick();
    EXPECT_TRUE(gui::wait_until([&] { return d->refresh_text() == "Calculated: 1920x2160i @ 59.97 Hz"; }))
        << d->refresh_text();
    d->Destroy();
    gui::drain();
}

TEST_F(EditDialogs, AddDtdListsTheMethodsManualFirst) {
    AddDtdDialog d(frame);
    const wxArrayString methods = d._method->GetStrings();
    const std::vector<wxString> expected = {"Manual", "CVT", "CVT reduced blanking", "CVT reduced blanking v2",
                                            "GTF",    "DMT", "CTA video code"};
    ASSERT_EQ(methods.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(methods[i], expected[i]);
    EXPECT_EQ(d._method->GetSelection(), 0);
    // Manual is index 0 and counts as no method at all, which is why the formula inputs and the
    // mode list are both hidden.
    EXPECT_FALSE(d.method().has_value());
    EXPECT_FALSE(d._width->IsShown());
    EXPECT_FALSE(d._mode_list->IsShown());
}

// Each formula fills the numbers with the calculator's timing; the image
// size stays what its fields say.
TEST_F(EditDialogs, AddDtdFormulaFillsTheNumbersWhichStayEditable) {
    struct Case {
        const char* method;
        int width, height;
        double rate;
        bool interlaced;
        vantrel::VideoTiming expected;
    };
    const Case cases[] = {
        {"CVT", 1920, 1080, 60, false, vantrel::cvt_timing(1920, 1080, 60)},
        {"CVT reduced blanking", 2560, 1440, 144, false, vantrel::cvt_rb_timing(2560, 1440, 144)},
        {"CVT reduced blanking v2", 2560, 1080, 75, false, vantrel::cvt_rb2_timing(2560, 1080, 75)},
        // 60 fields a second: the formula's 30 frames.
        {"GTF", 1920, 1080, 60, true, vantrel::gtf_timing(1920, 1080, 30, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        AddDtdDialog d(frame);
        change(d._h_image, 600);
        choose(d._method, c.method);
        EXPECT_TRUE(d._width->IsShown());
        EXPECT_FALSE(d._mode_list->IsShown());
        change(d._width, c.width);
        change(d._height, c.height);
        change(d._rate, c.rate);
        if (c.interlaced) change(d._interlaced, true);
        vantrel::NewTiming expected = vantrel::descriptor_fields(c.expected, 600, 296);
        EXPECT_EQ(d.get_dtd_bytes(), vantrel::encode_new_timing(expected));
        EXPECT_EQ(d._h_polarity->GetSelection(), c.expected.h_sync_positive ? 0 : 1);
        EXPECT_EQ(d._v_polarity->GetSelection(), c.expected.v_sync_positive ? 0 : 1);
        ASSERT_TRUE(d._diagram->timing().has_value());
        EXPECT_EQ(d._diagram->timing()->h_back, c.expected.h_back);
        EXPECT_EQ(d._diagram->timing()->v_back, c.expected.v_back);

        // The numbers stay editable after the formula filled them.
        change(d._h_sync_w, d._h_sync_w->GetValue() + 8);
        expected["h_sync_width"] += 8;
        EXPECT_EQ(d.get_dtd_bytes(), vantrel::encode_new_timing(expected));
    }
}

TEST_F(EditDialogs, AddDtdTablesListEveryModeAndFillFromTheRow) {
    AddDtdDialog d(frame);
    choose(d._method, "DMT");
    EXPECT_TRUE(d._mode_list->IsShown());
    EXPECT_FALSE(d._width->IsShown());
    ASSERT_EQ(d._mode_list->GetCount(), vantrel::dmt_modes().size());
    EXPECT_EQ(d._mode_list->GetString(0), "DMT 0x01: 640x350 @ 85 Hz");
    // It starts on the first mode of the size the numbers had: 1920x1080.
    EXPECT_EQ(d._mode_list->GetStringSelection(), "DMT 0x52: 1920x1080 @ 60 Hz");
    choose(d._mode_list, "DMT 0x2E: 1440x900 @ 60 Hz (reduced blanking)");
    EXPECT_EQ(d.refresh_text(), "Calculated: 1440x900p @ 59.90 Hz");
    EXPECT_EQ(d._pc->GetValue(), 88.75);
    EXPECT_EQ(d._h_polarity->GetSelection(), 0);
    EXPECT_EQ(d._v_polarity->GetSelection(), 1);

    choose(d._method, "CTA video code");
    ASSERT_EQ(d._mode_list->GetCount(), vantrel::cta_video_formats().size() + vantrel::hdmi_vics().size());
    EXPECT_EQ(d._mode_list->GetString(0), "VIC 1: 640x480p @ 59.94/60 Hz 4:3");
    EXPECT_EQ(d._mode_list->GetString(d._mode_list->GetCount() - 1), "HDMI VIC 4: 4096x2160p @ 23.98/24 Hz 256:135");
    choose(d._mode_list, "VIC 5: 1920x1080i @ 59.94/60 Hz 16:9");
    EXPECT_TRUE(d._interlaced->GetValue());
    EXPECT_EQ(d._v_active->GetValue(), 540);
    EXPECT_EQ(d._v_blank->GetValue(), 22);
    EXPECT_EQ(d.refresh_text(), "Calculated: 1920x1080i @ 60.00 Hz");
    EXPECT_EQ(d.get_dtd_bytes()[17], 0x9E);
}

// A timing the descriptor cannot hold says which field overflows; OK waits
// until the numbers make a descriptor again.
TEST_F(EditDialogs, AddDtdRefusesATimingThatFitsNoDescriptor) {
    AddDtdDialog d(frame);
    d.Show();
    choose(d._method, "CVT");
    change(d._width, 3840);
    change(d._height, 2160);
    EXPECT_EQ(d.refresh_text(),
              "Calculated: (pixel clock 712.75 MHz does not fit a detailed timing descriptor (0.01 to 655.35 MHz))");
    EXPECT_FALSE(d.FindWindow(wxID_OK)->IsEnabled());
    // Empty bytes and a diagram without a timing are how the dialog reports that there is nothing
    // to store.
    EXPECT_TRUE(d.get_dtd_bytes().empty());
    EXPECT_FALSE(d._diagram->timing().has_value());
    // The lower rate brings the clock back under 655.35 MHz while the size stays, so the same
    // dialog must recover by itself.
    change(d._rate, 50);
    EXPECT_EQ(d.refresh_text(), "Calculated: 3840x2160p @ 49.97 Hz");
    EXPECT_TRUE(d.FindWindow(wxID_OK)->IsEnabled());

    choose(d._method, "CVT reduced blanking v2");
    // The method is chosen while the box is clear, and ticking it then makes the combination
    // impossible. This refusal comes from the formula, not from the width of a field.
    change(d._interlaced, true);
    EXPECT_EQ(d.refresh_text(), "Calculated: (CVT reduced blanking v2 has no interlaced timings)");
    EXPECT_FALSE(d.FindWindow(wxID_OK)->IsEnabled());
    d.Hide();
}

TEST_F(EditDialogs, AddDtdSyncPolaritiesGoIntoByte17) {
    AddDtdDialog d(frame);
    const std::pair<int, int> selections[] = {{0, 0}, {0, 1}, {1, 0}, {1, 1}};
    // Starting from 0x18, positive horizontal sync adds 0x02 and positive vertical sync adds 0x04.
    // The pair {0, 1} is horizontal positive, vertical negative: 0x1A.
    const std::uint8_t bytes[] = {0x1E, 0x1A, 0x1C, 0x18};
    for (std::size_t i = 0; i < 4; ++i) {
        choose(d._h_polarity, selections[i].first);
        choose(d._v_polarity, selections[i].second);
        EXPECT_EQ(d.get_dtd_bytes()[17], bytes[i]) << i;
        EXPECT_EQ(d._diagram->timing()->h_sync_positive, selections[i].first == 0);
        EXPECT_EQ(d._diagram->timing()->v_sync_positive, selections[i].second == 0);
    }
    change(d._interlaced, true);
    // The loop ends with both polarities negative, so this is 0x18 | 0x80.
    EXPECT_EQ(d.get_dtd_bytes()[17], 0x98);
}

TEST_F(EditDialogs, AddDtdTakesTheImageSizeAndWarnsOutsideTheRangeLimits) {
    AddDtdDialog d(frame, office_display());
    d.Show();
    // The display gives its size in centimetres and the descriptor wants millimetres: 60 cm
    // becomes 600.
    EXPECT_EQ(d._h_image->GetValue(), 600);
    EXPECT_EQ(d._v_image->GetValue(), 340);
    EXPECT_EQ(d.warning_text(), "");

    choose(d._method, "CVT reduced blanking");
    change(d._width, 2560);
    change(d._height, 1440);
    change(d._rate, 144);
    // The expected warning is worked out from the timing after it has been turned into descriptor
    // fields, because those rounded numbers are what the display would receive.
    const vantrel::VideoTiming stored =
        vantrel::video_timing_of(vantrel::descriptor_fields(vantrel::cvt_rb_timing(2560, 1440, 144)));
    EXPECT_EQ(d.warning_text(),
              to_wx("Warning: " + vantrel::range_warning(office_display(), stored) + ". It can still be added."));
    // The check above uses the same range_warning as its yardstick, so the wording and figures are
    // also pinned literally here.
    EXPECT_TRUE(
        d.warning_text().StartsWith("Warning: Outside the display's range limits: vertical 143.97 Hz above "
                                    "the maximum 76 Hz; horizontal 222.15 kHz above the maximum 83 kHz; "
                                    "pixel clock 604.25 MHz above the maximum 170.00 MHz"))
        << d.warning_text();
    // Still to be added.
    EXPECT_TRUE(d.FindWindow(wxID_OK)->IsEnabled());
    EXPECT_EQ(d.get_dtd_bytes().size(), 18u);
    screenshot(&d, "add-timing-warning");

    change(d._width, 1280);
    change(d._height, 720);
    change(d._rate, 60);
    EXPECT_EQ(d.warning_text(), "");
}

TEST_F(EditDialogs, AddDtdOpensOnATimingOfItsOwn) {
    const vantrel::Bytes stored = vantrel::timing_descriptor(vantrel::find_dmt(0x2E)->timing, 480, 300);
    const vantrel::NewTiming t = vantrel::new_timing_of(vantrel::fixed_at<18>(stored, 0));
    AddDtdDialog d(frame, office_display(), t, "Edit Detailed Timing Descriptor");
    EXPECT_EQ(d.GetTitle(), "Edit Detailed Timing Descriptor");
    EXPECT_EQ(d._h_image->GetValue(), 480);
    EXPECT_EQ(d._v_polarity->GetSelection(), 1);
    EXPECT_EQ(d.get_dtd_bytes(), stored);
    d.Show();
    screenshot(&d, "edit-timing-dmt-2e");
    // A formula starts from the stored timing's size and its rate in whole hertz.
    choose(d._method, "CVT reduced blanking");
    EXPECT_EQ(d._width->GetValue(), 1440);
    EXPECT_EQ(d._height->GetValue(), 900);
    EXPECT_EQ(d._rate->GetValue(), 60.0);
    EXPECT_EQ(d.get_dtd_bytes(), vantrel::timing_descriptor(vantrel::cvt_rb_timing(1440, 900, 60), 480, 300));
    screenshot(&d, "edit-timing-cvt-rb");
}

// Every keystroke counts, in the numbers and in a formula's inputs, with
// no Enter and no arrow: what the line shows is what OK would store.
TEST_F(EditDialogs, AddDtdFollowsEveryKeystroke) {
    auto* d = new AddDtdDialog(frame);
    d->Show();
    gui::drain();
    d->_h_active->SetFocus();
    // Selects the whole text, so the first key replaces the old number instead of being inserted
    // into it.
    d->_h_active->SetSelection(-1, -1);
    gui::drain();
    type_keys("1280", [&](const std::string& typed) {
        const int width = std::stoi(typed);
        // The other numbers keep their starting values: 148.5 MHz, 280 pixels of blanking and 1080
        // + 45 = 1125 lines. After the first key the width is 1, and the line must already say
        // 148.5e6 / (281 x 1125) = 469.75 Hz.
        const double rate = 148.5e6 / ((width + 280.0) * 1125.0);
        EXPECT_EQ(d->refresh_text(), to_wx(fmt::format("Calculated: {}x1080p @ {:.2f} Hz", width, rate))) << typed;
        EXPECT_EQ(d->current_timing().value()["h_active"], width) << typed;
    });
    const vantrel::Bytes bytes = d->get_dtd_bytes();
    // 1280 is 0x500: the low byte is 0x00 and the 5 goes into the upper nibble of byte 4.
    EXPECT_EQ(bytes[2], 1280 & 0xFF);
    EXPECT_EQ(bytes[4] >> 4, 1280 >> 8);

    // A number beyond its field: said in the line, and OK waits.
    type_keys("0", [&](const std::string&) {});
    // The extra key makes the text 12800. Unlike a value set by SetValue, typed text is not cut to
    // the maximum at once, so the dialog has to notice it.
    EXPECT_EQ(d->refresh_text(), "Calculated: (Horizontal Active must be 0 to 4095)");
    EXPECT_FALSE(d->FindWindow(wxID_OK)->IsEnabled());

    // The formula works from 1920x1080 although Horizontal Active still reads 12800, and its
    // results replace the number that was out of range.
    choose(d->_method, "CVT reduced blanking v2");
    d->_rate->SetFocus();
    d->_rate->SetSelection(-1, -1);
    gui::drain();
    type_keys("75", [&](const std::string& typed) {
        const vantrel::VideoTiming t = vantrel::cvt_rb2_timing(1920, 1080, std::stod(typed));
        // The clock field has two decimals, so the calculated kHz are rounded to 10 kHz steps
        // first: 148503 kHz would show as 148.50. The check also runs after "7" alone, where the
        // formula is worked out for 7 Hz.
        EXPECT_EQ(d->_pc->GetValue(), std::nearbyint(t.pixel_clock_khz / 10.0) / 100.0) << typed;
    });
    EXPECT_EQ(d->refresh_text(), "Calculated: 1920x1080p @ 75.00 Hz");
    EXPECT_TRUE(d->FindWindow(wxID_OK)->IsEnabled());
    screenshot(d, "add-timing-cvt-rb2");
    d->Destroy();
    gui::drain();
}

TEST_F(EditDialogs, TimingDiagramDrawsToScale) {
    // Parts add up to the bar, in proportion; one that has a count keeps a pixel.
    EXPECT_EQ(bar_widths({1920, 88, 44, 148}, 220), (std::array<int, 4>{192, 9, 4, 15}));
    // Each small part would get about 0.03 of a pixel; they are raised to 1 and the largest part
    // pays for it, leaving 97.
    EXPECT_EQ(bar_widths({3840, 1, 1, 1}, 100), (std::array<int, 4>{97, 1, 1, 1}));
    // A part that counts zero gets no pixel, while the 5 lines of sync come to 1.3 pixels and are
    // drawn as 1.
    EXPECT_EQ(bar_widths({1080, 0, 5, 36}, 300), (std::array<int, 4>{289, 0, 1, 10}));
    EXPECT_EQ(bar_widths({0, 0, 0, 0}, 300), (std::array<int, 4>{0, 0, 0, 0}));
    // A negative part is treated as zero and left out of the total: 100 + 10 + 10 fits 120 pixels
    // one to one.
    EXPECT_EQ(bar_widths({100, -5, 10, 10}, 120), (std::array<int, 4>{100, 0, 10, 10}));
    // Rounding must not lose or add a pixel. Width 4 is the tightest case, with just one pixel for
    // each of the four parts.
    for (const int width : {4, 57, 333, 1000}) {
        const std::array<int, 4> w = bar_widths({2560, 48, 32, 80}, width);
        EXPECT_EQ(w[0] + w[1] + w[2] + w[3], width) << width;
    }

    auto* d = new AddDtdDialog(frame, office_display());
    d->Show();
    choose(d->_method, "CTA video code");
    choose(d->_mode_list, "VIC 16: 1920x1080p @ 59.94/60 Hz 16:9");
    // Changed after the row has filled in its positive polarity, so the diagram must follow the
    // control and not the table.
    choose(d->_v_polarity, 1);
    const vantrel::VideoTiming& shown = *d->_diagram->timing();
    EXPECT_EQ(shown.h_front, 88);
    EXPECT_EQ(shown.h_sync, 44);
    EXPECT_EQ(shown.h_back, 148);
    // The back porch is what blanking leaves after offset and sync: 45 - 4 - 5 = 36 lines.
    EXPECT_EQ(shown.v_back, 36);
    EXPECT_FALSE(shown.v_sync_positive);
    screenshot(d, "add-timing-vic16");
    d->Destroy();
    gui::drain();
}

// The counts of small parts lay on top of each other at the bar's end: a
// count too wide for its part goes on the line below, after its colour.
TEST_F(EditDialogs, TimingDiagramLabelsNeverOverlap) {
    struct Case {
        std::array<int, 4> counts;
        int bar;
        std::array<int, 4> rows;  // where each count goes
    };
    const Case cases[] = {
        {{3840, 48, 32, 80}, 300, {0, 1, 1, 1}},   // reduced blanking
        {{2160, 3, 5, 54}, 300, {0, 1, 1, 1}},     // a vertical one, porches of a few lines
        {{1920, 88, 44, 148}, 900, {0, 0, 1, 0}},  // wide enough for all but the sync
        {{1920, 88, 44, 148}, 3000, {0, 0, 0, 0}},
        {{640, 16, 96, 48}, 60, {0, 1, 1, 1}},  // a bar too short for even the active count
        {{1, 1, 1, 1}, 300, {0, 0, 0, 0}},
    };
    const int digit = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.counts) + " on " + std::to_string(c.bar));
        const std::array<int, 4> widths = bar_widths(c.counts, c.bar);
        std::array<int, 4> texts{};
        for (std::size_t i = 0; i < 4; ++i) texts[i] = digit * static_cast<int>(std::to_string(c.counts[i]).size());
        const std::array<PartLabel, 4> labels = place_labels(widths, texts, c.bar);
        int part_left = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            EXPECT_EQ(labels[i].row, c.rows[i]) << i;
            if (labels[i].row == 0) {
                EXPECT_EQ(labels[i].width, texts[i]);
                EXPECT_GE(labels[i].left, part_left + LABEL_GAP) << i;
                EXPECT_LE(labels[i].left + labels[i].width, part_left + widths[i] - LABEL_GAP) << i;
            } else {
                EXPECT_EQ(labels[i].width, LABEL_SWATCH + LABEL_GAP + texts[i]);
                EXPECT_GE(labels[i].left, 0) << i;
            }
            part_left += widths[i];
            for (std::size_t j = 0; j < i; ++j) {
                if (labels[j].row == labels[i].row) {
                    EXPECT_LE(labels[j].left + labels[j].width + LABEL_GAP, labels[i].left) << j << " and " << i;
                }
            }
        }
    }
}

// --- CapabilitiesDialog

TEST_F(EditDialogs, CapabilitiesStartsFromTheByte) {
    // 0x61 is 0110 0001: bit 6 is audio, bit 5 is YCbCr 4:4:4 and the low four bits count one
    // native timing.
    CapabilitiesDialog d(frame, 0x61);
    EXPECT_EQ(d.GetTitle(), "Edit Capabilities");
    EXPECT_FALSE(d.HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(d.check("Underscan")->GetValue());
    EXPECT_TRUE(d.check("Basic Audio")->GetValue());
    EXPECT_TRUE(d.check("YCbCr 4:4:4")->GetValue());
    EXPECT_FALSE(d.check("YCbCr 4:2:2")->GetValue());
    EXPECT_EQ(d.dtd_spin()->GetValue(), 1);
    EXPECT_EQ(d.dtd_spin()->GetMax(), 15);
    EXPECT_EQ(d.get_byte(), 0x61);
    EXPECT_EQ(d.get_value(), "Basic Audio, YCbCr 4:4:4, 1 native DTD(s)");
    EXPECT_EQ(d.check("Underscan")->GetToolTipText(), "Bit 7: Display supports underscan");
    EXPECT_EQ(d.check("YCbCr 4:2:2")->GetToolTipText(), "Bit 4: YCbCr 4:2:2 supported");
    EXPECT_EQ(d.check("none such"), nullptr);

    // These calls send no events, so the byte and the text must come from the controls as they
    // stand when asked.
    d.check("Basic Audio")->SetValue(false);
    d.check("Underscan")->SetValue(true);
    d.check("YCbCr 4:2:2")->SetValue(true);
    d.dtd_spin()->SetValue(15);
    // 0x80 for underscan, 0x20 and 0x10 for the two YCbCr formats and 0x0F for the count add up to
    // 0xBF.
    EXPECT_EQ(d.get_byte(), 0xBF);
    EXPECT_EQ(d.get_value(), "Underscan, YCbCr 4:4:4, YCbCr 4:2:2, 15 native DTD(s)");
}

TEST_F(EditDialogs, CapabilitiesGivesBackEveryByteItOpensOn) {
    // Steps of 5 reach 255 and pass through every value of both the low and the high four bits in
    // 52 dialogs. The counter is an int because an 8-bit one would wrap past 255 and never end the
    // loop.
    for (int b = 0; b < 256; b += 5) {
        const auto byte = static_cast<std::uint8_t>(b);
        CapabilitiesDialog d(frame, byte);
        EXPECT_EQ(d.get_byte(), byte);
        // The text is checked as well: encoding the description must lead back to the same single
        // byte.
        EXPECT_EQ(vantrel::encode_cta_capabilities(d.get_value()), vantrel::Bytes{byte});
    }
}
