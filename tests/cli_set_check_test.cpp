// vantrel-cli set and check, run as a user runs them: every edit lands in the
// bytes exactly as the document's own edit puts it there.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <tuple>

#include "blocks/cta/cta_parser.h"
#include "codecs/edid_fields.h"
#include "document/edid_document.h"
#include "document/node_paths.h"
#include "layout/displayid_layout.h"
#include "test_support.h"
#include "timing/timing_calc.h"

using namespace vantrel;
using namespace vantrel::testing;
using ::testing::HasSubstr;
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

const std::string OFFICE = std::string(VANTREL_SAMPLES_DIR) + "/office27-dp.bin";
// Node names joined by " > " from the root down, the same form the command takes on its command
// line.
const std::string MONITOR_NAME = "EDID Base Block > Descriptor Blocks > Monitor Name";
const std::string BASE_DTD = "EDID Base Block > Descriptor Blocks > Detailed Timing 1";
const std::string EXT_DTD_2 = "CTA-861 Extension Block > Detailed Timing Descriptors > Extension DTD 2";

// The document edit a `set` edit must match, applied to the office sample.
Bytes expected_after(const std::function<void(EdidData&)>& edit) {
    // Reads the sample again on each call, so one expectation never builds on the edits of
    // another.
    EdidData doc = load_edid_document(std::make_shared<Bytes>(read_bytes(OFFICE)));
    edit(doc);
    return *doc.raw;
}

// The lookup object ends with this function, but the node belongs to the document, so the result
// is good for as long as doc lives. An unknown path is left to the caller to notice.
const EdidField* node_at(const EdidData& doc, const std::string& path) {
    const NodePaths paths(doc);
    return paths.find(path);
}

class CliSet : public ::testing::Test {
protected:
    // Puts the command, input and output in front of the given edits. The output is a file of its
    // own, so the sample is not written to and each call starts from the same bytes.
    CommandResult set(std::vector<std::string> edits) {
        edits.insert(edits.begin(), {"set", OFFICE, "--output", out_});
        return run_cli(edits);
    }
    // The order of these three members matters: dir_ refers into temp_ and out_ is built from
    // dir_, and members are initialised in the order they are declared.
    TempDir temp_{"vantrel-cli-set"};
    const fs::path& dir_ = temp_.path();
    const std::string out_ = (dir_ / "out.bin").string();
};

TEST_F(CliSet, EachEditLandsAsTheDocumentsOwnEditPutsIt) {
    struct Case {
        const char* label;
        std::vector<std::string> edits;
        std::function<void(EdidData&)> edit;
    };
    const std::vector<Case> cases = {
        {"field",
         {"--field", MONITOR_NAME + "=DESK 1"},
         [](EdidData& d) { ASSERT_TRUE(d.update_field(*node_at(d, MONITOR_NAME), "DESK 1")); }},
        {"byte and its checksum",
         {"--byte", "0x10=0x2A"},
         [](EdidData& d) {
             ASSERT_TRUE(d.write_byte(0x10, 0x2A));
             d.recalculate_checksum(0);
         }},
        // A byte value takes an offset's forms: decimal, or hex after 0x.
        {"byte in decimal",
         {"--byte", "16=42"},
         [](EdidData& d) {
             ASSERT_TRUE(d.write_byte(0x10, 0x2A));
             d.recalculate_checksum(0);
         }},
        {"hex offset, decimal value",
         {"--byte", "0x10=12"},
         [](EdidData& d) {
             ASSERT_TRUE(d.write_byte(0x10, 12));
             d.recalculate_checksum(0);
         }},
        {"add svd",
         {"--add-svd", "5"},
         [](EdidData& d) {
             const EdidField* vdb = node_at(d, "CTA-861 Extension Block > Data Blocks > Video Data Block");
             ASSERT_TRUE(d.insert_svd(*vdb, 5));
         }},
        // A field not given keeps the dialog's starting value: the image size of the screen, 60 x 34 cm.
        {"add dtd with the dialog's values",
         {"--add-dtd", "clock=74.25,h_active=1280,h_blank=370,v_active=720,v_blank=30"},
         [](EdidData& d) {
             NewTiming t;
             t["h_image_mm"] = 600;
             t["v_image_mm"] = 340;
             ASSERT_EQ(new_timing_start(timing_context(*d.raw)).values, t.values);
             t.pixel_clock_mhz = 74.25;
             t["h_active"] = 1280;
             t["h_blank"] = 370;
             t["v_active"] = 720;
             t["v_blank"] = 30;
             const EdidField* group = node_at(d, "CTA-861 Extension Block > Detailed Timing Descriptors");
             ASSERT_TRUE(d.insert_dtd(*group, encode_new_timing(t)));
         }},
        {"add svd of a code above 192",
         {"--add-svd", "200"},
         [](EdidData& d) {
             const EdidField* vdb = node_at(d, "CTA-861 Extension Block > Data Blocks > Video Data Block");
             ASSERT_TRUE(d.insert_svd(*vdb, 200));
         }},
        {"add dtd by a formula, the image size from the screen size",
         {"--add-dtd", "cvt-rb:1920x1200@60"},
         [](EdidData& d) {
             const EdidField* group = node_at(d, "CTA-861 Extension Block > Detailed Timing Descriptors");
             ASSERT_TRUE(d.insert_dtd(*group, timing_descriptor(cvt_rb_timing(1920, 1200, 60), 600, 340)));
         }},
        {"add dtd by a table's code",
         {"--add-dtd", "dmt:0x52", "--add-dtd", "vic:4"},
         [](EdidData& d) {
             const EdidField* group = node_at(d, "CTA-861 Extension Block > Detailed Timing Descriptors");
             ASSERT_TRUE(d.insert_dtd(*group, timing_descriptor(find_dmt(0x52)->timing, 600, 340)));
             ASSERT_TRUE(d.insert_dtd(*group, timing_descriptor(find_cta_vic(4)->timing, 600, 340)));
         }},
        {"add dtd with the dialog's values and polarities",
         {"--add-dtd", "clock=148.5,h_sync_positive=no,v_sync_positive=yes"},
         [](EdidData& d) {
             NewTiming t = new_timing_start(timing_context(*d.raw));
             t.h_sync_positive = false;
             const EdidField* group = node_at(d, "CTA-861 Extension Block > Detailed Timing Descriptors");
             ASSERT_TRUE(d.insert_dtd(*group, encode_new_timing(t)));
         }},
        {"capabilities as a byte",
         {"--field", "CTA-861 Extension Block > Capabilities=0xC2"},
         [](EdidData& d) {
             ASSERT_TRUE(d.write_byte(0x83, 0xC2));
             d.recalculate_checksum(1);
         }},
        {"capabilities as a decimal byte",
         {"--field", "CTA-861 Extension Block > Capabilities=194"},
         [](EdidData& d) {
             ASSERT_TRUE(d.write_byte(0x83, 0xC2));
             d.recalculate_checksum(1);
         }},
        {"gamma to the nearest step",
         {"--field", "EDID Base Block > Basic Display Parameters > Display Gamma=2.3"},
         [](EdidData& d) {
             ASSERT_TRUE(d.write_byte(0x17, 130));
             d.recalculate_checksum(0);
         }},
        {"edit a base block timing by a formula, its image size kept",
         {"--edit-dtd", BASE_DTD + "=cvt-rb:1920x1080@60"},
         [](EdidData& d) {
             const EdidField* dtd = node_at(d, BASE_DTD);
             const NewTiming old = new_timing_of(fixed_at<18>(*d.raw, dtd->byte_offset));
             ASSERT_TRUE(d.replace_dtd(
                 *dtd, timing_descriptor(cvt_rb_timing(1920, 1080, 60), old["h_image_mm"], old["v_image_mm"])));
         }},
        {"edit a CTA timing's fields, the others kept",
         {"--edit-dtd", EXT_DTD_2 + "=clock=74.5,v_sync_positive=no"},
         [](EdidData& d) {
             const EdidField* dtd = node_at(d, EXT_DTD_2);
             NewTiming t = new_timing_of(fixed_at<18>(*d.raw, dtd->byte_offset));
             t.pixel_clock_mhz = 74.5;
             t.v_sync_positive = false;
             ASSERT_TRUE(d.replace_dtd(*dtd, encode_new_timing(t)));
         }},
        {"delete a data block",
         {"--delete-data-block", "CTA-861 Extension Block > Data Blocks > Audio Data Block"},
         [](EdidData& d) {
             ASSERT_TRUE(d.delete_data_block(*node_at(d, "CTA-861 Extension Block > Data Blocks > Audio Data Block")));
         }},
        {"delete dtd",
         {"--block", "1", "--delete-dtd", "1"},
         [](EdidData& d) {
             ASSERT_TRUE(
                 d.delete_dtd(*node_at(d, "CTA-861 Extension Block > Detailed Timing Descriptors > Extension DTD 1")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CommandResult r = set(c.edits);
        ASSERT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(read_bytes(out_), expected_after(c.edit));
    }
}

// The numbers of an edited timing are new; its borders and stereo mode,
// which no SPEC names, stay.
TEST_F(CliSet, EditingATimingKeepsItsBordersAndStereoMode) {
    Bytes input = read_bytes(OFFICE);
    const std::size_t at = node_at(load_edid_document(std::make_shared<Bytes>(input)), BASE_DTD)->byte_offset;
    input[at + 15] = 8;
    input[at + 16] = 3;
    input[at + 17] |= 0x41;  // two-way interleaved stereo, right image on even lines
    fix_checksum(input, 0);
    const std::string in = (dir_ / "bordered.bin").string();
    std::ofstream(in, std::ios::binary)
        .write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    for (const std::string spec : {"clock=74.5", "cvt-rb:1280x720@60"}) {
        SCOPED_TRACE(spec);
        const CommandResult r = run_cli({"set", in, "--output", out_, "--edit-dtd", BASE_DTD + "=" + spec});
        ASSERT_EQ(r.exit_code, 0) << r.err;
        const Bytes out = read_bytes(out_);
        EXPECT_NE(Bytes(&out[at], &out[at + 15]), Bytes(&input[at], &input[at + 15]));
        EXPECT_EQ(out[at + 15], 8);
        EXPECT_EQ(out[at + 16], 3);
        EXPECT_EQ(out[at + 17] & 0x61, 0x41);
        EXPECT_TRUE(block_checksum_valid(out, 0));
    }
}

TEST_F(CliSet, EditsRunInOrderOnAFreshParse) {
    // The SVD added first is the one deleted next: the second edit sees the first.
    const CommandResult back = set({"--add-svd", "5", "--delete-svd", "5"});
    // --delete-svd takes a video code, not a position, so the 5 names the descriptor just added.
    ASSERT_EQ(back.exit_code, 0) << back.err;
    // Adding and deleting cancel out to the last byte, checksum and padding included.
    EXPECT_EQ(read_bytes(out_), read_bytes(OFFICE));

    // A broken header is warned of on stderr and saved as asked.
    const CommandResult header = set({"--byte", "0=01"});
    // A broken header is a warning and not a refusal, so the exit status stays 0.
    EXPECT_EQ(header.exit_code, 0);
    EXPECT_EQ(header.err, "vantrel-cli: " + std::string(MSG_HEADER_INVALID) + "\n");
    EXPECT_EQ(read_bytes(out_)[0], 0x01);
    // The header is part of the sum, so the checksum is recomputed for the changed byte.
    EXPECT_TRUE(block_checksum_valid(read_bytes(out_), 0));
}

TEST_F(CliSet, RefusedEditsWriteNothing) {
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"--field", "EDID Base Block > Manufacturer ID=AB1"}, "Manufacturer ID must be exactly 3 letters"},
        {{"--field", "EDID Base Block > Nowhere=1"}, "no field 'EDID Base Block > Nowhere'"},
        {{"--field", "EDID Base Block > Header=x"},
         "'EDID Base Block > Header' cannot be edited: it is the fixed header that starts every EDID"},
        {{"--byte", "256=00"}, "not one of the 256 bytes"},
        // A byte value is decimal or 0x hex, as an offset is; hex without 0x is no number.
        {{"--byte", "0=256"}, "'256' is not a byte value: give decimal 0 to 255 or hex 0x00 to 0xFF (12 or 0x0C)"},
        {{"--byte", "0=2A"}, "'2A' is not a byte value"},
        {{"--byte", "0=0x100"}, "'0x100' is not a byte value"},
        // A checksum byte takes no value of its own: it would be recomputed at once.
        {{"--byte", "0x7F=0xAA"},
         "Byte 0x007F is the checksum of block 0: it is computed from the block's other bytes, so it cannot be set "
         "by hand."},
        {{"--byte", "255=00"}, "Byte 0x00FF is the checksum of block 1"},
        {{"--add-svd", "16"}, "in the Video Data Block already"},
        {{"--add-svd", "300"}, "is not a VIC"},
        {{"--add-svd", "128"}, "VIC 128 is no CTA-861 video code (1 to 127, 193 to 219)"},
        {{"--field", "CTA-861 Extension Block > Capabilities=junk"}, "Capabilities are the flags as shown"},
        {{"--field", "CTA-861 Extension Block > Capabilities=256"}, "Capabilities byte must be 0-255"},
        {{"--field", MONITOR_NAME + "=ABCDEFGHIJKLMN"}, "Text must be at most 13 characters"},
        {{"--field", "EDID Base Block > Standard Timings > Standard Timing 1=1920x1080@124"},
         "Refresh rate must be 60-123 Hz"},
        {{"--field", "EDID Base Block > Standard Timings > Standard Timing 1=1920x800@75"},
         "Height 800 makes no aspect ratio with width 1920"},
        // Stored as 1920x1080 before, with exit status 0.
        {{"--field", "EDID Base Block > Standard Timings > Standard Timing 1=1927x1080@60"},
         "Width 1927 is not a multiple of 8: a standard timing stores 1920 or 1928"},
        {{"--field", "EDID Base Block > Standard Timings > Standard Timing 1=1920x1079@60"},
         "Height 1079 makes no aspect ratio with width 1920: a standard timing of width 1920 has height 1200 (16:10), "
         "1440 (4:3), 1536 (5:4) or 1080 (16:9)"},
        // EDID 1.4 names weeks 1 to 54; the bytes up to 254 are reserved.
        {{"--field", "EDID Base Block > Manufacture Week=55"}, "Week must be 1-54, 0 for none or 255 for a model year"},
        {{"--field", "EDID Base Block > Manufacture Week=254"},
         "Week must be 1-54, 0 for none or 255 for a model year"},
        {{"--field", "EDID Base Block > Basic Display Parameters > Display Gamma=3.55"}, "Gamma must be 1.00-3.54"},
        {{"--add-dtd", "vic:117"}, "pixel clock 1188.00 MHz does not fit a detailed timing descriptor"},
        {{"--add-dtd", "cvt:1920x1080"}, "is no WIDTHxHEIGHT@HZ"},
        {{"--add-dtd", "vga:640x480@60"}, "no timing method 'vga'"},
        {{"--add-dtd", "h_sync_positive=maybe"}, "h_sync_positive must be yes or no"},
        {{"--delete-svd", "99"}, "no SVD of VIC 99"},
        {{"--add-dtd", "h_active=5000"}, "h_active must be 0 to 4095"},
        {{"--add-dtd", "depth=8"}, "has no field 'depth'"},
        // A block the EDID does not have is named as missing, for every edit that takes --block.
        {{"--block", "2", "--add-svd", "5"}, "no block 2 in the EDID: its last block is 1"},
        {{"--block", "2", "--delete-svd", "16"}, "no block 2 in the EDID: its last block is 1"},
        {{"--block", "2", "--add-dtd", "dmt:0x52"}, "no block 2 in the EDID: its last block is 1"},
        {{"--block", "3", "--delete-dtd", "1"}, "no block 3 in the EDID: its last block is 1"},
        // A timing no display could show, in each form and each direction.
        {{"--edit-dtd", BASE_DTD + "=h_active=0,v_active=0"}, "horizontal active is 0 pixels"},
        {{"--edit-dtd", BASE_DTD + "=v_active=0"}, "vertical active is 0 lines"},
        {{"--edit-dtd", BASE_DTD + "=h_sync_offset=200"},
         "horizontal sync offset 200 plus sync width 32 run past the blanking of 160 pixels"},
        {{"--edit-dtd", BASE_DTD + "=v_sync_offset=40"},
         "vertical sync offset 40 plus sync width 5 run past the blanking of 41 lines"},
        {{"--add-dtd", "h_blank=160,h_sync_offset=200"},
         "horizontal sync offset 200 plus sync width 44 run past the blanking of 160 pixels"},
        {{"--add-dtd", "v_blank=8,v_sync_width=9"}, "vertical sync offset 4 plus sync width 9 run past the blanking"},
        {{"--add-dtd", "h_active=0"}, "horizontal active is 0 pixels"},
        // An empty field list names no timing (it added 1920x1080 before).
        {{"--add-dtd", ""}, "no timing given"},
        {{"--add-dtd", " , "}, "no timing given"},
        {{"--edit-dtd", BASE_DTD + "="}, "no timing given"},
        // The calculator's refusal of an odd interlaced height reaches --add-dtd.
        {{"--add-dtd", "gtf:1920x1081i@30"}, "its height must be even: 1080 or 1082, not 1081"},
        {{"--edit-dtd", MONITOR_NAME + "=cvt:1024x768@60"}, "Monitor Name is not a detailed timing"},
        {{"--edit-dtd", "EDID Base Block > Nowhere=cvt:1024x768@60"}, "no node 'EDID Base Block > Nowhere'"},
        {{"--edit-dtd", BASE_DTD}, "--edit-dtd takes PATH=SPEC"},
        {{"--edit-dtd", BASE_DTD + "=h_active=5000"}, "h_active must be 0 to 4095"},
        {{"--edit-dtd", EXT_DTD_2 + "=vic:117"}, "does not fit a detailed timing descriptor"},
        {{"--delete-data-block", "CTA-861 Extension Block > Data Blocks"}, "is not a data block of a CTA-861 block"},
        {{"--delete-data-block", "CTA-861 Extension Block > Data Blocks > Nothing"}, "no node"},
        // The CTA data block options, each refused in its own words.
        {{"--preset", "force-yuv"}, "no preset 'force-yuv': the presets are force-rgb"},
        {{"--add-data-block", "E3 05 GG"}, "is not hex bytes, the header byte first"},
        {{"--add-data-block", "E3 05 C0"}, "The header byte 0xE3 counts 3 payload bytes, and 2 follow it"},
        {{"--block", "2", "--add-data-block", "E2 00 C0"}, "no block 2 in the EDID"},
        {{"--add-sad", "DTS, 9ch"}, "The channels take 1ch to 8ch"},
        {{"--delete-sad", "CTA-861 Extension Block > Data Blocks > Audio Data Block"},
         "is not a short audio descriptor"},
        {{"--delete-sad", "CTA-861 Extension Block > Data Blocks > Audio Data Block > SAD 1: Linear PCM (LPCM)"},
         "keeps at least one"},
        {{"--ycbcr420-map", "97"}, "VIC 97 is in no video data block of block 1"},
        {{"--ycbcr420-vdb", "97;96"}, "is not a list of video codes"},
        {{"--field",
          "CTA-861 Extension Block > Data Blocks > Vendor-Specific Data Block (HDMI Licensing (HDMI 1.x)) > "
          "Max TMDS Clock=341 MHz"},
         "The maximum TMDS clock takes 0 to 1275 MHz in steps of 5"},
        // The base block's slots: the preferred timing stays a timing, kinds and texts are checked.
        {{"--set-descriptor", BASE_DTD + "=dummy"}, "holds the preferred timing and stays a detailed timing"},
        {{"--set-descriptor", MONITOR_NAME + "=name:fourteen chars"}, "Text must be at most 13 characters"},
        {{"--set-descriptor", MONITOR_NAME + "=unused"}, "'unused' is no descriptor kind: give timing, range-limits"},
        {{"--set-descriptor", MONITOR_NAME + "=dummy:x"}, "dummy takes no text"},
        {{"--set-descriptor", MONITOR_NAME + "=timing:h_active=0"}, "horizontal active is 0 pixels"},
        {{"--set-descriptor", EXT_DTD_2 + "=dummy"}, "is not one of the base block's descriptor slots"},
        {{"--make-preferred", BASE_DTD}, "is the first timing of its block already: the preferred timing"},
        {{"--make-preferred", MONITOR_NAME}, "Monitor Name is not a detailed timing"},
        // The edit before the refused one is not saved either.
        {{"--byte", "0x10=0x2A", "--delete-dtd", "9"}, "no Extension DTD 9"},
    };
    for (const auto& [edits, message] : cases) {
        SCOPED_TRACE(edits.back());
        const CommandResult r = set(edits);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_THAT(r.err, HasSubstr(message));
        EXPECT_FALSE(fs::exists(out_));
    }
}

// A path longer than a quoted piece of text is quoted whole, in the echo of
// the edit and in its refusal: a cut would drop the part where it went wrong.
TEST_F(CliSet, RefusalsQuoteTheWholePath) {
    const std::string hdmi =
        "CTA-861 Extension Block > Data Blocks > Vendor-Specific Data Block (HDMI Licensing (HDMI 1.x))";
    const std::string ext_dtd_9 = "CTA-861 Extension Block > Detailed Timing Descriptors > Extension DTD 9";
    const std::vector<std::tuple<std::string, std::string, std::string>> cases = {
        {"--field", hdmi + " > Max TMDS Clok=300",
         "no field '" + hdmi + " > Max TMDS Clok' (vantrel-cli dump --json shows every path)"},
        {"--edit-dtd", ext_dtd_9 + "=cvt:1024x768@60",
         "no node '" + ext_dtd_9 + "' (vantrel-cli dump --json shows every path)"},
        {"--delete-data-block", hdmi + " > IEEE OUI", hdmi + " > IEEE OUI is not a data block of a CTA-861 block"},
    };
    for (const auto& [option, value, message] : cases) {
        SCOPED_TRACE(value);
        const CommandResult r = set({option, value});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(r.err, "vantrel-cli: " + option + " " + value + ": " + message + "\n");
        EXPECT_FALSE(fs::exists(out_));
    }
}

// A timing outside the range limits goes in as the window adds it, with the
// dialog's warning on stderr, in every form --add-dtd and --edit-dtd take.
TEST_F(CliSet, TimingOutsideTheRangeLimitsIsAddedWithAWarning) {
    const CommandResult r = set({"--add-dtd", "cvt-rb:2560x1080@100"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err,
              "vantrel-cli: --add-dtd cvt-rb:2560x1080@100: warning: Outside the display's range limits: vertical "
              "99.94 Hz above the maximum 75 Hz; horizontal 113.24 kHz above the maximum 90 kHz; pixel clock 308.00 "
              "MHz above the maximum 250.00 MHz\n");
    EXPECT_EQ(read_bytes(out_), expected_after([](EdidData& d) {
                  const EdidField* group = node_at(d, "CTA-861 Extension Block > Detailed Timing Descriptors");
                  ASSERT_TRUE(d.insert_dtd(*group, timing_descriptor(cvt_rb_timing(2560, 1080, 100), 600, 340)));
              }));

    const std::pair<std::vector<std::string>, std::string> forms[] = {
        // The field list was silent before.
        {{"--add-dtd", "clock=300,h_active=100"},
         "vantrel-cli: --add-dtd clock=300,h_active=100: warning: Outside the display's range limits: vertical 701.75 "
         "Hz above the maximum 75 Hz; horizontal 789.47 kHz above the maximum 90 kHz; pixel clock 300.00 MHz above "
         "the maximum 250.00 MHz\n"},
        {{"--edit-dtd", EXT_DTD_2 + "=clock=300"}, "pixel clock 300.00 MHz above the maximum 250.00 MHz\n"},
        {{"--edit-dtd", BASE_DTD + "=dmt:0x52"}, ""},
        {{"--edit-dtd", BASE_DTD + "=cvt:1920x1080@85"}, "vertical 84.88 Hz above the maximum 75 Hz"},
    };
    for (const auto& [edits, warning] : forms) {
        SCOPED_TRACE(edits.back());
        fs::remove(out_);
        const CommandResult w = set(edits);
        ASSERT_EQ(w.exit_code, 0) << w.err;
        if (warning.empty())
            EXPECT_EQ(w.err, "");
        else
            EXPECT_THAT(w.err, HasSubstr(warning));
        EXPECT_TRUE(fs::exists(out_));
    }
}

// An EDID without a CTA-861 block says so, for every edit that looks for one.
TEST_F(CliSet, AnEdidWithoutACtaBlockSaysSo) {
    Bytes base = read_bytes(OFFICE);
    base.resize(128);
    base[126] = 0;
    fix_checksum(base, 0);
    const std::string one_block = temp_.write("one.bin", base);
    const std::vector<std::vector<std::string>> edits = {
        {"--add-dtd", "dmt:0x52"}, {"--add-svd", "16"}, {"--delete-svd", "16"}, {"--delete-dtd", "1"}};
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit[0]);
        const CommandResult r = run_cli({"set", one_block, "--output", out_, edit[0], edit[1]});
        EXPECT_EQ(r.exit_code, 1);
        // A timing's refusal names the option that makes a block for it.
        EXPECT_THAT(r.err, HasSubstr(edit[0] == "--add-dtd" ? ": no CTA-861 block in the EDID (--add-block cta-861 "
                                                              "before --add-dtd adds a CTA-861 block with room)\n"
                                                            : ": no CTA-861 block in the EDID\n"));
        const CommandResult b = run_cli({"set", one_block, "--output", out_, "--block", "1", edit[0], edit[1]});
        EXPECT_EQ(b.exit_code, 1);
        EXPECT_THAT(b.err, HasSubstr(": no block 1 in the EDID: it has the base block only\n"));
        EXPECT_FALSE(fs::exists(out_));
    }
}

// A DisplayID block takes byte edits, with its section's checksum kept
// right, and DTD edits of its own timings; the SVD edits are refused on it
// by name, and nothing is written.
TEST_F(CliSet, DisplayIdBlocksTakeByteEditsButNoCtaEdits) {
    const std::string hmd = (corpus_dir() / "108.bin").string();  // DisplayID in block 1
    for (const auto& edit :
         std::vector<std::vector<std::string>>{{"--add-dtd", "clock=148.5"}, {"--delete-dtd", "1"}}) {
        SCOPED_TRACE(edit[0]);
        EXPECT_EQ(run_cli({"set", hmd, "--output", out_, "--block", "1", edit[0], edit[1]}).exit_code, 0);
        fs::remove(out_);
    }
    const std::vector<std::vector<std::string>> refused = {
        {"--block", "1", "--add-svd", "16"},
        {"--block", "1", "--delete-svd", "16"},
    };
    for (const auto& edits : refused) {
        SCOPED_TRACE(edits[2]);
        std::vector<std::string> args = {"set", hmd, "--output", out_};
        args.insert(args.end(), edits.begin(), edits.end());
        const CommandResult r = run_cli(args);
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_THAT(r.err, HasSubstr("block 1 is a DisplayID Extension Block; SVD edits apply to CTA-861 blocks "
                                     "only, DTD edits to CTA-861 and DisplayID blocks"));
        EXPECT_FALSE(fs::exists(out_));
    }
    const CommandResult none = run_cli({"set", hmd, "--output", out_, "--add-svd", "16"});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_THAT(none.err, HasSubstr("no CTA-861 block in the EDID"));
    EXPECT_FALSE(fs::exists(out_));

    // The section's own checksum is computed like the block's, so it is refused the same way.
    const CommandResult section_sum = run_cli({"set", hmd, "--output", out_, "--byte", "0xDF=00"});
    EXPECT_EQ(section_sum.exit_code, 1);
    EXPECT_THAT(section_sum.err, HasSubstr("Byte 0x00DF is the checksum of the DisplayID section in block 1: it is "
                                           "computed from the section's other bytes"));
    EXPECT_FALSE(fs::exists(out_));

    // A section length moves the section's checksum: never onto data (the
    // first data block's tag, a byte of a timing), and never past the block.
    const std::vector<std::pair<std::string, std::string>> lengths = {
        {"0x82=0",
         "a length of 0 would move the section's checksum from 0x00DF onto 0x0085, which holds the data "
         "block of tag 0x03 at 0x0085, so it cannot be set."},
        {"0x82=5",
         "a length of 5 would move the section's checksum from 0x00DF onto 0x008A, which holds the data "
         "block of tag 0x03 at 0x0085, so it cannot be set."},
        {"0x82=122", "a length of 122 would run the section past the block"},
    };
    for (const auto& [edit, message] : lengths) {
        SCOPED_TRACE(edit);
        const CommandResult r = run_cli({"set", hmd, "--output", out_, "--byte", edit});
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_THAT(r.err, HasSubstr("Byte 0x0082 is the length of the DisplayID section in block 1: " + message));
        EXPECT_FALSE(fs::exists(out_));
    }
    // Over the zeros behind the section it moves: its old place becomes a zero byte.
    const CommandResult longer = run_cli({"set", hmd, "--output", out_, "--byte", "0x82=0x64"});
    ASSERT_EQ(longer.exit_code, 0) << longer.err;
    Bytes expected = read_bytes(hmd);
    expected[0x82] = 0x64;
    expected[0xDF] = 0;
    unsigned sum = 0;
    for (std::size_t i = 0x81; i < 0xE9; ++i) sum += expected[i];
    expected[0xE9] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
    fix_checksum(expected, 1);
    EXPECT_EQ(read_bytes(out_), expected);
    fs::remove(out_);

    const CommandResult byte = run_cli({"set", hmd, "--output", out_, "--byte", "0x90=0x11"});
    ASSERT_EQ(byte.exit_code, 0) << byte.err;
    const Bytes out = read_bytes(out_);
    EXPECT_EQ(out[0x90], 0x11);
    const std::span<const std::uint8_t> block(out.data() + 128, 128);
    EXPECT_TRUE(displayid_section_checksum_valid(block, read_displayid_layout(block)));
    EXPECT_TRUE(block_checksum_valid(out, 128));
    EXPECT_THAT(run_cli({"check", out_}).out, ::testing::Not(HasSubstr("checksum")));
}

TEST_F(CliSet, UsageErrorsAndInPlace) {
    const std::string text = (dir_ / "monitor.txt").string(), xml = (dir_ / "monitor.xml").string();
    fs::copy_file(std::string(VANTREL_SAMPLES_DIR) + "/office27-dp.txt", text);
    fs::copy_file(std::string(VANTREL_SAMPLES_DIR) + "/office27-dp.xml", xml);
    // Other names of the same files: an OUT that is the text FILE itself would get raw bytes over it
    // (a name read as text is refused on its own: CliTools.RawBytesAreNotSavedUnderANameReadAsText).
    fs::create_symlink(text, dir_ / "link.bin");
    fs::create_hard_link(xml, dir_ / "second.bin");
    const std::string other = (dir_ / "other.bin").string();
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"set", OFFICE, "--byte", "0x10=0x2A"},                                  // no output
             {"set", OFFICE, "--byte", "0x10=0x2A", "--output", out_, "--in-place"},  // both
             {"set", OFFICE, "--output", out_},                                       // no edit
             {"set", text, "--byte", "0x10=0x2A", "--output", (dir_ / "." / "link.bin").string()},
             {"set", xml, "--byte", "0x10=0x2A", "--output", (dir_ / "second.bin").string()},
             {"set", OFFICE, "--block", "0", "--add-svd", "4", "--output", out_},
             // An option that takes one value given twice: no last one silently wins.
             {"set", OFFICE, "--byte", "0x10=0x2A", "--output", out_, "--output", other},
             {"set", OFFICE, "--byte", "0x10=0x2A", "--in-place", "--in-place"}}) {
        const CommandResult r = run_cli(args);
        EXPECT_EQ(r.exit_code, 2) << r.err;
        EXPECT_THAT(r.err, HasSubstr("Usage: vantrel-cli"));
        EXPECT_FALSE(fs::exists(out_));
        EXPECT_FALSE(fs::exists(other));
    }
    EXPECT_EQ(read_bytes(text), read_bytes(std::string(VANTREL_SAMPLES_DIR) + "/office27-dp.txt"));
    EXPECT_EQ(read_bytes(xml), read_bytes(std::string(VANTREL_SAMPLES_DIR) + "/office27-dp.xml"));

    const std::string copy = (dir_ / "copy.bin").string();
    fs::copy_file(OFFICE, copy);
    const CommandResult r = run_cli({"set", copy, "--in-place", "--field", MONITOR_NAME + "=DESK 1"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(read_bytes(copy),
              expected_after([](EdidData& d) { ASSERT_TRUE(d.update_field(*node_at(d, MONITOR_NAME), "DESK 1")); }));
}

// FILE and OUT as "-": standard input in, standard output out, and no
// file to write over.
TEST_F(CliSet, DashReadsStandardInputAndWritesStandardOutput) {
    const Bytes office = read_bytes(OFFICE);
    const Bytes expected = expected_after([](EdidData& d) {
        ASSERT_TRUE(d.write_byte(0x10, 0x2A));
        d.recalculate_checksum(0);
    });
    const CommandStreams office_in{.input = std::string(office.begin(), office.end())};
    const CommandResult piped = run_cli({"set", "-", "--byte", "0x10=0x2A", "--output", "-"}, office_in);
    ASSERT_EQ(piped.exit_code, 0) << piped.err;
    EXPECT_EQ(piped.out, std::string(expected.begin(), expected.end()));

    const CommandResult saved = run_cli({"set", "-", "--byte", "0x10=0x2A", "--output", out_}, office_in);
    ASSERT_EQ(saved.exit_code, 0) << saved.err;
    EXPECT_EQ(read_bytes(out_), expected);
    fs::remove(out_);

    // A text FILE may go to stdout: nothing is written over it.
    const CommandResult from_text =
        run_cli({"set", std::string(VANTREL_SAMPLES_DIR) + "/office27-dp.txt", "--byte", "16=42", "--output", "-"});
    ASSERT_EQ(from_text.exit_code, 0) << from_text.err;
    EXPECT_EQ(from_text.out, std::string(expected.begin(), expected.end()));

    const CommandResult in_place = run_cli({"set", "-", "--byte", "0x10=0x2A", "--in-place"}, office_in);
    EXPECT_EQ(in_place.exit_code, 2);
    EXPECT_THAT(in_place.err,
                HasSubstr("vantrel-cli: --in-place needs a FILE to write over: give --output OUT when reading "
                          "standard input"));
    EXPECT_EQ(in_place.out, "");
    EXPECT_FALSE(fs::exists(dir_ / "-"));
}

TEST(CliCheck, FindingsLinesJsonAndExitStatus) {
    // A base-block checksum made wrong: an error, with the value that fixes it.
    Bytes broken = read_bytes(OFFICE);
    // Flipping one bit of byte 127 spoils the sum and touches no other field, so the checksum is
    // the finding to expect.
    broken[127] ^= 0x01;
    const TempDir dir("vantrel-cli-check");
    const std::string bad = dir.write("bad.bin", broken);

    const CommandResult clean = run_cli({"check", OFFICE});
    EXPECT_EQ(clean.exit_code, 0) << clean.out;
    // A file without findings prints no line at all, not even its name.
    EXPECT_EQ(clean.out, "");

    const CommandResult r = run_cli({"check", OFFICE, bad});
    // One file with an error is enough to fail the run, even though the other is clean.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(r.out, HasSubstr(bad + ": error [edid.checksum] 0x007F-0x007F EDID Base Block > Checksum: "));

    const CommandResult json = run_cli({"check", "--json", OFFICE, bad});
    EXPECT_EQ(json.exit_code, 1);
    const Json all = Json::parse(json.out);
    // Unlike the text output, the JSON has an entry for the clean file too, in the order of the
    // arguments and with an empty list.
    ASSERT_EQ(all.size(), 2u);
    EXPECT_EQ(all[0]["file"], OFFICE);
    EXPECT_TRUE(all[0]["findings"].empty());
    const Json& f = all[1]["findings"][0];
    EXPECT_EQ(f["severity"], "error");
    EXPECT_EQ(f["id"], "edid.checksum");
    EXPECT_EQ(f["block"], 0);
    // Offsets are plain numbers in the JSON, 127 for the 0x007F of the text line. First and last
    // are both inclusive, so a single byte has them equal.
    EXPECT_EQ(f["first"], 127);
    EXPECT_EQ(f["last"], 127);
    EXPECT_EQ(f["path"], "EDID Base Block > Checksum");

    // No file and, below, an unknown option are usage errors with status 2, while a file that
    // cannot be opened gives 1 like a finding does.
    EXPECT_EQ(run_cli({"check"}).exit_code, 2);
    EXPECT_EQ(run_cli({"check", "--strict", OFFICE}).exit_code, 2);
    const CommandResult missing = run_cli({"check", (dir.path() / "missing.bin").string()});
    EXPECT_EQ(missing.exit_code, 1);
    EXPECT_THAT(missing.err, HasSubstr("No such file or directory"));
}

}  // namespace
