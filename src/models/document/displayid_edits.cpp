#include "document/displayid_edits.h"

#include <fmt/format.h>

#include <algorithm>
#include <vector>

#include "layout/displayid_layout.h"
#include "layout/edid_layout.h"

namespace vantrel {

std::optional<std::string> splice_displayid_section(std::span<std::uint8_t, 128> block, std::size_t pos,
                                                    std::size_t remove, std::span<const std::uint8_t> insert,
                                                    std::optional<std::size_t> header) {
    const DisplayIdLayout l = read_displayid_layout(block);
    if (!l.checksum_pos || l.overrun) return std::string("the DisplayID section does not fit its block");
    const std::size_t data_end = l.padding_start.value_or(l.payload_end);
    if (pos < DISPLAYID_PAYLOAD_START || pos + remove > data_end)
        return std::string("the bytes lie outside the section's data blocks");
    std::vector<std::uint8_t> data(block.begin() + DISPLAYID_PAYLOAD_START, block.begin() + long(data_end));
    const std::size_t at = pos - DISPLAYID_PAYLOAD_START;
    data.erase(data.begin() + long(at), data.begin() + long(at + remove));
    data.insert(data.begin() + long(at), insert.begin(), insert.end());
    if (data.size() > DISPLAYID_MAX_SECTION_LENGTH)
        return fmt::format("the DisplayID section has no room: it would hold {} bytes of data blocks, of {}",
                           data.size(), DISPLAYID_MAX_SECTION_LENGTH);
    const std::size_t length = std::max(l.section_length, data.size());
    // A longer section takes the bytes behind it, which must be free.
    const std::size_t checksum = DISPLAYID_PAYLOAD_START + length;
    for (std::size_t p = *l.checksum_pos + 1; p <= checksum; ++p)
        if (block[p] != 0) return fmt::format("the DisplayID section has no room: byte {} behind it holds data", p);
    if (header) {
        const std::size_t n = block[*header + 2] + insert.size() - remove;
        if (n > 255) return std::string("the data block's payload would pass 255 bytes");
        // The header lies in front of the change (a header inserted with it carries its own length).
        if (*header + 2 < pos) data[*header + 2 - DISPLAYID_PAYLOAD_START] = static_cast<std::uint8_t>(n);
    }
    // The old checksum's place is data now, zero fill or the checksum's again.
    std::copy(data.begin(), data.end(), block.begin() + DISPLAYID_PAYLOAD_START);
    std::fill(block.begin() + long(DISPLAYID_PAYLOAD_START + data.size()), block.begin() + long(checksum),
              std::uint8_t{0});
    block[2] = static_cast<std::uint8_t>(length);
    const DisplayIdLayout after = read_displayid_layout(block);
    block[checksum] = displayid_section_checksum(block, after);
    block[BLOCK_SIZE - 1] = checksum_for(block, 0);
    return std::nullopt;
}

}  // namespace vantrel
