// Code tables of CTA-861: video identification codes, audio formats,
// speaker positions and extended data block tags.
#include "cta_parser.h"
#include "sorted_table.h"

namespace vantrel {

namespace {
// The member pointers choose the key and text columns, so one function serves tables with
// different row types. A code without a row gives an empty view, which callers must tell from a
// name. The views refer to string literals and stay valid for the whole run.
template <class Row, std::size_t N>
std::string_view lookup(const std::array<Row, N>& rows, int Row::*key, std::string_view Row::*text, int code) {
    const Row* row = find_row(rows, key, code);
    return row != nullptr ? row->*text : std::string_view();
}
}  // namespace

// CTA-861 video identification codes (the formats this program names).
constexpr std::array<VicEntry, 52> VIC_TABLE = {{
    {1, "640x480p @ 59.94/60 Hz 4:3"},
    {2, "720x480p @ 59.94/60 Hz 4:3"},
    {3, "720x480p @ 59.94/60 Hz 16:9"},
    {4, "1280x720p @ 59.94/60 Hz 16:9"},
    {5, "1920x1080i @ 59.94/60 Hz 16:9"},
    {6, "720(1440)x480i @ 59.94/60 Hz 4:3"},
    {7, "720(1440)x480i @ 59.94/60 Hz 16:9"},
    {8, "720(1440)x240p @ 59.94/60 Hz 4:3"},
    {9, "720(1440)x240p @ 59.94/60 Hz 16:9"},
    {10, "2880x480i @ 59.94/60 Hz 4:3"},
    {11, "2880x480i @ 59.94/60 Hz 16:9"},
    {12, "2880x240p @ 59.94/60 Hz 4:3"},
    {13, "2880x240p @ 59.94/60 Hz 16:9"},
    {14, "1440x480p @ 59.94/60 Hz 4:3"},
    {15, "1440x480p @ 59.94/60 Hz 16:9"},
    {16, "1920x1080p @ 59.94/60 Hz 16:9"},
    {17, "720x576p @ 50 Hz 4:3"},
    {18, "720x576p @ 50 Hz 16:9"},
    {19, "1280x720p @ 50 Hz 16:9"},
    {20, "1920x1080i @ 50 Hz 16:9"},
    {21, "720(1440)x576i @ 50 Hz 4:3"},
    {22, "720(1440)x576i @ 50 Hz 16:9"},
    {31, "1920x1080p @ 50 Hz 16:9"},
    {32, "1920x1080p @ 23.98/24 Hz 16:9"},
    {33, "1920x1080p @ 25 Hz 16:9"},
    {34, "1920x1080p @ 29.97/30 Hz 16:9"},
    {39, "1920x1080i @ 50 Hz 16:9 (reduced blanking)"},
    {40, "1920x1080i @ 100 Hz 16:9"},
    {41, "1280x720p @ 100 Hz 16:9"},
    {46, "1920x1080i @ 119.88/120 Hz 16:9"},
    {47, "1280x720p @ 119.88/120 Hz 16:9"},
    {60, "1280x720p @ 23.98/24 Hz 16:9"},
    {61, "1280x720p @ 25 Hz 16:9"},
    {62, "1280x720p @ 29.97/30 Hz 16:9"},
    {63, "1920x1080p @ 119.88/120 Hz 16:9"},
    {64, "1920x1080p @ 100 Hz 16:9"},
    {65, "1280x720p @ 23.98/24 Hz 64:27"},
    {93, "3840x2160p @ 23.98/24 Hz 16:9"},
    {94, "3840x2160p @ 25 Hz 16:9"},
    {95, "3840x2160p @ 29.97/30 Hz 16:9"},
    {96, "3840x2160p @ 50 Hz 16:9"},
    {97, "3840x2160p @ 59.94/60 Hz 16:9"},
    {98, "4096x2160p @ 23.98/24 Hz 256:135"},
    {99, "4096x2160p @ 25 Hz 256:135"},
    {100, "4096x2160p @ 29.97/30 Hz 256:135"},
    {101, "4096x2160p @ 50 Hz 256:135"},
    {102, "4096x2160p @ 59.94/60 Hz 256:135"},
    {103, "3840x2160p @ 23.98/24 Hz 64:27"},
    {104, "3840x2160p @ 25 Hz 64:27"},
    {105, "3840x2160p @ 29.97/30 Hz 64:27"},
    {106, "3840x2160p @ 50 Hz 64:27"},
    {107, "3840x2160p @ 59.94/60 Hz 64:27"},
}};
static_assert(keys_ascend(VIC_TABLE, &VicEntry::vic), "VIC_TABLE codes must ascend");
static_assert(VIC_TABLE.front().vic >= 1 && VIC_TABLE.back().vic <= 127);

// CTA-861 audio format codes of a short audio descriptor.
constexpr std::array<AudioFormat, 15> AUDIO_FORMATS = {{
    {1, "Linear PCM (LPCM)"},
    {2, "AC-3"},
    {3, "MPEG-1 (Layers 1 & 2)"},
    {4, "MP3"},
    {5, "MPEG2"},
    {6, "AAC LC"},
    {7, "DTS"},
    {8, "ATRAC"},
    {9, "One Bit Audio (DSD)"},
    {10, "Enhanced AC-3 (Dolby Digital Plus)"},
    {11, "DTS-HD"},
    {12, "MAT (Dolby TrueHD)"},
    {13, "DST"},
    {14, "WMA Pro"},
    {15, "Extension (see ext type code)"},
}};
// Checked at compile time because the lookup relies on key order; a misplaced row stops the build
// instead of going unfound. The array size is repeated in the extern declaration in cta_parser.h,
// so a new row changes both.
static_assert(keys_ascend(AUDIO_FORMATS, &AudioFormat::code), "AUDIO_FORMATS codes must ascend");

// Speaker allocation data block, first payload byte.
constexpr std::array<BitName, 7> SPEAKER_NAMES = {{
    {0x01, "Front Left / Front Right (FL/FR)"},
    {0x02, "Low Frequency Effects (LFE)"},
    {0x04, "Front Center (FC)"},
    {0x08, "Back Left / Back Right (BL/BR)"},
    {0x10, "Back Center (BC)"},
    {0x20, "Front Left Center / Front Right Center (FLC/FRC)"},
    {0x40, "Rear Left Center / Rear Right Center (RLC/RRC)"},
}};

// Extended tag codes of data blocks with tag 7.
constexpr std::array<ExtendedTag, 18> EXTENDED_TAGS = {{
    {0, "Video Capability Data Block"},
    {1, "Vendor-Specific Video Data Block"},
    {2, "VESA Display Device Data Block"},
    {3, "VESA Video Timing Block Extension"},
    {4, "Reserved for HDMI Video Data Block"},
    {5, "Colorimetry Data Block"},
    {6, "HDR Static Metadata Data Block"},
    {7, "HDR Dynamic Metadata Data Block"},
    {13, "Video Format Preference Data Block"},
    {14, "YCbCr 4:2:0 Video Data Block"},
    {15, "YCbCr 4:2:0 Capability Map Data Block"},
    {17, "Vendor-Specific Audio Data Block"},
    {18, "HDMI Audio Data Block"},
    {19, "Room Configuration Data Block"},
    {20, "Speaker Location Data Block"},
    {32, "InfoFrame Data Block"},
    {0x78, "HDMI Forum EDID Extension Override Data Block"},
    {0x79, "HDMI Forum Sink Capability Data Block"},
}};
// Decimal and hexadecimal codes are mixed, but the order is numeric: 32 is followed by 0x78 (120)
// and 0x79 (121). A row for 16 would have to go between 15 and 17.
static_assert(keys_ascend(EXTENDED_TAGS, &ExtendedTag::tag), "EXTENDED_TAGS codes must ascend");

namespace {
// The table by code, for the one lookup per short video descriptor.
constexpr std::array<std::string_view, 128> VIC_BY_CODE = [] {
    std::array<std::string_view, 128> by_code{};
    for (const VicEntry& e : VIC_TABLE) by_code[static_cast<std::size_t>(e.vic)] = e.description;
    return by_code;
}();
}  // namespace

std::string_view vic_description(int vic) {
    return vic >= 0 && vic < static_cast<int>(VIC_BY_CODE.size()) ? VIC_BY_CODE[static_cast<std::size_t>(vic)]
                                                                  : std::string_view();
}

// Code 0 and codes above 15 have no row and give an empty name.
std::string_view audio_format_name(int code) {
    return lookup(AUDIO_FORMATS, &AudioFormat::code, &AudioFormat::name, code);
}

// The tags have gaps: 13 gives "Video Format Preference Data Block", while 8 to 12, 16 and 21 to
// 31 give an empty name.
std::string_view extended_tag_name(int tag) {
    return lookup(EXTENDED_TAGS, &ExtendedTag::tag, &ExtendedTag::name, tag);
}

}  // namespace vantrel
