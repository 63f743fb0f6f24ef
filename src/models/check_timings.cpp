// Clocks and totals of the established timings (VESA DMT and the Apple and
// IBM modes the bitmap names) and of the CTA-861 video formats.
#include "check_timings.h"

#include "sorted_table.h"

namespace vantrel {

// code, active, interlaced, h total, frame lines, clock kHz, 1000/1001
constexpr std::array<KnownTiming, 17> ESTABLISHED_TIMING_MODES = {{
    {0, 720, 400, false, 900, 449, 28322, false},        // 720x400 @ 70 Hz
    {1, 720, 400, false, 900, 449, 35500, false},        // 720x400 @ 88 Hz
    {2, 640, 480, false, 800, 525, 25175, false},        // 640x480 @ 60 Hz
    {3, 640, 480, false, 864, 525, 30240, false},        // 640x480 @ 67 Hz
    {4, 640, 480, false, 832, 520, 31500, false},        // 640x480 @ 72 Hz
    {5, 640, 480, false, 840, 500, 31500, false},        // 640x480 @ 75 Hz
    {6, 800, 600, false, 1024, 625, 36000, false},       // 800x600 @ 56 Hz
    {7, 800, 600, false, 1056, 628, 40000, false},       // 800x600 @ 60 Hz
    {8, 800, 600, false, 1040, 666, 50000, false},       // 800x600 @ 72 Hz
    {9, 800, 600, false, 1056, 625, 49500, false},       // 800x600 @ 75 Hz
    {10, 832, 624, false, 1152, 667, 57284, false},      // 832x624 @ 75 Hz
    {11, 1024, 768, true, 1264, 817, 44900, false},      // 1024x768 @ 87 Hz interlaced
    {12, 1024, 768, false, 1344, 806, 65000, false},     // 1024x768 @ 60 Hz
    {13, 1024, 768, false, 1328, 806, 75000, false},     // 1024x768 @ 70 Hz
    {14, 1024, 768, false, 1312, 800, 78750, false},     // 1024x768 @ 75 Hz
    {15, 1280, 1024, false, 1688, 1066, 135000, false},  // 1280x1024 @ 75 Hz
    {16, 1152, 870, false, 1456, 915, 100000, false},    // 1152x870 @ 75 Hz
}};
// Seventeen distinct codes that ascend from 0 to 16 can be nothing but 0, 1, 2 and so on, so a
// row's position is also its bit index. The checks on both ends matter as much as the order:
// std::array fills a forgotten row with zeros, which puts code 0 at the back and stops the build.
// Row 11 shows the interlaced case: 44900 / 1264 gives 35.52 kHz, and half of 817 lines is 408.5,
// so the field rate is 86.96 Hz.
static_assert(keys_ascend(ESTABLISHED_TIMING_MODES, &KnownTiming::code) && ESTABLISHED_TIMING_MODES.front().code == 0 &&
                  ESTABLISHED_TIMING_MODES.back().code == 16,
              "ESTABLISHED_TIMING_MODES rows must be the bit indexes 0 to 16");

// Pixel-repeated formats (720(1440)x480i and the like) count the pixels sent.
constexpr std::array<KnownTiming, 52> VIC_TIMINGS = {{
    {1, 640, 480, false, 800, 525, 25200, true},         {2, 720, 480, false, 858, 525, 27027, true},
    {3, 720, 480, false, 858, 525, 27027, true},         {4, 1280, 720, false, 1650, 750, 74250, true},
    {5, 1920, 1080, true, 2200, 1125, 74250, true},      {6, 1440, 480, true, 1716, 525, 27027, true},
    {7, 1440, 480, true, 1716, 525, 27027, true},        {8, 1440, 240, false, 1716, 262, 27027, true},
    {9, 1440, 240, false, 1716, 262, 27027, true},       {10, 2880, 480, true, 3432, 525, 54054, true},
    {11, 2880, 480, true, 3432, 525, 54054, true},       {12, 2880, 240, false, 3432, 262, 54054, true},
    {13, 2880, 240, false, 3432, 262, 54054, true},      {14, 1440, 480, false, 1716, 525, 54054, true},
    {15, 1440, 480, false, 1716, 525, 54054, true},      {16, 1920, 1080, false, 2200, 1125, 148500, true},
    {17, 720, 576, false, 864, 625, 27000, false},       {18, 720, 576, false, 864, 625, 27000, false},
    {19, 1280, 720, false, 1980, 750, 74250, false},     {20, 1920, 1080, true, 2640, 1125, 74250, false},
    {21, 1440, 576, true, 1728, 625, 27000, false},      {22, 1440, 576, true, 1728, 625, 27000, false},
    {31, 1920, 1080, false, 2640, 1125, 148500, false},  {32, 1920, 1080, false, 2750, 1125, 74250, true},
    {33, 1920, 1080, false, 2640, 1125, 74250, false},   {34, 1920, 1080, false, 2200, 1125, 74250, true},
    {39, 1920, 1080, true, 2304, 1250, 72000, false},    {40, 1920, 1080, true, 2640, 1125, 148500, false},
    {41, 1280, 720, false, 1980, 750, 148500, false},    {46, 1920, 1080, true, 2200, 1125, 148500, true},
    {47, 1280, 720, false, 1650, 750, 148500, true},     {60, 1280, 720, false, 3300, 750, 59400, true},
    {61, 1280, 720, false, 3960, 750, 74250, false},     {62, 1280, 720, false, 3300, 750, 74250, true},
    {63, 1920, 1080, false, 2200, 1125, 297000, true},   {64, 1920, 1080, false, 2640, 1125, 297000, false},
    {65, 1280, 720, false, 3300, 750, 59400, true},      {93, 3840, 2160, false, 5500, 2250, 297000, true},
    {94, 3840, 2160, false, 5280, 2250, 297000, false},  {95, 3840, 2160, false, 4400, 2250, 297000, true},
    {96, 3840, 2160, false, 5280, 2250, 594000, false},  {97, 3840, 2160, false, 4400, 2250, 594000, true},
    {98, 4096, 2160, false, 5500, 2250, 297000, true},   {99, 4096, 2160, false, 5280, 2250, 297000, false},
    {100, 4096, 2160, false, 4400, 2250, 297000, true},  {101, 4096, 2160, false, 5280, 2250, 594000, false},
    {102, 4096, 2160, false, 4400, 2250, 594000, true},  {103, 3840, 2160, false, 5500, 2250, 297000, true},
    {104, 3840, 2160, false, 5280, 2250, 297000, false}, {105, 3840, 2160, false, 4400, 2250, 297000, true},
    {106, 3840, 2160, false, 5280, 2250, 594000, false}, {107, 3840, 2160, false, 4400, 2250, 594000, true},
}};
// The codes have gaps, such as 23 to 30, so a row's position says nothing about its code and
// lookups must go by key. A missing row would be zero-filled at the end and break the order here.
// Different codes can carry equal numbers (2 and 3 do), so a timing does not lead back to one
// code. Code 6 works out as 27027 / 1716 = 15.75 kHz, over 262.5 lines a field = 60 Hz.
static_assert(keys_ascend(VIC_TIMINGS, &KnownTiming::code), "VIC_TIMINGS codes must ascend");

// Callers must test for null before they call rates(), since a code in a gap, such as 23, has no
// row. The row belongs to the constant table and is not the caller's to free. Its rates() gives
// the whole-number rate: code 16 yields 148500 / 2200 = 67.5 kHz and, over 1125 lines, 60 Hz. A
// caller that also wants 59.94 Hz has to look at slower_by_1001 and scale by 1000/1001 itself.
const KnownTiming* vic_timing(int vic) {
    return find_row(VIC_TIMINGS, &KnownTiming::code, vic);
}

}  // namespace vantrel
