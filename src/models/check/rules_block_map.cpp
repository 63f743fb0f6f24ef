// Block maps (tag F0, VESA E-EDID 1.3 section 2.2.4).
#include "blocks/extension_blocks.h"
#include "check/check_context.h"
#include "check/rules.h"

namespace vantrel::check_rules {

void check_block_map_required(CheckContext& c) {
    // EDID 1.3 puts a block map first when byte 126 counts more than one
    // extension block. An HDMI Forum override announces its blocks its own
    // way, with byte 126 at 1, and needs none.
    const std::size_t count = c.at(126);
    if (!c.is_revision(3) || count < 2 || c.own_blocks() < 2) return;
    const std::uint8_t tag = c.at(BLOCK_SIZE);
    if (tag != BLOCK_MAP_TAG)
        c.add(BLOCK_SIZE, BLOCK_SIZE,
              "EDID 1.3 with {} extension blocks needs a block map (tag 0xF0) in block 1, which has tag 0x{:02X} ({})",
              count, tag, extension_kind(tag).short_name);
}

void check_block_map_tags(CheckContext& c) {
    for (std::size_t map = 1; map <= c.last_own_extension(); ++map) {
        const std::size_t start = map * BLOCK_SIZE;
        if (c.at(start) != BLOCK_MAP_TAG) continue;
        // Entry k lists the tag of block map + k.
        for (std::size_t k = 1; k <= 126; ++k) {
            const std::size_t block = map + k;
            const std::uint8_t listed = c.at(start + k);
            if (block > c.last_own_extension()) {
                if (listed != 0)
                    c.add(start + k, start + k, "lists tag 0x{:02X} for block {}, which the EDID does not hold", listed,
                          block);
                continue;
            }
            const std::uint8_t tag = c.at(block * BLOCK_SIZE);
            if (listed != tag)
                c.add(start + k, start + k, "lists tag 0x{:02X} ({}) for block {}, which has tag 0x{:02X} ({})", listed,
                      listed == 0 ? "unused" : extension_kind(listed).short_name, block, tag,
                      extension_kind(tag).short_name);
        }
    }
}

}  // namespace vantrel::check_rules
