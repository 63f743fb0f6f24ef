#pragma once
// Builds the field tree of a 128-byte EDID base block.

#include <cstddef>
#include <span>

#include "layout/edid_layout.h"
#include "tree/edid_field.h"

namespace vantrel {

// `data` is the whole buffer; it must hold 128 bytes from `block_offset`
// (std::out_of_range otherwise). Never fails on the content of the block.
FieldPtr parse_base_block(std::span<const std::uint8_t> data, std::size_t block_offset = 0);

// Builds one descriptor slot node (its parent is set by the caller);
// `edid_revision` is the base block's edid_rules_revision.
EdidField& _parse_descriptor_block(FieldTree& tree, std::span<const std::uint8_t, DESCRIPTOR_LENGTH> slot,
                                   std::size_t offset, int slot_number, int edid_revision = 3);

}  // namespace vantrel
