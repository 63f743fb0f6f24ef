#pragma once
// The byte work of the DisplayID timing edits: bytes of a section replaced
// by others, what follows moving within the section, its length, the data
// block's payload length and both checksums kept right.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace vantrel {

// In the 128 bytes of a DisplayID block, `remove` bytes at block position
// `pos` (within the section's data blocks, or at their end) replaced by
// `insert`; the data block whose header is at `header` (when given) takes
// the difference in its payload length. The data behind moves; a section
// with zero padding gives it up first, then grows into the zero bytes behind
// it (its checksum moving). Refused, with nothing written, when the section
// has no room or a payload length would pass 255.
[[nodiscard]] std::optional<std::string> splice_displayid_section(std::span<std::uint8_t, 128> block, std::size_t pos,
                                                                  std::size_t remove,
                                                                  std::span<const std::uint8_t> insert,
                                                                  std::optional<std::size_t> header);

}  // namespace vantrel
