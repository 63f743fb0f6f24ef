#pragma once
// What a node is, set where the node is made. Parsers, edits, the summary
// line, the check, the views and the tests find nodes by kind: a label is
// text for people and may change. Plain decoded values that no code looks
// for share one kind per area.

#include <cstdint>

namespace vantrel {

enum class NodeKind : std::uint8_t {
    // Plain values and groups no code looks for, one kind per area.
    base_value,
    cta_value,
    displayid_value,
    extension_value,

    // The root of each block.
    base_block,
    cta_block,
    displayid_block,
    block_map,
    vtb_block,      // a VESA video timing block extension
    raw_extension,  // a kind of block whose payload is shown raw

    // Base block.
    header,
    manufacturer_id,
    product_code,
    serial_number,
    manufacture_week,
    manufacture_year,
    edid_version,
    edid_revision,
    display_parameters,
    video_input,
    screen_size,
    gamma,
    feature_support,
    byte_bits,  // a leaf of some bits of the video input or feature support byte
    chromaticity,
    established_timings,
    established_timing,
    standard_timings,
    standard_timing,
    descriptor_slots,  // the four 18-byte slots
    detailed_timing,   // a slot holding a timing, base block or CTA-861
    timing_detail,     // a leaf of a detailed timing
    monitor_name,
    monitor_serial,
    text_descriptor,  // unspecified text
    range_limits,
    range_limit,         // a leaf of the range limits
    display_descriptor,  // any other display descriptor
    extension_count,
    checksum,       // a block's checksum byte, any block
    extension_tag,  // byte 0 of an extension block
    // A byte the block's layout fixes (where the timings start, how long a
    // section or data block is): the edits that move data write it.
    layout_value,
    section_checksum,  // a DisplayID section's checksum byte

    // CTA-861.
    cta_capabilities,
    data_blocks,  // the collection: every data block is its child
    video_data_block,
    svd,
    audio_data_block,
    sad,       // a short audio descriptor of the audio data block
    cta_dtds,  // the descriptor area
    cta_dtd,   // one of its 18-byte slots, whatever it holds

    // DisplayID.
    displayid_timings,  // a type I or type VII detailed timing data block
    displayid_timing,   // one 20-byte timing of it
};

}  // namespace vantrel
