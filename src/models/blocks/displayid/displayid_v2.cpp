// DisplayID 2.x data blocks (VESA DisplayID 2.0 and 2.1, the data block tags
// 0x20 to 0x2D, 0x7E and 0x81): the tag table and the decoders of version
// 2.x alone.
#include <fmt/compile.h>
#include <fmt/format.h>

#include <array>
#include <cmath>

#include "base/bit_utils.h"
#include "base/format_text.h"
#include "base/sorted_table.h"
#include "base/text_rules.h"
#include "blocks/cta/cta_parser.h"
#include "blocks/displayid/displayid.h"
#include "codecs/edid_fields.h"

namespace vantrel {

namespace {

// IEEE 754 half precision, as the luminance fields hold it.
double half_float(unsigned v) {
    const int exponent = static_cast<int>(bits(v, 14, 10));
    const double mantissa = bits(v, 9, 0);
    const double magnitude = exponent == 0    ? std::ldexp(mantissa, -24)
                             : exponent == 31 ? INFINITY
                                              : std::ldexp(1024.0 + mantissa, exponent - 25);
    return bit(v, 15) ? -magnitude : magnitude;
}

// Display parameters: image size (0.1 mm, or 1 mm when bit 7 of the
// revision byte is set), native format, luminances and gamma; the
// chromaticity and the flags raw.
void decode_display_parameters(DisplayIdBlock& b) {
    if (b.length() < 29) return b.raw_rest(0);
    const bool whole_mm = bit(b.revision(), 7);
    const unsigned h = b.le16(0), v = b.le16(2);
    EdidField& size = b.leaf("Image Size", 0, 4,
                             "Horizontal and vertical image size: 0.1 mm steps, or 1 mm when bit 7 "
                             "of the revision byte is set.");
    if (whole_mm)
        size.set_display("{} mm x {} mm", h, v);
    else
        size.set_display("{}.{} mm x {}.{} mm", h / 10, h % 10, v / 10, v % 10);
    const unsigned width = b.le16(4), height = b.le16(6);
    b.leaf("Native Format", 4, 4, "Horizontal and vertical pixel count of the native format.")
        .set_display("{}x{}", width, height);
    b.leaf("Features", 8, 1, "Feature flags.").set_display("0x{:02X}", b.at(8));
    EdidField& chroma = b.leaf("Chromaticity", 9, 12, "The primaries and the white point, 12 bits per coordinate.");
    text::append_hex_pairs(chroma.display_value, b.bytes(9, 12));
    static constexpr std::array<std::string_view, 3> LUMINANCE = {"Maximum Luminance (Full)", "Maximum Luminance (10%)",
                                                                  "Minimum Luminance"};
    for (std::size_t i = 0; i < LUMINANCE.size(); ++i)
        b.leaf(LUMINANCE[i], 21 + 2 * i, 2, "In cd/m2, a half-precision number.")
            .set_display("{:.4g} cd/m2", half_float(b.le16(21 + 2 * i)));
    static constexpr std::array<std::string_view, 8> DEPTHS = {
        "not given",           "6 bits per primary",  "8 bits per primary", "10 bits per primary",
        "12 bits per primary", "16 bits per primary", "reserved",           "reserved"};
    static constexpr std::array<std::string_view, 8> TECHNOLOGIES = {"not given", "AMOLED",   "LCD",      "reserved",
                                                                     "reserved",  "reserved", "reserved", "reserved"};
    b.leaf("Color Depth and Technology", 27, 1, "Bits 2-0: native color depth; bits 6-4: display device technology.")
        .set_display("Depth: {}, technology: {}", DEPTHS[bits(b.at(27), 2, 0)], TECHNOLOGIES[bits(b.at(27), 6, 4)]);
    show_displayid_gamma(b.leaf("Gamma", 28, 1, "Native gamma = (value + 100) / 100; 0xFF: not given."), b.at(28));
    b.raw_rest(29);
    b.node.set_display("{}x{}", width, height);
}

void decode_type_7(DisplayIdBlock& b) {
    decode_detailed_timings(b, 1);
}

// Type VIII: codes of one byte, or of two when bit 3 of the revision byte is set.
void decode_type_8(DisplayIdBlock& b) {
    decode_timing_codes(b, bit(b.revision(), 3));
}

void decode_type_9(DisplayIdBlock& b) {
    decode_formula_timings(b, 6);
}

// Type X: 6-byte timings, 7-byte ones (a 10-bit refresh rate) when bits 6-4
// of the revision byte say so.
void decode_type_10(DisplayIdBlock& b) {
    decode_formula_timings(b, 6 + bits(b.revision(), 6, 4));
}

// Dynamic video timing range limits: clocks in kHz (less one), vertical rates in Hz.
void decode_dynamic_range_limits(DisplayIdBlock& b) {
    if (b.length() < 9) return b.raw_rest(0);
    const unsigned min_khz = b.le24(0) + 1, max_khz = b.le24(3) + 1;
    b.leaf("Pixel Clock Range", 0, 6, "Minimum and maximum pixel clock.")
        .set_display("{:.3f}-{:.3f} MHz", min_khz / 1000.0, max_khz / 1000.0);
    const unsigned max_hz = b.at(7) | (bits(b.at(8), 1, 0) << 8);
    b.leaf("Vertical Rate Range", 6, 3, "Minimum (byte 6) and maximum (byte 7, bits 1-0 of byte 8) refresh rate.")
        .set_display("{}-{} Hz", b.at(6), max_hz);
    b.leaf("Seamless Rate Change", 8, 1, "Bit 7: the rate changes without a break in the picture.")
        .display_value.assign(bit(b.at(8), 7) ? "Yes" : "No");
    b.raw_rest(9);
    b.node.set_display("{}-{} Hz", b.at(6), max_hz);
}

// Display interface features: the color depths of each encoding, the
// color spaces and transfer functions; the rest raw.
void decode_interface_features(DisplayIdBlock& b) {
    if (b.length() < 7) return b.raw_rest(0);
    static constexpr std::array<std::string_view, 6> DEPTHS = {"6", "8", "10", "12", "14", "16"};
    static constexpr std::array<std::string_view, 7> SPACES = {"sRGB",   "BT.601",  "BT.709/BT.1886",       "Adobe RGB",
                                                               "DCI-P3", "BT.2020", "BT.2020/SMPTE ST 2084"};
    const auto list = [&](EdidField& f, unsigned byte, auto const& names, std::string_view unit) {
        bool any = false;
        for (unsigned i = 0; i < names.size(); ++i) {
            if (!bit(byte, i)) continue;
            if (any) f.display_value.append(", ");
            f.display_value.append(names[i]);
            any = true;
        }
        if (any)
            f.display_value.append(unit);
        else
            f.display_value.assign("None");
    };
    static constexpr std::array<std::string_view, 4> ENCODINGS = {
        "RGB Color Depths", "YCbCr 4:4:4 Color Depths", "YCbCr 4:2:2 Color Depths", "YCbCr 4:2:0 Color Depths"};
    for (std::size_t i = 0; i < ENCODINGS.size(); ++i)
        list(b.leaf(ENCODINGS[i], i, 1, "Bits 0 to 5: 6, 8, 10, 12, 14 and 16 bits per color."), b.at(i), DEPTHS,
             " bpc");
    EdidField& rate = b.leaf("YCbCr 4:2:0 Minimum Pixel Rate", 4, 1,
                             "YCbCr 4:2:0 only at pixel rates of this many times 74.25 MHz or more; 0: at any rate.");
    if (b.at(4) == 0)
        rate.display_value.assign("Any");
    else
        rate.set_display("{:.2f} MHz", b.at(4) * 74.25);
    b.leaf("Audio", 5, 1, "Audio capability flags.").set_display("0x{:02X}", b.at(5));
    list(b.leaf("Color Spaces and EOTFs", 6, 1, "Color space and transfer function pairs the interface carries."),
         b.at(6), SPACES, "");
    b.raw_rest(7);
}

void decode_container_id(DisplayIdBlock& b) {
    if (b.length() < 16) return b.raw_rest(0);
    const auto u = b.bytes(0, 16);
    EdidField& id = b.leaf("Container ID", 0, 16, "A UUID shared by every device in the same physical container.");
    id.set_display(
        "{:02X}{:02X}{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-{:02X}{:02X}-"
        "{:02X}{:02X}{:02X}{:02X}{:02X}{:02X}",
        u[0], u[1], u[2], u[3], u[4], u[5], u[6], u[7], u[8], u[9], u[10], u[11], u[12], u[13], u[14], u[15]);
    b.raw_rest(16);
    b.node.display_value.assign(id.display_value);
}

// Adaptive-Sync: descriptors of 6 bytes (more when bits 6-4 of the revision
// byte say so), each with its refresh rate range.
void decode_adaptive_sync(DisplayIdBlock& b) {
    const std::size_t size = 6 + bits(b.revision(), 6, 4);
    const std::size_t count = b.length() / size;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t k = i * size;
        const unsigned min_hz = b.at(k + 2);
        const unsigned max_hz = bits(b.le16(k + 3), 9, 0) + 1;
        char name[24];
        const auto r = fmt::format_to_n(name, sizeof name, "Descriptor {}", i + 1);
        EdidField& d = b.leaf(std::string_view(name, r.size), k, size,
                              "Byte 0: flags; byte 1: largest frame duration increase; byte 2: minimum refresh rate; "
                              "bytes 3-4: maximum refresh rate less one (bits 9-0); byte 5: largest frame duration "
                              "decrease.");
        d.value = Value(Record{{"min_hz", min_hz}, {"max_hz", max_hz}});
        d.set_display("{}-{} Hz, flags 0x{:02X}", min_hz, max_hz, b.at(k));
    }
    b.raw_rest(count * size);
    b.node.set_display("{} range(s)", count);
}

}  // namespace

constexpr std::array<DisplayIdTag, 16> DISPLAYID_V2_TAGS = {{
    {0x20, "Product Identification Data Block", "Manufacturer, product code, serial number, date and product name.",
     decode_product_identification},
    {0x21, "Display Parameters Data Block", "Image size, native format, luminance and gamma.",
     decode_display_parameters},
    {0x22, "Type VII Detailed Timing Data Block", "Detailed timings, 20 bytes each, the clock in 1 kHz.",
     decode_type_7},
    {0x23, "Type VIII Timing Code Data Block", "Timings by their DMT ID or video code.", decode_type_8},
    {0x24, "Type IX Formula-based Timing Data Block", "Timings by active size and refresh rate, 6 bytes each.",
     decode_type_9},
    {0x25, "Dynamic Video Timing Range Limits Data Block", "The clock and refresh rate range of a variable rate.",
     decode_dynamic_range_limits},
    {0x26, "Display Interface Features Data Block", "Color depths, encodings, color spaces and audio of the interface.",
     decode_interface_features},
    {0x27, "Stereo Display Interface Data Block", "How stereo images reach the display.", nullptr},
    {0x28, "Tiled Display Topology Data Block", "How this display is one tile of a larger display.",
     decode_tiled_topology},
    {0x29, "ContainerID Data Block", "The UUID of the device's physical container.", decode_container_id},
    {0x2A, "Type X Formula-based Timing Data Block", "Timings by active size and refresh rate.", decode_type_10},
    {0x2B, "Adaptive-Sync Data Block", "The refresh rate ranges of Adaptive-Sync.", decode_adaptive_sync},
    {0x2C, "ARVR HMD Data Block", "Properties of a head-mounted display.", nullptr},
    {0x2D, "ARVR Layer Data Block", "Layers of a head-mounted display.", nullptr},
    {0x7E, "Vendor-Specific Data Block", "Data laid out by the vendor its OUI names.", decode_vendor_specific},
    {0x81, "CTA DisplayID Data Block", "CTA-861 data blocks carried in DisplayID.", decode_cta_data_blocks},
}};
static_assert(keys_ascend(DISPLAYID_V2_TAGS, &DisplayIdTag::tag), "DISPLAYID_V2_TAGS tags must ascend");

}  // namespace vantrel
