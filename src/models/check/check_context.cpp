#include "check/check_context.h"

namespace vantrel {

namespace {

constexpr std::uint8_t EXT_TAG_HF_EEODB = 0x78;

}  // namespace

CheckContext::CheckContext(std::span<const std::uint8_t> bytes_) : raw(bytes_) {
    revision = raw[18] == 1 ? std::min<int>(raw[19], 4) : -1;
    announced = raw[126];
    full_blocks = raw.size() / BLOCK_SIZE;
    // An EDID has 256 blocks at the most (byte 126 and the HF-EEODB count to
    // 255), so a wrap cannot start later; the bound also keeps a huge file of
    // near-repeats from costing a compare of the whole file per block.
    const std::size_t last_wrap = std::min<std::size_t>(full_blocks, 257);
    for (std::size_t k = 1; k < last_wrap && !repeat_block; ++k)
        if (std::equal(raw.begin() + static_cast<std::ptrdiff_t>(k * BLOCK_SIZE), raw.end(), raw.begin()))
            repeat_block = k;
    for (std::size_t i = 0; i < DESCRIPTOR_COUNT; ++i) {
        const std::size_t offset = DESCRIPTORS_START + i * DESCRIPTOR_LENGTH;
        const bool timing = raw[offset] != 0 || raw[offset + 1] != 0;
        descriptors[i] = {offset, timing, timing ? std::uint8_t{0} : raw[offset + 3]};
        if (timing) timings.push_back({offset, read_detailed_timing(fixed_at<DESCRIPTOR_LENGTH>(raw, offset))});
    }
    if (const Descriptor* r = first_display_descriptor(TAG_RANGE_LIMITS)) read_range_limits(*r);
    for (std::size_t block = 1; block <= announced && block < own_blocks(); ++block) {
        if (raw[block * BLOCK_SIZE] == DISPLAYID_EXTENSION_TAG)
            displayid.push_back(
                {block * BLOCK_SIZE, read_displayid_layout(raw.subspan(block * BLOCK_SIZE, BLOCK_SIZE))});
        if (raw[block * BLOCK_SIZE] != CTA_EXTENSION_TAG) continue;
        read_cta_block(block);
        if (block == 1 && !cta.front().data_blocks.empty()) {
            const DataBlock& first = cta.front().data_blocks.front();
            if (first.tag == TAG_EXTENDED && first.length >= 2 && raw[first.offset + 1] == EXT_TAG_HF_EEODB) {
                announced_at = first.offset + 2;
                announced = raw[announced_at];
            }
        }
    }
}

void CheckContext::read_range_limits(const Descriptor& d) {
    limits = vantrel::read_range_limits(raw, d.offset, from_revision(4));
}

void CheckContext::read_cta_block(std::size_t block) {
    const std::size_t start = block * BLOCK_SIZE;
    const CtaLayout layout = read_cta_layout(raw.subspan(start, BLOCK_SIZE));
    CtaBlock c{};
    c.start = start;
    c.revision = layout.revision;
    c.dtd_offset = layout.dtd_offset;
    c.offset_valid = layout.offset_valid;
    const auto absolute = [start](const CtaDataBlockSpan& s) { return DataBlock{start + s.pos, s.tag, s.length}; };
    for (const CtaDataBlockSpan& s : layout.standard_data_blocks()) c.data_blocks.push_back(absolute(s));
    if (const auto over = layout.standard_overrun()) c.overrun = absolute(*over);
    if (const auto pad = layout.padding_start()) c.padding_start = start + *pad;
    for (const std::size_t s : layout.timing_slots())
        timings.push_back({start + s, read_detailed_timing(fixed_at<DESCRIPTOR_LENGTH>(raw, start + s))});
    cta.push_back(std::move(c));
}

void CheckContext::emit(std::size_t first, std::size_t last, std::string message, std::string_view about) {
    Finding f{rule->severity, rule->id, first / BLOCK_SIZE, first, last, {}, std::move(message)};
    pending.push_back({std::move(f), about});
}

}  // namespace vantrel
