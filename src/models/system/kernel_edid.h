#pragma once
// The bytes handed to the kernel as an EDID, checked by what runs as root
// before it writes them anywhere: nothing else decides that they are one.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/field_value.h"

namespace vantrel::system {

// An EDID has at most 256 blocks: the base block's extension count and the
// HF-EEODB's both count to 255.
inline constexpr std::size_t MAX_KERNEL_EDID_BLOCKS = 256;

// Why `bytes` are not an EDID the kernel may be given: a whole number of
// 128-byte blocks, 1 to 256 of them, the base block's header, and every
// block's checksum and every DisplayID section's right. nullopt when they are.
std::optional<std::string> kernel_edid_problem(std::span<const std::uint8_t> bytes);

// The EDID in the file `path`, read once: a regular file, the link at the
// end of the path followed as the user gave it, at most 256 blocks, and
// passing kernel_edid_problem. Throws SystemError "PATH: reason".
Bytes read_kernel_edid(const std::string& path);

}  // namespace vantrel::system
