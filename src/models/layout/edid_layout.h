#pragma once
// Where things stand in an EDID (VESA E-EDID 1.4, section 3), and the tags
// that tell its parts apart: the one place the parsers, the edits, the
// check and the exports take them from.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace vantrel {

// Every block, the base block and each extension, is 128 bytes; its last
// byte is its checksum.
inline constexpr std::size_t BLOCK_SIZE = 128;

// The fixed eight bytes every base block starts with.
inline constexpr std::array<std::uint8_t, 8> EDID_HEADER = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
// Base block: the number of extension blocks that follow it.
inline constexpr std::size_t EXTENSION_COUNT_OFFSET = 126;

// Base block: the structure's version and revision (EDID 1.4 is version 1,
// revision 4).
inline constexpr std::size_t VERSION_OFFSET = 18;
inline constexpr std::size_t REVISION_OFFSET = 19;
// The EDID 1.x revision whose rules the structure follows: 0 to 4 for EDID
// 1.0 to 1.4, a later revision read as 1.4; -1 when the version byte is not
// 1, a structure that follows the rules of no 1.x revision (a version 2
// structure is not 1.4).
constexpr int edid_rules_revision(std::uint8_t version, std::uint8_t revision) {
    return version == 1 ? (revision < 4 ? revision : 4) : -1;
}
// EDID 1.4 or later: what every reader of a 1.4 field asks.
constexpr bool is_edid_1_4(std::uint8_t version, std::uint8_t revision) {
    return edid_rules_revision(version, revision) >= 4;
}
// The same of a base block's bytes, which must hold bytes 18 and 19.
int edid_rules_revision(std::span<const std::uint8_t> base);
bool is_edid_1_4(std::span<const std::uint8_t> base);

// Base block: eight standard timings of two bytes from byte 38, then four
// 18-byte descriptors from byte 54.
inline constexpr std::size_t STANDARD_TIMINGS_START = 38;
inline constexpr std::size_t DESCRIPTORS_START = 54;
inline constexpr std::size_t DESCRIPTOR_LENGTH = 18;
inline constexpr std::size_t DESCRIPTOR_COUNT = 4;

// An 18-byte descriptor slot holds a detailed timing when its pixel clock
// (bytes 0-1) is not zero; otherwise it is a display descriptor.
inline constexpr bool slot_holds_timing(const std::uint8_t* slot) {
    return slot[0] != 0 || slot[1] != 0;
}

// The base block's four descriptor slots, walked once: what each holds, a
// detailed timing or a display descriptor of some tag. The parser, the range
// limits lookup, the check and the block edits all read this.
struct BaseSlot {
    std::size_t pos;   // the slot's first byte in the block
    bool timing;       // a non-zero pixel clock
    std::uint8_t tag;  // byte 3 of a display descriptor; 0 for a timing
};
struct BaseLayout {
    int rules_revision = -1;  // edid_rules_revision of bytes 18 and 19
    bool edid_1_4 = false;
    std::array<BaseSlot, DESCRIPTOR_COUNT> slots{};
    // The first display descriptor of `tag`, or nullptr.
    [[nodiscard]] const BaseSlot* first_display_descriptor(std::uint8_t tag) const;
    // The slot that starts at block position `pos`, or nullptr.
    [[nodiscard]] const BaseSlot* slot_at(std::size_t pos) const;
};
// `base` holds at least the base block's 128 bytes.
BaseLayout read_base_layout(std::span<const std::uint8_t> base);

// A display descriptor (bytes 0-1 zero): its tag in byte 3, its payload
// from byte 5; a text payload is 13 bytes.
inline constexpr std::size_t DESCRIPTOR_PAYLOAD = 5;
inline constexpr std::size_t DESCRIPTOR_TEXT_LENGTH = 13;
// The text of a text payload (monitor name, serial number, free text):
// the bytes up to the first 0x0A, which ends a text shorter than 13 and is
// followed by 0x20 padding. Without a 0x0A, a trailing run of 0x00 is padding
// in its place; blanks are text. The decoder shows exactly these bytes, the
// checker reads the padding after them.
struct DescriptorText {
    std::size_t text_end;  // index of the 0x0A, or of the first padding byte, or 13
    bool terminated;       // a 0x0A ends the text
};
constexpr DescriptorText descriptor_text_layout(std::span<const std::uint8_t> payload) {
    for (std::size_t i = 0; i < payload.size(); ++i)
        if (payload[i] == 0x0A) return {i, true};
    std::size_t end = payload.size();
    while (end > 0 && payload[end - 1] == 0x00) --end;
    return {end, false};
}
inline constexpr std::uint8_t TAG_SERIAL = 0xFF;
inline constexpr std::uint8_t TAG_TEXT = 0xFE;
inline constexpr std::uint8_t TAG_RANGE_LIMITS = 0xFD;
inline constexpr std::uint8_t TAG_NAME = 0xFC;
inline constexpr std::uint8_t TAG_WHITE_POINT = 0xFB;
inline constexpr std::uint8_t TAG_STANDARD_TIMINGS = 0xFA;
inline constexpr std::uint8_t TAG_EST_TIMINGS_III = 0xF7;
inline constexpr std::uint8_t TAG_DUMMY = 0x10;

// Byte 0 of an extension block: its tag, which names its kind.
inline constexpr std::uint8_t CTA_EXTENSION_TAG = 0x02;
inline constexpr std::uint8_t DISPLAYID_EXTENSION_TAG = 0x70;
inline constexpr std::uint8_t BLOCK_MAP_TAG = 0xF0;

// Sum of a block's 128 bytes (or of the bytes present) is 0 mod 256.
bool block_checksum_valid(std::span<const std::uint8_t> data, std::size_t block_start);
// The last byte that makes the full block at `block_start` sum to 0 mod 256.
std::uint8_t checksum_for(std::span<const std::uint8_t> data, std::size_t block_start);

}  // namespace vantrel
