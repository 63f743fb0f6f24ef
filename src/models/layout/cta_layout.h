#pragma once
// The layout of a CTA-861 extension block, walked once from its bytes: where
// each data block of the collection starts and ends, which 18-byte slots of
// the descriptor area are in use and what they hold, and where the padding
// begins. The tree builder, the checker and the block edits all read this;
// none of them walks the block on its own.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace vantrel {

inline constexpr std::size_t CTA_DTD_LENGTH = 18;
inline constexpr std::size_t CTA_CHECKSUM_POS = 127;

// The descriptor area starts at the DTD offset of byte 2, or at byte 4 when
// the offset is below 4 (it never starts inside the header).
constexpr std::size_t cta_dtd_area_start(std::uint8_t dtd_offset) {
    return dtd_offset < 4 ? 4 : dtd_offset;
}

// One data block of a collection; positions count from the start of the
// 128-byte block that holds it.
struct CtaDataBlockSpan {
    std::size_t pos;     // the header byte
    int tag;             // bits 7-5 of the header
    std::size_t length;  // payload bytes, bits 4-0 of the header
    [[nodiscard]] std::size_t end() const { return pos + 1 + length; }
};

// The data blocks of a collection from `start` up to `end`, as far as they
// lie whole before `end` and the block's last byte; a block that would run
// past either ends the walk and is `overrun`.
struct CtaCollection {
    std::vector<CtaDataBlockSpan> blocks;
    std::optional<CtaDataBlockSpan> overrun;
};
CtaCollection walk_cta_collection(std::span<const std::uint8_t> block, std::size_t start, std::size_t end);

// What an 18-byte slot of the descriptor area holds.
enum class CtaSlotKind {
    timing,      // a non-zero pixel clock
    descriptor,  // no clock, a tag in byte 3: a display descriptor (a dummy, a serial number)
    filler,      // all 0xFF (unwritten memory), or no clock and no tag but other bytes set
};

struct CtaSlot {
    std::size_t pos;
    CtaSlotKind kind;
};

struct CtaLayout {
    std::uint8_t tag = 0;
    std::uint8_t revision = 0;
    std::uint8_t dtd_offset = 0;  // byte 2, d

    // The collection of bytes 4 to d - 1, walked when the tag is 0x02 and d
    // is above 4 (as far as the block's end when d runs past it).
    bool has_collection = false;
    CtaCollection collection;

    // The descriptor area when d is below 127: its slots from
    // cta_dtd_area_start(d), each listed until the first all-zero slot.
    bool has_dtd_area = false;
    std::size_t dtd_area_start = 4;
    std::vector<CtaSlot> slots;
    // Position just behind the last listed slot (the first free slot, or
    // the end of the area).
    std::size_t slots_end = 4;

    // --- The standard's reading, which the checker takes.
    // d is 0 (no data blocks, no descriptors) or 4 to 127.
    bool offset_valid = false;
    // The collection as the standard reads it: none in revision 1 or
    // under an invalid offset.
    [[nodiscard]] const std::vector<CtaDataBlockSpan>& standard_data_blocks() const;
    [[nodiscard]] std::optional<CtaDataBlockSpan> standard_overrun() const;
    // The descriptor area means anything only under a valid offset and
    // without a data block running into it.
    [[nodiscard]] bool descriptors_readable() const;
    // The slots that hold timings: those before the padding.
    [[nodiscard]] std::vector<std::size_t> timing_slots() const;
    // Where the zero padding before the checksum starts: at byte 4 when d
    // is 0, else at the first filler or free slot; none when the slots
    // reach the checksum or the area is not readable.
    [[nodiscard]] std::optional<std::size_t> padding_start() const;
};

// `block` is the block's 128 bytes.
CtaLayout read_cta_layout(std::span<const std::uint8_t> block);

// The extended tag of an HDMI Forum EDID Extension Override Data Block
// (HF-EEODB, CTA-861-H): its payload byte after the tag counts the EDID's
// extension blocks, for EDIDs of more blocks than byte 126 may say.
inline constexpr std::uint8_t EXT_TAG_HF_EEODB = 0x78;

// How many extension blocks the EDID has, by the one rule every reader
// takes (the load, the summary, the status bar, the check, every command):
// byte 126 of the base block, unless block 1 is announced, present in full,
// a CTA-861 block, and the first data block of its collection is an
// HF-EEODB; then the HF-EEODB's count, from 1 on (a count of 0 would leave
// out the block that holds it), stands for byte 126.
struct ExtensionCount {
    std::size_t blocks = 0;
    std::size_t at = 126;  // the byte that gives the count
    [[nodiscard]] bool overridden() const { return at != 126; }
};
// `edid` is the whole buffer; one shorter than the base block has no extensions.
ExtensionCount extension_block_count(std::span<const std::uint8_t> edid);

}  // namespace vantrel
