#include "layout/edid_layout.h"

#include <algorithm>
#include <numeric>

namespace vantrel {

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
