// CTA-861 extension block layout: the data block collection of bytes 4 to
// d - 1 and the 18-byte descriptor area from d (CTA-861, section 7.5).
#include "layout/cta_layout.h"

#include <algorithm>

#include "base/bit_utils.h"
#include "layout/edid_layout.h"

namespace vantrel {

namespace {

bool all_of_byte(std::span<const std::uint8_t> bytes, std::uint8_t value) {
    return std::all_of(bytes.begin(), bytes.end(), [value](std::uint8_t b) { return b == value; });
}

CtaSlotKind slot_kind(std::span<const std::uint8_t> slot) {
    if (all_of_byte(slot, 0xFF)) return CtaSlotKind::filler;
    if (slot_holds_timing(slot.data())) return CtaSlotKind::timing;
    return slot[3] != 0 ? CtaSlotKind::descriptor : CtaSlotKind::filler;
}

}  // namespace

CtaCollection walk_cta_collection(std::span<const std::uint8_t> block, std::size_t start, std::size_t end) {
    CtaCollection out;
    const std::size_t limit = std::min(block.size(), BLOCK_SIZE);
    for (std::size_t pos = start; pos < end && pos < limit;) {
        const std::uint8_t header = block[pos];
        const CtaDataBlockSpan db{pos, static_cast<int>(bits(header, 7, 5)), bits(header, 4, 0)};
        if (db.end() > end || db.end() > limit) {
            out.overrun = db;
            break;
        }
        out.blocks.push_back(db);
        pos = db.end();
    }
    return out;
}

CtaLayout read_cta_layout(std::span<const std::uint8_t> block) {
    CtaLayout l;
    if (block.size() < BLOCK_SIZE) return l;
    l.tag = block[0];
    l.revision = block[1];
    l.dtd_offset = block[2];
    const std::size_t d = l.dtd_offset;
    l.offset_valid = d == 0 || (d >= 4 && d <= CTA_CHECKSUM_POS);

    l.has_collection = l.tag == CTA_EXTENSION_TAG && d > 4;
    if (l.has_collection) l.collection = walk_cta_collection(block, 4, d);

    l.dtd_area_start = cta_dtd_area_start(l.dtd_offset);
    l.slots_end = l.dtd_area_start;
    l.has_dtd_area = d < CTA_CHECKSUM_POS;
    if (l.has_dtd_area) {
        // An all-zero slot ends the list; later slots are not read.
        for (std::size_t s = l.dtd_area_start; s + CTA_DTD_LENGTH <= CTA_CHECKSUM_POS; s += CTA_DTD_LENGTH) {
            const auto slot = block.subspan(s, CTA_DTD_LENGTH);
            if (all_of_byte(slot, 0)) break;
            l.slots.push_back({s, slot_kind(slot)});
            l.slots_end = s + CTA_DTD_LENGTH;
        }
    }
    return l;
}

const std::vector<CtaDataBlockSpan>& CtaLayout::standard_data_blocks() const {
    static const std::vector<CtaDataBlockSpan> none;
    return offset_valid && revision != 1 ? collection.blocks : none;
}

std::optional<CtaDataBlockSpan> CtaLayout::standard_overrun() const {
    if (!offset_valid || revision == 1) return std::nullopt;
    return collection.overrun;
}

bool CtaLayout::descriptors_readable() const {
    // After a data block that runs past the DTD offset, the bytes from the
    // offset on are read two ways at once: nothing said of them would hold.
    return offset_valid && !standard_overrun();
}

std::optional<std::size_t> CtaLayout::padding_start() const {
    if (!descriptors_readable()) return std::nullopt;
    if (dtd_offset == 0) return 4;
    std::size_t start = slots_end;
    for (const CtaSlot& s : slots)
        if (s.kind == CtaSlotKind::filler) {
            start = s.pos;
            break;
        }
    if (start >= CTA_CHECKSUM_POS) return std::nullopt;
    return start;
}

std::vector<std::size_t> CtaLayout::timing_slots() const {
    std::vector<std::size_t> out;
    if (!descriptors_readable() || dtd_offset == 0) return out;
    for (const CtaSlot& s : slots) {
        if (s.kind == CtaSlotKind::filler) break;
        if (s.kind == CtaSlotKind::timing) out.push_back(s.pos);
    }
    return out;
}

ExtensionCount extension_block_count(std::span<const std::uint8_t> edid) {
    ExtensionCount out;
    out.at = EXTENSION_COUNT_OFFSET;
    if (edid.size() < BLOCK_SIZE) return out;
    out.blocks = edid[EXTENSION_COUNT_OFFSET];
    if (out.blocks == 0 || edid.size() < 2 * BLOCK_SIZE || edid[BLOCK_SIZE] != CTA_EXTENSION_TAG) return out;
    const CtaLayout layout = read_cta_layout(edid.subspan(BLOCK_SIZE, BLOCK_SIZE));
    const auto& blocks = layout.standard_data_blocks();
    if (blocks.empty()) return out;
    const CtaDataBlockSpan& first = blocks.front();
    const std::size_t at = BLOCK_SIZE + first.pos;
    constexpr int EXTENDED = 7;  // the header's tag of every data block with an extended tag
    if (first.tag != EXTENDED || first.length < 2 || edid[at + 1] != EXT_TAG_HF_EEODB || edid[at + 2] == 0) return out;
    out.blocks = edid[at + 2];
    out.at = at + 2;
    return out;
}

}  // namespace vantrel
