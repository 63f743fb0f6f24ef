// A DisplayID section in an EDID extension block (VESA DisplayID 1.3 and
// 2.0, the section structure): header, data blocks, padding, checksum.
#include "layout/displayid_layout.h"

#include <algorithm>
#include <numeric>

#include "layout/edid_layout.h"

namespace vantrel {

DisplayIdLayout read_displayid_layout(std::span<const std::uint8_t> block) {
    DisplayIdLayout l;
    if (block.size() < BLOCK_SIZE) return l;
    l.version = block[1];
    l.section_length = block[2];
    constexpr std::size_t BLOCK_CHECKSUM = BLOCK_SIZE - 1;
    const std::size_t end = DISPLAYID_PAYLOAD_START + l.section_length;
    if (end < BLOCK_CHECKSUM) l.checksum_pos = end;
    l.payload_end = std::min(end, BLOCK_CHECKSUM);

    for (std::size_t pos = DISPLAYID_PAYLOAD_START; pos < l.payload_end;) {
        const auto rest = block.subspan(pos, l.payload_end - pos);
        if (std::all_of(rest.begin(), rest.end(), [](std::uint8_t b) { return b == 0; })) {
            l.padding_start = pos;
            break;
        }
        const auto header = [&](std::size_t k) { return pos + k < l.payload_end ? block[pos + k] : std::uint8_t{0}; };
        const DisplayIdDataBlockSpan db{pos, header(0), header(1), header(2)};
        if (pos + DISPLAYID_HEADER_LENGTH > l.payload_end || db.end() > l.payload_end) {
            l.overrun = db;
            break;
        }
        l.data_blocks.push_back(db);
        pos = db.end();
    }
    if (l.checksum_pos && *l.checksum_pos + 1 < BLOCK_CHECKSUM) l.trailing_start = *l.checksum_pos + 1;
    return l;
}

std::uint8_t displayid_section_checksum(std::span<const std::uint8_t> block, const DisplayIdLayout& layout) {
    if (!layout.checksum_pos) return 0;
    const auto section = block.subspan(DISPLAYID_SECTION_START, *layout.checksum_pos - DISPLAYID_SECTION_START);
    const unsigned sum = std::accumulate(section.begin(), section.end(), 0u) % 256u;
    return static_cast<std::uint8_t>((256u - sum) % 256u);
}

bool displayid_section_checksum_valid(std::span<const std::uint8_t> block, const DisplayIdLayout& layout) {
    return layout.checksum_pos && block[*layout.checksum_pos] == displayid_section_checksum(block, layout);
}

}  // namespace vantrel
