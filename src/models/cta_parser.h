#pragma once
// Builds the field tree of a 128-byte CTA-861 extension block.

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "edid_model.h"

namespace vantrel {

inline constexpr int TAG_AUDIO = 1;
inline constexpr int TAG_VIDEO = 2;
inline constexpr int TAG_VSDB = 3;
inline constexpr int TAG_SPEAKER = 4;
inline constexpr int TAG_VESA_DTC = 5;
inline constexpr int TAG_RESERVED = 6;
inline constexpr int TAG_EXTENDED = 7;

struct VicEntry {
    int vic;
    std::string_view description;
};
// The 52 known video identification codes, in ascending order.
extern const std::array<VicEntry, 52> VIC_TABLE;
// The table's description of `vic`, or empty when the code is not in it.
std::string_view vic_description(int vic);

struct AudioFormat {
    int code;
    std::string_view name;
};
extern const std::array<AudioFormat, 15> AUDIO_FORMATS;
extern const std::array<std::string_view, 7> SPEAKER_NAMES;

struct ExtendedTag {
    int tag;
    std::string_view name;
};
extern const std::array<ExtendedTag, 16> EXTENDED_TAGS;

// `data` is the whole buffer; the caller guarantees block_offset + 128 <= size.
FieldPtr parse_cta_extension(std::span<const std::uint8_t> data, std::size_t block_offset);

}  // namespace vantrel
