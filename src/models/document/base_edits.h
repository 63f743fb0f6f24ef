#pragma once
// Edits of the base block beyond one field: a descriptor slot made another
// kind of descriptor (a detailed timing, range limits, a text, a dummy), a
// timing moved to the first timing slot of its block, and the EDID 1.4 color
// encodings the presets clear. Each writes into the document's bytes and
// keeps its block's checksum right, or gives why it refused, having written
// nothing; the edit session calls them within one of its steps, and a preset
// may call them within its own.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/field_value.h"

namespace vantrel {

class EdidData;
struct EdidField;

// What a base block descriptor slot can be made: the window's choice and
// `vantrel-cli set --set-descriptor PATH=KIND[:TEXT]` read the same table.
enum class DescriptorKind : std::uint8_t { detailed_timing, range_limits, monitor_name, monitor_serial, text, dummy };
struct DescriptorKindName {
    DescriptorKind kind;
    std::string_view name;     // as the tree names a slot of the kind
    std::string_view keyword;  // as the CLI takes it
    bool takes_text;
};
inline constexpr std::array<DescriptorKindName, 6> DESCRIPTOR_KINDS = {{
    {DescriptorKind::detailed_timing, "Detailed Timing", "timing", false},
    {DescriptorKind::range_limits, "Monitor Range Limits", "range-limits", false},
    {DescriptorKind::monitor_name, "Monitor Name", "name", true},
    {DescriptorKind::monitor_serial, "Monitor Serial Number", "serial", true},
    {DescriptorKind::text, "Unspecified Text", "text", true},
    {DescriptorKind::dummy, "Dummy Descriptor", "dummy", false},
}};
// One of the base block's four descriptor slots, whatever it holds.
bool is_base_descriptor_slot(const EdidField& node);
// The slot `node` of the base block holds a dummy descriptor in `raw`: a
// slot free for a custom mode.
bool slot_is_unused(std::span<const std::uint8_t> raw, const EdidField& node);
// The kind of `keyword` (any letter case), or nullptr.
const DescriptorKindName* descriptor_kind_named(std::string_view keyword);

// The 18 bytes of a new display descriptor of `kind` (any but a detailed
// timing) for the base block `base`: a text kind holds `text`, refused as
// its leaf refuses it (encode_display_text); range limits start at rates and
// a clock that cover every detailed timing of the base block, and the
// revision's "range limits only" (1.4) or default GTF (1.3) support byte.
// Throws InvalidValue.
Bytes new_display_descriptor(DescriptorKind kind, const std::string& text, std::span<const std::uint8_t> base);

// The 18 bytes of the base block slot at `slot` (the descriptor node, a
// timing or a display descriptor) replaced by `bytes`. Refused for a node
// that is no base block slot now, and for a display descriptor in place of
// the timing of the first slot: that one is the preferred timing.
std::optional<std::string> write_base_descriptor(EdidData& doc, const EdidField& slot,
                                                 std::span<const std::uint8_t> bytes);

// The detailed timing `dtd` (of the base block's slots or a CTA-861 block's
// descriptor area) moved to the first timing slot of its block, the timings
// before it each one slot on: in the base block the first descriptor, the
// preferred timing. Refused for a timing that is first already.
std::optional<std::string> move_timing_first(EdidData& doc, const EdidField& dtd);

// The color encodings of an EDID 1.4 digital base block (byte 24, bits 4-3;
// RGB 4:4:4 is always there). Refused, naming what the bits are, before EDID
// 1.4 or for an analog display.
struct ColorEncodings {
    bool ycrcb_444 = false;
    bool ycrcb_422 = false;
};
std::optional<std::string> write_color_encodings(EdidData& doc, ColorEncodings encodings);

}  // namespace vantrel
