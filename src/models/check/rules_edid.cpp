// The whole EDID: its header, the checksums of its blocks, and the blocks
// byte 126 (or an HF-EEODB) announces against those present.
#include "base/text_rules.h"
#include "check/check_context.h"
#include "check/rules.h"

namespace vantrel::check_rules {

void check_header(CheckContext& c) {
    const auto header = c.bytes(0, EDID_HEADER.size());
    if (!std::equal(header.begin(), header.end(), EDID_HEADER.begin()))
        c.add(0, 7, "header reads {}, expected {}", text::hex_pairs(header), text::hex_pairs(EDID_HEADER));
}

// Blocks behind the announced ones (a 64 MiB file holds half a million)
// get a finding each up to this many; one more finding counts the rest.
constexpr std::size_t MAX_FINDINGS_BEHIND = 8;

void check_checksums(CheckContext& c) {
    std::size_t listed_behind = 0, counted = 0, first_counted = 0, last_counted = 0;
    for (std::size_t block = 0; block < c.full_blocks; ++block) {
        const std::size_t start = block * BLOCK_SIZE;
        const std::uint8_t stored = c.at(start + 127);
        const std::uint8_t fix = checksum_for(c.raw, start);
        if (stored == fix) continue;
        if (block > c.announced && listed_behind == MAX_FINDINGS_BEHIND) {
            if (counted++ == 0) first_counted = start + 127;
            last_counted = start + 127;
            continue;
        }
        if (block > c.announced) ++listed_behind;
        c.add(start + 127, start + 127, "checksum 0x{:02X} leaves the block's sum at 0x{:02X}; 0x{:02X} makes it 0x00",
              stored, (stored + 256u - fix) % 256u, fix);
    }
    if (counted > 0)
        c.add(first_counted, last_counted,
              "{} more block(s) behind the announced ones have a checksum that leaves the block's sum other than 0x00",
              counted);
}

namespace {

std::string announcer(const CheckContext& c) {
    return c.announced_at == 126 ? std::string("byte 126") : fmt::format("the HF-EEODB at 0x{:04X}", c.announced_at);
}

}  // namespace

void check_missing_blocks(CheckContext& c) {
    const std::size_t present = c.own_blocks() - 1;
    if (present >= c.announced) return;
    const std::size_t partial = c.raw.size() % BLOCK_SIZE;
    std::string rest;
    if (c.repeat_block)
        rest =
            fmt::format("; from 0x{:04X} the bytes repeat the EDID from its first byte", c.repeat_block * BLOCK_SIZE);
    else if (partial)
        rest = fmt::format(" and {} byte(s) of the next", partial);
    c.add(c.announced_at, c.announced_at, "{} announces {} extension block(s), {} present in full{}", announcer(c),
          c.announced, present, rest);
}

void check_extra_bytes(CheckContext& c) {
    const std::size_t expected = (c.announced + 1) * BLOCK_SIZE;
    if (c.raw.size() <= expected) return;
    std::string repeat;
    if (c.repeat_block * BLOCK_SIZE == expected)
        repeat = "; they repeat the EDID from its first byte";
    else if (c.repeat_block && c.repeat_block * BLOCK_SIZE < expected)
        repeat = fmt::format("; they go on with the repeat of the EDID from 0x{:04X}", c.repeat_block * BLOCK_SIZE);
    c.add(expected, c.raw.size() - 1, "{} byte(s) follow the {} block(s) that {} announces{}", c.raw.size() - expected,
          c.announced + 1, announcer(c), repeat);
}

}  // namespace vantrel::check_rules
