#include "layout/edid_layout.h"

#include <algorithm>
#include <numeric>

namespace vantrel {

int edid_rules_revision(std::span<const std::uint8_t> base) {
    return edid_rules_revision(base[VERSION_OFFSET], base[REVISION_OFFSET]);
}

bool is_edid_1_4(std::span<const std::uint8_t> base) {
    return edid_rules_revision(base) >= 4;
}

const BaseSlot* BaseLayout::first_display_descriptor(std::uint8_t tag) const {
    for (const BaseSlot& s : slots)
        if (!s.timing && s.tag == tag) return &s;
    return nullptr;
}

const BaseSlot* BaseLayout::slot_at(std::size_t pos) const {
    for (const BaseSlot& s : slots)
        if (s.pos == pos) return &s;
    return nullptr;
}

BaseLayout read_base_layout(std::span<const std::uint8_t> base) {
    BaseLayout l;
    l.rules_revision = edid_rules_revision(base);
    l.edid_1_4 = l.rules_revision >= 4;
    for (std::size_t i = 0; i < DESCRIPTOR_COUNT; ++i) {
        const std::size_t pos = DESCRIPTORS_START + i * DESCRIPTOR_LENGTH;
        const bool timing = slot_holds_timing(base.data() + pos);
        l.slots[i] = {pos, timing, timing ? std::uint8_t{0} : base[pos + 3]};
    }
    return l;
}

std::uint8_t checksum_for(std::span<const std::uint8_t> data, std::size_t block_start) {
    const std::span<const std::uint8_t> before_last = data.subspan(block_start, 127);
    const unsigned sum = std::accumulate(before_last.begin(), before_last.end(), 0u) % 256u;
    return static_cast<std::uint8_t>((256u - sum) % 256u);
}

bool block_checksum_valid(std::span<const std::uint8_t> data, std::size_t block_start) {
    if (block_start >= data.size()) return true;
    const std::size_t end = std::min(data.size(), block_start + 128);
    unsigned sum = 0;
    for (std::size_t i = block_start; i < end; ++i) sum += data[i];
    return sum % 256u == 0;
}

}  // namespace vantrel
