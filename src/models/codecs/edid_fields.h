#pragma once
// Field codecs of the base block (VESA E-EDID 1.3/1.4) and the CTA-861
// capabilities byte.
//
// A decoder takes a copy of exactly its field's bytes and never fails. An
// encoder takes the user's text, untrimmed, and returns the field's complete
// new bytes, or throws InvalidValue (with its own message where it has one).

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/field_value.h"
#include "tree/edid_field.h"

namespace vantrel {

struct Decoded {
    Value value;
    std::string display;
};

using ByteSpan = std::span<const std::uint8_t>;
// Exactly the N bytes of a fixed-size field, checked where the span is made.
template <std::size_t N>
using FixedBytes = std::span<const std::uint8_t, N>;
// The N bytes of `bytes` from `offset`, which must all be there.
template <std::size_t N>
FixedBytes<N> fixed_at(ByteSpan bytes, std::size_t offset) {
    return bytes.subspan(offset, N).template first<N>();
}

// --- Identity, version, extension count, checksum (bytes 0-19, 126, 127)
Decoded decode_header(FixedBytes<8> data);
Decoded decode_manufacturer_id(FixedBytes<2> data);
Bytes encode_manufacturer_id(const std::string& text);
Decoded decode_product_code(FixedBytes<2> data);
Bytes encode_product_code(const std::string& text);
Decoded decode_serial_number(FixedBytes<4> data);
Bytes encode_serial_number(const std::string& text);
Decoded decode_manufacture_week(FixedBytes<1> data);
// The last week of manufacture that the revision (byte 19) names: 54 from
// EDID 1.4 on, 53 before. 0 gives no week, 255 marks a model year; the
// weeks between are reserved.
int last_manufacture_week(int edid_revision);
inline constexpr int MODEL_YEAR_WEEK = 255;
// A week of the revision, 0 or 255, in decimal; anything else is refused
// naming what the byte takes.
Bytes encode_manufacture_week(const std::string& text, int edid_revision = 4);
Decoded decode_manufacture_year(FixedBytes<1> data);
Bytes encode_manufacture_year(const std::string& text);
Decoded decode_edid_version(FixedBytes<1> data);
Bytes encode_edid_version(const std::string& text);
Decoded decode_edid_revision(FixedBytes<1> data);
Bytes encode_edid_revision(const std::string& text);
Decoded decode_extension_count(FixedBytes<1> data);
Bytes encode_extension_count(const std::string& text);
// `checksum` is the stored byte; the state sums the block's bytes in `data` from `block_start`.
Decoded decode_checksum(std::uint8_t checksum, std::size_t block_start, ByteSpan data);

// --- Basic display parameters and chromaticity (bytes 20-34)
inline constexpr std::array<std::string_view, 8> DIGITAL_BIT_DEPTHS = {
    "Undefined",         "6 bits per color",  "8 bits per color",  "10 bits per color",
    "12 bits per color", "14 bits per color", "16 bits per color", "Reserved"};
inline constexpr std::array<std::string_view, 6> DIGITAL_INTERFACES = {"Undefined", "DVI",  "HDMIa",
                                                                       "HDMIb",     "MDDI", "DisplayPort"};
Decoded decode_video_input(FixedBytes<1> data, int edid_revision = 3);
Decoded decode_screen_size(FixedBytes<2> data);
Bytes encode_screen_size(const std::string& text);
Decoded decode_gamma(FixedBytes<1> data);
Bytes encode_gamma(const std::string& text);
// From EDID 1.4 on, a digital display's bits 4-3 are its color encodings
// (RGB 4:4:4 always, YCrCb 4:4:4 and 4:2:2 by the bits); before, and for an
// analog display, they are the display type.
Decoded decode_feature_support(FixedBytes<1> data, int edid_revision = 3, bool digital = false);
Decoded decode_chromaticity(FixedBytes<10> data);
// Bits 4-3 of the feature support byte as the display type (EDID 1.3, and an analog display).
inline constexpr std::array<std::string_view, 4> DISPLAY_TYPES = {"Monochrome or grayscale", "RGB color",
                                                                  "Non-RGB color", "Undefined"};
// A flag leaf's text: Yes or No in any letter case, or 1 or 0; anything else is refused.
bool parse_yes_no(const std::string& text);
// An established timing's: Supported or Not supported as the leaf shows it, or a flag's text.
bool parse_supported(const std::string& text);
// The color encodings of bits 4-3 (bit 3 YCrCb 4:4:4, bit 4 YCrCb 4:2:2) as
// the leaf shows them, "RGB 4:4:4, YCrCb 4:4:4", and back: a list in any
// order and letter case, RGB 4:4:4 taken as said.
std::string color_encodings_text(unsigned code);
unsigned encode_color_encodings(const std::string& text);
// The video input byte for the field's text: "Digital" or "Analog", then as
// the field shows them the bit depth and interface (EDID 1.4) or the signal
// level; the bits the text does not name are kept from `old` while the input
// stays of its kind, and start at zero when it changes.
std::uint8_t encode_video_input(const std::string& text, std::uint8_t old, int edid_revision);
// The leaves of the video input definition's bits and of the feature
// support's, each over its byte and editable.
void add_video_input_children(FieldTree& tree, EdidField& node, int edid_revision);
void add_feature_support_children(FieldTree& tree, EdidField& node, int edid_revision, bool digital);

// --- Established and standard timings (bytes 35-53)
struct AspectRatio {
    int w;
    int h;
};
inline constexpr std::array<AspectRatio, 4> ASPECT_RATIOS = {{{16, 10}, {4, 3}, {5, 4}, {16, 9}}};
// The refresh rates six bits of a standard timing hold.
inline constexpr int STANDARD_TIMING_MIN_HZ = 60;
inline constexpr int STANDARD_TIMING_MAX_HZ = 123;
// The widths the first byte holds, in steps of 8: 00 is reserved, and 01
// (256 pixels) is the first byte of an unused slot (01 01).
inline constexpr int STANDARD_TIMING_MIN_WIDTH = 264;
inline constexpr int STANDARD_TIMING_MAX_WIDTH = 2288;
Decoded decode_established_timings(FixedBytes<3> data);
// A standard timing slot's numbers, for the node and the checker; aspect
// bits 00 read as 16:10 (EDID 1.3 on).
struct StandardTiming {
    int h_active, v_active, refresh_hz;
    AspectRatio aspect;
};
StandardTiming read_standard_timing(FixedBytes<2> data);
Decoded decode_standard_timing(FixedBytes<2> data);
// "WxH@R" (or "WxHxR"; 60 Hz when R is left out), also as the field shows
// it ("1920x1080 @ 60 Hz (16:9)"), or "Unused". Nothing is rounded: a width
// that is no multiple of 8 or a height that no aspect ratio gives the width
// is refused, naming what the slot can store.
Bytes encode_standard_timing(const std::string& text);

// --- Detailed timing descriptor (18 bytes)
// The descriptor's fields, unpacked once for a node's record, its leaves and
// the checker. `data` holds at least 18 bytes.
struct DetailedTiming {
    int pixel_clock_khz;
    int h_active, h_blank, v_active, v_blank;
    int h_sync_offset, h_sync_width, v_sync_offset, v_sync_width;
    int h_image_mm, v_image_mm;
    int h_border, v_border;
    bool interlaced;
    // Byte 17: digital separate sync (bits 4-3 both set) with its polarities
    // in bits 2 (vertical) and 1 (horizontal); other sync types give no
    // polarity of their own here.
    bool separate_sync;
    bool h_sync_positive, v_sync_positive;
    double refresh_hz;  // the field rate (timing_refresh_hz); 0 when the totals are zero
};
DetailedTiming read_detailed_timing(FixedBytes<18> data);
// The rate every timing shows (stored_timing_rates): clock over the product
// of the totals, an interlaced field's half line counted; 0 when a total is zero.
double timing_refresh_hz(const DetailedTiming& t);
// What every detailed timing shows, wherever it stands (the base block, a
// CTA-861 block, DisplayID): "{w}x{h}{p|i} @ {hz:.2f} Hz, {mhz:.2f} MHz",
// an interlaced timing as its frame (timing_frame): "1920x1080i @ 60.00 Hz,
// 74.25 MHz" for CTA-861's 1080i.
std::string detailed_timing_text(const DetailedTiming& t);
// The keys of decode_detailed_timing's record; image size and borders only
// `with_image` (DisplayID timings have neither).
Record detailed_timing_record(const DetailedTiming& t, bool with_image);

// Record keys, in order: pixel_clock_khz, h_active, h_blank, v_active, v_blank,
// h_sync_offset, h_sync_width, v_sync_offset, v_sync_width, h_image_mm,
// v_image_mm, h_border, v_border, interlaced, refresh_hz. A zero pixel clock
// gives an empty record.
Decoded decode_detailed_timing(FixedBytes<18> data);
Bytes encode_detailed_timing(double pixel_clock_mhz, int h_active, int h_blank, int v_active, int v_blank,
                             int h_sync_offset, int h_sync_width, int v_sync_offset, int v_sync_width, int h_image_mm,
                             int v_image_mm, int h_border = 0, int v_border = 0, bool interlaced = false,
                             bool h_sync_positive = true, bool v_sync_positive = true);
// The parameters of a new timing, as the add-timing dialog asks for them
// and `vantrel-cli set --add-dtd` takes them: each range is the width of
// the descriptor field it fills.
struct TimingParameter {
    std::string_view key;  // as the detailed timing's record names it
    int min, max, initial;
};
inline constexpr std::array<TimingParameter, 10> NEW_TIMING_PARAMETERS = {{
    {"h_active", 0, 4095, 1920},
    {"h_blank", 0, 4095, 280},
    {"h_sync_offset", 0, 1023, 88},
    {"h_sync_width", 0, 1023, 44},
    {"h_image_mm", 0, 4095, 527},
    {"v_active", 0, 4095, 1080},
    {"v_blank", 0, 4095, 45},
    {"v_sync_offset", 0, 63, 4},
    {"v_sync_width", 0, 63, 5},
    {"v_image_mm", 0, 4095, 296},
}};
// The clock is 16 bits of 10 kHz.
inline constexpr double NEW_TIMING_CLOCK_MIN_MHZ = 0.01;
inline constexpr double NEW_TIMING_CLOCK_MAX_MHZ = 655.35;
inline constexpr double NEW_TIMING_CLOCK_INITIAL_MHZ = 148.5;
struct NewTiming {
    double pixel_clock_mhz = NEW_TIMING_CLOCK_INITIAL_MHZ;
    // In NEW_TIMING_PARAMETERS' order.
    std::array<int, NEW_TIMING_PARAMETERS.size()> values = [] {
        std::array<int, NEW_TIMING_PARAMETERS.size()> v{};
        for (std::size_t i = 0; i < v.size(); ++i) v[i] = NEW_TIMING_PARAMETERS[i].initial;
        return v;
    }();
    bool interlaced = false;
    // Digital separate sync, as every new timing is stored.
    bool h_sync_positive = true;
    bool v_sync_positive = true;
    // By key; std::out_of_range for a key not in the table.
    int& operator[](std::string_view key);
    int operator[](std::string_view key) const;
};
// The parameter's place in NEW_TIMING_PARAMETERS; std::out_of_range when it has none.
std::size_t new_timing_index(std::string_view key);
// The 18 bytes of `t`, without borders.
Bytes encode_new_timing(const NewTiming& t);
// Why `t` is no timing a display could show, in words the dialog and
// vantrel-cli both give: an active size of 0, or a sync offset and width
// that run past the blanking, in either direction ("horizontal sync offset
// 200 plus sync width 44 run past the blanking of 160 pixels"). nullopt for a
// timing that is possible. The fields' own ranges are not its business.
std::optional<std::string> impossible_timing_reason(const NewTiming& t);
// The parameters of a stored timing, to open it again for editing; fields
// too wide for their parameter's range are kept, borders dropped.
NewTiming new_timing_of(FixedBytes<18> data);
// The 18 bytes of a timing edited from `old` with the numbers of `edited`:
// what no editor shows is kept from `old`, its borders (bytes 15 and 16)
// and its stereo mode (bits 6, 5 and 0 of byte 17).
Bytes keep_unshown_timing_parts(FixedBytes<18> old, Bytes edited);

// Appends the thirteen read-only detail leaves of an 18-byte DTD node (base
// block or CTA-861 block), each over the bytes its value lies in.
void _add_detailed_timing_children(FieldTree& tree, EdidField& parent);
// The detail leaves of a timing of another layout (DisplayID), each covering
// the whole of `parent`'s bytes; "Image Size" only `with_image`.
void add_timing_children(FieldTree& tree, EdidField& parent, const DetailedTiming& t, bool with_image);

// --- Display descriptors (bytes 54-125)
struct DisplayDescriptor {
    Value value;
    std::string display;
    std::string type_name;
};
// `edid_revision` is byte 19 of the base block: the range limits read it.
DisplayDescriptor decode_display_descriptor(FixedBytes<18> data, int edid_revision = 3);
// The rates and clock of a range limits descriptor. From EDID 1.4 on, the
// offset flags of byte 4 add 255 to the rates they name: bits 1-0 the
// vertical, bits 3-2 the horizontal; 10 adds it to the maximum, 11 to both.
struct RangeLimitRates {
    int min_v_hz, max_v_hz, min_h_khz, max_h_khz;
    int max_pixel_clock_mhz;  // byte 9 in 10 MHz
};
RangeLimitRates read_range_limits(FixedBytes<18> data, int edid_revision);
Record _decode_range_limits(FixedBytes<18> data, int edid_revision = 3);
std::string format_range_limits(const Value& record);
// The rates and the clock of a range limits descriptor, each a leaf of its own.
enum class RangeLimit : std::uint8_t { min_v_hz, max_v_hz, min_h_khz, max_h_khz, max_pixel_clock_mhz };
// The new bytes of the leaf of `which` in the range limits descriptor `slot`
// for `text` as the leaf shows it ("75 Hz", "83 kHz", "170 MHz") or the bare
// number: for a rate, bytes 4 (the offset flags) to its own byte, the bytes
// between as they are; for the clock, byte 9. EDID 1.3 stores rates of 0 to
// 255; from EDID 1.4 on a rate goes to 510, one above 255 storing the rate
// less 255 with its offset flag set and one at or below clearing it. The
// flags have no offset for a minimum alone: a minimum above 255 needs the
// maximum's offset too, and a maximum keeps it while its minimum has one.
// The clock is 0 to 2550 MHz in steps of 10.
Bytes encode_range_limit(RangeLimit which, const std::string& text, FixedBytes<18> slot, int edid_revision);
// The five leaves of a range limits node, each editable (encode_range_limit).
void _add_range_limits_children(FieldTree& tree, EdidField& node, const Value& record, std::size_t offset,
                                int edid_revision);
std::string_view _get_descriptor_description(std::uint8_t tag);
Bytes encode_display_text(const std::string& text);  // 13 bytes
Encoder make_text_encoder(std::uint8_t tag, FixedBytes<18> slot_bytes);

// --- CTA-861 capabilities byte (block byte 3)
// The four support flags, bit 7 first: the names the field shows and the
// capabilities dialog's check boxes, with the dialog's tooltips. Bits 3-0
// count the native detailed timings.
struct CapabilityFlag {
    std::uint8_t mask;
    std::string_view name;
    std::string_view tooltip;
};
extern const std::array<CapabilityFlag, 4> CTA_CAPABILITY_FLAGS;
std::string decode_cta_capabilities(std::uint8_t byte);
// The flag list as the field shows it (any letter case; a missing count is
// 0), or the byte in decimal or 0x hex; any other text is refused.
Bytes encode_cta_capabilities(const std::string& text);

}  // namespace vantrel
