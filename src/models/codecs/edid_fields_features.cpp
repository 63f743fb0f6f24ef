// The bits of the video input definition (byte 20) and the feature support
// byte (byte 24), each a leaf of its own over its byte: a flag, the display
// type or color encodings, the bit depth and interface, the signal level.
// Each leaf's encoder gives its byte with only its bits changed.
#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bit_utils.h"
#include "base/format_text.h"
#include "base/text_rules.h"
#include "codecs/edid_fields.h"

namespace vantrel {

bool parse_yes_no(const std::string& text) {
    const std::string t = text::to_upper_ascii(text::trim(text));
    if (t == "YES" || t == "1") return true;
    if (t == "NO" || t == "0") return false;
    throw InvalidValue("Give Yes or No");
}

bool parse_supported(const std::string& text) {
    const std::string t = text::to_upper_ascii(text::trim(text));
    if (t == "SUPPORTED") return true;
    if (t == "NOT SUPPORTED") return false;
    try {
        return parse_yes_no(text);
    } catch (const InvalidValue&) {
        throw InvalidValue("Give Supported or Not supported (or Yes, No)");
    }
}

std::string color_encodings_text(unsigned code) {
    std::string out = "RGB 4:4:4";
    if (code & 1u) out += ", YCrCb 4:4:4";
    if (code & 2u) out += ", YCrCb 4:2:2";
    return out;
}

unsigned encode_color_encodings(const std::string& text) {
    unsigned code = 0;
    std::string_view rest = text;
    while (!rest.empty()) {
        const std::size_t comma = rest.find(',');
        const std::string piece = text::to_upper_ascii(text::trim(rest.substr(0, comma)));
        rest = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
        if (piece.empty() || piece == "RGB 4:4:4") continue;
        if (piece == "YCRCB 4:4:4" || piece == "YCBCR 4:4:4")
            code |= 1u;
        else if (piece == "YCRCB 4:2:2" || piece == "YCBCR 4:2:2")
            code |= 2u;
        else
            throw InvalidValue(
                "Color encodings are RGB 4:4:4 alone or with YCrCb 4:4:4, YCrCb 4:2:2 or both (e.g. \"RGB 4:4:4, "
                "YCrCb 4:4:4\")");
    }
    return code;
}

namespace {

// One of `names` in any letter case, or its index as a bare number.
unsigned pick_name(const std::string& text, std::span<const std::string_view> names, std::string_view what) {
    const std::string t = text::to_upper_ascii(text::trim(text));
    for (std::size_t i = 0; i < names.size(); ++i)
        if (text::to_upper_ascii(names[i]) == t) return static_cast<unsigned>(i);
    if (const std::optional<std::int64_t> n = text::parse_decimal(t); n && *n >= 0 && *n < std::int64_t(names.size()))
        return static_cast<unsigned>(*n);
    std::string list;
    for (std::size_t i = 0; i < names.size(); ++i)
        list += format_text(FMT_COMPILE("{}\"{}\""), i ? ", " : "", names[i]);
    throw InvalidValue(format_text(FMT_COMPILE("{} is one of {}"), what, list));
}

// The leaves of one byte: each over the byte, changing its bits in the byte
// as it was when the tree was built.
class ByteLeaves {
public:
    ByteLeaves(FieldTree& tree, EdidField& node) : tree_(tree), node_(node), byte_(node.raw_bytes.front()) {}

    EdidField& leaf(std::string_view name, StaticText description, std::string_view shown,
                    std::function<std::uint8_t(std::uint8_t, const std::string&)> set) {
        EdidField& f = tree_.make(NodeKind::byte_bits, name, node_.byte_offset, 1, node_.raw_bytes.first(1));
        f.describe(description);
        f.display_value.assign(shown);
        const std::uint8_t byte = byte_;
        f.encoder = [byte, set = std::move(set)](const std::string& text) { return Bytes{set(byte, text)}; };
        return node_.add(f);
    }
    void flag(std::string_view name, StaticText description, unsigned b) {
        f_ = &leaf(name, description, bit(byte_, b) ? "Yes" : "No", [b](std::uint8_t old, const std::string& text) {
            const unsigned mask = 1u << b;
            return static_cast<std::uint8_t>(parse_yes_no(text) ? old | mask : old & ~mask);
        });
        f_->value = Value(bit(byte_, b));
    }
    // Bits hi..lo as one of `names`.
    void choice(std::string_view name, StaticText description, unsigned hi, unsigned lo,
                std::span<const std::string_view> names, std::string_view what) {
        const unsigned v = bits(byte_, hi, lo);
        const std::string_view shown = v < names.size() ? names[v] : std::string_view("Reserved");
        leaf(name, description, shown, [hi, lo, names, what](std::uint8_t old, const std::string& text) {
            const unsigned mask = ((1u << (hi - lo + 1)) - 1u) << lo;
            return static_cast<std::uint8_t>((old & ~mask) | (pick_name(text, names, what) << lo));
        });
    }

private:
    FieldTree& tree_;
    EdidField& node_;
    std::uint8_t byte_;
    EdidField* f_ = nullptr;
};

constexpr std::array<std::string_view, 4> SIGNAL_LEVELS = {"+0.7/-0.3 V", "+0.714/-0.286 V", "+1.0/-0.4 V", "+0.7/0 V"};

}  // namespace

std::uint8_t encode_video_input(const std::string& text, std::uint8_t old, int edid_revision) {
    std::vector<std::string> pieces;
    std::string_view rest = text;
    for (;;) {
        const std::size_t comma = rest.find(',');
        pieces.emplace_back(text::trim(rest.substr(0, comma)));
        if (comma == std::string_view::npos) break;
        rest = rest.substr(comma + 1);
    }
    const std::string first = text::to_upper_ascii(pieces.front());
    const std::string_view dfp = " (DFP 1.X COMPATIBLE)";
    const bool digital = first == "DIGITAL" || (edid_revision < 4 && first == "DIGITAL" + std::string(dfp));
    if (!digital && first != "ANALOG")
        throw InvalidValue(
            "Give Digital or Analog, then as the field shows them the bit depth and interface "
            "(EDID 1.4) or the signal level");
    // The bits the text does not name stay, while the kind of input does.
    unsigned b = bit(old, 7) == digital ? old : (digital ? 0x80u : 0x00u);
    if (digital && edid_revision < 4) {
        if (pieces.size() > 1) throw InvalidValue("Before EDID 1.4 a digital input has no bit depth or interface");
        b = first.size() > 7 ? b | 1u : b & ~1u;
    }
    if (pieces.size() > (digital ? 3u : 2u))
        throw InvalidValue(digital ? "Give Digital, its bit depth and its interface, as the field shows them"
                                   : "Give Analog and its signal level, as the field shows them");
    // In the field's order: the bit depth, then the interface; or the signal level.
    if (digital && pieces.size() > 1)
        b = (b & ~0x70u) | (pick_name(pieces[1], DIGITAL_BIT_DEPTHS, "The bit depth") << 4);
    if (digital && pieces.size() > 2) {
        // A code past the table shows as "Unknown", which keeps it.
        const bool kept = text::to_upper_ascii(pieces[2]) == "UNKNOWN" && (b & 0x0Fu) >= DIGITAL_INTERFACES.size();
        if (!kept) b = (b & ~0x0Fu) | pick_name(pieces[2], DIGITAL_INTERFACES, "The interface");
    }
    if (!digital && pieces.size() > 1)
        b = (b & ~0x60u) | (pick_name(pieces[1], SIGNAL_LEVELS, "The signal level") << 5);
    return static_cast<std::uint8_t>(b);
}

void add_video_input_children(FieldTree& tree, EdidField& node, int edid_revision) {
    if (node.raw_bytes.empty()) return;
    ByteLeaves leaves(tree, node);
    const std::uint8_t b = node.raw_bytes.front();
    node.encoder = [b, edid_revision](const std::string& text) {
        return Bytes{encode_video_input(text, b, edid_revision)};
    };
    if (bit(b, 7)) {
        if (edid_revision >= 4) {
            leaves.choice("Color Bit Depth", "Bits 6-4: the bits per primary color of the digital interface.", 6, 4,
                          DIGITAL_BIT_DEPTHS, "The bit depth");
            leaves.choice("Digital Interface", "Bits 3-0: the digital interface the display supports.", 3, 0,
                          DIGITAL_INTERFACES, "The interface");
        } else {
            leaves.flag("DFP 1.x Compatible", "Bit 0: the interface is compatible with VESA DFP 1.x.", 0);
        }
        return;
    }
    leaves.choice("Signal Level", "Bits 6-5: the video white and sync levels, relative to blank.", 6, 5, SIGNAL_LEVELS,
                  "The signal level");
    leaves.flag("Blank-to-Black Setup", "Bit 4: the display expects a blank-to-black setup (pedestal).", 4);
    leaves.flag("Separate Sync", "Bit 3: separate horizontal and vertical syncs are supported.", 3);
    leaves.flag("Composite Sync", "Bit 2: composite sync on horizontal sync is supported.", 2);
    leaves.flag("Sync on Green", "Bit 1: composite sync on green video is supported.", 1);
    leaves.flag("VSync Serrations", "Bit 0: serrations of the vertical sync are required with composite sync.", 0);
}

void add_feature_support_children(FieldTree& tree, EdidField& node, int edid_revision, bool digital) {
    if (node.raw_bytes.empty()) return;
    ByteLeaves leaves(tree, node);
    const std::uint8_t b = node.raw_bytes.front();
    leaves.flag("DPMS Standby", "Bit 7: the display supports the DPMS standby mode.", 7);
    leaves.flag("DPMS Suspend", "Bit 6: the display supports the DPMS suspend mode.", 6);
    leaves.flag("DPMS Active-Off", "Bit 5: the display supports the DPMS active-off (very low power) mode.", 5);
    if (edid_revision >= 4 && digital) {
        leaves.leaf("Color Encodings",
                    "Bits 4-3 of an EDID 1.4 digital display: RGB 4:4:4 always, YCrCb 4:4:4 (bit 3) and YCrCb 4:2:2 "
                    "(bit 4) as set.",
                    color_encodings_text(bits(b, 4, 3)), [](std::uint8_t old, const std::string& text) {
                        return static_cast<std::uint8_t>((old & ~0x18u) | (encode_color_encodings(text) << 3));
                    });
    } else {
        leaves.choice("Display Type", "Bits 4-3: the display's color type.", 4, 3, DISPLAY_TYPES, "The display type");
    }
    leaves.flag("sRGB Default", "Bit 2: the sRGB standard is the default color space.", 2);
    leaves.flag("Preferred Timing Mode",
                edid_revision >= 4
                    ? StaticText("Bit 1: the preferred timing (descriptor 1) holds the native pixel format and rate.")
                    : StaticText("Bit 1: descriptor 1 holds the preferred timing mode (EDID 1.3 requires it)."),
                1);
    leaves.flag("Continuous Frequency",
                edid_revision >= 4 ? StaticText("Bit 0: the display is continuous frequency (range limits apply).")
                                   : StaticText("Bit 0: the default GTF timing formula is supported."),
                0);
}

}  // namespace vantrel
