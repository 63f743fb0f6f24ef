#pragma once
// Builds the field tree of a 128-byte CTA-861 extension block.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "layout/cta_layout.h"
#include "tables/cta_tables.h"
#include "tree/edid_field.h"

namespace vantrel {

inline constexpr int TAG_AUDIO = 1;
inline constexpr int TAG_VIDEO = 2;
inline constexpr int TAG_VSDB = 3;
inline constexpr int TAG_SPEAKER = 4;
inline constexpr int TAG_VESA_DTC = 5;
inline constexpr int TAG_RESERVED = 6;
inline constexpr int TAG_EXTENDED = 7;

// IEEE OUIs of vendor-specific data blocks.
inline constexpr std::uint32_t OUI_HDMI_LICENSING = 0x000C03;
inline constexpr std::uint32_t OUI_HDMI_FORUM = 0xC45DD8;
// AMD, whose block carries the FreeSync range.
inline constexpr std::uint32_t OUI_AMD = 0x00001A;
// The OUI in the three bytes from `at`, stored least significant byte first.
constexpr std::uint32_t oui_at(std::span<const std::uint8_t> bytes, std::size_t at) {
    return bytes[at] | (std::uint32_t{bytes[at + 1]} << 8) | (std::uint32_t{bytes[at + 2]} << 16);
}

// The nodes the block edits act on, recognised by their kinds, and only in a
// CTA-861 block (in_cta_block).
bool is_video_data_block(const EdidField& n);
bool is_svd(const EdidField& n);  // an "SVD n" of a video data block
bool is_dtd_group(const EdidField& n);
bool is_extension_dtd(const EdidField& n);  // an "Extension DTD n" of the descriptor area
bool is_capabilities(const EdidField& n);
bool is_cta_data_block(const EdidField& n);
bool is_audio_data_block(const EdidField& n);
bool is_sad(
    const EdidField& n);  // a short audio descriptor of an audio data block  // any data block of the collection
// A slot that holds a timing (a non-zero clock): a "Detailed Timing n" of the
// base block's descriptors, or an "Extension DTD n" of a CTA-861 block.
bool is_detailed_timing(const EdidField& n);

// `data` is the whole buffer; the caller guarantees block_offset + 128 <= size
// (std::out_of_range otherwise). Never fails on the content of the block.
FieldPtr parse_cta_extension(std::span<const std::uint8_t> data, std::size_t block_offset);

}  // namespace vantrel
