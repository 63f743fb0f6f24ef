#include "document/block_structure.h"

#include <fmt/format.h>

#include <algorithm>

#include "document/edid_document.h"
#include "layout/cta_layout.h"
#include "layout/displayid_layout.h"
#include "layout/edid_layout.h"

namespace vantrel {

namespace {

constexpr std::size_t MAX_EXTENSIONS = 255;  // what byte 126, or an HF-EEODB's count, holds
// A block map (block 1, tag 0xF0) lists the tags of blocks 2 to 127 at its bytes 1 to 126.
constexpr std::size_t LAST_MAPPED_BLOCK = 127;

bool has_block_map(const Bytes& raw) {
    return raw.size() >= 2 * BLOCK_SIZE && raw[BLOCK_SIZE] == BLOCK_MAP_TAG;
}

void fix_block_checksum(Bytes& raw, std::size_t block) {
    const std::size_t start = block * BLOCK_SIZE;
    if (start + BLOCK_SIZE <= raw.size()) raw[start + BLOCK_SIZE - 1] = checksum_for(raw, start);
}

// The count of `extensions` blocks written where the EDID keeps it.
void write_count(Bytes& raw, const ExtensionCount& count, std::size_t extensions) {
    raw[count.at] = static_cast<std::uint8_t>(extensions);
}

}  // namespace

const NewBlockName& new_block_name(NewBlockKind kind) {
    for (const NewBlockName& n : NEW_BLOCK_NAMES)
        if (n.kind == kind) return n;
    return NEW_BLOCK_NAMES.front();
}

std::optional<NewBlockKind> new_block_kind(std::string_view option) {
    for (const NewBlockName& n : NEW_BLOCK_NAMES)
        if (n.option == option) return n.kind;
    return std::nullopt;
}

std::array<std::uint8_t, 128> new_extension_block(NewBlockKind kind) {
    std::array<std::uint8_t, BLOCK_SIZE> b{};
    if (kind == NewBlockKind::cta_861) {
        // Revision 3; the timings' area starts at byte 4, after no data blocks.
        b[0] = CTA_EXTENSION_TAG;
        b[1] = 3;
        b[2] = 4;
    } else {
        // A section of no data blocks: version, length 0, product type or use
        // case 0 (an extension section), no extension sections, its checksum.
        b[0] = DISPLAYID_EXTENSION_TAG;
        b[DISPLAYID_SECTION_START] = kind == NewBlockKind::displayid_1_3 ? 0x13 : 0x20;
        const DisplayIdLayout layout = read_displayid_layout(b);
        b[*layout.checksum_pos] = displayid_section_checksum(b, layout);
    }
    b[BLOCK_SIZE - 1] = checksum_for(b, 0);
    return b;
}

std::size_t extension_insert_offset(const Bytes& raw) {
    return parsed_block_count(raw) * BLOCK_SIZE;
}

std::optional<std::string> add_extension_block(Bytes& raw, std::span<const std::uint8_t, 128> block) {
    if (raw.size() < BLOCK_SIZE) return std::string("the EDID has no base block");
    const std::size_t number = parsed_block_count(raw);  // the new block's
    const ExtensionCount count = extension_block_count(raw);
    if (number > MAX_EXTENSIONS)
        return fmt::format("the EDID has {} extension blocks, the most {} can count", MAX_EXTENSIONS,
                           count.overridden() ? "its HF-EEODB" : "byte 126");
    if (has_block_map(raw) && number > LAST_MAPPED_BLOCK)
        return fmt::format("block 1 is a block map, which lists blocks 2 to {} only", LAST_MAPPED_BLOCK);
    const std::size_t at = number * BLOCK_SIZE;
    raw.insert(raw.begin() + static_cast<std::ptrdiff_t>(at), block.begin(), block.end());
    write_count(raw, count, number);
    if (has_block_map(raw) && number >= 2) raw[BLOCK_SIZE + number - 1] = block[0];
    fix_block_checksum(raw, 0);
    if (number > 1) fix_block_checksum(raw, 1);
    fix_block_checksum(raw, number);
    return std::nullopt;
}

std::optional<std::string> delete_extension_block(Bytes& raw, std::size_t number) {
    const std::size_t blocks = parsed_block_count(raw);
    if (number == 0) return std::string("block 0 is the base block, which every EDID keeps");
    if (number >= blocks)
        return blocks <= 1 ? fmt::format("no block {} in the EDID: it has the base block only", number)
                           : fmt::format("no block {} in the EDID: its last block is {}", number, blocks - 1);
    const ExtensionCount count = extension_block_count(raw);
    const bool map = has_block_map(raw) && number != 1;
    const std::size_t at = number * BLOCK_SIZE;
    raw.erase(raw.begin() + static_cast<std::ptrdiff_t>(at),
              raw.begin() + static_cast<std::ptrdiff_t>(at + BLOCK_SIZE));
    const std::size_t left = blocks - 2;  // extension blocks
    // An HF-EEODB goes with block 1; byte 126 then counts them again.
    if (count.overridden() && number == 1)
        raw[EXTENSION_COUNT_OFFSET] = static_cast<std::uint8_t>(std::min(left, MAX_EXTENSIONS));
    else
        write_count(raw, count, left);
    if (map && number <= LAST_MAPPED_BLOCK) {
        // The map's entries of the blocks behind move up a place; the last is free.
        std::uint8_t* entries = raw.data() + BLOCK_SIZE + 1;  // block 2's entry
        std::copy(entries + number - 1, entries + LAST_MAPPED_BLOCK - 1, entries + number - 2);
        entries[LAST_MAPPED_BLOCK - 2] = 0;
    }
    fix_block_checksum(raw, 0);
    if (number > 1) fix_block_checksum(raw, 1);
    return std::nullopt;
}

std::size_t fix_all_checksums(Bytes& raw) {
    std::size_t written = 0;
    const auto put = [&](std::size_t offset, std::uint8_t value) {
        if (raw[offset] == value) return;
        raw[offset] = value;
        ++written;
    };
    const std::size_t blocks = parsed_block_count(raw);
    for (std::size_t b = 0; b < blocks; ++b) {
        const std::size_t start = b * BLOCK_SIZE;
        if (b > 0 && raw[start] == DISPLAYID_EXTENSION_TAG) {
            const std::span<std::uint8_t> block(raw.data() + start, BLOCK_SIZE);
            const DisplayIdLayout layout = read_displayid_layout(block);
            if (layout.checksum_pos) put(start + *layout.checksum_pos, displayid_section_checksum(block, layout));
        }
        put(start + BLOCK_SIZE - 1, checksum_for(raw, start));
    }
    return written;
}

}  // namespace vantrel
