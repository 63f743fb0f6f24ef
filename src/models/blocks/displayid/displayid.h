#pragma once
// DisplayID in an EDID extension block (tag 0x70): the block's tree, and
// what the data block decoders of versions 1.x (displayid_v1.cpp) and 2.x
// (displayid_v2.cpp) share (displayid_parser.cpp).

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

#include "codecs/edid_fields.h"
#include "layout/displayid_layout.h"
#include "tree/edid_field.h"

namespace vantrel {

// `data` is the whole buffer; the caller guarantees block_offset + 128 <= size.
FieldPtr parse_displayid_extension(std::span<const std::uint8_t> data, std::size_t block_offset);

// One data block being decoded: its node, and its payload bytes, read only
// within the payload the layout gives it.
class DisplayIdBlock {
public:
    DisplayIdBlock(FieldTree& in_tree, std::span<const std::uint8_t> block, std::size_t block_offset,
                   const DisplayIdDataBlockSpan& span, EdidField& block_node)
        : tree(in_tree), node(block_node), block_(block), block_offset_(block_offset), span_(span) {}

    FieldTree& tree;
    EdidField& node;

    [[nodiscard]] std::size_t length() const { return span_.length; }
    [[nodiscard]] std::uint8_t revision() const { return span_.revision; }
    // Payload byte k, from 0.
    [[nodiscard]] std::uint8_t at(std::size_t k) const { return block_[span_.payload() + k]; }
    [[nodiscard]] unsigned le16(std::size_t k) const { return at(k) | (unsigned{at(k + 1)} << 8); }
    [[nodiscard]] unsigned le24(std::size_t k) const { return le16(k) | (unsigned{at(k + 2)} << 16); }
    [[nodiscard]] std::span<const std::uint8_t> bytes(std::size_t k, std::size_t n) const {
        return block_.subspan(span_.payload() + k, n);
    }
    // The absolute offset of payload byte k.
    [[nodiscard]] std::size_t offset(std::size_t k) const { return block_offset_ + span_.payload() + k; }

    // A read-only leaf of payload bytes k to k + n - 1 under `parent`.
    EdidField& leaf(EdidField& parent, std::string_view name, std::size_t k, std::size_t n, StaticText description);
    EdidField& leaf(std::string_view name, std::size_t k, std::size_t n, StaticText description) {
        return leaf(node, name, k, n, description);
    }
    // A leaf of the revision byte, for the blocks whose upper bits mean something.
    EdidField& revision_leaf(std::string_view name, StaticText description);
    // The payload from byte k on as one raw "Payload" leaf, when any is left.
    void raw_rest(std::size_t k);

    [[nodiscard]] std::span<const std::uint8_t> block() const { return block_; }
    [[nodiscard]] std::size_t block_offset() const { return block_offset_; }
    [[nodiscard]] const DisplayIdDataBlockSpan& span() const { return span_; }

private:
    std::span<const std::uint8_t> block_;
    std::size_t block_offset_;
    DisplayIdDataBlockSpan span_;
};

using DisplayIdDecoder = void (*)(DisplayIdBlock&);

struct DisplayIdTag {
    std::uint8_t tag;
    std::string_view name;
    StaticText description;
    DisplayIdDecoder decode;  // nullptr: the payload is shown raw
};

// The data block tags of each version, ordered by tag; a tag without a row
// is reserved in that version.
extern const std::array<DisplayIdTag, 22> DISPLAYID_V1_TAGS;
extern const std::array<DisplayIdTag, 16> DISPLAYID_V2_TAGS;
// The row of `tag` among the tags of DisplayID `major` (1 or 2), or nullptr.
const DisplayIdTag* displayid_tag(int major, std::uint8_t tag);

// --- Decoders both versions use.
void decode_product_identification(DisplayIdBlock& b);
// 20-byte detailed timings: type I (clock in 10 kHz) and type VII (1 kHz).
void decode_detailed_timings(DisplayIdBlock& b, int clock_unit_khz);
// Timing codes (type IV, type VIII): the code type in bits 7-6 of the
// revision byte (DMT, CTA-861 VIC, HDMI VIC); `two_byte` codes are 16 bits.
void decode_timing_codes(DisplayIdBlock& b, bool two_byte);
// Formula timings (type IX, type X): active size and refresh rate of a
// CVT timing, `size` bytes each.
void decode_formula_timings(DisplayIdBlock& b, std::size_t size);
void decode_tiled_topology(DisplayIdBlock& b);
void decode_vendor_specific(DisplayIdBlock& b);
// CTA-861 data blocks carried in DisplayID, through the CTA decoders.
void decode_cta_data_blocks(DisplayIdBlock& b);
// A text payload (serial number, ASCII string).
void decode_ascii(DisplayIdBlock& b);

// The node "Timing {number}" of a detailed timing over payload bytes k to
// k + size - 1: the base block's record, text and leaves, without image size.
EdidField& add_displayid_timing(DisplayIdBlock& b, std::size_t k, std::size_t size, std::size_t number,
                                const DetailedTiming& t);
// A gamma byte: (value + 100) / 100, or "Not given" for 0xFF.
void show_displayid_gamma(EdidField& leaf, std::uint8_t value);

// Bits 3-0 of a timing's option byte (types I, III, VII).
std::string_view displayid_aspect_ratio(unsigned code);
// "00-10-FA", with "(VESA)" for VESA's own identifier; three upper-case
// letters instead where the bytes are a PNP manufacturer ID.
std::string displayid_vendor_id(std::span<const std::uint8_t> three);

}  // namespace vantrel
