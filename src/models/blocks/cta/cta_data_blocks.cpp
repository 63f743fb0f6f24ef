// CTA-861 data block collection: the walk over the data blocks and the
// decoders of the video, audio, speaker allocation, vendor-specific and
// extended-tag data blocks.
#include "blocks/cta/cta_data_blocks.h"

#include <array>
#include <charconv>
#include <mutex>

#include "base/format_text.h"
#include "base/text_rules.h"
#include "tables/timing_tables.h"

namespace vantrel {

using cta::append_flags;
using cta::describe_joined;
using cta::make_fmt;
using text::append_hex_pairs;

namespace {

using ByteSpan = std::span<const std::uint8_t>;

// The payload length as far as `db` really holds it; the walk always passes
// 1 + length bytes, so this only guards direct callers.
std::size_t payload_length(ByteSpan db, int length) {
    if (db.empty() || length <= 0) return 0;
    return std::min(static_cast<std::size_t>(length), db.size() - 1);
}

// Short audio descriptor, second byte; bit 7 is reserved.
constexpr std::array<BitName, 7> SAMPLE_RATES_KHZ = {{
    {0x01, "32"},
    {0x02, "44.1"},
    {0x04, "48"},
    {0x08, "88.2"},
    {0x10, "96"},
    {0x20, "176.4"},
    {0x40, "192"},
}};

// Short audio descriptor, third byte of an LPCM entry.
constexpr std::array<BitName, 3> LPCM_BIT_DEPTHS = {{{0x01, "16"}, {0x02, "20"}, {0x04, "24"}}};

// HDMI 1.x vendor-specific block, payload byte 6; bits 2 and 1 are reserved.
constexpr std::array<BitName, 6> HDMI_CAPABILITY_FLAGS = {{
    {0x80, "AI supported"},
    {0x40, "DC 48-bit"},
    {0x20, "DC 36-bit"},
    {0x10, "DC 30-bit"},
    {0x08, "DC Y444"},
    {0x01, "DVI Dual-Link"},
}};

// HDR static metadata block, payload byte 2; bits 4-7 are reserved.
constexpr std::array<BitName, 4> EOTF_NAMES = {{
    {0x01, "Traditional SDR (gamma)"},
    {0x02, "Traditional HDR (gamma)"},
    {0x04, "SMPTE ST 2084 (PQ / HDR10)"},
    {0x08, "Hybrid Log-Gamma (HLG)"},
}};

// Colorimetry block, payload byte 2.
constexpr std::array<BitName, 8> COLORIMETRY_NAMES = {{
    {0x01, "xvYCC601"},
    {0x02, "xvYCC709"},
    {0x04, "sYCC601"},
    {0x08, "opYCC601"},
    {0x10, "opRGB"},
    {0x20, "BT2020cYCC"},
    {0x40, "BT2020YCC"},
    {0x80, "BT2020RGB"},
}};

constexpr int EXT_TAG_COLORIMETRY = 5;
constexpr int EXT_TAG_HDR_STATIC = 6;
constexpr int EXT_TAG_YCBCR420_VIDEO = 14;
constexpr int EXT_TAG_HF_SCDB = 0x79;

// A short text composed on the stack: the table's text, or the fallback
// formatted from `code` when the table has none.
class ShortText {
public:
    ShortText(std::string_view known, fmt::format_string<int> fallback, int code) {
        if (!known.empty()) {
            text_ = known;
            return;
        }
        const auto r = fmt::format_to_n(buf_, sizeof buf_, fallback, int{code});
        text_ = std::string_view(buf_, std::min(r.size, sizeof buf_));
    }
    ShortText(const ShortText&) = delete;
    ShortText& operator=(const ShortText&) = delete;
    [[nodiscard]] std::string_view view() const { return text_; }

private:
    char buf_[32];
    std::string_view text_;
};

// An SVD's description for each of the 256 bytes: made once, then shared
// by every parse.
StaticText svd_description(std::uint8_t svd) {
    // Each text is made the first time its byte is met and kept for the
    // program's life: formatting all 256 at the first one was most of a
    // one-file dump's work.
    static std::array<std::string, 256> texts;
    static std::array<std::once_flag, 256> made;
    std::call_once(made[svd], [svd] {
        const SvdCode code = svd_code(svd);
        const ShortText desc(vic_description(code.vic), "VIC {}", code.vic);
        texts[svd] = fmt::format("Video Identification Code {}. {}{}", code.vic,
                                 code.native ? "Native resolution. " : "", desc.view());
    });
    return StaticText::of_static(texts[svd]);
}

// One-byte leaf at payload byte k of a data block.
EdidField& payload_leaf(FieldTree& tree, EdidField& parent, ByteSpan db, std::size_t offset, std::size_t k,
                        std::string_view name, StaticText description) {
    EdidField& f = tree.make(NodeKind::cta_value, name, offset + k, 1, db.subspan(k, 1));
    f.describe(description);
    return parent.add(f);
}

// The bytes of a data block from position s on, when any, as one hex leaf.
// The leaf, or null where nothing is left from `s` on.
EdidField* add_rest_leaf(FieldTree& tree, EdidField& node, ByteSpan db, std::size_t offset, std::size_t s,
                         std::string_view name, StaticText description) {
    if (s >= db.size()) return nullptr;
    const ByteSpan rest = db.subspan(s);
    EdidField& payload = tree.make(NodeKind::cta_value, name, offset + s, rest.size(), rest);
    append_hex_pairs(payload.display_value, rest);
    payload.describe(description);
    return &node.add(payload);
}

EdidField& generic_data_block(FieldTree& tree, ByteSpan db, std::size_t offset, int tag, int length) {
    EdidField& node =
        make_fmt(tree, NodeKind::cta_value, offset, db.size(), db, FMT_COMPILE("Data Block (Tag {})"), tag);
    node.set_display(FMT_COMPILE("Tag {}, {} bytes"), tag, length);
    node.set_description(FMT_COMPILE("Unknown CTA data block with tag code {}."), tag);
    return node;
}

}  // namespace

void _parse_data_blocks(FieldTree& tree, ByteSpan block, std::size_t block_offset, const CtaCollection& collection,
                        EdidField& parent) {
    for (const CtaDataBlockSpan& span : collection.blocks) {
        const ByteSpan db = block.subspan(span.pos, span.end() - span.pos);
        const std::size_t offset = block_offset + span.pos;
        const int length = static_cast<int>(span.length);
        EdidField* node = nullptr;
        switch (span.tag) {
            case TAG_AUDIO:
                node = &_parse_audio_data_block(tree, db, offset, length);
                break;
            case TAG_VIDEO:
                node = &_parse_video_data_block(tree, db, offset, length);
                break;
            case TAG_VSDB:
                node = &_parse_vsdb(tree, db, offset, length);
                break;
            case TAG_SPEAKER:
                node = &_parse_speaker_data_block(tree, db, offset, length);
                break;
            case TAG_EXTENDED:
                node = &_parse_extended_data_block(tree, db, offset, length);
                break;
            default:
                node = &generic_data_block(tree, db, offset, span.tag, length);
                break;
        }
        parent.add(*node);
    }
}

// Video data block: one short video descriptor (VIC plus native flag) per byte.
EdidField& _parse_video_data_block(FieldTree& tree, ByteSpan db, std::size_t offset, int length) {
    const std::size_t n = payload_length(db, length);
    EdidField& node =
        tree.make(NodeKind::video_data_block, "Video Data Block", offset, 1 + n, db.first(std::min(db.size(), 1 + n)));
    node.set_display(FMT_COMPILE("{} SVD(s)"), n);
    node.describe(
        "Short Video Descriptors (SVDs). Each byte identifies a supported video format by VIC (Video "
        "Identification Code). Bit 7 indicates native resolution.");
    // Up to 31 descriptors: their texts are put together piece by piece
    // rather than through the formatter.
    node.children.reserve(n);
    for (std::size_t i = 1; i <= n; ++i) {
        const auto [vic, native] = svd_code(db[i]);
        const ShortText desc(vic_description(vic), "VIC {}", vic);
        char name[16] = "SVD ";
        const auto end = std::to_chars(name + 4, name + sizeof name, i).ptr;
        EdidField& svd = tree.make(NodeKind::svd, std::string_view(name, static_cast<std::size_t>(end - name)),
                                   offset + i, 1, db.subspan(i, 1));
        svd.value = Value(vic);
        assign_joined(svd.display_value, "VIC ", vic, ": ", desc.view(), native ? " [Native]" : "");
        svd.describe(svd_description(db[i]));
        node.add(svd);
    }
    return node;
}

// Audio data block: 3-byte short audio descriptors; a partial last one is not shown.
EdidField& _parse_audio_data_block(FieldTree& tree, ByteSpan db, std::size_t offset, int length) {
    const std::size_t n = payload_length(db, length);
    const std::size_t sads = n / 3;
    EdidField& node =
        tree.make(NodeKind::cta_value, "Audio Data Block", offset, 1 + n, db.first(std::min(db.size(), 1 + n)));
    node.set_display(FMT_COMPILE("{} SAD(s)"), sads);
    node.describe(
        "Short Audio Descriptors (SADs). Each 3-byte entry describes a supported audio format with channel count, "
        "sample rates, and bit depth or bitrate.");
    for (std::size_t j = 1; j <= sads; ++j) {
        const std::size_t k = 1 + 3 * (j - 1);
        const std::uint8_t b0 = db[k], b1 = db[k + 1], b2 = db[k + 2];
        const int code = (b0 >> 3) & 0x0F;
        const int channels = (b0 & 0x07) + 1;
        const ShortText format_name(audio_format_name(code), "Format {}", code);

        EdidField& sad = make_fmt(tree, NodeKind::cta_value, offset + k, 3, db.subspan(k, 3), FMT_COMPILE("SAD {}: {}"),
                                  j, format_name.view());
        sad.value = Value(code);
        assign_joined(sad.display_value, format_name.view(), ", ", channels, "ch");
        auto& text = sad.display_value;
        if ((b1 & 0x7F) != 0) {
            text.append(", ");
            append_flags(text, b1, SAMPLE_RATES_KHZ, "/");
            text.append(" kHz");
        }
        if (code == 1) {
            if ((b2 & 0x07) != 0) {
                text.append(", ");
                append_flags(text, b2, LPCM_BIT_DEPTHS, "/");
                text.append("-bit");
            }
        } else if (code >= 2 && code <= 8) {
            fmt::format_to(std::back_inserter(text), ", max {} kbps", b2 * 8);
        }
        fmt::basic_memory_buffer<char, 160> about;
        append_joined(about, "Audio format: ", format_name.view(), ". Channels: ", channels,
                      ". Supported sample rates: ");
        append_flags(about, b1, SAMPLE_RATES_KHZ, ", ");
        append_joined(about, " kHz.");
        sad.describe_copy(std::string_view(about.data(), about.size()));
        node.add(sad);
    }
    return node;
}

// Speaker allocation data block: one child per speaker position present.
EdidField& _parse_speaker_data_block(FieldTree& tree, ByteSpan db, std::size_t offset, int length) {
    const std::size_t n = payload_length(db, length);
    EdidField& node = tree.make(NodeKind::cta_value, "Speaker Allocation Data Block", offset, 1 + n,
                                db.first(std::min(db.size(), 1 + n)));
    node.describe("Identifies which speaker positions are present in the system.");
    const unsigned speakers = n >= 1 ? db[1] : 0u;
    if (!append_flags(node.display_value, speakers, SPEAKER_NAMES, ", ")) node.display_value.assign("None");
    for (const BitName& s : SPEAKER_NAMES) {
        if ((speakers & s.mask) == 0) continue;
        EdidField& f = tree.make(NodeKind::cta_value, s.name, offset + 1, 1, db.subspan(1, 1));
        f.value = Value(true);
        f.display_value.assign("Present");
        describe_joined(f, "Speaker position: ", s.name);
        node.add(f);
    }
    return node;
}

// Vendor-specific data block: IEEE OUI, and for HDMI 1.x the physical
// address, capability flags and TMDS clock limit.
namespace {
// The HDMI VICs of an HDMI 1.4 block, under the payload that holds them:
// byte 8 flags the latency fields (two bytes each pair) and the HDMI video
// fields, which start with a byte of 3D flags and a byte whose bits 7-5
// count the VICs that follow.
void add_hdmi_vics(FieldTree& tree, EdidField& payload, ByteSpan db, std::size_t offset, std::size_t n) {
    const std::uint8_t flags = db[8];
    if ((flags & 0x20) == 0) return;
    std::size_t pos = 9 + ((flags & 0x80) != 0 ? 2U : 0U) + ((flags & 0x40) != 0 ? 2U : 0U);
    if (pos + 1 > n) return;
    const std::size_t count = db[pos + 1] >> 5;
    pos += 2;
    for (std::size_t i = 1; i <= count && pos <= n; ++i, ++pos) {
        const int code = db[pos];
        const HdmiVic* known = find_hdmi_vic(code);
        const std::string_view desc = known != nullptr ? known->format().description : std::string_view();
        EdidField& f = make_fmt(tree, NodeKind::cta_value, offset + pos, 1, db.subspan(pos, 1),
                                FMT_COMPILE("HDMI Video Format {}"), i);
        f.value = Value(code);
        assign_joined(f.display_value, "HDMI VIC ", code, desc.empty() ? "" : ": ", desc);
        describe_joined(f, "A video format of the HDMI vendor block, by its HDMI VIC. ",
                        desc.empty() ? std::string_view("An unknown code.") : desc);
        payload.add(f);
    }
}
}  // namespace

EdidField& _parse_vsdb(FieldTree& tree, ByteSpan db, std::size_t offset, int length) {
    const std::size_t n = payload_length(db, length);
    const ByteSpan whole = db.first(std::min(db.size(), 1 + n));
    if (n < 3) {
        EdidField& node = tree.make(NodeKind::cta_value, "Vendor-Specific Data Block", offset, 1 + n, whole);
        node.display_value.assign("Too short");
        node.describe("Vendor-Specific Data Block (malformed, < 3 bytes).");
        return node;
    }
    const std::uint32_t oui = oui_at(db, 1);
    const bool hdmi = oui == OUI_HDMI_LICENSING;
    char vendor_buf[32];
    std::string_view vendor;
    if (hdmi) {
        vendor = "HDMI Licensing (HDMI 1.x)";
    } else if (oui == OUI_HDMI_FORUM) {
        vendor = "HDMI Forum (HDMI 2.x)";
    } else {
        const auto r = fmt::format_to_n(vendor_buf, sizeof vendor_buf, "Unknown (OUI {:06X})", oui);
        vendor = std::string_view(vendor_buf, std::min(r.size, sizeof vendor_buf));
    }

    EdidField& node = make_fmt(tree, NodeKind::cta_value, offset, 1 + n, whole,
                               FMT_COMPILE("Vendor-Specific Data Block ({})"), vendor);
    node.display_value.assign(vendor);
    node.set_description(
        FMT_COMPILE(
            "Vendor-Specific Data Block. IEEE OUI: {:06X}. Contains vendor-specific capabilities and configuration."),
        oui);

    EdidField& oui_leaf = tree.make(NodeKind::cta_value, "IEEE OUI", offset + 1, 3, db.subspan(1, 3));
    oui_leaf.value = Value(oui);
    oui_leaf.set_display(FMT_COMPILE("0x{:06X} ({})"), oui, vendor);
    oui_leaf.describe("IEEE Organizationally Unique Identifier identifying the vendor.");
    node.add(oui_leaf);

    if (hdmi && n >= 5) {
        EdidField& addr = tree.make(NodeKind::cta_value, "CEC Physical Address", offset + 4, 2, db.subspan(4, 2));
        addr.set_display(FMT_COMPILE("{}.{}.{}.{}"), db[4] >> 4, db[4] & 0x0F, db[5] >> 4, db[5] & 0x0F);
        addr.value = Value(std::string(std::string_view(addr.display_value)));
        addr.describe("HDMI CEC physical address (A.B.C.D format).");
        node.add(addr);
        if (n >= 6) {
            EdidField& caps = payload_leaf(tree, node, db, offset, 6, "HDMI Capabilities",
                                           "HDMI sink capabilities: deep color modes, AI support.");
            if (!append_flags(caps.display_value, db[6], HDMI_CAPABILITY_FLAGS, ", "))
                caps.display_value.assign("None");
        }
        if (n >= 7) {
            const int mhz = db[7] * 5;
            EdidField& clock = payload_leaf(tree, node, db, offset, 7, "Max TMDS Clock",
                                            "Maximum TMDS clock frequency supported (value * 5 MHz).");
            clock.value = Value(mhz);
            clock.set_display(FMT_COMPILE("{} MHz"), mhz);
        }
    }

    std::size_t s = hdmi ? std::min<std::size_t>(8, 1 + n) : 4;
    if (oui == OUI_HDMI_FORUM) s = _add_hdmi_forum_fields(tree, node, db, offset, n);
    if (EdidField* payload =
            add_rest_leaf(tree, node, whole, offset, s, "Additional Payload", "Additional vendor-specific data bytes."))
        if (hdmi) add_hdmi_vics(tree, *payload, db, offset, n);
    return node;
}

// Data block with tag 7: named by the extended tag in its first payload byte.
EdidField& _parse_extended_data_block(FieldTree& tree, ByteSpan db, std::size_t offset, int length) {
    const std::size_t n = payload_length(db, length);
    if (n == 0) {
        EdidField& node = tree.make(NodeKind::cta_value, "Extended Data Block (empty)", offset, 1,
                                    db.first(std::min<std::size_t>(db.size(), 1)));
        node.display_value.assign("Empty");
        node.describe("Extended Data Block with no payload.");
        return node;
    }
    const int ext_tag = db[1];
    const ShortText name(extended_tag_name(ext_tag), "Extended Tag {}", ext_tag);
    EdidField& node = tree.make(NodeKind::cta_value, name.view(), offset, 1 + n, db.first(1 + n));
    node.display_value.assign(name.view());
    node.set_description(FMT_COMPILE("Extended CTA Data Block. Extended tag: {} ({})."), ext_tag, name.view());

    const int len = static_cast<int>(n);
    if (ext_tag == EXT_TAG_HDR_STATIC && n >= 3) {
        _parse_hdr_static(tree, db, offset, len, node);
    } else if (ext_tag == EXT_TAG_COLORIMETRY && n >= 2) {
        _parse_colorimetry(tree, db, offset, len, node);
    } else if (ext_tag == EXT_TAG_YCBCR420_VIDEO) {
        _parse_ycbcr420_vdb(tree, db, offset, len, node);
    } else if (ext_tag == EXT_TAG_HF_SCDB && n >= 3) {
        // Two reserved bytes stand where the HF-VSDB has its OUI, so the fields line up.
        EdidField& reserved = tree.make(NodeKind::cta_value, "Reserved", offset + 2, 2, db.subspan(2, 2));
        append_hex_pairs(reserved.display_value, db.subspan(2, 2));
        reserved.describe("Reserved bytes (0x00).");
        node.add(reserved);
        add_rest_leaf(tree, node, db.first(1 + n), offset, _add_hdmi_forum_fields(tree, node, db, offset, n),
                      "Additional Payload", "Bytes behind the fields this program reads.");
    } else if (n >= 2) {
        const ByteSpan rest = db.subspan(2, n - 1);
        EdidField& payload = tree.make(NodeKind::cta_value, "Payload", offset + 2, rest.size(), rest);
        append_hex_pairs(payload.display_value, rest);
        payload.set_description(FMT_COMPILE("Raw payload for {}."), name.view());
        node.add(payload);
    }
    return node;
}

// HDR static metadata: supported EOTFs, descriptor types, luminance code values.
void _parse_hdr_static(FieldTree& tree, ByteSpan db, std::size_t offset, int length, EdidField& parent) {
    const std::size_t n = payload_length(db, length);
    if (n < 3) return;
    EdidField& eotf = payload_leaf(tree, parent, db, offset, 2, "Supported EOTFs",
                                   "Electro-Optical Transfer Functions supported by the display.");
    if (!append_flags(eotf.display_value, db[2], EOTF_NAMES, ", ")) eotf.display_value.assign("None");

    EdidField& types = payload_leaf(tree, parent, db, offset, 3, "Static Metadata Descriptors",
                                    "Supported static metadata descriptor types.");
    types.display_value.assign((db[3] & 0x01) != 0 ? "Static Metadata Type 1" : "None");

    struct Luminance {
        std::size_t k;
        std::string_view name;
        StaticText description;
    };
    static constexpr Luminance LUMINANCE[] = {
        {4, "Max Luminance", "Desired content max luminance data (code value). Luminance = 50 * 2^(CV/32) cd/m2."},
        {5, "Max Frame-Average Luminance", "Desired content max frame-average luminance (code value)."},
        {6, "Min Luminance", "Desired content min luminance (code value)."},
    };
    for (const Luminance& l : LUMINANCE) {
        if (n < l.k) break;
        EdidField& f = payload_leaf(tree, parent, db, offset, l.k, l.name, l.description);
        f.value = Value(db[l.k]);
        f.set_display(FMT_COMPILE("Code value: {}"), db[l.k]);
    }
}

// Colorimetry: supported standards and the gamut metadata profile bit.
void _parse_colorimetry(FieldTree& tree, ByteSpan db, std::size_t offset, int length, EdidField& parent) {
    const std::size_t n = payload_length(db, length);
    if (n < 2) return;
    EdidField& standards =
        payload_leaf(tree, parent, db, offset, 2, "Colorimetry Standards", "Supported colorimetry standards.");
    if (!append_flags(standards.display_value, db[2], COLORIMETRY_NAMES, ", ")) standards.display_value.assign("None");
    if (n >= 3) {
        EdidField& gamut =
            payload_leaf(tree, parent, db, offset, 3, "Gamut Metadata", "Additional gamut-related metadata profiles.");
        gamut.display_value.assign((db[3] & 0x80) != 0 ? "DCI-P3" : "None");
    }
}

// YCbCr 4:2:0 video data block: SVDs of formats that support only 4:2:0.
void _parse_ycbcr420_vdb(FieldTree& tree, ByteSpan db, std::size_t offset, int length, EdidField& parent) {
    const std::size_t n = payload_length(db, length);
    for (std::size_t i = 2; i <= n; ++i) {
        // A list of codes without native flags; bytes 193 up are codes of their own.
        const int vic = svd_code(db[i]).vic;
        const ShortText desc(vic_description(vic), "VIC {}", vic);
        EdidField& f = tree.make(NodeKind::cta_value, "YCbCr 4:2:0 SVD", offset + i, 1, db.subspan(i, 1));
        f.value = Value(vic);
        assign_joined(f.display_value, "VIC ", vic, ": ", desc.view(), " (4:2:0 only)");
        describe_joined(f, "This video format supports only YCbCr 4:2:0 sampling. ", desc.view());
        parent.add(f);
    }
}

}  // namespace vantrel
