// CTA-861 data block collection: the walk over the data blocks and the
// decoders of the video, audio, speaker allocation, vendor-specific and
// extended-tag data blocks.
#include "blocks/cta/cta_data_blocks.h"

#include <array>
#include <charconv>
#include <mutex>

#include "base/format_text.h"
#include "base/text_rules.h"
#include "codecs/cta_block_fields.h"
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

// Colorimetry block, payload byte 3 (bits 3-0 are the gamut metadata profiles, kept as they are).
constexpr std::array<BitName, 1> GAMUT_NAMES = {{{0x80, "DCI-P3"}}};

// Video capability block, payload byte 2: bits 5-4, 3-2 and 1-0.
constexpr std::array<std::string_view, 4> PT_SCAN = {"No data (see IT and CE)", "Always overscanned",
                                                     "Always underscanned", "Over- and underscan"};
constexpr std::array<std::string_view, 4> SCAN = {"Not supported", "Always overscanned", "Always underscanned",
                                                  "Over- and underscan"};

constexpr int EXT_TAG_VIDEO_CAPABILITY = 0;
constexpr int EXT_TAG_COLORIMETRY = 5;
constexpr int EXT_TAG_HDR_STATIC = 6;
constexpr int EXT_TAG_YCBCR420_VIDEO = 14;
constexpr int EXT_TAG_YCBCR420_MAP = 15;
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

// YCbCr 4:2:0 capability map: bit i of the map marks the i-th code of the
// video data blocks, in their order, as taking 4:2:0 beside its other
// samplings; a map of no bytes marks every code.
void _parse_ycbcr420_map(FieldTree& tree, ByteSpan db, std::size_t offset, const std::vector<int>& codes,
                         EdidField& node) {
    const std::size_t n = db.size() - 1;
    std::string marked;
    const auto mark = [&](std::string& out, std::size_t i) {
        if (!out.empty()) out += ", ";
        out += i < codes.size() ? fmt::format("VIC {}", codes[i]) : fmt::format("SVD {} (none)", i + 1);
    };
    if (n < 2) {
        for (std::size_t i = 0; i < codes.size(); ++i) mark(marked, i);
        node.set_display("Every SVD takes 4:2:0{}{}", marked.empty() ? "" : ": ", marked);
        return;
    }
    for (std::size_t k = 2; k <= n; ++k) {
        std::string here;
        for (unsigned bit = 0; bit < 8; ++bit)
            if ((db[k] & (1u << bit)) != 0) mark(here, (k - 2) * 8 + bit);
        EdidField& f =
            make_fmt(tree, NodeKind::cta_value, offset + k, 1, db.subspan(k, 1), FMT_COMPILE("Map Byte {}"), k - 1);
        f.display_value.assign(here.empty() ? std::string("None") : here);
        f.set_description(FMT_COMPILE("Bit i of this byte marks SVD {} + i of the video data blocks as taking YCbCr "
                                      "4:2:0 too."),
                          (k - 2) * 8 + 1);
        node.add(f);
        if (!here.empty()) marked += (marked.empty() ? "" : ", ") + here;
    }
    node.set_display("4:2:0 also: {}", marked.empty() ? std::string("None") : marked);
}

}  // namespace

namespace {
// The nodes were made just now in this tree, none of them const.
void drop_encoders(EdidField& node) {
    node.encoder = nullptr;
    for (const EdidField* c : node.children) drop_encoders(const_cast<EdidField&>(*c));
}
}  // namespace

void _parse_data_blocks(FieldTree& tree, ByteSpan block, std::size_t block_offset, const CtaCollection& collection,
                        EdidField& parent, bool editable) {
    // The codes of the video data blocks, in their order: what a 4:2:0 capability map marks.
    std::vector<int> video_codes;
    for (const CtaDataBlockSpan& span : collection.blocks)
        if (span.tag == TAG_VIDEO)
            for (std::size_t i = span.pos + 1; i < span.end(); ++i) video_codes.push_back(svd_code(block[i]).vic);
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
                if (length >= 1 && db[1] == EXT_TAG_YCBCR420_MAP)
                    _parse_ycbcr420_map(tree, db, offset, video_codes, *node);
                break;
            default:
                node = &generic_data_block(tree, db, offset, span.tag, length);
                break;
        }
        if (!editable) drop_encoders(*node);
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
        tree.make(NodeKind::audio_data_block, "Audio Data Block", offset, 1 + n, db.first(std::min(db.size(), 1 + n)));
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

        EdidField& sad = make_fmt(tree, NodeKind::sad, offset + k, 3, db.subspan(k, 3), FMT_COMPILE("SAD {}: {}"), j,
                                  format_name.view());
        sad.value = Value(code);
        const SadBytes stored = {b0, b1, b2};
        sad.display_value.assign(sad_text(stored));
        sad.encoder = [stored](const std::string& text) {
            const SadBytes b = encode_sad(text, stored);
            return Bytes(b.begin(), b.end());
        };
        fmt::basic_memory_buffer<char, 160> about;
        append_joined(about, "Audio format: ", format_name.view(), ". Channels: ", channels,
                      ". Supported sample rates: ");
        append_flags(about, b1, SAD_SAMPLE_RATES_KHZ, ", ");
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
    std::string shown;
    for (const SpeakerPosition& s : SPEAKER_POSITIONS) {
        if (s.byte > n) break;
        const bool present = (db[s.byte] & s.mask) != 0;
        if (present) shown.append(shown.empty() ? "" : ", ").append(s.name);
        EdidField& f = tree.make(NodeKind::cta_value, s.name, offset + s.byte, 1, db.subspan(s.byte, 1));
        f.value = Value(present);
        f.display_value.assign(yes_no(present));
        describe_joined(f, "Speaker position: ", s.name);
        f.encoder = [old = db[s.byte], mask = s.mask](const std::string& text) {
            return Bytes{encode_yes_no_bit(text, old, mask)};
        };
        node.add(f);
    }
    node.display_value.assign(shown.empty() ? std::string_view("None") : std::string_view(shown));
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

// AMD FreeSync: no standard has its layout; the bytes after the OUI as
// displays and the Linux kernel's parser of them use them. Gives the first
// data block byte left raw.
namespace {
constexpr std::size_t FREESYNC_AT = 4;  // the first byte after the OUI
constexpr std::array<BitName, 5> FREESYNC_FEATURES = {{
    {0x01, "FreeSync"},
    {0x02, "FreeSync 2 HDR"},
    {0x04, "Global Backlight Control"},
    {0x08, "Local Dimming"},
    {0x40, "Panel Replay"},
}};
// Any of these bits of the FreeSync 1.x flags: the range is switched over VESA MCCS.
constexpr std::uint8_t FREESYNC_MCCS_BITS = 0xE6;

std::size_t add_freesync_fields(FieldTree& tree, EdidField& node, ByteSpan db, std::size_t offset) {
    const ByteSpan after = db.size() > FREESYNC_AT ? db.subspan(FREESYNC_AT) : ByteSpan();
    const auto leaf = [&](std::size_t k, std::string_view name, StaticText description) -> EdidField& {
        return payload_leaf(tree, node, db, offset, FREESYNC_AT + k, name, description);
    };
    if (after.empty()) return FREESYNC_AT;
    EdidField& version = leaf(0, "Version", "Version of the FreeSync block (1 to 3).");
    version.value = Value(after[0]);
    version.set_display(FMT_COMPILE("{}"), after[0]);
    if (after.size() < 2) return FREESYNC_AT + 1;
    leaf(1, "Features",
         "Bit 0 FreeSync, bit 1 FreeSync 2 HDR fields valid, bit 2 global backlight control, bit 3 "
         "local dimming, bit 6 panel replay.")
        .display_value.assign(flag_list_text(after[1], FREESYNC_FEATURES));
    if (after.size() < 3) return FREESYNC_AT + 2;
    // Both edits read the block as it stands: each keeps to the other's limit.
    const Bytes kept(after.begin(), after.end());
    EdidField& min = leaf(2, "Minimum Refresh Rate", "The lowest refresh rate of the FreeSync range, in Hz.");
    min.value = Value(after[2]);
    min.set_display(FMT_COMPILE("{} Hz"), after[2]);
    min.encoder = [kept](const std::string& text) { return Bytes{encode_freesync_min(text, kept)}; };
    if (after.size() < 4) return FREESYNC_AT + 3;
    const bool wide = freesync_max_10bit(after).has_value();
    const std::size_t max_length = wide ? FREESYNC_MAX_10BIT + 2 - 3 : 1;
    EdidField& max = tree.make(NodeKind::cta_value, "Maximum Refresh Rate", offset + FREESYNC_AT + 3, max_length,
                               after.subspan(3, max_length));
    if (wide) max.set_ranges({{offset + FREESYNC_AT + 3, 1}, {offset + FREESYNC_AT + FREESYNC_MAX_10BIT, 2}});
    max.describe(wide ? StaticText("The highest refresh rate of the FreeSync range, in Hz: the 10-bit maximum of "
                                   "bytes 10 and 11, kept in step with byte 3 where it fits it.")
                      : StaticText("The highest refresh rate of the FreeSync range, in Hz."));
    max.value = Value(freesync_max_hz(after));
    max.display_value.assign(freesync_max_text(after));
    max.encoder = [kept](const std::string& text) { return encode_freesync_max(text, kept); };
    node.add(max);
    if (after.size() < 5) return FREESYNC_AT + 4;
    EdidField& v1 =
        leaf(4, "FreeSync 1.x Flags", "Any of bits 7-5, 2 and 1 set: the range is switched over VESA MCCS.");
    v1.set_display(FMT_COMPILE("0x{:02X}{}"), after[4],
                   (after[4] & FREESYNC_MCCS_BITS) != 0 ? " (range switched over VESA MCCS)" : "");
    if (after.size() < 6) return FREESYNC_AT + 5;
    leaf(5, "FreeSync 2.x Flags", "The FreeSync 2 flags byte, shown raw.")
        .set_display(FMT_COMPILE("0x{:02X}"), after[5]);
    if (!wide || after.size() < 7) return FREESYNC_AT + 6;
    add_rest_leaf(tree, node, db.first(FREESYNC_AT + FREESYNC_MAX_10BIT), offset, FREESYNC_AT + 6, "Payload",
                  "Bytes 6 to 9 after the OUI, shown raw.");
    return FREESYNC_AT + FREESYNC_MAX_10BIT + 2;
}
}  // namespace

// Byte 8 of an HDMI 1.x block: the content types (bits 3-0) beside the
// flags of the latency and HDMI video fields; then the latencies it flags.
// Gives the first byte left raw.
namespace {
constexpr std::array<BitName, 4> HDMI_CONTENT_TYPES = {{
    {0x01, "Graphics"},
    {0x02, "Photo"},
    {0x04, "Cinema"},
    {0x08, "Game"},
}};
std::size_t add_hdmi_latencies(FieldTree& tree, EdidField& node, ByteSpan db, std::size_t offset, std::size_t n) {
    payload_leaf(tree, node, db, offset, 8, "Content Types", "Bits 3-0 of byte 8: the content types the sink takes.")
        .display_value.assign(flag_list_text(db[8], HDMI_CONTENT_TYPES));
    std::size_t s = 9;
    struct Latency {
        std::uint8_t flag;
        std::string_view video, audio;
    };
    static constexpr Latency LATENCIES[] = {{0x80, "Video Latency", "Audio Latency"},
                                            {0x40, "Interlaced Video Latency", "Interlaced Audio Latency"}};
    for (const Latency& l : LATENCIES) {
        if ((db[8] & l.flag) == 0 || s + 1 > n) break;
        payload_leaf(tree, node, db, offset, s, l.video, "The video latency: (value - 1) x 2 ms; 255: no video.")
            .display_value.assign(latency_text(db[s]));
        payload_leaf(tree, node, db, offset, s + 1, l.audio, "The audio latency: (value - 1) x 2 ms; 255: no audio.")
            .display_value.assign(latency_text(db[s + 1]));
        s += 2;
    }
    return s;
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
    } else if (oui == OUI_AMD) {
        vendor = "AMD FreeSync";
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
        addr.encoder = [](const std::string& text) {
            const std::array<std::uint8_t, 2> b = encode_physical_address(text);
            return Bytes(b.begin(), b.end());
        };
        node.add(addr);
        if (n >= 6) {
            EdidField& caps = payload_leaf(tree, node, db, offset, 6, "HDMI Capabilities",
                                           "HDMI sink capabilities: deep color modes, AI support.");
            caps.display_value.assign(flag_list_text(db[6], HDMI_CAPABILITY_FLAGS));
            caps.encoder = [old = db[6]](const std::string& text) {
                return Bytes{encode_flag_list(text, old, HDMI_CAPABILITY_FLAGS)};
            };
        }
        if (n >= 7) {
            const int mhz = db[7] * 5;
            EdidField& clock = payload_leaf(tree, node, db, offset, 7, "Max TMDS Clock",
                                            "Maximum TMDS clock frequency supported (value * 5 MHz).");
            clock.value = Value(mhz);
            clock.set_display(FMT_COMPILE("{} MHz"), mhz);
            clock.encoder = [](const std::string& text) { return Bytes{encode_tmds_clock(text)}; };
        }
    }
    if (oui == OUI_AMD) {
        const std::size_t s = add_freesync_fields(tree, node, db.first(1 + n), offset);
        add_rest_leaf(tree, node, whole, offset, s, "Additional Payload",
                      "Bytes behind the fields this program reads.");
        return node;
    }

    std::size_t s = hdmi ? std::min<std::size_t>(8, 1 + n) : 4;
    if (hdmi && n >= 8) s = add_hdmi_latencies(tree, node, db, offset, n);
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
    } else if (ext_tag == EXT_TAG_VIDEO_CAPABILITY && n >= 2) {
        _parse_video_capability(tree, db, offset, len, node);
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
    } else if (ext_tag == EXT_TAG_YCBCR420_MAP) {
        // Read beside the video data blocks it marks (_parse_ycbcr420_map).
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
    eotf.display_value.assign(flag_list_text(db[2], EOTF_NAMES));
    eotf.encoder = [old = db[2]](const std::string& text) { return Bytes{encode_flag_list(text, old, EOTF_NAMES)}; };

    EdidField& types = payload_leaf(tree, parent, db, offset, 3, "Static Metadata Descriptors",
                                    "Supported static metadata descriptor types.");
    types.display_value.assign((db[3] & 0x01) != 0 ? "Static Metadata Type 1" : "None");

    struct Luminance {
        std::size_t k;
        std::string_view name;
        StaticText description;
    };
    static constexpr Luminance LUMINANCE[] = {
        {4, "Max Luminance",
         "Desired content max luminance: 50 x 2^(CV/32) cd/m2. Typed in cd/m2 (stored as the nearest code) or as the "
         "code value."},
        {5, "Max Frame-Average Luminance",
         "Desired content max frame-average luminance: 50 x 2^(CV/32) cd/m2. Typed in cd/m2 (stored as the nearest "
         "code) or as the code value."},
        {6, "Min Luminance",
         "Desired content min luminance: the max luminance x (CV/255)^2 / 100 cd/m2. Typed in cd/m2 (stored as the "
         "nearest code) or as the code value."},
    };
    for (const Luminance& l : LUMINANCE) {
        if (n < l.k) break;
        EdidField& f = payload_leaf(tree, parent, db, offset, l.k, l.name, l.description);
        const std::uint8_t cv = db[l.k];
        f.value = Value(cv);
        if (l.k == 6) {
            const std::uint8_t max_cv = db[4];
            f.display_value.assign(hdr_luminance_text(hdr_min_luminance(cv, max_cv), cv));
            f.encoder = [max_cv](const std::string& text) { return Bytes{encode_hdr_luminance(text, max_cv)}; };
        } else {
            f.display_value.assign(hdr_luminance_text(hdr_max_luminance(cv), cv));
            f.encoder = [](const std::string& text) { return Bytes{encode_hdr_luminance(text)}; };
        }
    }
}

// Video capability: the quantization ranges a source may select and the scan behaviours.
void _parse_video_capability(FieldTree& tree, ByteSpan db, std::size_t offset, int length, EdidField& parent) {
    const std::size_t n = payload_length(db, length);
    if (n < 2) return;
    const std::uint8_t b = db[2];
    struct Quantization {
        std::uint8_t mask;
        std::string_view name;
        StaticText description;
    };
    static constexpr Quantization QUANTIZATION[] = {
        {0x80, "YCC Quantization Range Selectable", "Bit 7 (QY): the source may select the YCC quantization range."},
        {0x40, "RGB Quantization Range Selectable", "Bit 6 (QS): the source may select the RGB quantization range."},
    };
    for (const Quantization& q : QUANTIZATION) {
        EdidField& f = payload_leaf(tree, parent, db, offset, 2, q.name, q.description);
        f.value = Value((b & q.mask) != 0);
        f.display_value.assign(yes_no((b & q.mask) != 0));
        f.encoder = [b, mask = q.mask](const std::string& text) { return Bytes{encode_yes_no_bit(text, b, mask)}; };
    }
    struct Scan {
        unsigned shift;
        std::string_view name;
        const std::array<std::string_view, 4>* names;
        StaticText description;
    };
    static constexpr Scan SCANS[] = {
        {4, "Preferred Timing Scan", &PT_SCAN, "Bits 5-4 (S_PT): the scan behaviour of the preferred video timing."},
        {2, "IT Scan", &SCAN, "Bits 3-2 (S_IT): the scan behaviour of IT video formats."},
        {0, "CE Scan", &SCAN, "Bits 1-0 (S_CE): the scan behaviour of CE video formats."},
    };
    for (const Scan& sc : SCANS) {
        EdidField& f = payload_leaf(tree, parent, db, offset, 2, sc.name, sc.description);
        const unsigned code = (b >> sc.shift) & 0x03u;
        f.value = Value(code);
        f.display_value.assign((*sc.names)[code]);
        f.encoder = [b, shift = sc.shift, names = sc.names, name = sc.name](const std::string& text) {
            const unsigned c = encode_code_name(text, *names, 3, name);
            return Bytes{static_cast<std::uint8_t>((b & ~(0x03u << shift)) | (c << shift))};
        };
    }
    add_rest_leaf(tree, parent, db.first(1 + n), offset, 3, "Payload", "Bytes behind the fields this program reads.");
}

// Colorimetry: supported standards and the gamut metadata profile bit.
void _parse_colorimetry(FieldTree& tree, ByteSpan db, std::size_t offset, int length, EdidField& parent) {
    const std::size_t n = payload_length(db, length);
    if (n < 2) return;
    EdidField& standards =
        payload_leaf(tree, parent, db, offset, 2, "Colorimetry Standards", "Supported colorimetry standards.");
    standards.display_value.assign(flag_list_text(db[2], COLORIMETRY_NAMES));
    standards.encoder = [old = db[2]](const std::string& text) {
        return Bytes{encode_flag_list(text, old, COLORIMETRY_NAMES)};
    };
    if (n >= 3) {
        EdidField& gamut =
            payload_leaf(tree, parent, db, offset, 3, "Gamut Metadata", "Additional gamut-related metadata profiles.");
        gamut.display_value.assign(flag_list_text(db[3], GAMUT_NAMES));
        gamut.encoder = [old = db[3]](const std::string& text) {
            return Bytes{encode_flag_list(text, old, GAMUT_NAMES)};
        };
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
