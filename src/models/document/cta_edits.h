#pragma once
// The edits of CTA-861 data blocks beside the tree's fields: a data block
// added as its bytes, a short audio descriptor added or deleted, and the
// presets, each a row of one table. Each works on the buffer's bytes as
// they stand (the node only says where), writes within the blocks it names
// and sets their checksums, or writes nothing and says why.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/edid_data.h"
#include "layout/cta_layout.h"

namespace vantrel {

// The data block `db` of the 128-byte CTA block `block` cut out: the bytes
// behind it move up, the freed bytes before the checksum become zero and
// the DTD offset follows. False, with nothing written, for a block that
// reaches into the checksum. The checksum is the caller's.
bool cut_cta_data_block(std::span<std::uint8_t, 128> block, const CtaDataBlockSpan& db);

// A data block typed as hex bytes, the header byte first: "E3 05 C0 00",
// "E3,05,C0,00", "0xE3 0x05 0xC0 0x00" or "E305C000"; nullopt otherwise.
std::optional<Bytes> parse_data_block_hex(std::string_view text);
inline constexpr std::string_view DATA_BLOCK_HEX_FORMS =
    "hex bytes, the header byte first (\"E3 05 C0 00\" or \"E305C000\")";

// Why `bytes` (a header byte and its payload) is no data block to add, or
// nullopt: a tag of 1 to 7 and as many payload bytes as the header counts.
std::optional<std::string> data_block_bytes_refusal(std::span<const std::uint8_t> bytes);
// `bytes` added behind the last data block of the CTA block at `block_start`,
// the bytes behind moving down into free padding; the refusal, or nullopt.
std::optional<std::string> add_cta_data_block(Bytes& raw, std::size_t block_start, std::span<const std::uint8_t> bytes);

// A short audio descriptor at the end of the audio data block whose header
// is at `header_offset`, or the one at `sad_offset` deleted.
std::optional<std::string> add_short_audio_descriptor(Bytes& raw, std::size_t header_offset,
                                                      const std::array<std::uint8_t, 3>& sad);
std::optional<std::string> delete_short_audio_descriptor(Bytes& raw, std::size_t header_offset, std::size_t sad_offset);

// The YCbCr 4:2:0 blocks made from the codes of the video data blocks of
// the CTA-861 block at `block_start`. The capability map marks `vics` among
// those codes, in their order, as taking 4:2:0 beside their other samplings;
// the 4:2:0 video data block takes `vics` out of the video data blocks as
// formats of 4:2:0 only. A block of the kind already there gives way to the
// new one (the video data block's codes kept in it). Each code must be one
// of the video data blocks'.
enum class Ycbcr420Block { capability_map, video_data_block };
std::optional<std::string> make_ycbcr420_block(Bytes& raw, std::size_t block_start, Ycbcr420Block kind,
                                               const std::vector<int>& vics);
// "97, 96" or "97 96": the codes, each 1 to 255; nullopt otherwise.
std::optional<std::vector<int>> parse_vic_list(std::string_view text);

// --- Presets: one edit of many bytes each, one undo step.
struct Preset {
    std::string_view name;      // the menu item and the undo step
    std::string_view cli_name;  // `vantrel-cli set --preset NAME`
    std::string_view help;      // what it does, in a line of the status bar
    // Writes the preset into the document's bytes, checksums set; the
    // refusal, or nullopt.
    std::optional<std::string> (*apply)(EdidData& doc);
};
extern const std::array<Preset, 1> PRESETS;
const Preset* find_preset(std::string_view cli_name);
// "force-rgb": the CLI names of the presets, joined by ", ".
std::string preset_cli_names();

// Force RGB: no YCbCr wherever a graphics driver reads it. The base block's
// colour encodings (EDID 1.4, digital), each CTA-861 block's 4:4:4 and 4:2:2
// flags, the HDMI block's DC_Y444, the HDMI Forum blocks' 4:2:0 deep colour,
// and the 4:2:0 data blocks, deleted.
std::optional<std::string> force_rgb(EdidData& doc);

}  // namespace vantrel
