#include "check/check_context.h"

namespace vantrel {

CheckContext::CheckContext(std::span<const std::uint8_t> bytes_) : raw(bytes_), base(read_base_layout(bytes_)) {
    revision = base.rules_revision;
    const ExtensionCount count = extension_block_count(raw);
    announced = count.blocks;
    announced_at = count.at;
    full_blocks = raw.size() / BLOCK_SIZE;
    // An EDID has 256 blocks at the most (byte 126 and the HF-EEODB count to
    // 255), so a wrap cannot start later; the bound also keeps a huge file of
    // near-repeats from costing a compare of the whole file per block.
    const std::size_t last_wrap = std::min<std::size_t>(full_blocks, 257);
    for (std::size_t k = 1; k < last_wrap && !repeat_block; ++k)
        if (std::equal(raw.begin() + static_cast<std::ptrdiff_t>(k * BLOCK_SIZE), raw.end(), raw.begin()))
            repeat_block = k;
    for (const BaseSlot& d : base.slots)
        if (d.timing) timings.push_back({d.pos, read_detailed_timing(fixed_at<DESCRIPTOR_LENGTH>(raw, d.pos))});
    if (const BaseSlot* r = first_display_descriptor(TAG_RANGE_LIMITS)) read_range_limits(*r);
    for (std::size_t block = 1; block <= announced && block < own_blocks(); ++block) {
        if (raw[block * BLOCK_SIZE] == DISPLAYID_EXTENSION_TAG)
            displayid.push_back(
                {block * BLOCK_SIZE, read_displayid_layout(raw.subspan(block * BLOCK_SIZE, BLOCK_SIZE))});
        if (raw[block * BLOCK_SIZE] == CTA_EXTENSION_TAG) read_cta_block(block);
    }
}

void CheckContext::read_range_limits(const BaseSlot& d) {
    limits = vantrel::read_range_limits(raw, d.pos, base.edid_1_4);
}

void CheckContext::read_cta_block(std::size_t block) {
    const std::size_t start = block * BLOCK_SIZE;
    CtaBlock c{start, read_cta_layout(raw.subspan(start, BLOCK_SIZE))};
    for (const std::size_t s : c.layout.timing_slots())
        timings.push_back({start + s, read_detailed_timing(fixed_at<DESCRIPTOR_LENGTH>(raw, start + s))});
    cta.push_back(std::move(c));
}

void CheckContext::emit(std::size_t first, std::size_t last, std::string message) {
    Finding f{rule->severity, rule->id, first / BLOCK_SIZE, first, last, {}, std::move(message)};
    pending.push_back(std::move(f));
}

}  // namespace vantrel
