#pragma once
// The layout of a DisplayID extension block, walked once from its bytes:
// the section header, each data block of the section with its byte range,
// where the zero padding begins, and where the section's checksum stands.
// The tree builder, the checker and the byte edits read this.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantrel {

// Positions within the 128-byte block. The section starts at byte 1: version,
// section length, product type (1.x) or primary use case (2.x), extension
// count; its data blocks follow from byte 5, then its checksum.
inline constexpr std::size_t DISPLAYID_SECTION_START = 1;
inline constexpr std::size_t DISPLAYID_PAYLOAD_START = 5;
inline constexpr std::size_t DISPLAYID_HEADER_LENGTH = 3;  // tag, revision, payload length of a data block
// The section's data blocks may take bytes 5 to 125, its checksum 126.
inline constexpr std::size_t DISPLAYID_MAX_SECTION_LENGTH = 121;

struct DisplayIdDataBlockSpan {
    std::size_t pos;  // the tag byte
    std::uint8_t tag;
    std::uint8_t revision;  // the whole byte; bits 2-0 are the revision
    std::size_t length;     // payload bytes
    [[nodiscard]] std::size_t payload() const { return pos + DISPLAYID_HEADER_LENGTH; }
    [[nodiscard]] std::size_t end() const { return payload() + length; }
};

struct DisplayIdLayout {
    std::uint8_t version = 0;        // byte 1: 0x12 is 1.2, 0x20 is 2.0
    std::size_t section_length = 0;  // byte 2
    [[nodiscard]] int major() const { return version >> 4; }

    // Where the data blocks end: 5 + the section length, or the block's
    // checksum byte when the section runs past the block.
    std::size_t payload_end = DISPLAYID_PAYLOAD_START;
    // The section's checksum byte, when it lies before the block's checksum.
    std::optional<std::size_t> checksum_pos;
    [[nodiscard]] bool section_fits() const { return checksum_pos.has_value(); }

    std::vector<DisplayIdDataBlockSpan> data_blocks;
    // A data block whose payload runs past payload_end (or whose header does
    // not fit before it); it ends the walk. Only header bytes before
    // payload_end are read; the others read as 0.
    std::optional<DisplayIdDataBlockSpan> overrun;
    // The section's bytes from here to payload_end are all 0x00.
    std::optional<std::size_t> padding_start;
    // Bytes behind the section's checksum, up to the block's checksum.
    std::optional<std::size_t> trailing_start;
};

// `block` is the block's 128 bytes.
DisplayIdLayout read_displayid_layout(std::span<const std::uint8_t> block);

// The section's own checksum rule: its bytes from 1 to the checksum byte sum
// to 0 modulo 256. The byte that makes them so, for a section that fits.
std::uint8_t displayid_section_checksum(std::span<const std::uint8_t> block, const DisplayIdLayout& layout);
bool displayid_section_checksum_valid(std::span<const std::uint8_t> block, const DisplayIdLayout& layout);

}  // namespace vantrel
