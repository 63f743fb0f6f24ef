// Detailed timing descriptor: the 18-byte VESA EDID timing structure.
#include <cmath>

#include "edid_fields.h"
#include "format_text.h"

namespace vantrel {

Decoded decode_detailed_timing(ByteSpan d) {
    const int pixel_clock_khz = (d[1] * 256 + d[0]) * 10;
    if (pixel_clock_khz == 0) return {Value(Record{}), "Invalid (pixel clock = 0)"};

    const int h_active = d[2] | ((d[4] >> 4) << 8);
    const int h_blank = d[3] | ((d[4] & 0x0F) << 8);
    const int v_active = d[5] | ((d[7] >> 4) << 8);
    const int v_blank = d[6] | ((d[7] & 0x0F) << 8);
    const int h_sync_offset = d[8] | (((d[11] >> 6) & 3) << 8);
    const int h_sync_width = d[9] | (((d[11] >> 4) & 3) << 8);
    const int v_sync_offset = (d[10] >> 4) | (((d[11] >> 2) & 3) << 4);
    const int v_sync_width = (d[10] & 0x0F) | ((d[11] & 3) << 4);
    const int h_image_mm = d[12] | ((d[14] >> 4) << 8);
    const int v_image_mm = d[13] | ((d[14] & 0x0F) << 8);
    const bool interlaced = (d[17] & 0x80) != 0;

    const long long total = static_cast<long long>(h_active + h_blank) * (v_active + v_blank);
    Value refresh = total > 0 ? Value(pixel_clock_khz * 1000.0 / static_cast<double>(total)) : Value(0);
    const double refresh_hz = total > 0 ? refresh.as_real() : 0.0;

    std::string display = format_text(FMT_COMPILE("{}x{}{} @ {:.2f} Hz, {:.2f} MHz"), h_active, v_active,
                                      interlaced ? "i" : "p", refresh_hz, pixel_clock_khz / 1000.0);
    Record r{{"pixel_clock_khz", pixel_clock_khz},
             {"h_active", h_active},
             {"h_blank", h_blank},
             {"v_active", v_active},
             {"v_blank", v_blank},
             {"h_sync_offset", h_sync_offset},
             {"h_sync_width", h_sync_width},
             {"v_sync_offset", v_sync_offset},
             {"v_sync_width", v_sync_width},
             {"h_image_mm", h_image_mm},
             {"v_image_mm", v_image_mm},
             {"h_border", static_cast<int>(d[15])},
             {"v_border", static_cast<int>(d[16])},
             {"interlaced", interlaced},
             {"refresh_hz", std::move(refresh)}};
    return {Value(std::move(r)), std::move(display)};
}

namespace {
// The low `bits` bits of a rounded real, wrapping like an unsigned field would.
unsigned wrap_bits(double v, int bits) {
    const double m = std::ldexp(1.0, bits);
    // Infinity and NaN must leave here: fmod would give NaN for them, and converting that to an
    // integer is undefined.
    if (!std::isfinite(v)) return 0;
    // fmod keeps the sign of v, so a negative remainder is lifted by m. For 16 bits, -1 becomes
    // 65535 and 65536 becomes 0.
    double r = std::fmod(v, m);
    if (r < 0) r += m;
    return static_cast<unsigned>(r);
}
// Keeps the low bits, so 4096 cut to 12 bits is 0. `bits` must stay below the width of unsigned
// for the shift to be defined.
unsigned cut(int v, int bits) {
    return static_cast<unsigned>(v) & ((1u << bits) - 1u);
}
}  // namespace

Bytes encode_detailed_timing(double pixel_clock_mhz, int h_active, int h_blank, int v_active, int v_blank,
                             int h_sync_offset, int h_sync_width, int v_sync_offset, int v_sync_width, int h_image_mm,
                             int v_image_mm, int h_border, int v_border, bool interlaced) {
    // Default rounding mode: nearest, exact ties to even (100.005 MHz stores 10000).
    const unsigned clock = wrap_bits(std::nearbyint(pixel_clock_mhz * 100.0), 16);
    const unsigned ha = cut(h_active, 12), hb = cut(h_blank, 12), va = cut(v_active, 12), vb = cut(v_blank, 12);
    const unsigned hso = cut(h_sync_offset, 10), hsw = cut(h_sync_width, 10);
    const unsigned vso = cut(v_sync_offset, 6), vsw = cut(v_sync_width, 6);
    const unsigned him = cut(h_image_mm, 12), vim = cut(v_image_mm, 12);
    auto b = [](unsigned v) { return static_cast<std::uint8_t>(v & 0xFF); };
    return Bytes{b(clock),
                 b(clock >> 8),
                 b(ha),
                 b(hb),
                 b(((ha >> 8) << 4) | (hb >> 8)),
                 b(va),
                 b(vb),
                 b(((va >> 8) << 4) | (vb >> 8)),
                 b(hso),
                 b(hsw),
                 b(((vso & 0x0F) << 4) | (vsw & 0x0F)),
                 b(((hso >> 8) << 6) | ((hsw >> 8) << 4) | ((vso >> 4) << 2) | (vsw >> 4)),
                 b(him),
                 b(vim),
                 b(((him >> 8) << 4) | (vim >> 8)),
                 b(cut(h_border, 8)),
                 b(cut(v_border, 8)),
                 b(interlaced ? 0x9E : 0x1E)};
}

void _add_detailed_timing_children(FieldTree& tree, EdidField& parent, const Value& info) {
    const auto i = [&](std::string_view k) { return info.get_int(k, 0); };
    const ByteSpan raw(parent.raw_bytes.data(), parent.raw_bytes.size());
    auto leaf = [&](std::string_view name, std::string_view description) -> EdidField& {
        EdidField& f = tree.make(name, parent.byte_offset, 18, raw);
        f.editable = false;
        f.description.assign(description);
        return parent.add(f);
    };
    leaf("Pixel Clock", "Pixel clock frequency in MHz")
        .set_display(FMT_COMPILE("{:.2f} MHz"), static_cast<double>(i("pixel_clock_khz")) / 1000.0);
    // Every DTD has these twelve leaves: their integer texts are joined
    // rather than formatted.
    const auto count = [&](std::string_view name, std::string_view description, std::string_view key,
                           std::string_view unit) { assign_joined(leaf(name, description).display_value, i(key), unit); };
    count("H Active", "Horizontal active pixels", "h_active", " pixels");
    count("H Blanking", "Horizontal blanking pixels", "h_blank", " pixels");
    count("V Active", "Vertical active lines", "v_active", " lines");
    count("V Blanking", "Vertical blanking lines", "v_blank", " lines");
    count("H Sync Offset", "Horizontal sync offset from blanking start", "h_sync_offset", " pixels");
    count("H Sync Width", "Horizontal sync pulse width", "h_sync_width", " pixels");
    count("V Sync Offset", "Vertical sync offset from blanking start", "v_sync_offset", " lines");
    count("V Sync Width", "Vertical sync pulse width", "v_sync_width", " lines");
    assign_joined(leaf("Image Size", "Physical image size in millimeters").display_value, i("h_image_mm"), "mm x ",
                  i("v_image_mm"), "mm");
    leaf("Interlaced", "Whether the timing uses interlaced scanning")
        .display_value.assign(info.get_bool("interlaced", false) ? "Yes" : "No");
    leaf("Refresh Rate", "Calculated vertical refresh rate")
        .set_display(FMT_COMPILE("{:.2f} Hz"), info.get_real("refresh_hz", 0.0));
}

Decoded decode_checksum(std::uint8_t checksum, std::size_t block_start, ByteSpan data) {
    // The state comes from the block's sum alone; `checksum` is just the byte to show. A change to
    // any byte of the block can therefore alter this text, even if the stored checksum stays the
    // same.
    const bool valid = block_checksum_valid(data, block_start);
    return {Value(static_cast<int>(checksum)),
            format_text(FMT_COMPILE("0x{:02X} ({})"), checksum, valid ? "Valid" : "INVALID")};
}

}  // namespace vantrel
