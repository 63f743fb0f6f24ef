#pragma once
// Field codecs of the CTA-861 data blocks and the vendor-specific blocks they
// carry (HDMI 1.x, HDMI Forum, AMD FreeSync): what their leaves show, and
// what they take back.
//
// An encoder takes the user's text, untrimmed, with the field's bytes as they
// stand, and gives the field's new bytes: the bits it does not own kept as
// they are. A text it cannot store is refused with InvalidValue, whose
// message names the values the field takes. Typing a field's shown text back
// writes the bytes it shows.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/field_value.h"
#include "tables/cta_tables.h"
#include "tree/edid_field.h"

namespace vantrel {

// --- The words every editable flag, list and number takes.

// "Yes" or "No" (also true/false, on/off, 1/0), in any letter case.
std::optional<bool> parse_yes_no(std::string_view text);
inline std::string_view yes_no(bool b) {
    return b ? "Yes" : "No";
}
// `byte` with the bits of `mask` set for yes and cleared for no.
std::uint8_t encode_yes_no_bit(const std::string& text, std::uint8_t byte, std::uint8_t mask);

// The names of the bits of `names` set in `byte`, in table order, joined by
// ", "; "None" when none is.
std::string flag_list_text(std::uint8_t byte, std::span<const BitName> names);
// The names as flag_list_text shows them, in any order and letter case, or
// "None": `byte` with those bits of `names` set and the others of `names`
// cleared; bits no name owns are kept.
std::uint8_t encode_flag_list(const std::string& text, std::uint8_t byte, std::span<const BitName> names);

// A whole number in decimal, bare or followed by `unit` ("48", "48 Hz",
// "48hz"); nullopt for anything else.
std::optional<std::int64_t> parse_with_unit(std::string_view text, std::string_view unit);
// The same held to [min, max]: refused as "{what} takes {min} to {max} {unit}".
std::int64_t number_with_unit(std::string_view text, std::string_view unit, std::int64_t min, std::int64_t max,
                              std::string_view what);

// The code a table of names names: a name in any letter case, the number,
// or "Reserved (N)" as a code past the table shows; codes up to `max_code`.
unsigned encode_code_name(std::string_view text, std::span<const std::string_view> names, unsigned max_code,
                          std::string_view what);
// The name of `code`, or "Reserved (N)" past the table.
std::string code_name_text(unsigned code, std::span<const std::string_view> names);

// --- Short audio descriptors (CTA-861 7.5.2): three bytes each.
using SadBytes = std::array<std::uint8_t, 3>;
// Sample rates by bit of the second byte (bit 7 is reserved), in kHz.
extern const std::array<BitName, 7> SAD_SAMPLE_RATES_KHZ;
// Sample sizes of Linear PCM by bit of the third byte, in bits.
extern const std::array<BitName, 3> SAD_LPCM_SIZES;
inline constexpr int AUDIO_FORMAT_LPCM = 1;
// Formats 2 to 8 give their maximum bit rate in the third byte, in 8 kbps.
constexpr bool audio_format_has_bit_rate(int code) {
    return code >= 2 && code <= 8;
}
int sad_format(const SadBytes& sad);
int sad_channels(const SadBytes& sad);
// "AC-3, 6ch, 32/44.1/48 kHz, max 640 kbps": the format, the channels, the
// sample rates when any, and the sizes of Linear PCM when any or the bit
// rate of formats 2 to 8.
std::string sad_text(const SadBytes& sad);
// The name of the format, or "Format N".
std::string sad_format_name(int code);
// A descriptor typed as sad_text shows one: the format and the channels,
// then any of the others, each at most once. `old` gives what the text
// does not show: the reserved bits, and the third byte of a format that
// keeps its code and shows nothing of it (9 to 15 and 0).
SadBytes encode_sad(const std::string& text, const SadBytes& old = {});

// --- HDR static metadata (CTA-861 7.5.13): luminances from code values.
// Maximum and maximum frame-average: 50 x 2^(CV/32) cd/m2.
double hdr_max_luminance(std::uint8_t cv);
// Minimum: the maximum x (CV/255)^2 / 100 cd/m2.
double hdr_min_luminance(std::uint8_t cv, std::uint8_t max_cv);
// "465.5 cd/m² (code value 103)": the luminance to four significant digits.
std::string hdr_luminance_text(double cd_m2, std::uint8_t cv);
// A luminance in cd/m² ("500 cd/m²", "cd/m2" or "nits"), a code value ("code
// value 103", or the bare number), or both as shown, where they must agree:
// the code, the nearest code of a luminance. `min_of_max` reads the text as
// the minimum luminance of a block whose maximum is that code.
std::uint8_t encode_hdr_luminance(const std::string& text, std::optional<std::uint8_t> min_of_max = std::nullopt);

// --- HDMI 1.x vendor-specific data block (HDMI 1.4b 8.3.2).
// "A.B.C.D", each 0 to 15: the two bytes.
std::array<std::uint8_t, 2> encode_physical_address(const std::string& text);
// Maximum TMDS clock in 5 MHz steps: "340 MHz" or 340.
std::uint8_t encode_tmds_clock(const std::string& text);
// A latency byte: "Unknown" for 0, "Not supported" for 255 (no video, or no
// audio), else (value - 1) x 2 ms.
std::string latency_text(std::uint8_t value);

// --- HDMI Forum fields (HDMI 2.1 10.3.2): the HF-VSDB's and HF-SCDB's.
// Maximum TMDS character rate in 5 Mcsc steps; 0 is 340 Mcsc or less.
inline constexpr std::string_view TMDS_RATE_340_OR_LESS = "340 Mcsc or less";
std::string tmds_character_rate_text(std::uint8_t value);
std::uint8_t encode_tmds_character_rate(const std::string& text);
// DSC_TotalChunkKBytes: 1024 x (1 + the field) bytes.
constexpr unsigned dsc_total_chunk_bytes(unsigned field) {
    return 1024u * (1u + field);
}

// --- AMD FreeSync vendor-specific data block (OUI 00-00-1A). Bytes are
// counted from the one after the OUI: 0 the version, 1 the features, 2 the
// minimum and 3 the maximum refresh rate in Hz; a version 3 block that holds
// bytes 10 and 11 has a 10-bit maximum there (bits 1-0 of byte 11 high),
// which then counts.
inline constexpr std::size_t FREESYNC_MAX_10BIT = 10;
std::optional<unsigned> freesync_max_10bit(std::span<const std::uint8_t> after_oui);
// The maximum that counts.
unsigned freesync_max_hz(std::span<const std::uint8_t> after_oui);
// The maximum leaf's text: "144 Hz", with " (byte 3: N Hz)" where a 10-bit
// maximum and byte 3 disagree.
std::string freesync_max_text(std::span<const std::uint8_t> after_oui);
// The new bytes 3 to 11 (or 3 alone without the 10-bit maximum) for the
// maximum typed: "N Hz" or N, up to 255 (1023 with the 10-bit maximum) and
// not below the minimum of byte 2. The 10-bit maximum takes the value and
// byte 3 keeps in step where the value fits it, else holds 255; the shown
// text's "(byte 3: N Hz)" sets byte 3 itself.
Bytes encode_freesync_max(const std::string& text, std::span<const std::uint8_t> after_oui);
// Byte 2 for the minimum typed: 1 to the maximum.
std::uint8_t encode_freesync_min(const std::string& text, std::span<const std::uint8_t> after_oui);

}  // namespace vantrel
