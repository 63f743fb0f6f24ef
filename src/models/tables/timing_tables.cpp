// The timing tables: VESA DMT modes, CTA-861 video codes, HDMI VICs and the
// established timings. Numbers are active, front porch, sync, back porch in
// each direction (lines of one field for an interlaced timing), the pixel
// clock in kHz and the sync polarities.
#include "tables/timing_tables.h"

#include <array>

#include "base/sorted_table.h"

namespace vantrel {

namespace {

struct Polarity {
    bool h_positive, v_positive;
};
constexpr Polarity PP{true, true}, PN{true, false}, NP{false, true}, NN{false, false};

constexpr VideoTiming prog(int ha, int hf, int hs, int hb, int va, int vf, int vs, int vb, double clock_khz,
                           Polarity pol) {
    return {ha, hf, hs, hb, va, vf, vs, vb, false, pol.h_positive, pol.v_positive, clock_khz};
}
// Vertical numbers of one field.
constexpr VideoTiming intl(int ha, int hf, int hs, int hb, int va, int vf, int vs, int vb, double clock_khz,
                           Polarity pol) {
    return {ha, hf, hs, hb, va, vf, vs, vb, true, pol.h_positive, pol.v_positive, clock_khz};
}

// VESA DMT 1.0 rev 13. Borders, where DMT gives them (640x480 at 60 and
// 72 Hz), are counted in the porches, as a detailed timing without borders
// carries them.
constexpr std::array<DmtMode, 88> DMT_MODES = {{
    {0x01, "640x350 @ 85 Hz", prog(640, 32, 64, 96, 350, 32, 3, 60, 31500, PN)},
    {0x02, "640x400 @ 85 Hz", prog(640, 32, 64, 96, 400, 1, 3, 41, 31500, NP)},
    {0x03, "720x400 @ 85 Hz", prog(720, 36, 72, 108, 400, 1, 3, 42, 35500, NP)},
    {0x04, "640x480 @ 60 Hz", prog(640, 16, 96, 48, 480, 10, 2, 33, 25175, NN)},
    {0x05, "640x480 @ 72 Hz", prog(640, 24, 40, 128, 480, 9, 3, 28, 31500, NN)},
    {0x06, "640x480 @ 75 Hz", prog(640, 16, 64, 120, 480, 1, 3, 16, 31500, NN)},
    {0x07, "640x480 @ 85 Hz", prog(640, 56, 56, 80, 480, 1, 3, 25, 36000, NN)},
    {0x08, "800x600 @ 56 Hz", prog(800, 24, 72, 128, 600, 1, 2, 22, 36000, PP)},
    {0x09, "800x600 @ 60 Hz", prog(800, 40, 128, 88, 600, 1, 4, 23, 40000, PP)},
    {0x0A, "800x600 @ 72 Hz", prog(800, 56, 120, 64, 600, 37, 6, 23, 50000, PP)},
    {0x0B, "800x600 @ 75 Hz", prog(800, 16, 80, 160, 600, 1, 3, 21, 49500, PP)},
    {0x0C, "800x600 @ 85 Hz", prog(800, 32, 64, 152, 600, 1, 3, 27, 56250, PP)},
    {0x0D, "800x600 @ 120 Hz (reduced blanking)", prog(800, 48, 32, 80, 600, 3, 4, 29, 73250, PN)},
    {0x0E, "848x480 @ 60 Hz", prog(848, 16, 112, 112, 480, 6, 8, 23, 33750, PP)},
    {0x0F, "1024x768 @ 43 Hz interlaced", intl(1024, 8, 176, 56, 384, 0, 4, 20, 44900, PP)},
    {0x10, "1024x768 @ 60 Hz", prog(1024, 24, 136, 160, 768, 3, 6, 29, 65000, NN)},
    {0x11, "1024x768 @ 70 Hz", prog(1024, 24, 136, 144, 768, 3, 6, 29, 75000, NN)},
    {0x12, "1024x768 @ 75 Hz", prog(1024, 16, 96, 176, 768, 1, 3, 28, 78750, PP)},
    {0x13, "1024x768 @ 85 Hz", prog(1024, 48, 96, 208, 768, 1, 3, 36, 94500, PP)},
    {0x14, "1024x768 @ 120 Hz (reduced blanking)", prog(1024, 48, 32, 80, 768, 3, 4, 38, 115500, PN)},
    {0x15, "1152x864 @ 75 Hz", prog(1152, 64, 128, 256, 864, 1, 3, 32, 108000, PP)},
    {0x16, "1280x768 @ 60 Hz (reduced blanking)", prog(1280, 48, 32, 80, 768, 3, 7, 12, 68250, PN)},
    {0x17, "1280x768 @ 60 Hz", prog(1280, 64, 128, 192, 768, 3, 7, 20, 79500, NP)},
    {0x18, "1280x768 @ 75 Hz", prog(1280, 80, 128, 208, 768, 3, 7, 27, 102250, NP)},
    {0x19, "1280x768 @ 85 Hz", prog(1280, 80, 136, 216, 768, 3, 7, 31, 117500, NP)},
    {0x1A, "1280x768 @ 120 Hz (reduced blanking)", prog(1280, 48, 32, 80, 768, 3, 7, 35, 140250, PN)},
    {0x1B, "1280x800 @ 60 Hz (reduced blanking)", prog(1280, 48, 32, 80, 800, 3, 6, 14, 71000, PN)},
    {0x1C, "1280x800 @ 60 Hz", prog(1280, 72, 128, 200, 800, 3, 6, 22, 83500, NP)},
    {0x1D, "1280x800 @ 75 Hz", prog(1280, 80, 128, 208, 800, 3, 6, 29, 106500, NP)},
    {0x1E, "1280x800 @ 85 Hz", prog(1280, 80, 136, 216, 800, 3, 6, 34, 122500, NP)},
    {0x1F, "1280x800 @ 120 Hz (reduced blanking)", prog(1280, 48, 32, 80, 800, 3, 6, 38, 146250, PN)},
    {0x20, "1280x960 @ 60 Hz", prog(1280, 96, 112, 312, 960, 1, 3, 36, 108000, PP)},
    {0x21, "1280x960 @ 85 Hz", prog(1280, 64, 160, 224, 960, 1, 3, 47, 148500, PP)},
    {0x22, "1280x960 @ 120 Hz (reduced blanking)", prog(1280, 48, 32, 80, 960, 3, 4, 50, 175500, PN)},
    {0x23, "1280x1024 @ 60 Hz", prog(1280, 48, 112, 248, 1024, 1, 3, 38, 108000, PP)},
    {0x24, "1280x1024 @ 75 Hz", prog(1280, 16, 144, 248, 1024, 1, 3, 38, 135000, PP)},
    {0x25, "1280x1024 @ 85 Hz", prog(1280, 64, 160, 224, 1024, 1, 3, 44, 157500, PP)},
    {0x26, "1280x1024 @ 120 Hz (reduced blanking)", prog(1280, 48, 32, 80, 1024, 3, 7, 50, 187250, PN)},
    {0x27, "1360x768 @ 60 Hz", prog(1360, 64, 112, 256, 768, 3, 6, 18, 85500, PP)},
    {0x28, "1360x768 @ 120 Hz (reduced blanking)", prog(1360, 48, 32, 80, 768, 3, 5, 37, 148250, PN)},
    {0x29, "1400x1050 @ 60 Hz (reduced blanking)", prog(1400, 48, 32, 80, 1050, 3, 4, 23, 101000, PN)},
    {0x2A, "1400x1050 @ 60 Hz", prog(1400, 88, 144, 232, 1050, 3, 4, 32, 121750, NP)},
    {0x2B, "1400x1050 @ 75 Hz", prog(1400, 104, 144, 248, 1050, 3, 4, 42, 156000, NP)},
    {0x2C, "1400x1050 @ 85 Hz", prog(1400, 104, 152, 256, 1050, 3, 4, 48, 179500, NP)},
    {0x2D, "1400x1050 @ 120 Hz (reduced blanking)", prog(1400, 48, 32, 80, 1050, 3, 4, 55, 208000, PN)},
    {0x2E, "1440x900 @ 60 Hz (reduced blanking)", prog(1440, 48, 32, 80, 900, 3, 6, 17, 88750, PN)},
    {0x2F, "1440x900 @ 60 Hz", prog(1440, 80, 152, 232, 900, 3, 6, 25, 106500, NP)},
    {0x30, "1440x900 @ 75 Hz", prog(1440, 96, 152, 248, 900, 3, 6, 33, 136750, NP)},
    {0x31, "1440x900 @ 85 Hz", prog(1440, 104, 152, 256, 900, 3, 6, 39, 157000, NP)},
    {0x32, "1440x900 @ 120 Hz (reduced blanking)", prog(1440, 48, 32, 80, 900, 3, 6, 44, 182750, PN)},
    {0x33, "1600x1200 @ 60 Hz", prog(1600, 64, 192, 304, 1200, 1, 3, 46, 162000, PP)},
    {0x34, "1600x1200 @ 65 Hz", prog(1600, 64, 192, 304, 1200, 1, 3, 46, 175500, PP)},
    {0x35, "1600x1200 @ 70 Hz", prog(1600, 64, 192, 304, 1200, 1, 3, 46, 189000, PP)},
    {0x36, "1600x1200 @ 75 Hz", prog(1600, 64, 192, 304, 1200, 1, 3, 46, 202500, PP)},
    {0x37, "1600x1200 @ 85 Hz", prog(1600, 64, 192, 304, 1200, 1, 3, 46, 229500, PP)},
    {0x38, "1600x1200 @ 120 Hz (reduced blanking)", prog(1600, 48, 32, 80, 1200, 3, 4, 64, 268250, PN)},
    {0x39, "1680x1050 @ 60 Hz (reduced blanking)", prog(1680, 48, 32, 80, 1050, 3, 6, 21, 119000, PN)},
    {0x3A, "1680x1050 @ 60 Hz", prog(1680, 104, 176, 280, 1050, 3, 6, 30, 146250, NP)},
    {0x3B, "1680x1050 @ 75 Hz", prog(1680, 120, 176, 296, 1050, 3, 6, 40, 187000, NP)},
    {0x3C, "1680x1050 @ 85 Hz", prog(1680, 128, 176, 304, 1050, 3, 6, 46, 214750, NP)},
    {0x3D, "1680x1050 @ 120 Hz (reduced blanking)", prog(1680, 48, 32, 80, 1050, 3, 6, 53, 245500, PN)},
    {0x3E, "1792x1344 @ 60 Hz", prog(1792, 128, 200, 328, 1344, 1, 3, 46, 204750, NP)},
    {0x3F, "1792x1344 @ 75 Hz", prog(1792, 96, 216, 352, 1344, 1, 3, 69, 261000, NP)},
    {0x40, "1792x1344 @ 120 Hz (reduced blanking)", prog(1792, 48, 32, 80, 1344, 3, 4, 72, 333250, PN)},
    {0x41, "1856x1392 @ 60 Hz", prog(1856, 96, 224, 352, 1392, 1, 3, 43, 218250, NP)},
    {0x42, "1856x1392 @ 75 Hz", prog(1856, 128, 224, 352, 1392, 1, 3, 104, 288000, NP)},
    {0x43, "1856x1392 @ 120 Hz (reduced blanking)", prog(1856, 48, 32, 80, 1392, 3, 4, 75, 356500, PN)},
    {0x44, "1920x1200 @ 60 Hz (reduced blanking)", prog(1920, 48, 32, 80, 1200, 3, 6, 26, 154000, PN)},
    {0x45, "1920x1200 @ 60 Hz", prog(1920, 136, 200, 336, 1200, 3, 6, 36, 193250, NP)},
    {0x46, "1920x1200 @ 75 Hz", prog(1920, 136, 208, 344, 1200, 3, 6, 46, 245250, NP)},
    {0x47, "1920x1200 @ 85 Hz", prog(1920, 144, 208, 352, 1200, 3, 6, 53, 281250, NP)},
    {0x48, "1920x1200 @ 120 Hz (reduced blanking)", prog(1920, 48, 32, 80, 1200, 3, 6, 62, 317000, PN)},
    {0x49, "1920x1440 @ 60 Hz", prog(1920, 128, 208, 344, 1440, 1, 3, 56, 234000, NP)},
    {0x4A, "1920x1440 @ 75 Hz", prog(1920, 144, 224, 352, 1440, 1, 3, 56, 297000, NP)},
    {0x4B, "1920x1440 @ 120 Hz (reduced blanking)", prog(1920, 48, 32, 80, 1440, 3, 4, 78, 380500, PN)},
    {0x4C, "2560x1600 @ 60 Hz (reduced blanking)", prog(2560, 48, 32, 80, 1600, 3, 6, 37, 268500, PN)},
    {0x4D, "2560x1600 @ 60 Hz", prog(2560, 192, 280, 472, 1600, 3, 6, 49, 348500, NP)},
    {0x4E, "2560x1600 @ 75 Hz", prog(2560, 208, 280, 488, 1600, 3, 6, 63, 443250, NP)},
    {0x4F, "2560x1600 @ 85 Hz", prog(2560, 208, 280, 488, 1600, 3, 6, 73, 505250, NP)},
    {0x50, "2560x1600 @ 120 Hz (reduced blanking)", prog(2560, 48, 32, 80, 1600, 3, 6, 85, 552750, PN)},
    {0x51, "1366x768 @ 60 Hz", prog(1366, 70, 143, 213, 768, 3, 3, 24, 85500, PP)},
    {0x52, "1920x1080 @ 60 Hz", prog(1920, 88, 44, 148, 1080, 4, 5, 36, 148500, PP)},
    {0x53, "1600x900 @ 60 Hz (reduced blanking)", prog(1600, 24, 80, 96, 900, 1, 3, 96, 108000, PP)},
    {0x54, "2048x1152 @ 60 Hz (reduced blanking)", prog(2048, 26, 80, 96, 1152, 1, 3, 44, 162000, PP)},
    {0x55, "1280x720 @ 60 Hz", prog(1280, 110, 40, 220, 720, 5, 5, 20, 74250, PP)},
    {0x56, "1366x768 @ 60 Hz (reduced blanking)", prog(1366, 14, 56, 64, 768, 1, 3, 28, 72000, PP)},
    {0x57, "4096x2160 @ 60 Hz (reduced blanking v2)", prog(4096, 8, 32, 40, 2160, 48, 8, 6, 556744, PN)},
    {0x58, "4096x2160 @ 59.94 Hz (reduced blanking v2)", prog(4096, 8, 32, 40, 2160, 48, 8, 6, 556188, PN)},
}};
static_assert(keys_ascend(DMT_MODES, &DmtMode::id) && DMT_MODES.front().id == 0x01 && DMT_MODES.back().id == 0x58,
              "DMT_MODES must hold the IDs 0x01 to 0x58 in order");

// CTA-861 video formats. The clock is the format's own round figure: the
// 480-line formats and 640x480 at 59.94 Hz (27 MHz), the others at the
// whole-number rate (74.25 MHz for 1280x720 at 60 Hz). The 1250-line 1080i
// of code 39 has two fields of 625 lines, where a timing here (as a
// descriptor) counts a half line more in each.
constexpr std::array<CtaVideoFormat, 154> CTA_VIDEO_FORMATS = {{
    {1, "640x480p @ 59.94/60 Hz 4:3", prog(640, 16, 96, 48, 480, 10, 2, 33, 25175, NN), Variant1001::faster},
    {2, "720x480p @ 59.94/60 Hz 4:3", prog(720, 16, 62, 60, 480, 9, 6, 30, 27000, NN), Variant1001::faster},
    {3, "720x480p @ 59.94/60 Hz 16:9", prog(720, 16, 62, 60, 480, 9, 6, 30, 27000, NN), Variant1001::faster},
    {4, "1280x720p @ 59.94/60 Hz 16:9", prog(1280, 110, 40, 220, 720, 5, 5, 20, 74250, PP), Variant1001::slower},
    {5, "1920x1080i @ 59.94/60 Hz 16:9", intl(1920, 88, 44, 148, 540, 2, 5, 15, 74250, PP), Variant1001::slower},
    {6, "720(1440)x480i @ 59.94/60 Hz 4:3", intl(1440, 38, 124, 114, 240, 4, 3, 15, 27000, NN), Variant1001::faster},
    {7, "720(1440)x480i @ 59.94/60 Hz 16:9", intl(1440, 38, 124, 114, 240, 4, 3, 15, 27000, NN), Variant1001::faster},
    {8, "720(1440)x240p @ 59.94/60 Hz 4:3", prog(1440, 38, 124, 114, 240, 4, 3, 15, 27000, NN), Variant1001::faster},
    {9, "720(1440)x240p @ 59.94/60 Hz 16:9", prog(1440, 38, 124, 114, 240, 4, 3, 15, 27000, NN), Variant1001::faster},
    {10, "2880x480i @ 59.94/60 Hz 4:3", intl(2880, 76, 248, 228, 240, 4, 3, 15, 54000, NN), Variant1001::faster},
    {11, "2880x480i @ 59.94/60 Hz 16:9", intl(2880, 76, 248, 228, 240, 4, 3, 15, 54000, NN), Variant1001::faster},
    {12, "2880x240p @ 59.94/60 Hz 4:3", prog(2880, 76, 248, 228, 240, 4, 3, 15, 54000, NN), Variant1001::faster},
    {13, "2880x240p @ 59.94/60 Hz 16:9", prog(2880, 76, 248, 228, 240, 4, 3, 15, 54000, NN), Variant1001::faster},
    {14, "1440x480p @ 59.94/60 Hz 4:3", prog(1440, 32, 124, 120, 480, 9, 6, 30, 54000, NN), Variant1001::faster},
    {15, "1440x480p @ 59.94/60 Hz 16:9", prog(1440, 32, 124, 120, 480, 9, 6, 30, 54000, NN), Variant1001::faster},
    {16, "1920x1080p @ 59.94/60 Hz 16:9", prog(1920, 88, 44, 148, 1080, 4, 5, 36, 148500, PP), Variant1001::slower},
    {17, "720x576p @ 50 Hz 4:3", prog(720, 12, 64, 68, 576, 5, 5, 39, 27000, NN), Variant1001::none},
    {18, "720x576p @ 50 Hz 16:9", prog(720, 12, 64, 68, 576, 5, 5, 39, 27000, NN), Variant1001::none},
    {19, "1280x720p @ 50 Hz 16:9", prog(1280, 440, 40, 220, 720, 5, 5, 20, 74250, PP), Variant1001::none},
    {20, "1920x1080i @ 50 Hz 16:9", intl(1920, 528, 44, 148, 540, 2, 5, 15, 74250, PP), Variant1001::none},
    {21, "720(1440)x576i @ 50 Hz 4:3", intl(1440, 24, 126, 138, 288, 2, 3, 19, 27000, NN), Variant1001::none},
    {22, "720(1440)x576i @ 50 Hz 16:9", intl(1440, 24, 126, 138, 288, 2, 3, 19, 27000, NN), Variant1001::none},
    {23, "720(1440)x288p @ 50 Hz 4:3", prog(1440, 24, 126, 138, 288, 2, 3, 19, 27000, NN), Variant1001::none},
    {24, "720(1440)x288p @ 50 Hz 16:9", prog(1440, 24, 126, 138, 288, 2, 3, 19, 27000, NN), Variant1001::none},
    {25, "2880x576i @ 50 Hz 4:3", intl(2880, 48, 252, 276, 288, 2, 3, 19, 54000, NN), Variant1001::none},
    {26, "2880x576i @ 50 Hz 16:9", intl(2880, 48, 252, 276, 288, 2, 3, 19, 54000, NN), Variant1001::none},
    {27, "2880x288p @ 50 Hz 4:3", prog(2880, 48, 252, 276, 288, 2, 3, 19, 54000, NN), Variant1001::none},
    {28, "2880x288p @ 50 Hz 16:9", prog(2880, 48, 252, 276, 288, 2, 3, 19, 54000, NN), Variant1001::none},
    {29, "1440x576p @ 50 Hz 4:3", prog(1440, 24, 128, 136, 576, 5, 5, 39, 54000, NN), Variant1001::none},
    {30, "1440x576p @ 50 Hz 16:9", prog(1440, 24, 128, 136, 576, 5, 5, 39, 54000, NN), Variant1001::none},
    {31, "1920x1080p @ 50 Hz 16:9", prog(1920, 528, 44, 148, 1080, 4, 5, 36, 148500, PP), Variant1001::none},
    {32, "1920x1080p @ 23.98/24 Hz 16:9", prog(1920, 638, 44, 148, 1080, 4, 5, 36, 74250, PP), Variant1001::slower},
    {33, "1920x1080p @ 25 Hz 16:9", prog(1920, 528, 44, 148, 1080, 4, 5, 36, 74250, PP), Variant1001::none},
    {34, "1920x1080p @ 29.97/30 Hz 16:9", prog(1920, 88, 44, 148, 1080, 4, 5, 36, 74250, PP), Variant1001::slower},
    {35, "2880x480p @ 59.94/60 Hz 4:3", prog(2880, 64, 248, 240, 480, 9, 6, 30, 108000, NN), Variant1001::faster},
    {36, "2880x480p @ 59.94/60 Hz 16:9", prog(2880, 64, 248, 240, 480, 9, 6, 30, 108000, NN), Variant1001::faster},
    {37, "2880x576p @ 50 Hz 4:3", prog(2880, 48, 256, 272, 576, 5, 5, 39, 108000, NN), Variant1001::none},
    {38, "2880x576p @ 50 Hz 16:9", prog(2880, 48, 256, 272, 576, 5, 5, 39, 108000, NN), Variant1001::none},
    {39, "1920x1080i @ 50 Hz 16:9 (reduced blanking)", intl(1920, 32, 168, 184, 540, 23, 5, 57, 72000, PN),
     Variant1001::none},
    {40, "1920x1080i @ 100 Hz 16:9", intl(1920, 528, 44, 148, 540, 2, 5, 15, 148500, PP), Variant1001::none},
    {41, "1280x720p @ 100 Hz 16:9", prog(1280, 440, 40, 220, 720, 5, 5, 20, 148500, PP), Variant1001::none},
    {42, "720x576p @ 100 Hz 4:3", prog(720, 12, 64, 68, 576, 5, 5, 39, 54000, NN), Variant1001::none},
    {43, "720x576p @ 100 Hz 16:9", prog(720, 12, 64, 68, 576, 5, 5, 39, 54000, NN), Variant1001::none},
    {44, "720(1440)x576i @ 100 Hz 4:3", intl(1440, 24, 126, 138, 288, 2, 3, 19, 54000, NN), Variant1001::none},
    {45, "720(1440)x576i @ 100 Hz 16:9", intl(1440, 24, 126, 138, 288, 2, 3, 19, 54000, NN), Variant1001::none},
    {46, "1920x1080i @ 119.88/120 Hz 16:9", intl(1920, 88, 44, 148, 540, 2, 5, 15, 148500, PP), Variant1001::slower},
    {47, "1280x720p @ 119.88/120 Hz 16:9", prog(1280, 110, 40, 220, 720, 5, 5, 20, 148500, PP), Variant1001::slower},
    {48, "720x480p @ 119.88/120 Hz 4:3", prog(720, 16, 62, 60, 480, 9, 6, 30, 54000, NN), Variant1001::faster},
    {49, "720x480p @ 119.88/120 Hz 16:9", prog(720, 16, 62, 60, 480, 9, 6, 30, 54000, NN), Variant1001::faster},
    {50, "720(1440)x480i @ 119.88/120 Hz 4:3", intl(1440, 38, 124, 114, 240, 4, 3, 15, 54000, NN), Variant1001::faster},
    {51, "720(1440)x480i @ 119.88/120 Hz 16:9", intl(1440, 38, 124, 114, 240, 4, 3, 15, 54000, NN),
     Variant1001::faster},
    {52, "720x576p @ 200 Hz 4:3", prog(720, 12, 64, 68, 576, 5, 5, 39, 108000, NN), Variant1001::none},
    {53, "720x576p @ 200 Hz 16:9", prog(720, 12, 64, 68, 576, 5, 5, 39, 108000, NN), Variant1001::none},
    {54, "720(1440)x576i @ 200 Hz 4:3", intl(1440, 24, 126, 138, 288, 2, 3, 19, 108000, NN), Variant1001::none},
    {55, "720(1440)x576i @ 200 Hz 16:9", intl(1440, 24, 126, 138, 288, 2, 3, 19, 108000, NN), Variant1001::none},
    {56, "720x480p @ 239.76/240 Hz 4:3", prog(720, 16, 62, 60, 480, 9, 6, 30, 108000, NN), Variant1001::faster},
    {57, "720x480p @ 239.76/240 Hz 16:9", prog(720, 16, 62, 60, 480, 9, 6, 30, 108000, NN), Variant1001::faster},
    {58, "720(1440)x480i @ 239.76/240 Hz 4:3", intl(1440, 38, 124, 114, 240, 4, 3, 15, 108000, NN),
     Variant1001::faster},
    {59, "720(1440)x480i @ 239.76/240 Hz 16:9", intl(1440, 38, 124, 114, 240, 4, 3, 15, 108000, NN),
     Variant1001::faster},
    {60, "1280x720p @ 23.98/24 Hz 16:9", prog(1280, 1760, 40, 220, 720, 5, 5, 20, 59400, PP), Variant1001::slower},
    {61, "1280x720p @ 25 Hz 16:9", prog(1280, 2420, 40, 220, 720, 5, 5, 20, 74250, PP), Variant1001::none},
    {62, "1280x720p @ 29.97/30 Hz 16:9", prog(1280, 1760, 40, 220, 720, 5, 5, 20, 74250, PP), Variant1001::slower},
    {63, "1920x1080p @ 119.88/120 Hz 16:9", prog(1920, 88, 44, 148, 1080, 4, 5, 36, 297000, PP), Variant1001::slower},
    {64, "1920x1080p @ 100 Hz 16:9", prog(1920, 528, 44, 148, 1080, 4, 5, 36, 297000, PP), Variant1001::none},
    {65, "1280x720p @ 23.98/24 Hz 64:27", prog(1280, 1760, 40, 220, 720, 5, 5, 20, 59400, PP), Variant1001::slower},
    {66, "1280x720p @ 25 Hz 64:27", prog(1280, 2420, 40, 220, 720, 5, 5, 20, 74250, PP), Variant1001::none},
    {67, "1280x720p @ 29.97/30 Hz 64:27", prog(1280, 1760, 40, 220, 720, 5, 5, 20, 74250, PP), Variant1001::slower},
    {68, "1280x720p @ 50 Hz 64:27", prog(1280, 440, 40, 220, 720, 5, 5, 20, 74250, PP), Variant1001::none},
    {69, "1280x720p @ 59.94/60 Hz 64:27", prog(1280, 110, 40, 220, 720, 5, 5, 20, 74250, PP), Variant1001::slower},
    {70, "1280x720p @ 100 Hz 64:27", prog(1280, 440, 40, 220, 720, 5, 5, 20, 148500, PP), Variant1001::none},
    {71, "1280x720p @ 119.88/120 Hz 64:27", prog(1280, 110, 40, 220, 720, 5, 5, 20, 148500, PP), Variant1001::slower},
    {72, "1920x1080p @ 23.98/24 Hz 64:27", prog(1920, 638, 44, 148, 1080, 4, 5, 36, 74250, PP), Variant1001::slower},
    {73, "1920x1080p @ 25 Hz 64:27", prog(1920, 528, 44, 148, 1080, 4, 5, 36, 74250, PP), Variant1001::none},
    {74, "1920x1080p @ 29.97/30 Hz 64:27", prog(1920, 88, 44, 148, 1080, 4, 5, 36, 74250, PP), Variant1001::slower},
    {75, "1920x1080p @ 50 Hz 64:27", prog(1920, 528, 44, 148, 1080, 4, 5, 36, 148500, PP), Variant1001::none},
    {76, "1920x1080p @ 59.94/60 Hz 64:27", prog(1920, 88, 44, 148, 1080, 4, 5, 36, 148500, PP), Variant1001::slower},
    {77, "1920x1080p @ 100 Hz 64:27", prog(1920, 528, 44, 148, 1080, 4, 5, 36, 297000, PP), Variant1001::none},
    {78, "1920x1080p @ 119.88/120 Hz 64:27", prog(1920, 88, 44, 148, 1080, 4, 5, 36, 297000, PP), Variant1001::slower},
    {79, "1680x720p @ 23.98/24 Hz 64:27", prog(1680, 1360, 40, 220, 720, 5, 5, 20, 59400, PP), Variant1001::slower},
    {80, "1680x720p @ 25 Hz 64:27", prog(1680, 1228, 40, 220, 720, 5, 5, 20, 59400, PP), Variant1001::none},
    {81, "1680x720p @ 29.97/30 Hz 64:27", prog(1680, 700, 40, 220, 720, 5, 5, 20, 59400, PP), Variant1001::slower},
    {82, "1680x720p @ 50 Hz 64:27", prog(1680, 260, 40, 220, 720, 5, 5, 20, 82500, PP), Variant1001::none},
    {83, "1680x720p @ 59.94/60 Hz 64:27", prog(1680, 260, 40, 220, 720, 5, 5, 20, 99000, PP), Variant1001::slower},
    {84, "1680x720p @ 100 Hz 64:27", prog(1680, 60, 40, 220, 720, 5, 5, 95, 165000, PP), Variant1001::none},
    {85, "1680x720p @ 119.88/120 Hz 64:27", prog(1680, 60, 40, 220, 720, 5, 5, 95, 198000, PP), Variant1001::slower},
    {86, "2560x1080p @ 23.98/24 Hz 64:27", prog(2560, 998, 44, 148, 1080, 4, 5, 11, 99000, PP), Variant1001::slower},
    {87, "2560x1080p @ 25 Hz 64:27", prog(2560, 448, 44, 148, 1080, 4, 5, 36, 90000, PP), Variant1001::none},
    {88, "2560x1080p @ 29.97/30 Hz 64:27", prog(2560, 768, 44, 148, 1080, 4, 5, 36, 118800, PP), Variant1001::slower},
    {89, "2560x1080p @ 50 Hz 64:27", prog(2560, 548, 44, 148, 1080, 4, 5, 36, 185625, PP), Variant1001::none},
    {90, "2560x1080p @ 59.94/60 Hz 64:27", prog(2560, 248, 44, 148, 1080, 4, 5, 11, 198000, PP), Variant1001::slower},
    {91, "2560x1080p @ 100 Hz 64:27", prog(2560, 218, 44, 148, 1080, 4, 5, 161, 371250, PP), Variant1001::none},
    {92, "2560x1080p @ 119.88/120 Hz 64:27", prog(2560, 548, 44, 148, 1080, 4, 5, 161, 495000, PP),
     Variant1001::slower},
    {93, "3840x2160p @ 23.98/24 Hz 16:9", prog(3840, 1276, 88, 296, 2160, 8, 10, 72, 297000, PP), Variant1001::slower},
    {94, "3840x2160p @ 25 Hz 16:9", prog(3840, 1056, 88, 296, 2160, 8, 10, 72, 297000, PP), Variant1001::none},
    {95, "3840x2160p @ 29.97/30 Hz 16:9", prog(3840, 176, 88, 296, 2160, 8, 10, 72, 297000, PP), Variant1001::slower},
    {96, "3840x2160p @ 50 Hz 16:9", prog(3840, 1056, 88, 296, 2160, 8, 10, 72, 594000, PP), Variant1001::none},
    {97, "3840x2160p @ 59.94/60 Hz 16:9", prog(3840, 176, 88, 296, 2160, 8, 10, 72, 594000, PP), Variant1001::slower},
    {98, "4096x2160p @ 23.98/24 Hz 256:135", prog(4096, 1020, 88, 296, 2160, 8, 10, 72, 297000, PP),
     Variant1001::slower},
    {99, "4096x2160p @ 25 Hz 256:135", prog(4096, 968, 88, 128, 2160, 8, 10, 72, 297000, PP), Variant1001::none},
    {100, "4096x2160p @ 29.97/30 Hz 256:135", prog(4096, 88, 88, 128, 2160, 8, 10, 72, 297000, PP),
     Variant1001::slower},
    {101, "4096x2160p @ 50 Hz 256:135", prog(4096, 968, 88, 128, 2160, 8, 10, 72, 594000, PP), Variant1001::none},
    {102, "4096x2160p @ 59.94/60 Hz 256:135", prog(4096, 88, 88, 128, 2160, 8, 10, 72, 594000, PP),
     Variant1001::slower},
    {103, "3840x2160p @ 23.98/24 Hz 64:27", prog(3840, 1276, 88, 296, 2160, 8, 10, 72, 297000, PP),
     Variant1001::slower},
    {104, "3840x2160p @ 25 Hz 64:27", prog(3840, 1056, 88, 296, 2160, 8, 10, 72, 297000, PP), Variant1001::none},
    {105, "3840x2160p @ 29.97/30 Hz 64:27", prog(3840, 176, 88, 296, 2160, 8, 10, 72, 297000, PP), Variant1001::slower},
    {106, "3840x2160p @ 50 Hz 64:27", prog(3840, 1056, 88, 296, 2160, 8, 10, 72, 594000, PP), Variant1001::none},
    {107, "3840x2160p @ 59.94/60 Hz 64:27", prog(3840, 176, 88, 296, 2160, 8, 10, 72, 594000, PP), Variant1001::slower},
    {108, "1280x720p @ 47.95/48 Hz 16:9", prog(1280, 960, 40, 220, 720, 5, 5, 20, 90000, PP), Variant1001::slower},
    {109, "1280x720p @ 47.95/48 Hz 64:27", prog(1280, 960, 40, 220, 720, 5, 5, 20, 90000, PP), Variant1001::slower},
    {110, "1680x720p @ 47.95/48 Hz 64:27", prog(1680, 810, 40, 220, 720, 5, 5, 20, 99000, PP), Variant1001::slower},
    {111, "1920x1080p @ 47.95/48 Hz 16:9", prog(1920, 638, 44, 148, 1080, 4, 5, 36, 148500, PP), Variant1001::slower},
    {112, "1920x1080p @ 47.95/48 Hz 64:27", prog(1920, 638, 44, 148, 1080, 4, 5, 36, 148500, PP), Variant1001::slower},
    {113, "2560x1080p @ 47.95/48 Hz 64:27", prog(2560, 998, 44, 148, 1080, 4, 5, 11, 198000, PP), Variant1001::slower},
    {114, "3840x2160p @ 47.95/48 Hz 16:9", prog(3840, 1276, 88, 296, 2160, 8, 10, 72, 594000, PP), Variant1001::slower},
    {115, "4096x2160p @ 47.95/48 Hz 256:135", prog(4096, 1020, 88, 296, 2160, 8, 10, 72, 594000, PP),
     Variant1001::slower},
    {116, "3840x2160p @ 47.95/48 Hz 64:27", prog(3840, 1276, 88, 296, 2160, 8, 10, 72, 594000, PP),
     Variant1001::slower},
    {117, "3840x2160p @ 100 Hz 16:9", prog(3840, 1056, 88, 296, 2160, 8, 10, 72, 1188000, PP), Variant1001::none},
    {118, "3840x2160p @ 119.88/120 Hz 16:9", prog(3840, 176, 88, 296, 2160, 8, 10, 72, 1188000, PP),
     Variant1001::slower},
    {119, "3840x2160p @ 100 Hz 64:27", prog(3840, 1056, 88, 296, 2160, 8, 10, 72, 1188000, PP), Variant1001::none},
    {120, "3840x2160p @ 119.88/120 Hz 64:27", prog(3840, 176, 88, 296, 2160, 8, 10, 72, 1188000, PP),
     Variant1001::slower},
    {121, "5120x2160p @ 23.98/24 Hz 64:27", prog(5120, 1996, 88, 296, 2160, 8, 10, 22, 396000, PP),
     Variant1001::slower},
    {122, "5120x2160p @ 25 Hz 64:27", prog(5120, 1696, 88, 296, 2160, 8, 10, 22, 396000, PP), Variant1001::none},
    {123, "5120x2160p @ 29.97/30 Hz 64:27", prog(5120, 664, 88, 128, 2160, 8, 10, 22, 396000, PP), Variant1001::slower},
    {124, "5120x2160p @ 47.95/48 Hz 64:27", prog(5120, 746, 88, 296, 2160, 8, 10, 297, 742500, PP),
     Variant1001::slower},
    {125, "5120x2160p @ 50 Hz 64:27", prog(5120, 1096, 88, 296, 2160, 8, 10, 72, 742500, PP), Variant1001::none},
    {126, "5120x2160p @ 59.94/60 Hz 64:27", prog(5120, 164, 88, 128, 2160, 8, 10, 72, 742500, PP), Variant1001::slower},
    {127, "5120x2160p @ 100 Hz 64:27", prog(5120, 1096, 88, 296, 2160, 8, 10, 72, 1485000, PP), Variant1001::none},
    {193, "5120x2160p @ 119.88/120 Hz 64:27", prog(5120, 164, 88, 128, 2160, 8, 10, 72, 1485000, PP),
     Variant1001::slower},
    {194, "7680x4320p @ 23.98/24 Hz 16:9", prog(7680, 2552, 176, 592, 4320, 16, 20, 144, 1188000, PP),
     Variant1001::slower},
    {195, "7680x4320p @ 25 Hz 16:9", prog(7680, 2352, 176, 592, 4320, 16, 20, 44, 1188000, PP), Variant1001::none},
    {196, "7680x4320p @ 29.97/30 Hz 16:9", prog(7680, 552, 176, 592, 4320, 16, 20, 44, 1188000, PP),
     Variant1001::slower},
    {197, "7680x4320p @ 47.95/48 Hz 16:9", prog(7680, 2552, 176, 592, 4320, 16, 20, 144, 2376000, PP),
     Variant1001::slower},
    {198, "7680x4320p @ 50 Hz 16:9", prog(7680, 2352, 176, 592, 4320, 16, 20, 44, 2376000, PP), Variant1001::none},
    {199, "7680x4320p @ 59.94/60 Hz 16:9", prog(7680, 552, 176, 592, 4320, 16, 20, 44, 2376000, PP),
     Variant1001::slower},
    {200, "7680x4320p @ 100 Hz 16:9", prog(7680, 2112, 176, 592, 4320, 16, 20, 144, 4752000, PP), Variant1001::none},
    {201, "7680x4320p @ 119.88/120 Hz 16:9", prog(7680, 352, 176, 592, 4320, 16, 20, 144, 4752000, PP),
     Variant1001::slower},
    {202, "7680x4320p @ 23.98/24 Hz 64:27", prog(7680, 2552, 176, 592, 4320, 16, 20, 144, 1188000, PP),
     Variant1001::slower},
    {203, "7680x4320p @ 25 Hz 64:27", prog(7680, 2352, 176, 592, 4320, 16, 20, 44, 1188000, PP), Variant1001::none},
    {204, "7680x4320p @ 29.97/30 Hz 64:27", prog(7680, 552, 176, 592, 4320, 16, 20, 44, 1188000, PP),
     Variant1001::slower},
    {205, "7680x4320p @ 47.95/48 Hz 64:27", prog(7680, 2552, 176, 592, 4320, 16, 20, 144, 2376000, PP),
     Variant1001::slower},
    {206, "7680x4320p @ 50 Hz 64:27", prog(7680, 2352, 176, 592, 4320, 16, 20, 44, 2376000, PP), Variant1001::none},
    {207, "7680x4320p @ 59.94/60 Hz 64:27", prog(7680, 552, 176, 592, 4320, 16, 20, 44, 2376000, PP),
     Variant1001::slower},
    {208, "7680x4320p @ 100 Hz 64:27", prog(7680, 2112, 176, 592, 4320, 16, 20, 144, 4752000, PP), Variant1001::none},
    {209, "7680x4320p @ 119.88/120 Hz 64:27", prog(7680, 352, 176, 592, 4320, 16, 20, 144, 4752000, PP),
     Variant1001::slower},
    {210, "10240x4320p @ 23.98/24 Hz 64:27", prog(10240, 1492, 176, 592, 4320, 16, 20, 594, 1485000, PP),
     Variant1001::slower},
    {211, "10240x4320p @ 25 Hz 64:27", prog(10240, 2492, 176, 592, 4320, 16, 20, 44, 1485000, PP), Variant1001::none},
    {212, "10240x4320p @ 29.97/30 Hz 64:27", prog(10240, 288, 176, 296, 4320, 16, 20, 144, 1485000, PP),
     Variant1001::slower},
    {213, "10240x4320p @ 47.95/48 Hz 64:27", prog(10240, 1492, 176, 592, 4320, 16, 20, 594, 2970000, PP),
     Variant1001::slower},
    {214, "10240x4320p @ 50 Hz 64:27", prog(10240, 2492, 176, 592, 4320, 16, 20, 44, 2970000, PP), Variant1001::none},
    {215, "10240x4320p @ 59.94/60 Hz 64:27", prog(10240, 288, 176, 296, 4320, 16, 20, 144, 2970000, PP),
     Variant1001::slower},
    {216, "10240x4320p @ 100 Hz 64:27", prog(10240, 2192, 176, 592, 4320, 16, 20, 144, 5940000, PP), Variant1001::none},
    {217, "10240x4320p @ 119.88/120 Hz 64:27", prog(10240, 288, 176, 296, 4320, 16, 20, 144, 5940000, PP),
     Variant1001::slower},
    {218, "4096x2160p @ 100 Hz 256:135", prog(4096, 800, 88, 296, 2160, 8, 10, 72, 1188000, PP), Variant1001::none},
    {219, "4096x2160p @ 119.88/120 Hz 256:135", prog(4096, 88, 88, 128, 2160, 8, 10, 72, 1188000, PP),
     Variant1001::slower},
}};
static_assert(keys_ascend(CTA_VIDEO_FORMATS, &CtaVideoFormat::vic), "CTA_VIDEO_FORMATS codes must ascend");
static_assert(CTA_VIDEO_FORMATS[126].vic == 127 && CTA_VIDEO_FORMATS[127].vic == 193 &&
                  CTA_VIDEO_FORMATS.back().vic == 219,
              "CTA_VIDEO_FORMATS must hold the codes 1 to 127 and 193 to 219");

constexpr std::array<HdmiVic, 4> HDMI_VICS = {{{1, 95}, {2, 94}, {3, 93}, {4, 98}}};
static_assert(keys_ascend(HDMI_VICS, &HdmiVic::hdmi_vic));

constexpr VideoTiming dmt_timing(int id) {
    for (const DmtMode& m : DMT_MODES)
        if (m.id == id) return m.timing;
    throw "no such DMT mode";  // a compile-time error where a row names a missing mode
}
constexpr EstablishedTiming dmt_row(std::string_view name, int id) {
    return {name, id, dmt_timing(id), Variant1001::none};
}
constexpr EstablishedTiming own_row(std::string_view name, VideoTiming t) {
    return {name, 0, t, Variant1001::none};
}

// The IBM text modes and the Apple modes are no DMT modes.
constexpr std::array<EstablishedTiming, 17> ESTABLISHED_TIMINGS = {{
    own_row("720x400 @ 70 Hz (VGA)", prog(720, 18, 108, 54, 400, 12, 2, 35, 28322, NP)),
    own_row("720x400 @ 88 Hz (XGA)", prog(720, 18, 108, 54, 400, 12, 2, 35, 35500, NP)),
    dmt_row("640x480 @ 60 Hz (VGA)", 0x04),
    own_row("640x480 @ 67 Hz (Apple Macintosh II)", prog(640, 64, 64, 96, 480, 3, 3, 39, 30240, NN)),
    dmt_row("640x480 @ 72 Hz", 0x05),
    dmt_row("640x480 @ 75 Hz", 0x06),
    dmt_row("800x600 @ 56 Hz", 0x08),
    dmt_row("800x600 @ 60 Hz", 0x09),
    dmt_row("800x600 @ 72 Hz", 0x0A),
    dmt_row("800x600 @ 75 Hz", 0x0B),
    own_row("832x624 @ 75 Hz (Apple Macintosh II)", prog(832, 32, 64, 224, 624, 1, 3, 39, 57284, NN)),
    dmt_row("1024x768 @ 87 Hz interlaced (IBM)", 0x0F),
    dmt_row("1024x768 @ 60 Hz", 0x10),
    dmt_row("1024x768 @ 70 Hz", 0x11),
    dmt_row("1024x768 @ 75 Hz", 0x12),
    dmt_row("1280x1024 @ 75 Hz", 0x24),
    own_row("1152x870 @ 75 Hz (Apple Macintosh II)", prog(1152, 32, 128, 144, 870, 3, 3, 39, 100000, NN)),
}};

// The description of each code 0 to 255, for the one lookup per short video descriptor.
constexpr std::array<std::string_view, 256> VIC_DESCRIPTIONS = [] {
    std::array<std::string_view, 256> by_code{};
    for (const CtaVideoFormat& f : CTA_VIDEO_FORMATS) by_code[static_cast<std::size_t>(f.vic)] = f.description;
    return by_code;
}();

}  // namespace

std::span<const DmtMode> dmt_modes() {
    return DMT_MODES;
}
const DmtMode* find_dmt(int id) {
    return find_row(DMT_MODES, &DmtMode::id, id);
}

std::span<const CtaVideoFormat> cta_video_formats() {
    return CTA_VIDEO_FORMATS;
}
const CtaVideoFormat* find_cta_vic(int vic) {
    return find_row(CTA_VIDEO_FORMATS, &CtaVideoFormat::vic, vic);
}
std::string_view vic_description(int vic) {
    return vic >= 0 && vic < static_cast<int>(VIC_DESCRIPTIONS.size()) ? VIC_DESCRIPTIONS[static_cast<std::size_t>(vic)]
                                                                       : std::string_view();
}

std::span<const HdmiVic> hdmi_vics() {
    return HDMI_VICS;
}
const HdmiVic* find_hdmi_vic(int hdmi_vic) {
    return find_row(HDMI_VICS, &HdmiVic::hdmi_vic, hdmi_vic);
}

std::span<const EstablishedTiming> established_timings() {
    return ESTABLISHED_TIMINGS;
}

}  // namespace vantrel
