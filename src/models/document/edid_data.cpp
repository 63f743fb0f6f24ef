#include "document/edid_data.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <exception>

#include "layout/displayid_layout.h"
#include "layout/edid_layout.h"

namespace vantrel {

EdidData::EdidData(std::shared_ptr<Bytes> raw_, FieldPtr base, std::vector<FieldPtr> extensions)
    : raw(std::move(raw_)), base_block(std::move(base)), extension_blocks(std::move(extensions)) {}

std::vector<const EdidField*> EdidData::roots() const {
    std::vector<const EdidField*> out;
    out.reserve(1 + extension_blocks.size());
    if (base_block) out.push_back(base_block.get());
    for (const FieldPtr& ext : extension_blocks)
        if (ext) out.push_back(ext.get());
    return out;
}

std::vector<const EdidField*> EdidData::all_fields_flat() const {
    std::vector<const EdidField*> out;
    out.reserve(256);
    if (base_block) base_block->collect_leaves(out);
    for (const auto& ext : extension_blocks)
        if (ext) ext->collect_leaves(out);
    return out;
}

const EdidField* EdidData::field_at_offset(long long offset) const {
    if (offset < 0) return nullptr;
    const auto off = static_cast<std::size_t>(offset);
    for (const EdidField* root : roots())
        if (const EdidField* f = node_holding(*root, off)) return f;
    return nullptr;
}

bool EdidData::owns(const EdidField& field) const {
    const FieldTree* t = field.tree();
    if (base_block && base_block->tree() == t) return true;
    return std::any_of(extension_blocks.begin(), extension_blocks.end(),
                       [t](const FieldPtr& e) { return e && e->tree() == t; });
}

bool EdidData::update_field(const EdidField& edid_field, const std::string& new_value_str, std::string* reason) {
    const auto refuse = [reason](std::string why) {
        if (reason) *reason = std::move(why);
        return false;
    };
    if (!edid_field.encoder) return refuse("the field has no encoder");
    Bytes bytes;
    try {
        bytes = edid_field.encoder(new_value_str);
    } catch (const std::exception& e) {
        return refuse(e.what());
    } catch (...) {
        return refuse(std::string(MSG_INVALID_VALUE));
    }
    if (bytes.size() != edid_field.byte_length) return refuse("the encoder gave the wrong number of bytes");
    if (!raw || edid_field.byte_offset > raw->size() || raw->size() - edid_field.byte_offset < bytes.size())
        return refuse("the field lies outside the buffer");
    std::copy(bytes.begin(), bytes.end(), raw->begin() + static_cast<std::ptrdiff_t>(edid_field.byte_offset));
    recalculate_checksum(edid_field.byte_offset / 128);
    return true;
}

void EdidData::recalculate_checksum(std::size_t block_index) {
    if (!raw) return;
    const std::size_t start = 128 * block_index;
    if (block_index > raw->size() / 128 || start + 128 > raw->size()) return;
    (*raw)[start + 127] = checksum_for(*raw, start);
}

namespace {

// Byte 2 of a DisplayID block: the section's length, which places its checksum.
constexpr std::size_t SECTION_LENGTH_POS = 2;

// The block that starts at `start` is an extension present in full and carries the DisplayID tag.
bool is_displayid_block(std::span<const std::uint8_t> raw, std::size_t start) {
    return start > 0 && start <= raw.size() && raw.size() - start >= BLOCK_SIZE &&
           raw[start] == DISPLAYID_EXTENSION_TAG;
}

// The checksums of a byte edit of a DisplayID block, once `pos` holds its new
// value in place of `previous`: for a byte of the section, its checksum at the
// place the edited bytes give it; a checksum that moves leaves a zero byte
// where it stood. Gives the layout before the edit.
DisplayIdLayout fix_displayid_block(std::span<std::uint8_t> block, std::size_t pos, std::uint8_t previous) {
    std::array<std::uint8_t, BLOCK_SIZE> unedited{};
    std::copy_n(block.begin(), BLOCK_SIZE, unedited.begin());
    unedited[pos] = previous;
    DisplayIdLayout before = read_displayid_layout(unedited);
    if (pos < DISPLAYID_SECTION_START) return before;
    const DisplayIdLayout after = read_displayid_layout(block);
    if (before.checksum_pos && before.checksum_pos != after.checksum_pos) block[*before.checksum_pos] = 0;
    if (after.checksum_pos && pos <= *after.checksum_pos)
        block[*after.checksum_pos] = displayid_section_checksum(block, after);
    return before;
}

// What of the section laid out as `l` byte `pos` of `block` holds, or
// nothing when it holds no data: a byte of the zero padding, or a zero byte
// behind the section.
std::optional<std::string> data_held_at(std::span<const std::uint8_t> block, std::size_t block_start,
                                        const DisplayIdLayout& l, std::size_t pos) {
    if (l.padding_start && pos >= *l.padding_start && pos < l.payload_end) return std::nullopt;
    if (l.checksum_pos && pos > *l.checksum_pos) {
        if (block[pos] == 0) return std::nullopt;
        return std::string("a non-zero byte behind the section");
    }
    const auto named = [block_start](const DisplayIdDataBlockSpan& db) {
        return fmt::format("the data block of tag 0x{:02X} at 0x{:04X}", db.tag, block_start + db.pos);
    };
    for (const DisplayIdDataBlockSpan& db : l.data_blocks)
        if (pos >= db.pos && pos < db.end()) return named(db);
    // A data block that runs past the section holds everything up to its end.
    if (l.overrun && pos >= l.overrun->pos) return named(*l.overrun);
    return std::string("the section's data");
}

}  // namespace

bool EdidData::edit_byte(std::size_t offset, std::uint8_t value, std::string* reason) {
    const auto refuse = [reason](std::string why) {
        if (reason) *reason = std::move(why);
        return false;
    };
    if (!raw || offset >= raw->size()) return refuse("the byte lies outside the buffer");
    if (std::optional<std::string> why = byte_edit_refusal(*raw, offset, value)) return refuse(std::move(*why));
    const std::uint8_t previous = (*raw)[offset];
    (*raw)[offset] = value;
    recalculate_checksums_at(offset, previous);
    return true;
}

void EdidData::recalculate_checksums_at(std::size_t offset, std::uint8_t previous) {
    if (!raw || offset >= raw->size()) return;
    const std::size_t block_index = offset / BLOCK_SIZE;
    const std::size_t start = block_index * BLOCK_SIZE;
    if (is_displayid_block(*raw, start))
        fix_displayid_block(std::span<std::uint8_t>(raw->data() + start, BLOCK_SIZE), offset - start, previous);
    recalculate_checksum(block_index);
}

bool EdidData::write_byte(std::size_t offset, std::uint8_t value) {
    if (!raw || offset >= raw->size()) return false;
    (*raw)[offset] = value;
    return true;
}

bool EdidData::header_valid() const {
    return raw && raw->size() >= EDID_HEADER.size() && std::equal(EDID_HEADER.begin(), EDID_HEADER.end(), raw->begin());
}

std::optional<std::string> computed_byte_reason(std::span<const std::uint8_t> raw, std::size_t offset) {
    const std::size_t block = offset / BLOCK_SIZE;
    if (offset % BLOCK_SIZE == BLOCK_SIZE - 1 && (block + 1) * BLOCK_SIZE <= raw.size())
        return fmt::format(
            "Byte 0x{:04X} is the checksum of block {}: it is computed from the block's other bytes, so it cannot "
            "be set by hand.",
            offset, block);
    // A DisplayID section's own checksum is recomputed by the same edit, so it is no more typeable.
    const std::size_t start = block * BLOCK_SIZE;
    if (block > 0 && start + BLOCK_SIZE <= raw.size() && raw[start] == DISPLAYID_EXTENSION_TAG) {
        const DisplayIdLayout layout = read_displayid_layout(raw.subspan(start, BLOCK_SIZE));
        if (layout.checksum_pos && offset - start == *layout.checksum_pos)
            return fmt::format(
                "Byte 0x{:04X} is the checksum of the DisplayID section in block {}: it is computed from the "
                "section's other bytes, so it cannot be set by hand.",
                offset, block);
    }
    return std::nullopt;
}

std::optional<std::string> byte_edit_refusal(std::span<const std::uint8_t> raw, std::size_t offset,
                                             std::uint8_t value) {
    if (std::optional<std::string> why = computed_byte_reason(raw, offset)) return why;
    const std::size_t block_index = offset / BLOCK_SIZE;
    const std::size_t start = block_index * BLOCK_SIZE;
    if (!is_displayid_block(raw, start)) return std::nullopt;
    // The edit made on a copy of the block shows where the section's checksum goes.
    std::array<std::uint8_t, BLOCK_SIZE> edited{};
    std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>(start), BLOCK_SIZE, edited.begin());
    edited[offset - start] = value;
    const DisplayIdLayout before = fix_displayid_block(edited, offset - start, raw[offset]);
    const DisplayIdLayout after = read_displayid_layout(edited);
    if (offset - start != SECTION_LENGTH_POS || before.checksum_pos == after.checksum_pos) return std::nullopt;
    const std::span<const std::uint8_t> block = raw.subspan(start, BLOCK_SIZE);
    if (!after.checksum_pos)
        return fmt::format(
            "Byte 0x{:04X} is the length of the DisplayID section in block {}: a length of {} would run the section "
            "past the block, where at most {} bytes fit, and leave its checksum no place, so it cannot be set.",
            offset, block_index, value, DISPLAYID_MAX_SECTION_LENGTH);
    const std::size_t to = *after.checksum_pos;
    // A byte that already holds the checksum's value loses nothing.
    if (edited[to] == block[to]) return std::nullopt;
    const std::optional<std::string> data = data_held_at(block, start, before, to);
    if (!data) return std::nullopt;
    const std::string from = before.checksum_pos ? fmt::format("move the section's checksum from 0x{:04X} onto",
                                                               start + *before.checksum_pos)
                                                 : std::string("put the section's checksum on");
    return fmt::format(
        "Byte 0x{:04X} is the length of the DisplayID section in block {}: a length of {} would {} 0x{:04X}, which "
        "holds {}, so it cannot be set.",
        offset, block_index, value, from, start + to, *data);
}

}  // namespace vantrel
