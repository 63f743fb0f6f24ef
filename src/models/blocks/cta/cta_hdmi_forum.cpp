// HDMI Forum sink capabilities (HDMI 2.1, the HDMI Forum vendor-specific data
// block and the HDMI Forum sink capability data block): both carry the same
// fields from data block byte 4 on, one leaf each with its byte.
#include <array>

#include "base/bit_utils.h"
#include "blocks/cta/cta_data_blocks.h"
#include "codecs/cta_block_fields.h"

namespace vantrel {

namespace {

using ByteSpan = std::span<const std::uint8_t>;

// Byte 6, beside SCDC and read request.
constexpr std::array<BitName, 3> FEATURES_3D = {{
    {0x04, "Independent View"},
    {0x02, "Dual View"},
    {0x01, "3D OSD Disparity"},
}};
constexpr std::array<BitName, 3> LINK_FLAGS = {{
    {0x20, "Cable Status"},
    {0x10, "CCBPCI"},
    {0x08, "Scrambling at 340 Mcsc or Less"},
}};
// Byte 7, bits 2-0: deep color in 4:2:0.
constexpr std::array<BitName, 3> DEEP_COLOR_420 = {{
    {0x01, "30-bit"},
    {0x02, "36-bit"},
    {0x04, "48-bit"},
}};
// Byte 8, beside ALLM (bit 1) and FVA (bit 2).
constexpr std::array<BitName, 6> GAMING_FLAGS = {{
    {0x80, "FAPA End Extended"},
    {0x40, "QMS"},
    {0x20, "M Delta"},
    {0x10, "CinemaVRR"},
    {0x08, "CNMVRR"},
    {0x01, "FAPA Start Location"},
}};
// Byte 11, beside DSC 1.2 (bit 7).
constexpr std::array<BitName, 5> DSC_FEATURES = {{
    {0x40, "Native 4:2:0"},
    {0x08, "All bpp"},
    {0x04, "16 bpc"},
    {0x02, "12 bpc"},
    {0x01, "10 bpc"},
}};
constexpr std::array<BitName, 2> QMS_TFR = {{{0x20, "TFRmax"}, {0x10, "TFRmin"}}};

constexpr std::array<std::string_view, 7> FRL_RATES = {"Not supported",    "3 Gbps x 3 lanes", "6 Gbps x 3 lanes",
                                                       "6 Gbps x 4 lanes", "8 Gbps x 4 lanes", "10 Gbps x 4 lanes",
                                                       "12 Gbps x 4 lanes"};
constexpr std::array<std::string_view, 8> DSC_SLICES = {"Not supported",      "1 slice, 340 MHz",  "2 slices, 340 MHz",
                                                        "4 slices, 340 MHz",  "8 slices, 340 MHz", "8 slices, 400 MHz",
                                                        "12 slices, 400 MHz", "16 slices, 400 MHz"};

// The text the code's editor takes back.
void show_code(EdidField& f, std::span<const std::string_view> names, unsigned code) {
    f.display_value.assign(code_name_text(code, names));
}

}  // namespace

std::size_t _add_hdmi_forum_fields(FieldTree& tree, EdidField& node, ByteSpan db, std::size_t offset, std::size_t n) {
    const auto leaf = [&](std::size_t k, std::size_t length, std::string_view name,
                          StaticText description) -> EdidField& {
        EdidField& f = tree.make(NodeKind::cta_value, name, offset + k, length, db.subspan(k, length));
        f.describe(description);
        return node.add(f);
    };
    const auto flag = [&](std::size_t k, unsigned mask, std::string_view name, StaticText description) -> EdidField& {
        EdidField& f = leaf(k, 1, name, description);
        f.display_value.assign(yes_no((db[k] & mask) != 0));
        return f;
    };
    // An editable flag: the bits beside it kept as they are.
    const auto edit_flag = [&](std::size_t k, std::uint8_t mask, std::string_view name, StaticText description) {
        flag(k, mask, name, description).encoder = [old = db[k], mask](const std::string& text) {
            return Bytes{encode_yes_no_bit(text, old, mask)};
        };
    };
    const auto flags = [&](std::size_t k, std::string_view name, const auto& table,
                           StaticText description) -> EdidField& {
        EdidField& f = leaf(k, 1, name, description);
        f.display_value.assign(flag_list_text(db[k], table));
        return f;
    };

    if (n < 4) return 4;
    EdidField& version = leaf(4, 1, "Version", "Version of the HDMI Forum fields (1).");
    version.value = Value(db[4]);
    version.set_display("{}", db[4]);
    if (n < 5) return 5;
    EdidField& tmds =
        leaf(5, 1, "Max TMDS Character Rate", "Maximum TMDS character rate, in 5 Mcsc steps; 0: 340 Mcsc or less.");
    tmds.value = Value(db[5] * 5);
    tmds.display_value.assign(tmds_character_rate_text(db[5]));
    tmds.encoder = [](const std::string& text) { return Bytes{encode_tmds_character_rate(text)}; };
    if (n < 6) return 6;
    edit_flag(6, 0x80, "SCDC Present", "Bit 7 of byte 6: the sink has a Status and Control Data Channel.");
    flag(6, 0x40, "Read Request Capable", "Bit 6 of byte 6: the sink may start an SCDC read request.");
    flags(6, "3D Features", FEATURES_3D, "Bits 2-0 of byte 6: 3D independent view, dual view and OSD disparity.");
    flags(6, "Link Flags", LINK_FLAGS, "Bits 5-3 of byte 6.");
    if (n < 7) return 7;
    EdidField& frl = leaf(7, 1, "Max FRL Rate", "Bits 7-4 of byte 7: the fastest Fixed Rate Link the sink takes.");
    show_code(frl, FRL_RATES, bits(db[7], 7, 4));
    frl.encoder = [old = db[7]](const std::string& text) {
        const unsigned code = encode_code_name(text, FRL_RATES, 15, "The maximum FRL rate");
        return Bytes{static_cast<std::uint8_t>((old & 0x0Fu) | (code << 4))};
    };
    flags(7, "Deep Color 4:2:0", DEEP_COLOR_420, "Bits 2-0 of byte 7: deep color in YCbCr 4:2:0.").encoder =
        [old = db[7]](const std::string& text) { return Bytes{encode_flag_list(text, old, DEEP_COLOR_420)}; };
    flag(7, 0x08, "UHD VIC", "Bit 3 of byte 7: the sink takes the 4K formats' own VICs in the AVI InfoFrame.");
    if (n < 8) return 8;
    edit_flag(8, 0x02, "ALLM", "Bit 1 of byte 8: Auto Low-Latency Mode.");
    edit_flag(8, 0x04, "FVA", "Bit 2 of byte 8: Fast Vactive.");
    flags(8, "Gaming and VRR Flags", GAMING_FLAGS, "The other bits of byte 8.");
    if (n < 9) return 9;
    const unsigned vrr_min = bits(db[9], 5, 0);
    EdidField& min = leaf(9, 1, "VRR Min", "Bits 5-0 of byte 9: the lowest variable refresh rate; 0: none.");
    min.value = Value(vrr_min);
    min.set_display(FMT_COMPILE("{} Hz"), vrr_min);
    // The maximum, where the block holds it, bounds the minimum; 0 gives none.
    const unsigned max_now = n >= 10 ? (bits(db[9], 7, 6) << 8) | db[10] : 0u;
    min.encoder = [old = db[9], max_now](const std::string& text) {
        const auto hz = static_cast<unsigned>(number_with_unit(text, "Hz", 0, 63, "VRR Min"));
        if (max_now != 0 && hz > max_now)
            throw InvalidValue(fmt::format("VRR Min takes 0 to {} Hz: not above VRR Max", std::min(63u, max_now)));
        return Bytes{static_cast<std::uint8_t>((old & 0xC0u) | hz)};
    };
    if (n < 10) return 10;
    const unsigned vrr_max = max_now;
    EdidField& max = leaf(9, 2, "VRR Max",
                          "Bits 7-6 of byte 9 and byte 10: the highest variable refresh rate; 0: "
                          "none given.");
    max.value = Value(vrr_max);
    max.set_display(FMT_COMPILE("{} Hz"), vrr_max);
    max.encoder = [old = db[9], vrr_min](const std::string& text) {
        const auto hz = static_cast<unsigned>(number_with_unit(text, "Hz", 0, 1023, "VRR Max"));
        if (hz != 0 && hz < vrr_min)
            throw InvalidValue(fmt::format("VRR Max takes 0 or {} to 1023 Hz: not below VRR Min", vrr_min));
        return Bytes{static_cast<std::uint8_t>((old & 0x3Fu) | ((hz >> 8) << 6)), static_cast<std::uint8_t>(hz & 0xFF)};
    };
    if (n < 11) return 11;
    flag(11, 0x80, "DSC 1.2", "Bit 7 of byte 11: VESA Display Stream Compression 1.2a.");
    flags(11, "DSC Features", DSC_FEATURES, "Bits 6 and 3-0 of byte 11.");
    flags(11, "QMS TFR", QMS_TFR, "Bits 5-4 of byte 11.");
    if (n < 12) return 12;
    show_code(leaf(12, 1, "DSC Max FRL Rate", "Bits 7-4 of byte 12: the fastest Fixed Rate Link with DSC."), FRL_RATES,
              bits(db[12], 7, 4));
    show_code(leaf(12, 1, "DSC Max Slices", "Bits 3-0 of byte 12: slices per line and clock per slice with DSC."),
              DSC_SLICES, bits(db[12], 3, 0));
    if (n < 13) return 13;
    EdidField& chunk = leaf(13, 1, "DSC Total Chunk KBytes",
                            "Bits 5-0 of byte 13: DSC_TotalChunkKBytes, a chunk of 1024 x (1 + the field) bytes.");
    const unsigned chunk_field = bits(db[13], 5, 0);
    chunk.value = Value(dsc_total_chunk_bytes(chunk_field));
    chunk.set_display(FMT_COMPILE("{} bytes (field {})"), dsc_total_chunk_bytes(chunk_field), chunk_field);
    return 14;
}

}  // namespace vantrel
