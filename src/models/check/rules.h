#pragma once
// The test of every rule of the check, one file of them per block kind; the
// one table of rules (rule_table.cpp) names each with its identifier.

#include "check/check_context.h"

namespace vantrel::check_rules {

void check_header(CheckContext& c);
void check_checksums(CheckContext& c);
void check_missing_blocks(CheckContext& c);
void check_extra_bytes(CheckContext& c);
void check_manufacturer(CheckContext& c);
void check_date(CheckContext& c);
void check_version(CheckContext& c);
void check_input_definition(CheckContext& c);
void check_preferred_first(CheckContext& c);
void check_preferred_bit(CheckContext& c);
void check_monitor_name(CheckContext& c);
void check_range_limits_present(CheckContext& c);
void check_continuous_frequency(CheckContext& c);
void check_text_end(CheckContext& c);
void check_text_characters(CheckContext& c);
void check_text_after_end(CheckContext& c);
void check_descriptor_reserved(CheckContext& c);
void check_range_order(CheckContext& c);
void check_unused_standard_timings(CheckContext& c);
void check_standard_aspect(CheckContext& c);
void check_zero_active(CheckContext& c);
void check_blanking(CheckContext& c);
void check_image_size(CheckContext& c);
void check_timings_in_range(CheckContext& c);
void check_cta_dtd_offset(CheckContext& c);
void check_cta_overrun(CheckContext& c);
void check_cta_revision_1(CheckContext& c);
void check_cta_native_count(CheckContext& c);
void check_svd_duplicates(CheckContext& c);
void check_svd_reserved(CheckContext& c);
void check_svd_high_codes(CheckContext& c);
void check_audio_length(CheckContext& c);
void check_cta_padding(CheckContext& c);
void check_hdmi_address(CheckContext& c);
void check_block_map_required(CheckContext& c);
void check_block_map_tags(CheckContext& c);
void check_displayid_checksum(CheckContext& c);
void check_displayid_length(CheckContext& c);
void check_displayid_version(CheckContext& c);
void check_displayid_reserved_tags(CheckContext& c);

}  // namespace vantrel::check_rules
