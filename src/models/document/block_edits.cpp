// Structural edits of a CTA-861 extension block: short video descriptors of a
// video data block, whole data blocks of the collection and detailed timing
// descriptors of the descriptor area, placed by the block's layout. A block
// of another tag is never touched; the one edit of the base block is a
// timing replaced in its descriptor slot.
// The node only says where; everything else is read from the buffer, which
// may have changed since the node's parse, so every position is checked
// against the bytes before anything is written.
#include <algorithm>
#include <optional>

#include "document/cta_edits.h"
#include "document/edid_data.h"
#include "layout/cta_layout.h"
#include "layout/edid_layout.h"
#include "tables/timing_tables.h"

namespace vantrel {

namespace {

constexpr std::size_t LAST_DATA_POS = 126;  // the last byte before the checksum
constexpr unsigned MAX_PAYLOAD = 31;

// The start of the block that holds `offset`, when that block is present in full.
std::optional<std::size_t> full_block_start(const Bytes* raw, std::size_t offset) {
    if (!raw) return std::nullopt;
    const std::size_t start = offset / BLOCK_SIZE * BLOCK_SIZE;
    if (start > raw->size() || raw->size() - start < BLOCK_SIZE) return std::nullopt;
    return start;
}

// The CTA-861 block that holds `offset`, when that block is present in
// full and its tag says it is one: no edit of this file touches another kind.
std::optional<std::size_t> cta_block_start(const Bytes* raw, std::size_t offset) {
    const auto b = full_block_start(raw, offset);
    if (!b || (*raw)[*b] != CTA_EXTENSION_TAG) return std::nullopt;
    return b;
}

// The data block whose header is at block position `h`, when the layout's
// walk of the collection finds one there.
std::optional<CtaDataBlockSpan> data_block_at(const CtaLayout& layout, std::size_t h) {
    for (const CtaDataBlockSpan& db : layout.collection.blocks)
        if (db.pos == h) return db;
    return std::nullopt;
}

void set_payload_length(std::uint8_t& header, unsigned length) {
    header = static_cast<std::uint8_t>((header & 0xE0u) | (length & 0x1Fu));
}

}  // namespace

bool EdidData::insert_svd(const EdidField& vdb_field, int vic, bool native) {
    const std::optional<std::uint8_t> code = svd_byte(vic, native);
    if (!code) return false;
    const auto b = cta_block_start(raw.get(), vdb_field.byte_offset);
    if (!b) return false;
    std::uint8_t* block = raw->data() + *b;
    const CtaLayout layout = read_cta_layout(std::span<const std::uint8_t>(block, BLOCK_SIZE));
    const auto vdb = data_block_at(layout, vdb_field.byte_offset - *b);
    if (!vdb || vdb->length >= MAX_PAYLOAD) return false;

    // Room: the move gives up byte 126, so it must be a free zero byte.
    const std::uint8_t d = block[2];
    if (d > LAST_DATA_POS || block[LAST_DATA_POS] != 0) return false;
    // A descriptor in the last slot ends at byte 126; its zero last byte is not room.
    if (!layout.slots.empty() && layout.slots_end == CTA_CHECKSUM_POS) return false;

    const std::size_t p = vdb->end();  // at most d, so at most 126
    std::copy_backward(block + p, block + LAST_DATA_POS, block + LAST_DATA_POS + 1);
    block[p] = *code;
    set_payload_length(block[vdb->pos], static_cast<unsigned>(vdb->length) + 1);
    block[2] = static_cast<std::uint8_t>(d + 1);
    recalculate_checksum(*b / BLOCK_SIZE);
    return true;
}

bool EdidData::delete_svd(const EdidField& svd_field) {
    if (!svd_field.parent) return false;
    const auto b = cta_block_start(raw.get(), svd_field.byte_offset);
    if (!b || svd_field.parent->byte_offset / BLOCK_SIZE != *b / BLOCK_SIZE) return false;
    std::uint8_t* block = raw->data() + *b;
    const CtaLayout layout = read_cta_layout(std::span<const std::uint8_t>(block, BLOCK_SIZE));
    const auto vdb = data_block_at(layout, svd_field.parent->byte_offset - *b);
    // A video data block keeps at least one descriptor.
    if (!vdb || vdb->length <= 1) return false;
    const std::size_t r = svd_field.byte_offset - *b;
    if (r <= vdb->pos || r >= vdb->end() || r > LAST_DATA_POS) return false;

    const std::uint8_t d = block[2];
    std::copy(block + r + 1, block + LAST_DATA_POS + 1, block + r);
    block[LAST_DATA_POS] = 0;
    set_payload_length(block[vdb->pos], static_cast<unsigned>(vdb->length) - 1);
    block[2] = static_cast<std::uint8_t>(d - 1);
    recalculate_checksum(*b / BLOCK_SIZE);
    return true;
}

bool EdidData::insert_dtd(const EdidField& dtd_parent_field, std::span<const std::uint8_t> dtd_bytes) {
    if (dtd_bytes.size() != CTA_DTD_LENGTH) return false;
    const auto b = cta_block_start(raw.get(), dtd_parent_field.byte_offset);
    if (!b) return false;
    std::uint8_t* block = raw->data() + *b;
    const CtaLayout layout = read_cta_layout(std::span<const std::uint8_t>(block, BLOCK_SIZE));
    // The first free slot is the one where the layout's list of slots stops.
    const std::size_t slot = layout.slots_end;
    if (!layout.has_dtd_area || slot + CTA_DTD_LENGTH > CTA_CHECKSUM_POS) return false;

    std::copy(dtd_bytes.begin(), dtd_bytes.end(), block + slot);
    if (layout.dtd_offset == 0) block[2] = 4;
    recalculate_checksum(*b / BLOCK_SIZE);
    return true;
}

bool EdidData::delete_dtd(const EdidField& dtd_field) {
    const auto b = cta_block_start(raw.get(), dtd_field.byte_offset);
    if (!b) return false;
    std::uint8_t* block = raw->data() + *b;
    const std::size_t r = dtd_field.byte_offset - *b;
    // Only a slot of the current descriptor area: a stale node may point anywhere.
    const std::size_t start = cta_dtd_area_start(block[2]);
    if (r < start || (r - start) % CTA_DTD_LENGTH != 0 || r + CTA_DTD_LENGTH > CTA_CHECKSUM_POS) return false;

    constexpr std::size_t LAST_SLOT = CTA_CHECKSUM_POS - CTA_DTD_LENGTH;  // 109
    std::copy(block + r + CTA_DTD_LENGTH, block + CTA_CHECKSUM_POS, block + r);
    std::fill(block + LAST_SLOT, block + CTA_CHECKSUM_POS, std::uint8_t{0});
    recalculate_checksum(*b / BLOCK_SIZE);
    return true;
}

bool EdidData::replace_dtd(const EdidField& dtd_field, std::span<const std::uint8_t> dtd_bytes) {
    // A clock of zero would make a display descriptor of the slot.
    if (dtd_bytes.size() != CTA_DTD_LENGTH || !slot_holds_timing(dtd_bytes.data())) return false;
    const auto b = full_block_start(raw.get(), dtd_field.byte_offset);
    if (!b) return false;
    std::uint8_t* block = raw->data() + *b;
    const std::size_t r = dtd_field.byte_offset - *b;
    bool slot_ok = false;
    if (*b == 0) {
        // One of the base block's descriptor slots.
        slot_ok = read_base_layout(std::span<const std::uint8_t>(block, BLOCK_SIZE)).slot_at(r) != nullptr;
    } else if (block[0] == CTA_EXTENSION_TAG) {
        const CtaLayout layout = read_cta_layout(std::span<const std::uint8_t>(block, BLOCK_SIZE));
        slot_ok = std::any_of(layout.slots.begin(), layout.slots.end(), [r](const CtaSlot& s) { return s.pos == r; });
    }
    if (!slot_ok || !slot_holds_timing(block + r)) return false;

    std::copy(dtd_bytes.begin(), dtd_bytes.end(), block + r);
    recalculate_checksum(*b / BLOCK_SIZE);
    return true;
}

bool EdidData::delete_data_block(const EdidField& data_block_field) {
    const auto b = cta_block_start(raw.get(), data_block_field.byte_offset);
    if (!b) return false;
    std::uint8_t* block = raw->data() + *b;
    const CtaLayout layout = read_cta_layout(std::span<const std::uint8_t>(block, BLOCK_SIZE));
    const auto db = data_block_at(layout, data_block_field.byte_offset - *b);
    // A block that would reach into the checksum has nothing behind it to move.
    if (!db || !cut_cta_data_block(std::span<std::uint8_t, BLOCK_SIZE>(block, BLOCK_SIZE), *db)) return false;
    recalculate_checksum(*b / BLOCK_SIZE);
    return true;
}

}  // namespace vantrel
