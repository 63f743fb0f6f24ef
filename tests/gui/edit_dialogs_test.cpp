// The capabilities dialog and the add-timing dialog, shown modeless so their
// controls can be driven and read.

#include "edit_dialogs.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <cstdint>
#include <string>

#include "edid_fields.h"
#include "gui_test_support.h"

namespace {

class EditDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "Dialog test", wxPoint(0, 0), wxSize(400, 300));
        frame->Show();
        gui::drain();
    }
    void TearDown() override {
        frame->Destroy();
        gui::drain();
    }
    wxFrame* frame = nullptr;
};

// Sets a spin control as the user would, with its change notification.
void change(wxSpinCtrl* spin, int value) {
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

void change(wxSpinCtrlDouble* spin, double value) {
    spin->SetValue(value);
    wxSpinDoubleEvent event(wxEVT_SPINCTRLDOUBLE, spin->GetId(), value);
    event.SetEventObject(spin);
    spin->ProcessWindowEvent(event);
}

}  // namespace

// --- AddDtdDialog

TEST_F(EditDialogs, AddDtdStartsAt1080p60AndEncodesIt) {
    AddDtdDialog dialog(frame);
    EXPECT_EQ(dialog.GetTitle(), "Add Detailed Timing Descriptor");
    EXPECT_TRUE(dialog.HasFlag(wxRESIZE_BORDER));
    EXPECT_EQ(dialog.refresh_text(), "Calculated: 1920x1080p @ 60.00 Hz");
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
    EXPECT_EQ(bytes[0], 0xFF);
    EXPECT_EQ(bytes[1], 0xFF);
    const vantrel::Decoded back = vantrel::decode_detailed_timing(vantrel::fixed_at<18>(bytes, 0));
    EXPECT_EQ(back.value.get_int("pixel_clock_khz", -1), 655350);
    EXPECT_EQ(back.value.get_int("h_sync_offset", -1), 1023);
    EXPECT_EQ(back.value.get_int("v_sync_width", -1), 63);
    EXPECT_EQ(back.value.get_int("v_image_mm", -1), 4095);

    change(d._pc, 0.0);
    EXPECT_DOUBLE_EQ(d._pc->GetValue(), 0.01);
}

TEST_F(EditDialogs, AddDtdRefreshFollowsEveryControl) {
    AddDtdDialog d(frame);
    change(d._interlaced, true);
    EXPECT_EQ(d.refresh_text(), "Calculated: 1920x1080i @ 60.00 Hz");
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
    EXPECT_EQ(d.refresh_text(), "Calculated: (enter valid values)");
    change(d._h_blank, 1);
    change(d._v_active, 0);
    change(d._v_blank, 0);
    EXPECT_EQ(d.refresh_text(), "Calculated: (enter valid values)");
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
    EXPECT_TRUE(gui::wait_until([&] { return d->refresh_text() == "Calculated: 1920x1080i @ 60.00 Hz"; }))
        << d->refresh_text();
    d->Destroy();
    gui::drain();
}

// --- CapabilitiesDialog

TEST_F(EditDialogs, CapabilitiesStartsFromTheLeafText) {
    CapabilitiesDialog d(frame, "Basic Audio, YCbCr 4:4:4, 1 native DTD(s)");
    EXPECT_EQ(d.GetTitle(), "Edit Capabilities");
    EXPECT_FALSE(d.HasFlag(wxRESIZE_BORDER));
    EXPECT_FALSE(d.check("Underscan")->GetValue());
    EXPECT_TRUE(d.check("Basic Audio")->GetValue());
    EXPECT_TRUE(d.check("YCbCr 4:4:4")->GetValue());
    EXPECT_FALSE(d.check("YCbCr 4:2:2")->GetValue());
    EXPECT_EQ(d.dtd_spin()->GetValue(), 1);
    EXPECT_EQ(d.dtd_spin()->GetMax(), 15);
    EXPECT_EQ(d.get_value(), "Basic Audio, YCbCr 4:4:4, 1 native DTD(s)");
    EXPECT_EQ(d.check("Underscan")->GetToolTipText(), "Bit 7: Display supports underscan");
    EXPECT_EQ(d.check("YCbCr 4:2:2")->GetToolTipText(), "Bit 4: YCbCr 4:2:2 supported");
    EXPECT_EQ(d.check("none such"), nullptr);
}

TEST_F(EditDialogs, CapabilitiesEmptyTextAndNothingChecked) {
    CapabilitiesDialog d(frame, "");
    for (const auto& flag : CapabilitiesDialog::_FLAGS) EXPECT_FALSE(d.check(std::string(flag.label))->GetValue());
    EXPECT_EQ(d.dtd_spin()->GetValue(), 0);
    EXPECT_EQ(d.get_value(), "None, 0 native DTD(s)");
    EXPECT_EQ(vantrel::encode_cta_capabilities(d.get_value()), vantrel::Bytes{0x00});

    d.check("Underscan")->SetValue(true);
    d.check("YCbCr 4:2:2")->SetValue(true);
    d.dtd_spin()->SetValue(1);
    EXPECT_EQ(d.get_value(), "Underscan, YCbCr 4:2:2, 1 native DTD(s)");
}

TEST_F(EditDialogs, CapabilitiesCountIsFoundLikeTheEncoderFindsIt) {
    CapabilitiesDialog mixed_case(frame, "underscan, 07 NATIVE dtd");
    EXPECT_EQ(mixed_case.dtd_spin()->GetValue(), 7);
    EXPECT_FALSE(mixed_case.check("Underscan")->GetValue()) << "flag words are case-sensitive";
    CapabilitiesDialog no_count(frame, "Basic Audio, 3 DTDs");
    EXPECT_EQ(no_count.dtd_spin()->GetValue(), 0);
}

TEST_F(EditDialogs, CapabilitiesRoundTripsTheLeafText) {
    for (const int b : {0x00, 0x01, 0x0F, 0x10, 0x20, 0x40, 0x80, 0x5A, 0xA5, 0xF3, 0xFF}) {
        const auto byte = static_cast<std::uint8_t>(b);
        const std::string shown = vantrel::decode_cta_capabilities(byte);
        CapabilitiesDialog d(frame, shown);
        EXPECT_EQ(d.get_value(), shown);
        EXPECT_EQ(vantrel::encode_cta_capabilities(d.get_value()), vantrel::Bytes{byte});
    }
}
