// Code tables of CTA-861: audio formats, speaker positions and extended
// data block tags (the video codes are among the timing tables).
#include "tables/cta_tables.h"

#include "base/sorted_table.h"

namespace vantrel {

namespace {
template <class Row, std::size_t N>
std::string_view lookup(const std::array<Row, N>& rows, int Row::*key, std::string_view Row::*text, int code) {
    const Row* row = find_row(rows, key, code);
    return row != nullptr ? row->*text : std::string_view();
}
}  // namespace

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
static_assert(keys_ascend(AUDIO_FORMATS, &AudioFormat::code), "AUDIO_FORMATS codes must ascend");

// Speaker allocation data block: the first payload byte, then the
// positions CTA-861 added in the second and third.
constexpr std::array<SpeakerPosition, 20> SPEAKER_POSITIONS = {{
    {1, 0x01, "Front Left / Front Right (FL/FR)"},
    {1, 0x02, "Low Frequency Effects (LFE)"},
    {1, 0x04, "Front Center (FC)"},
    {1, 0x08, "Back Left / Back Right (BL/BR)"},
    {1, 0x10, "Back Center (BC)"},
    {1, 0x20, "Front Left Center / Front Right Center (FLC/FRC)"},
    {1, 0x40, "Rear Left Center / Rear Right Center (RLC/RRC)"},
    {1, 0x80, "Front Left Wide / Front Right Wide (FLW/FRW)"},
    {2, 0x01, "Top Front Left / Top Front Right (TpFL/TpFR)"},
    {2, 0x02, "Top Center (TpC)"},
    {2, 0x04, "Top Front Center (TpFC)"},
    {2, 0x08, "Left Surround / Right Surround (LS/RS)"},
    {2, 0x10, "Low Frequency Effects 2 (LFE2)"},
    {2, 0x20, "Top Back Center (TpBC)"},
    {2, 0x40, "Side Left / Side Right (SiL/SiR)"},
    {2, 0x80, "Top Side Left / Top Side Right (TpSiL/TpSiR)"},
    {3, 0x01, "Top Back Left / Top Back Right (TpBL/TpBR)"},
    {3, 0x02, "Bottom Front Center (BtFC)"},
    {3, 0x04, "Bottom Front Left / Bottom Front Right (BtFL/BtFR)"},
    {3, 0x08, "Top Left Surround / Top Right Surround (TpLS/TpRS)"},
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
static_assert(keys_ascend(EXTENDED_TAGS, &ExtendedTag::tag), "EXTENDED_TAGS codes must ascend");

std::string_view audio_format_name(int code) {
    return lookup(AUDIO_FORMATS, &AudioFormat::code, &AudioFormat::name, code);
}

std::string_view extended_tag_name(int tag) {
    return lookup(EXTENDED_TAGS, &ExtendedTag::tag, &ExtendedTag::name, tag);
}

}  // namespace vantrel
