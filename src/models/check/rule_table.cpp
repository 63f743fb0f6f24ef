// The one table of the check's rules: identifier, severity, what it checks
// and its test, ordered by identifier.
#include "base/sorted_table.h"
#include "check/edid_check.h"
#include "check/rules.h"

namespace vantrel {

using namespace check_rules;

constexpr std::array<CheckRule, 40> CHECK_RULES = {{
    {"base.continuous_frequency", Severity::warning,
     "EDID 1.4: continuous frequency (byte 24 bit 0) is flagged without a range limits descriptor",
     check_continuous_frequency},
    {"base.date", Severity::warning, "week and year of manufacture within what the EDID's revision allows", check_date},
    {"base.input_reserved", Severity::warning,
     "digital video input definition (byte 20) uses no reserved bit depth, interface or bits", check_input_definition},
    {"base.manufacturer", Severity::warning, "manufacturer ID letters are A to Z and the reserved bit is 0",
     check_manufacturer},
    {"base.monitor_name", Severity::warning, "EDID 1.3: a monitor name descriptor is present", check_monitor_name},
    {"base.preferred_bit", Severity::warning, "EDID 1.3: the preferred timing bit (byte 24 bit 1) is set",
     check_preferred_bit},
    {"base.preferred_first", Severity::warning, "EDID 1.3 and later: the first 18-byte descriptor is a detailed timing",
     check_preferred_first},
    {"base.range_limits", Severity::warning, "EDID 1.3: a range limits descriptor is present",
     check_range_limits_present},
    {"base.version", Severity::warning, "version byte is 1 and the revision at most 4", check_version},
    {"blockmap.required", Severity::warning,
     "EDID 1.3: an EDID of more than two blocks has a block map (tag 0xF0) in block 1", check_block_map_required},
    {"blockmap.tags", Severity::warning, "a block map lists the tag of every extension block it covers, and no other",
     check_block_map_tags},
    {"cta.audio_length", Severity::warning, "an audio data block holds whole 3-byte short audio descriptors",
     check_audio_length},
    {"cta.data_block_overrun", Severity::error, "every data block ends before the DTD offset of byte 2",
     check_cta_overrun},
    {"cta.dtd_offset", Severity::error, "the DTD offset (byte 2) is 0 or 4 to 127", check_cta_dtd_offset},
    {"cta.hdmi_address", Severity::warning, "an HDMI physical address has no non-zero part after a zero one",
     check_hdmi_address},
    {"cta.native_dtds", Severity::warning,
     "the native DTD count of byte 3 does not exceed the detailed timings present", check_cta_native_count},
    {"cta.padding", Severity::warning, "the bytes after the last detailed timing up to the checksum are 0x00",
     check_cta_padding},
    {"cta.rev1_data_blocks", Severity::warning, "a revision 1 block leaves no room for data blocks",
     check_cta_revision_1},
    {"cta.svd_code_above_192", Severity::note,
     "SVD bytes 193 to 255 are video codes of their own; one that names no format may mean a native flag as before "
     "CTA-861-F",
     check_svd_high_codes},
    {"cta.svd_duplicate", Severity::warning, "no video code is listed twice in the video data blocks",
     check_svd_duplicates},
    {"cta.svd_reserved", Severity::warning, "no SVD byte is one of the reserved codes 0 and 128", check_svd_reserved},
    {"desc.range_inverted", Severity::warning, "range limits give no minimum above its maximum", check_range_order},
    {"desc.reserved", Severity::warning,
     "reserved bytes of display descriptors (bytes 2 and 4, a dummy descriptor's payload) are 0",
     check_descriptor_reserved},
    {"desc.text_after_end", Severity::note, "text descriptors hold no text after their 0x0A terminator",
     check_text_after_end},
    {"desc.text_chars", Severity::warning, "text descriptors hold printable ASCII only", check_text_characters},
    {"desc.text_end", Severity::warning, "text shorter than 13 bytes ends with 0x0A and is padded with 0x20",
     check_text_end},
    {"displayid.checksum", Severity::error, "a DisplayID section's bytes sum to 0 mod 256", check_displayid_checksum},
    {"displayid.length", Severity::error,
     "a DisplayID section ends before the block's checksum, and each data block before the section's end",
     check_displayid_length},
    {"displayid.reserved_tag", Severity::warning, "DisplayID data blocks use the tags of their section's version",
     check_displayid_reserved_tags},
    {"displayid.version", Severity::warning, "a DisplayID section is of version 1.x or 2.x", check_displayid_version},
    {"dtd.blanking", Severity::warning, "front porch plus sync fits in the blanking of a detailed timing",
     check_blanking},
    {"dtd.image_size", Severity::warning, "a detailed timing's image size fits in the screen size of bytes 21-22",
     check_image_size},
    {"dtd.zero_active", Severity::warning, "a detailed timing has active pixels and lines", check_zero_active},
    {"edid.checksum", Severity::error, "every block present in full sums to 0 mod 256", check_checksums},
    {"edid.extra_bytes", Severity::warning, "no bytes follow the blocks that byte 126 (or an HF-EEODB) announces",
     check_extra_bytes},
    {"edid.header", Severity::error, "the header is 00 FF FF FF FF FF FF 00", check_header},
    {"edid.missing_blocks", Severity::error,
     "every extension block that byte 126 (or an HF-EEODB) announces is present in full, not a repeat of the EDID",
     check_missing_blocks},
    {"std.aspect_1_1", Severity::note, "before EDID 1.3, standard timing aspect bits 00 mean 1:1",
     check_standard_aspect},
    {"std.unused_slot", Severity::warning, "unused standard timing slots read 01 01", check_unused_standard_timings},
    {"timing.range_limits", Severity::warning,
     "detailed, established, standard and SVD timings lie within the range limits", check_timings_in_range},
}};
static_assert(keys_ascend(CHECK_RULES, &CheckRule::id), "CHECK_RULES identifiers must ascend (and so be unique)");

const CheckRule* find_check_rule(std::string_view id) {
    return find_row(CHECK_RULES, &CheckRule::id, id);
}

}  // namespace vantrel
