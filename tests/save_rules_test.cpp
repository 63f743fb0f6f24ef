#include "io/save_rules.h"

#include <gtest/gtest.h>

using namespace vantrel;

namespace {

// A save proposes a raw name beside a text one, and refuses a raw save under
// any name the program reads as text: the file would not open again.
TEST(SaveRules, RawBytesGoOnlyUnderANameReadAsRawBytes) {
    struct Case {
        std::string_view path;
        std::string_view proposed;
        std::optional<ExportFormat> refused_as;
    };
    const Case cases[] = {
        {"/home/me/report.txt", "report.bin", ExportFormat::hex},
        {"dump.EDID", "dump.bin", ExportFormat::hex},
        {"/tmp/x.y/monitor.xml", "monitor.bin", ExportFormat::xml},
        {"two.dots.txt", "two.dots.bin", ExportFormat::hex},
        {"monitor.bin", "monitor.bin", std::nullopt},
        {"/sys/class/drm/card0-HDMI-A-1/edid", "edid", std::nullopt},
        {"report.txt.bin", "report.txt.bin", std::nullopt},
        // A leading dot starts no extension: the program reads ".edid" as raw bytes.
        {".edid", ".edid", std::nullopt},
        {"/home/me/.txt", ".txt", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(raw_save_name(c.path), c.proposed);
        EXPECT_EQ(raw_save_refusal(c.proposed), std::nullopt);
        const std::optional<RawSaveRefusal> refusal = raw_save_refusal(c.path);
        ASSERT_EQ(refusal.has_value(), c.refused_as.has_value());
        if (refusal) {
            EXPECT_EQ(refusal->text_form, *c.refused_as);
        }
    }
}

TEST(SaveRules, RefusalSaysWhyWithTheWholeName) {
    EXPECT_EQ(raw_save_refusal("/home/me/t.txt")->message,
              "A save writes raw EDID bytes, and Vantrel reads a file named \"t.txt\" as hex text: it could not open "
              "the saved file again.");
    const std::string long_name(200, 'n');
    EXPECT_EQ(raw_save_refusal("/x/" + long_name + "\n.xml")->message,
              "A save writes raw EDID bytes, and Vantrel reads a file named \"" + long_name +
                  "\\x0A.xml\" as XML: it could not open the saved file again.");
}

}  // namespace
