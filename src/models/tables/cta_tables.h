#pragma once
// Code tables of CTA-861: audio formats, speaker positions and extended
// data block tags (the video codes are among the timing tables).

#include <array>
#include <cstdint>
#include <string_view>

namespace vantrel {

struct AudioFormat {
    int code;
    std::string_view name;
};
// Audio format codes 1 to 15 (bits 6-3 of a short audio descriptor's first byte).
extern const std::array<AudioFormat, 15> AUDIO_FORMATS;
// The format's name, or empty when the code is not in the table.
std::string_view audio_format_name(int code);

// One named bit of a flags byte.
struct BitName {
    std::uint8_t mask;
    std::string_view name;
};
// A speaker position: its payload byte (1 to 3) of the speaker allocation
// data block and its bit there.
struct SpeakerPosition {
    std::size_t byte;
    std::uint8_t mask;
    std::string_view name;
};
// Every position the three payload bytes name, byte by byte in bit order.
extern const std::array<SpeakerPosition, 20> SPEAKER_POSITIONS;

struct ExtendedTag {
    int tag;
    std::string_view name;
};
extern const std::array<ExtendedTag, 18> EXTENDED_TAGS;
// The block name of an extended tag, or empty when the tag is not in the table.
std::string_view extended_tag_name(int tag);

}  // namespace vantrel
