#pragma once
// The 20-byte detailed timings of DisplayID: type I (DisplayID 1.x, tag
// 0x03, the clock in 10 kHz) and type VII (2.x, tag 0x22, the clock in
// 1 kHz). Every count is stored less one; the sync polarities are bit 15 of
// the sync offsets; byte 3 holds the preferred flag (bit 7), the stereo mode
// (bits 6-5), interlacing (bit 4) and the aspect ratio (bits 3-0).
// New and edited timings come from the timing dialog and vantrel-cli as the
// 18 bytes of a detailed timing descriptor, and are written from those.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "base/field_value.h"
#include "codecs/edid_fields.h"

namespace vantrel {

inline constexpr std::size_t DISPLAYID_TIMING_LENGTH = 20;
inline constexpr std::uint8_t DISPLAYID_TAG_TYPE_I = 0x03;
inline constexpr std::uint8_t DISPLAYID_TAG_TYPE_VII = 0x22;

using DisplayIdTimingBytes = std::array<std::uint8_t, DISPLAYID_TIMING_LENGTH>;

// The clock's step in kHz of the timings of a data block of `tag`: 10 for
// type I, 1 for type VII, 0 for a block of other timings.
int displayid_clock_unit_khz(std::uint8_t tag);
// The timing data block tag of a section of DisplayID `major`: type I for
// 1.x, type VII for 2.x.
std::uint8_t displayid_timing_tag(int major);

DetailedTiming read_displayid_timing(std::span<const std::uint8_t, DISPLAYID_TIMING_LENGTH> bytes, int clock_unit_khz);

// The timing of the 18-byte descriptor `dtd` as a timing of a data block of
// `tag`. An edit passes the timing it replaces as `old`: its preferred flag,
// stereo mode and aspect ratio stay, and so does its exact clock where the
// descriptor's 10 kHz give the same. A new timing gets the aspect ratio its
// active size has (or "from the active size"). Nothing, with `why` set, for
// a timing the 20 bytes cannot hold (a count of 0).
std::optional<DisplayIdTimingBytes> displayid_timing_from_dtd(FixedBytes<18> dtd, std::uint8_t tag,
                                                              const DisplayIdTimingBytes* old, std::string* why);
// The same from the timing's numbers, which may pass what a descriptor holds
// (a formula's 8K timing): refused where a field of the 20 bytes cannot hold them.
std::optional<DisplayIdTimingBytes> displayid_timing_from(const DetailedTiming& t, std::uint8_t tag,
                                                          const DisplayIdTimingBytes* old, std::string* why);
// The 18 bytes of a descriptor of the timing, for the timing dialog to open
// on; nothing when a number is wider than a descriptor holds (the dialog's
// ranges), `why` saying which.
std::optional<Bytes> dtd_of_displayid_timing(std::span<const std::uint8_t, DISPLAYID_TIMING_LENGTH> timing,
                                             int clock_unit_khz, std::string* why);

}  // namespace vantrel
