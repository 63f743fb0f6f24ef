// DisplayID 1.x data blocks (VESA DisplayID 1.3, the data block tags 0x00 to
// 0x13, 0x7F and 0x81): the tag table and the decoders of version 1.x alone.
#include <fmt/compile.h>
#include <fmt/format.h>

#include <array>

#include "base/bit_utils.h"
#include "base/format_text.h"
#include "base/sorted_table.h"
#include "blocks/displayid/displayid.h"
#include "codecs/edid_fields.h"

namespace vantrel {

namespace {

// The display parameters' feature flags, by name, high bit first.
void show_features(EdidField& leaf, std::uint8_t flags) {
    static constexpr std::array<std::string_view, 8> NAMES = {
        "De-interlacing",   "ACP, ISRC1 or ISRC2 packets", "Fixed pixel format",    "Fixed timing",
        "Power management", "Audio input override",        "Separate audio inputs", "Audio on the video interface"};
    std::string text = fmt::format("0x{:02X}", flags);
    const char* sep = ": ";
    for (std::size_t bit_no = NAMES.size(); bit_no-- > 0;)
        if (bit(flags, static_cast<unsigned>(bit_no))) {
            text += sep;
            text += NAMES[bit_no];
            sep = ", ";
        }
    if (flags == 0) text += ": none";
    leaf.display_value.assign(text);
}

// Display parameters: image size in 0.1 mm, native pixel format, features,
// gamma and aspect ratio as (value + 100) / 100.
void decode_display_parameters(DisplayIdBlock& b) {
    if (b.length() < 12) return b.raw_rest(0);
    const unsigned h_mm10 = b.le16(0), v_mm10 = b.le16(2);
    const unsigned width = b.le16(4), height = b.le16(6);
    b.leaf("Image Size", 0, 4, "Horizontal and vertical image size, in 0.1 mm.")
        .set_display("{}.{} mm x {}.{} mm", h_mm10 / 10, h_mm10 % 10, v_mm10 / 10, v_mm10 % 10);
    b.leaf("Native Format", 4, 4, "Horizontal and vertical pixel count of the native format.")
        .set_display("{}x{}", width, height);
    show_features(b.leaf("Features", 8, 1,
                         "Feature support flags: bit 7 audio on the video interface, 6 separate audio inputs, 5 "
                         "audio input override, 4 power management, 3 fixed timing, 2 fixed pixel format, 1 ACP, "
                         "ISRC1 or ISRC2 packets, 0 de-interlacing."),
                  b.at(8));
    show_displayid_gamma(b.leaf("Gamma", 9, 1, "Transfer characteristic gamma = (value + 100) / 100; 0xFF: not given."),
                         b.at(9));
    b.leaf("Aspect Ratio", 10, 1, "Aspect ratio = (value + 100) / 100.")
        .set_display("{:.2f}", (b.at(10) + 100) / 100.0);
    b.leaf("Color Depth", 11, 1, "Bits 7-4: overall, bits 3-0: native color depth per primary, less one.")
        .set_display("{} bits overall, {} bits native per primary", bits(b.at(11), 7, 4) + 1, bits(b.at(11), 3, 0) + 1);
    b.raw_rest(12);
    b.node.set_display("{}x{}, {}.{} mm x {}.{} mm", width, height, h_mm10 / 10, h_mm10 % 10, v_mm10 / 10, v_mm10 % 10);
}

void decode_type_1(DisplayIdBlock& b) {
    decode_detailed_timings(b, 10);
}

// Type II: 11-byte detailed timings with the horizontal values in 8-pixel cells.
void decode_type_2(DisplayIdBlock& b) {
    constexpr std::size_t SIZE = 11;
    const std::size_t count = b.length() / SIZE;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t k = i * SIZE;
        DetailedTiming t{};
        t.pixel_clock_khz = static_cast<int>(b.le24(k) + 1) * 10;
        const unsigned options = b.at(k + 3);
        t.h_active = static_cast<int>((b.at(k + 4) | (bits(b.at(k + 5), 0, 0) << 8)) + 1) * 8;
        t.h_blank = static_cast<int>(bits(b.at(k + 5), 7, 1) + 1) * 8;
        t.h_sync_offset = static_cast<int>(bits(b.at(k + 6), 7, 4) + 1) * 8;
        t.h_sync_width = static_cast<int>(bits(b.at(k + 6), 3, 0) + 1) * 8;
        t.v_active = static_cast<int>((b.at(k + 7) | (bits(b.at(k + 8), 3, 0) << 8)) + 1);
        t.v_blank = b.at(k + 9) + 1;
        t.v_sync_offset = static_cast<int>(bits(b.at(k + 10), 7, 4)) + 1;
        t.v_sync_width = static_cast<int>(bits(b.at(k + 10), 3, 0)) + 1;
        t.interlaced = bit(options, 4);
        t.refresh_hz = timing_refresh_hz(t);
        EdidField& timing = add_displayid_timing(b, k, SIZE, i + 1, t);
        b.leaf(timing, "Preferred", k, SIZE, "Bit 7 of byte 3: the display prefers this timing.")
            .display_value.assign(bit(options, 7) ? "Yes" : "No");
        b.leaf(timing, "Sync Polarity", k, SIZE, "Bits 3 (horizontal) and 2 (vertical) of byte 3: 1 is positive.")
            .set_display("H {}, V {}", bit(options, 3) ? "positive" : "negative",
                         bit(options, 2) ? "positive" : "negative");
    }
    b.raw_rest(count * SIZE);
    b.node.set_display("{} timing(s)", count);
}

// Type III: 3-byte CVT timings by width, aspect ratio and refresh rate.
void decode_type_3(DisplayIdBlock& b) {
    static constexpr std::array<std::array<int, 2>, 8> RATIOS = {
        {{1, 1}, {5, 4}, {4, 3}, {15, 9}, {16, 9}, {16, 10}, {64, 27}, {256, 135}}};
    constexpr std::size_t SIZE = 3;
    const std::size_t count = b.length() / SIZE;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t k = i * SIZE;
        const unsigned options = b.at(k);
        const unsigned aspect = bits(options, 3, 0);
        const unsigned formula = bits(options, 6, 4);
        const int width = (b.at(k + 1) + 1) * 8;
        const int hz = static_cast<int>(bits(b.at(k + 2), 6, 0)) + 1;
        const bool interlaced = bit(b.at(k + 2), 7);
        const std::string_view blanking = formula == 0 ? "CVT" : formula == 1 ? "CVT-RB" : "reserved formula";
        char name[24];
        const auto r = fmt::format_to_n(name, sizeof name, "Timing {}", i + 1);
        EdidField& f = b.leaf(std::string_view(name, r.size), k, SIZE,
                              "A CVT timing by its width (byte 1), aspect ratio (byte 0 bits 3-0), refresh rate "
                              "(byte 2 bits 6-0) and blanking formula (byte 0 bits 6-4); bit 7 of byte 0 marks the "
                              "preferred timing.");
        if (aspect < RATIOS.size()) {
            const int height = width * RATIOS[aspect][1] / RATIOS[aspect][0];
            f.value = Value(Record{{"h_active", width}, {"v_active", height}, {"refresh_hz", hz}});
            f.set_display("{}x{}{} @ {} Hz, {}{}", width, height, interlaced ? "i" : "p", hz, blanking,
                          bit(options, 7) ? ", preferred" : "");
        } else {
            f.value = Value(Record{{"h_active", width}, {"refresh_hz", hz}});
            f.set_display("{} pixels wide{} @ {} Hz, {}, aspect ratio {}{}", width, interlaced ? " interlaced" : "", hz,
                          blanking, displayid_aspect_ratio(aspect), bit(options, 7) ? ", preferred" : "");
        }
    }
    b.raw_rest(count * SIZE);
    b.node.set_display("{} timing(s)", count);
}

void decode_type_4(DisplayIdBlock& b) {
    decode_timing_codes(b, false);
}

// A bitmap of timings: bit i of byte j names code 8j + i + 1.
void decode_timing_bitmap(DisplayIdBlock& b, std::string_view what) {
    std::string codes;
    std::size_t count = 0;
    for (std::size_t j = 0; j < b.length(); ++j)
        for (unsigned i = 0; i < 8; ++i) {
            if (!bit(b.at(j), i)) continue;
            if (!codes.empty()) codes += ", ";
            fmt::format_to(std::back_inserter(codes), "{}", 8 * j + i + 1);
            ++count;
        }
    if (b.length() > 0) {
        EdidField& f = b.leaf("Timings", 0, b.length(), "Bit i of byte j names the code 8j + i + 1.");
        if (codes.empty())
            f.display_value.assign("None");
        else
            f.set_display("{} {}", what, codes);
    }
    b.node.set_display("{} timing(s)", count);
}

void decode_vesa_timings(DisplayIdBlock& b) {
    decode_timing_bitmap(b, "DMT IDs");
}

void decode_cta_timings(DisplayIdBlock& b) {
    decode_timing_bitmap(b, "VICs");
}

// Video timing range limits: clocks in 10 kHz (less one), rates in kHz and Hz.
void decode_range_limits(DisplayIdBlock& b) {
    if (b.length() < 15) return b.raw_rest(0);
    const unsigned min_khz = (b.le24(0) + 1) * 10, max_khz = (b.le24(3) + 1) * 10;
    b.leaf("Pixel Clock Range", 0, 6, "Minimum and maximum pixel clock.")
        .set_display("{:.2f}-{:.2f} MHz", min_khz / 1000.0, max_khz / 1000.0);
    b.leaf("Horizontal Rate Range", 6, 2, "Minimum and maximum horizontal rate in kHz.")
        .set_display("{}-{} kHz", b.at(6), b.at(7));
    b.leaf("Minimum Horizontal Blanking", 8, 2, "In pixels.").set_display("{} pixels", b.le16(8));
    b.leaf("Vertical Rate Range", 10, 2, "Minimum and maximum vertical rate in Hz.")
        .set_display("{}-{} Hz", b.at(10), b.at(11));
    b.leaf("Minimum Vertical Blanking", 12, 2, "In lines.").set_display("{} lines", b.le16(12));
    b.leaf("Flags", 14, 1,
           "Bit 7: interlaced, bit 6: CVT, bit 5: CVT reduced blanking, bit 4: seamless refresh "
           "rate changes.")
        .set_display("0x{:02X}", b.at(14));
    b.raw_rest(15);
    b.node.set_display("V: {}-{} Hz, H: {}-{} kHz", b.at(10), b.at(11), b.at(6), b.at(7));
}

// Display interface: its kind and number of links; the rest raw.
void decode_display_interface(DisplayIdBlock& b) {
    if (b.length() < 2) return b.raw_rest(0);
    static constexpr std::array<std::string_view, 12> KINDS = {
        "Analog",          "LVDS",   "TMDS",   "RSDS", "DVI-D",       "DVI-I (analog)",
        "DVI-I (digital)", "HDMI-A", "HDMI-B", "MDDI", "DisplayPort", "Proprietary digital"};
    const unsigned kind = bits(b.at(0), 7, 4);
    const unsigned links = bits(b.at(0), 3, 0);
    const std::string_view kind_text = kind < KINDS.size() ? KINDS[kind] : "Reserved";
    b.leaf("Interface", 0, 1, "Bits 7-4: interface type; bits 3-0: number of links or channels.")
        .set_display("{}, {} link(s)", kind_text, links);
    b.leaf("Interface Version", 1, 1, "Version and revision of the interface standard.")
        .set_display("0x{:02X}", b.at(1));
    b.raw_rest(2);
    b.node.display_value.assign(kind_text);
}

}  // namespace

constexpr std::array<DisplayIdTag, 22> DISPLAYID_V1_TAGS = {{
    {0x00, "Product Identification Data Block", "Manufacturer, product code, serial number, date and product name.",
     decode_product_identification},
    {0x01, "Display Parameters Data Block", "Image size, native format, gamma and aspect ratio.",
     decode_display_parameters},
    {0x02, "Color Characteristics Data Block", "Chromaticity of the primaries and the white point.", nullptr},
    {0x03, "Type I Detailed Timing Data Block", "Detailed timings, 20 bytes each, the clock in 10 kHz.", decode_type_1},
    {0x04, "Type II Detailed Timing Data Block", "Detailed timings, 11 bytes each, horizontal values in 8-pixel cells.",
     decode_type_2},
    {0x05, "Type III Short Timing Data Block", "CVT timings, 3 bytes each.", decode_type_3},
    {0x06, "Type IV Timing Code Data Block", "Timings by their DMT ID or video code, one byte each.", decode_type_4},
    {0x07, "VESA Timing Standard Data Block", "A bitmap of the VESA DMT timings the display supports.",
     decode_vesa_timings},
    {0x08, "CTA Timing Standard Data Block", "A bitmap of the CTA-861 video formats the display supports.",
     decode_cta_timings},
    {0x09, "Video Timing Range Limits Data Block", "The clock, rates and blanking the display accepts.",
     decode_range_limits},
    {0x0A, "Product Serial Number Data Block", "The product serial number in ASCII.", decode_ascii},
    {0x0B, "ASCII String Data Block", "General-purpose ASCII text.", decode_ascii},
    {0x0C, "Display Device Data Block", "The display device's technology and its properties.", nullptr},
    {0x0D, "Interface Power Sequencing Data Block", "Power sequencing of the display interface.", nullptr},
    {0x0E, "Transfer Characteristics Data Block", "The display's transfer curve.", nullptr},
    {0x0F, "Display Interface Data Block", "The display interface and the color depths and encodings it carries.",
     decode_display_interface},
    {0x10, "Stereo Display Interface Data Block", "How stereo images reach the display.", nullptr},
    {0x11, "Type V Short Timing Data Block", "Short timings with reduced blanking.", nullptr},
    {0x12, "Tiled Display Topology Data Block", "How this display is one tile of a larger display.",
     decode_tiled_topology},
    {0x13, "Type VI Detailed Timing Data Block", "Detailed timings of high precision.", nullptr},
    {0x7F, "Vendor-Specific Data Block", "Data laid out by the vendor its OUI names.", decode_vendor_specific},
    {0x81, "CTA DisplayID Data Block", "CTA-861 data blocks carried in DisplayID.", decode_cta_data_blocks},
}};
static_assert(keys_ascend(DISPLAYID_V1_TAGS, &DisplayIdTag::tag), "DISPLAYID_V1_TAGS tags must ascend");

}  // namespace vantrel
