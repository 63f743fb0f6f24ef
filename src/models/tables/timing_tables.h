#pragma once
// The fixed timings that codes name, one table per kind, each row with its
// text and its numbers: VESA DMT modes, CTA-861 video identification codes,
// the HDMI VICs of the HDMI vendor block and the established timings of the
// base block's bitmap. The decoder, the checker, the timing calculator and
// the dialogs read these rows.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "tables/video_timing.h"

namespace vantrel {

// A format that runs at 1000/1001 of its rate too (59.94 beside 60 Hz), or
// whose row gives the slower rate and that runs 1001/1000 faster too.
enum class Variant1001 : std::uint8_t { none, slower, faster };

// VESA Display Monitor Timings (DMT 1.0 rev 13), IDs 0x01 to 0x58.
struct DmtMode {
    int id;
    std::string_view description;  // "1920x1080 @ 60 Hz", "... (reduced blanking)"
    VideoTiming timing;
};
std::span<const DmtMode> dmt_modes();
const DmtMode* find_dmt(int id);

// The established timings III descriptor (tag F7, VESA E-EDID 1.4 table
// 3.30): the DMT mode of each bit of bytes 6 to 11, byte 6 bit 7 first; byte
// 11's bits 3-0 are reserved.
inline constexpr std::array<int, 44> ESTABLISHED_TIMINGS_III = {
    0x01, 0x02, 0x03, 0x07, 0x0E, 0x0C, 0x13, 0x15,  // byte 6
    0x16, 0x17, 0x18, 0x19, 0x20, 0x21, 0x23, 0x25,  // byte 7
    0x27, 0x2E, 0x2F, 0x30, 0x31, 0x29, 0x2A, 0x2B,  // byte 8
    0x2C, 0x39, 0x3A, 0x3B, 0x3C, 0x33, 0x34, 0x35,  // byte 9
    0x36, 0x37, 0x3E, 0x3F, 0x41, 0x42, 0x44, 0x45,  // byte 10
    0x46, 0x47, 0x49, 0x4A,                          // byte 11, bits 7-4
};

// CTA-861 video identification codes 1 to 127 and 193 to 219.
struct CtaVideoFormat {
    int vic;
    // "1920x1080p @ 59.94/60 Hz 16:9"; "720(1440)" marks 720 pixels sent
    // twice each, which the timing counts as 1440.
    std::string_view description;
    VideoTiming timing;
    Variant1001 variant;
};
std::span<const CtaVideoFormat> cta_video_formats();
const CtaVideoFormat* find_cta_vic(int vic);
// The table's description of `vic`, or empty when the code is not in it.
std::string_view vic_description(int vic);

// The HDMI VICs of the HDMI 1.4 vendor-specific data block: four 4K formats,
// each the same format as a CTA video code.
struct HdmiVic {
    int hdmi_vic;
    int cta_vic;
    [[nodiscard]] const CtaVideoFormat& format() const { return *find_cta_vic(cta_vic); }
};
std::span<const HdmiVic> hdmi_vics();
const HdmiVic* find_hdmi_vic(int hdmi_vic);

// The 17 established timings of bytes 35-37 in bit order (byte 35 bit 7
// first); the name is what the tree shows for a set bit.
struct EstablishedTiming {
    std::string_view name;
    int dmt_id;          // the DMT mode it is, or 0
    VideoTiming timing;  // the numbers, the DMT mode's where there is one
    Variant1001 variant;
};
std::span<const EstablishedTiming> established_timings();

// The byte of a short video descriptor, both ways (CTA-861-F on): bytes 1
// to 127 are the codes 1 to 127; 129 to 192 are the codes 1 to 64 with the
// native flag (bit 7); 193 to 255 are codes of their own, without a flag.
// Bytes 0 and 128 are reserved and read as code 0.
struct SvdCode {
    int vic;
    bool native;
};
constexpr SvdCode svd_code(std::uint8_t byte) {
    if (byte >= 129 && byte <= 192) return {byte - 128, true};
    if (byte == 128) return {0, false};
    return {byte, false};
}
// The byte that stores `vic` with the flag, or nullopt when no byte does: a
// native flag on a code above 64, a code of 0, or of 128 to 192, or above 255.
constexpr std::optional<std::uint8_t> svd_byte(int vic, bool native) {
    if (vic >= 1 && vic <= 64) return static_cast<std::uint8_t>(native ? vic + 128 : vic);
    if (native) return std::nullopt;
    if ((vic >= 65 && vic <= 127) || (vic >= 193 && vic <= 255)) return static_cast<std::uint8_t>(vic);
    return std::nullopt;
}

}  // namespace vantrel
