#pragma once
// Edits of the EDID's block structure: an extension block added at the end
// or deleted, and every checksum made right. Each keeps what counts the
// blocks (byte 126, or an HF-EEODB's count where one overrides it), a block
// map's list of tags where block 1 is one, and the checksums of the blocks
// it touched. The edit session makes them one undo step each.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/field_value.h"

namespace vantrel {

// The kinds of extension block the program makes from nothing.
enum class NewBlockKind {
    cta_861,        // CTA-861 revision 3, no data blocks, no timings
    displayid_1_3,  // DisplayID 1.3, an empty section
    displayid_2_0,  // DisplayID 2.0, an empty section
};

struct NewBlockName {
    NewBlockKind kind;
    std::string_view option;  // vantrel-cli set --add-block OPTION
    std::string_view label;   // the menu's and the undo step's name
};
inline constexpr std::array<NewBlockName, 3> NEW_BLOCK_NAMES = {{
    {NewBlockKind::cta_861, "cta-861", "CTA-861"},
    {NewBlockKind::displayid_1_3, "displayid-1.3", "DisplayID 1.3"},
    {NewBlockKind::displayid_2_0, "displayid-2.0", "DisplayID 2.0"},
}};
const NewBlockName& new_block_name(NewBlockKind kind);
// The kind an --add-block word names, or nothing.
std::optional<NewBlockKind> new_block_kind(std::string_view option);

// The 128 bytes of a new block of `kind`, its checksums right.
std::array<std::uint8_t, 128> new_extension_block(NewBlockKind kind);

// Where an added block goes: behind the blocks the EDID announces and holds.
std::size_t extension_insert_offset(const Bytes& raw);

// `block` inserted behind the EDID's blocks (extension_insert_offset). Refused,
// with nothing written, when nothing could count it: 255 extension blocks
// already, or a block map that lists no block past 127.
[[nodiscard]] std::optional<std::string> add_extension_block(Bytes& raw, std::span<const std::uint8_t, 128> block);
// Extension block `number` (1 the first) taken out; the blocks behind it move
// up. Refused, with nothing written, for a block the EDID does not hold.
[[nodiscard]] std::optional<std::string> delete_extension_block(Bytes& raw, std::size_t number);

// Every wrong checksum of the EDID's blocks made right: each DisplayID
// section's (where the section fits its block), then each block's. Gives how
// many bytes it wrote.
std::size_t fix_all_checksums(Bytes& raw);

}  // namespace vantrel
