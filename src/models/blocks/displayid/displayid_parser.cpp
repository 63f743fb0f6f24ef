// DisplayID extension block (VESA DisplayID 1.3 and 2.0): the section header,
// the data blocks in order through the tag table of the section's version,
// the section's checksum, and the decoders both versions share.
#include <fmt/compile.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "base/bit_utils.h"
#include "base/format_text.h"
#include "base/sorted_table.h"
#include "base/text_rules.h"
#include "blocks/cta/cta_data_blocks.h"
#include "blocks/displayid/displayid.h"
#include "blocks/extension_blocks.h"
#include "codecs/edid_fields.h"
#include "layout/cta_layout.h"
#include "layout/edid_layout.h"
#include "tables/timing_tables.h"

namespace vantrel {

namespace {

using ByteSpan = std::span<const std::uint8_t>;

EdidField& fixed(FieldTree& tree, std::string_view name, std::size_t offset, ByteSpan raw,
                 NodeKind kind = NodeKind::displayid_value) {
    return tree.make(kind, name, offset, raw.size(), raw);
}

bool all_zero(ByteSpan bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// "{n} bytes of 0x00", or the bytes themselves when any is not zero.
void show_padding(EdidField& f, ByteSpan bytes) {
    if (all_zero(bytes))
        f.set_display("{} bytes of 0x00", bytes.size());
    else
        text::append_hex_pairs(f.display_value, bytes);
}

// An ASCII text field, as text::ascii_text shows one; trailing NUL bytes
// and blanks are padding.
std::string ascii_text(ByteSpan bytes) {
    std::size_t end = bytes.size();
    while (end > 0 && (bytes[end - 1] == 0x00 || bytes[end - 1] == 0x20)) --end;
    return text::ascii_text(bytes.first(end));
}

// Product type of a 1.x section, byte 3.
constexpr std::array<std::string_view, 7> PRODUCT_TYPES = {
    "Extension section",         "Test structure",      "Display panel or other transducer",
    "Standalone display device", "Television receiver", "Repeater/translator",
    "Direct drive monitor"};
// Primary use case of a 2.x section, byte 3.
constexpr std::array<std::string_view, 9> USE_CASES = {"Same as the base section",
                                                       "Test structure",
                                                       "Generic display",
                                                       "Television display",
                                                       "Desktop productivity display",
                                                       "Desktop gaming display",
                                                       "Presentation display",
                                                       "Head-mounted virtual reality display",
                                                       "Head-mounted augmented reality display"};

template <std::size_t N>
void show_from_table(EdidField& f, const std::array<std::string_view, N>& names, unsigned code) {
    if (code < N)
        f.display_value.assign(names[code]);
    else
        f.set_display("Reserved ({})", code);
}

EdidField& data_block_node(FieldTree& tree, ByteSpan block, std::size_t block_offset, int major,
                           const DisplayIdDataBlockSpan& span) {
    const DisplayIdTag* kind = displayid_tag(major, span.tag);
    const ByteSpan bytes = block.subspan(span.pos, span.end() - span.pos);
    const std::size_t offset = block_offset + span.pos;
    EdidField* node = nullptr;
    // Real displays put 2.x data blocks in 1.x sections: a tag 1.x reserves
    // and 2.x gives a block is read as that block (the check still warns of it).
    const DisplayIdTag* later = kind == nullptr && major == 1 ? displayid_tag(2, span.tag) : nullptr;
    if (kind != nullptr) {
        node = &fixed(tree, kind->name, offset, bytes);
        node->describe(kind->description);
    } else if (later != nullptr) {
        kind = later;
        node = &fixed(tree, kind->name, offset, bytes);
        node->set_description("{} DisplayID 1.x reserves tag 0x{:02X}; it is read as DisplayID 2.x gives it.",
                              kind->description.view(), span.tag);
    } else {
        char name[48];
        const auto r = fmt::format_to_n(name, sizeof name, "Reserved Data Block (Tag 0x{:02X})", span.tag);
        node = &fixed(tree, std::string_view(name, r.size), offset, bytes);
        if (major == 1 || major == 2)
            node->set_description("DisplayID {}.x reserves tag 0x{:02X}; the payload is shown raw.", major, span.tag);
        else
            node->describe("A data block of a DisplayID version this program does not know; the payload is shown raw.");
    }
    EdidField& header = fixed(tree, "Block Header", offset, bytes.first(DISPLAYID_HEADER_LENGTH));
    header.set_display("Tag 0x{:02X}, revision {}, {} payload bytes", span.tag, bits(span.revision, 2, 0), span.length);
    header.describe("Data block header: tag, revision (bits 2-0 of the second byte) and payload length.");
    node->add(header);

    DisplayIdBlock b(tree, block, block_offset, span, *node);
    if (kind != nullptr && kind->decode != nullptr)
        kind->decode(b);
    else
        b.raw_rest(0);
    if (node->display_value.empty()) node->set_display("{} byte(s)", span.length);
    return *node;
}

}  // namespace

FieldPtr parse_displayid_extension(std::span<const std::uint8_t> data, std::size_t block_offset) {
    if (block_offset > data.size() || data.size() - block_offset < BLOCK_SIZE)
        throw std::out_of_range("DisplayID extension block is not present in full");
    const ByteSpan block = data.subspan(block_offset, BLOCK_SIZE);
    const DisplayIdLayout layout = read_displayid_layout(block);
    const int major = layout.major();
    const ExtensionKind& kind = extension_kind(DISPLAYID_EXTENSION_TAG);

    auto tree = FieldTree::create();
    EdidField& root = fixed(*tree, kind.root_name, block_offset, block, NodeKind::displayid_block);
    root.describe(kind.description);
    add_extension_tag_leaf(*tree, root, block);

    auto header_leaf = [&](std::string_view name, std::size_t k, StaticText description,
                           NodeKind node_kind = NodeKind::displayid_value) -> EdidField& {
        EdidField& f = fixed(*tree, name, block_offset + k, block.subspan(k, 1), node_kind);
        f.value = Value(block[k]);
        f.describe(description);
        return root.add(f);
    };
    EdidField& version = header_leaf("Version", 1,
                                     "DisplayID version (high nibble) and revision (low nibble) of the section: 0x13 "
                                     "is 1.3, 0x20 is 2.0. Versions 1.x and 2.x have tags of their own.");
    if (major == 1 || major == 2)
        version.set_display("{}.{}", major, layout.version & 0x0F);
    else
        version.set_display("0x{:02X} (unknown version)", layout.version);
    header_leaf(
        "Section Length", 2,
        "Bytes of data blocks in the section, behind its 5-byte header and before its checksum; at most 121 fit "
        "in an extension block.",
        NodeKind::layout_value)
        .set_display("{} bytes", layout.section_length);
    if (major == 2)
        show_from_table(header_leaf("Primary Use Case", 3, "The display's primary use case (DisplayID 2.x)."),
                        USE_CASES, block[3]);
    else
        show_from_table(header_leaf("Product Type", 3, "The product type identifier (DisplayID 1.x)."), PRODUCT_TYPES,
                        block[3]);
    header_leaf("Extension Count", 4, "Number of DisplayID extension sections that follow this section.")
        .set_display("{}", block[4]);

    if (layout.payload_end > DISPLAYID_PAYLOAD_START) {
        EdidField& group = fixed(*tree, "Data Blocks", block_offset + DISPLAYID_PAYLOAD_START,
                                 block.subspan(DISPLAYID_PAYLOAD_START, layout.payload_end - DISPLAYID_PAYLOAD_START));
        group.describe("The section's data blocks, each a tag, a revision, a payload length and the payload.");
        for (const DisplayIdDataBlockSpan& span : layout.data_blocks)
            group.add(data_block_node(*tree, block, block_offset, major, span));
        if (layout.padding_start) {
            const ByteSpan pad = block.subspan(*layout.padding_start, layout.payload_end - *layout.padding_start);
            EdidField& padding = fixed(*tree, "Padding", block_offset + *layout.padding_start, pad);
            show_padding(padding, pad);
            padding.describe("Zero bytes that fill the section behind its last data block.");
            group.add(padding);
        }
        if (layout.overrun) {
            const DisplayIdDataBlockSpan& o = *layout.overrun;
            EdidField& over = fixed(*tree, "Data Block Overrun", block_offset + o.pos,
                                    block.subspan(o.pos, layout.payload_end - o.pos));
            over.set_display("Tag 0x{:02X} with {} payload bytes ends at 0x{:04X}, past the {} at 0x{:04X}", o.tag,
                             o.length, block_offset + o.end() - 1,
                             layout.section_fits() ? "section's last byte" : "block's last data byte",
                             block_offset + layout.payload_end - 1);
            over.describe(
                "A data block whose length runs past the end of its section: the decode of the section ends "
                "here, and nothing is read past it.");
            group.add(over);
        }
        root.add(group);
    }

    if (!layout.section_fits()) {
        EdidField& over = fixed(*tree, "Section Overrun", block_offset + 2, block.subspan(2, 1));
        over.set_display("A section of {} bytes runs past the block's end; at most {} fit", layout.section_length,
                         DISPLAYID_MAX_SECTION_LENGTH);
        over.describe(
            "The section's length runs past the end of the extension block: nothing is read past the block, "
            "and the block holds no section checksum.");
        root.add(over);
    } else {
        const std::size_t k = *layout.checksum_pos;
        EdidField& sum = header_leaf("Section Checksum", k,
                                     "DisplayID section checksum: the section's bytes, from its version byte to this "
                                     "one, sum to 0 (mod 256).",
                                     NodeKind::section_checksum);
        sum.set_display("0x{:02X} ({})", block[k],
                        displayid_section_checksum_valid(block, layout) ? "Valid" : "INVALID");
    }
    if (layout.trailing_start) {
        const ByteSpan rest = block.subspan(*layout.trailing_start, BLOCK_SIZE - 1 - *layout.trailing_start);
        EdidField& padding = fixed(*tree, "Padding", block_offset + *layout.trailing_start, rest);
        show_padding(padding, rest);
        padding.describe("Bytes behind the DisplayID section, up to the block's checksum.");
        root.add(padding);
    }
    add_block_checksum_leaf(*tree, root, data);
    return root.handle();
}

// --- DisplayIdBlock

EdidField& DisplayIdBlock::leaf(EdidField& parent, std::string_view name, std::size_t k, std::size_t n,
                                StaticText description) {
    EdidField& f = fixed(tree, name, offset(k), bytes(k, n));
    f.describe(description);
    return parent.add(f);
}

EdidField& DisplayIdBlock::revision_leaf(std::string_view name, StaticText description) {
    EdidField& f = fixed(tree, name, block_offset_ + span_.pos + 1, block_.subspan(span_.pos + 1, 1));
    f.describe(description);
    return node.add(f);
}

void DisplayIdBlock::raw_rest(std::size_t k) {
    if (k >= length()) return;
    EdidField& f = leaf("Payload", k, length() - k, "Payload bytes, as they stand.");
    text::append_hex_pairs(f.display_value, bytes(k, length() - k));
}

// --- Tables and texts

const DisplayIdTag* displayid_tag(int major, std::uint8_t tag) {
    if (major == 1) return find_row(DISPLAYID_V1_TAGS, &DisplayIdTag::tag, tag);
    if (major == 2) return find_row(DISPLAYID_V2_TAGS, &DisplayIdTag::tag, tag);
    return nullptr;
}

std::string_view displayid_aspect_ratio(unsigned code) {
    static constexpr std::array<std::string_view, 9> RATIOS = {
        "1:1", "5:4", "4:3", "15:9", "16:9", "16:10", "64:27", "256:135", "Not given (from the active size)"};
    return code < RATIOS.size() ? RATIOS[code] : "Reserved";
}

std::string displayid_vendor_id(std::span<const std::uint8_t> three) {
    if (std::all_of(three.begin(), three.end(), [](std::uint8_t c) { return c >= 'A' && c <= 'Z'; }))
        return std::string(three.begin(), three.end());
    const std::uint32_t oui = (std::uint32_t{three[0]} << 16) | (std::uint32_t{three[1]} << 8) | three[2];
    return fmt::format("{:02X}-{:02X}-{:02X}{}", three[0], three[1], three[2], oui == 0x3A0292 ? " (VESA)" : "");
}

// --- Decoders both versions use

void decode_product_identification(DisplayIdBlock& b) {
    if (b.length() < 12) return b.raw_rest(0);
    const std::string vendor = displayid_vendor_id(b.bytes(0, 3));
    b.leaf("Manufacturer ID", 0, 3, "IEEE OUI of the manufacturer, or its three-letter PNP ID.")
        .display_value.assign(vendor);
    const unsigned product = b.le16(3);
    EdidField& code = b.leaf("Product Code", 3, 2, "Product code assigned by the manufacturer.");
    code.value = Value(product);
    code.set_display("0x{:04X} ({})", product, product);
    const std::uint32_t serial = b.le16(5) | (std::uint32_t{b.le16(7)} << 16);
    EdidField& sn = b.leaf("Serial Number", 5, 4, "Serial number; 0 when not given.");
    sn.value = Value(serial);
    if (serial == 0)
        sn.display_value.assign("Not given");
    else
        sn.set_display("{}", serial);
    const unsigned week = b.at(9);
    EdidField& w = b.leaf("Manufacture Week", 9, 1, "Week of manufacture; 0xFF: the year is the model year.");
    if (week == 0)
        w.display_value.assign("Not given");
    else if (week == 0xFF)
        w.display_value.assign("Model year");
    else
        w.set_display("Week {}", week);
    b.leaf("Manufacture Year", 10, 1, "Year of manufacture (or model year) less 2000.")
        .set_display("{}", 2000 + b.at(10));
    const std::size_t name_length = std::min<std::size_t>(b.at(11), b.length() - 12);
    const std::string name = ascii_text(b.bytes(12, name_length));
    b.leaf("Product Name", 11, 1 + name_length, "Length of the product name, then the name in ASCII.")
        .display_value.assign(name);
    b.raw_rest(12 + name_length);
    if (!name.empty())
        b.node.display_value.assign(name);
    else
        b.node.set_display("{}, product 0x{:04X}", vendor, product);
}

EdidField& add_displayid_timing(DisplayIdBlock& b, std::size_t k, std::size_t size, std::size_t number,
                                const DetailedTiming& t) {
    char name[24];
    const auto r = fmt::format_to_n(name, sizeof name, "Timing {}", number);
    EdidField& timing = b.leaf(std::string_view(name, r.size), k, size, "Detailed timing of this DisplayID block.");
    timing.value = Value(detailed_timing_record(t, false));
    timing.display_value.assign(detailed_timing_text(t));
    add_timing_children(b.tree, timing, t, false);
    return timing;
}

void show_displayid_gamma(EdidField& leaf, std::uint8_t value) {
    if (value == 0xFF)
        leaf.display_value.assign("Not given");
    else
        leaf.set_display("{:.2f}", (value + 100) / 100.0);
}

void decode_detailed_timings(DisplayIdBlock& b, int clock_unit_khz) {
    constexpr std::size_t SIZE = 20;
    const std::size_t count = b.length() / SIZE;
    static constexpr std::array<std::string_view, 4> STEREO = {"None", "Stereo", "Stereo or mono, user selectable",
                                                               "Reserved"};
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t k = i * SIZE;
        // Every field holds its value less one, so none reads 0.
        DetailedTiming t{};
        t.pixel_clock_khz = static_cast<int>(b.le24(k) + 1) * clock_unit_khz;
        const unsigned options = b.at(k + 3);
        t.h_active = static_cast<int>(b.le16(k + 4)) + 1;
        t.h_blank = static_cast<int>(b.le16(k + 6)) + 1;
        t.h_sync_offset = static_cast<int>(bits(b.le16(k + 8), 14, 0)) + 1;
        t.h_sync_width = static_cast<int>(b.le16(k + 10)) + 1;
        t.v_active = static_cast<int>(b.le16(k + 12)) + 1;
        t.v_blank = static_cast<int>(b.le16(k + 14)) + 1;
        t.v_sync_offset = static_cast<int>(bits(b.le16(k + 16), 14, 0)) + 1;
        t.v_sync_width = static_cast<int>(b.le16(k + 18)) + 1;
        t.interlaced = bit(options, 4);
        t.refresh_hz = timing_refresh_hz(t);

        EdidField& timing = add_displayid_timing(b, k, SIZE, i + 1, t);
        timing.kind = NodeKind::displayid_timing;
        const auto extra = [&](std::string_view leaf_name, StaticText description) -> EdidField& {
            return b.leaf(timing, leaf_name, k, SIZE, description);
        };
        extra("Preferred", "Bit 7 of byte 3: the display prefers this timing.")
            .display_value.assign(bit(options, 7) ? "Yes" : "No");
        extra("Aspect Ratio", "Bits 3-0 of byte 3.").display_value.assign(displayid_aspect_ratio(bits(options, 3, 0)));
        extra("3D Stereo", "Bits 6-5 of byte 3.").display_value.assign(STEREO[bits(options, 6, 5)]);
        extra("Sync Polarity", "Bit 15 of the horizontal and of the vertical sync offset: 1 is positive.")
            .set_display("H {}, V {}", bit(b.le16(k + 8), 15) ? "positive" : "negative",
                         bit(b.le16(k + 16), 15) ? "positive" : "negative");
    }
    b.raw_rest(count * SIZE);
    b.node.set_display("{} timing(s)", count);
    b.node.kind = NodeKind::displayid_timings;
}

void decode_timing_codes(DisplayIdBlock& b, bool two_byte) {
    const unsigned type = bits(b.revision(), 7, 6);
    static constexpr std::array<std::string_view, 4> TYPES = {"DMT ID codes", "CTA-861 video codes", "HDMI VICs",
                                                              "Reserved"};
    b.revision_leaf("Code Type", "Bits 7-6 of the revision byte: the table the codes are taken from.")
        .display_value.assign(TYPES[type]);
    const std::size_t size = two_byte ? 2 : 1;
    const std::size_t count = b.length() / size;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t k = i * size;
        const unsigned code = two_byte ? b.le16(k) : b.at(k);
        char name[24];
        const auto r = fmt::format_to_n(name, sizeof name, "Code {}", i + 1);
        EdidField& f = b.leaf(std::string_view(name, r.size), k, size, "One timing, by its code.");
        f.value = Value(code);
        if (type == 0) {
            if (const DmtMode* m = find_dmt(static_cast<int>(code)))
                f.set_display("DMT 0x{:02X}: {}", code, m->description);
            else
                f.set_display("DMT 0x{:02X}", code);
        } else if (type == 1) {
            const std::string_view text = vic_description(static_cast<int>(code));
            if (text.empty())
                f.set_display("VIC {}", code);
            else
                f.set_display("VIC {}: {}", code, text);
        } else if (type == 2) {
            if (const HdmiVic* h = find_hdmi_vic(static_cast<int>(code)))
                f.set_display("HDMI VIC {}: {}", code, h->format().description);
            else
                f.set_display("HDMI VIC {}", code);
        } else {
            f.set_display("Code {}", code);
        }
    }
    b.raw_rest(count * size);
    b.node.set_display("{} code(s)", count);
}

void decode_formula_timings(DisplayIdBlock& b, std::size_t size) {
    static constexpr std::array<std::string_view, 3> FORMULAS = {"CVT", "CVT-RB", "CVT-RB2"};
    const std::size_t count = b.length() / size;
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t k = i * size;
        const unsigned formula = bits(b.at(k), 2, 0);
        const int h = static_cast<int>(b.le16(k + 1)) + 1;
        const int v = static_cast<int>(b.le16(k + 3)) + 1;
        const int hz = static_cast<int>(size >= 7 ? bits(b.le16(k + 5), 9, 0) : b.at(k + 5)) + 1;
        char name[24];
        const auto r = fmt::format_to_n(name, sizeof name, "Timing {}", i + 1);
        EdidField& f = b.leaf(std::string_view(name, r.size), k, size,
                              "A timing by its active size and refresh rate, its blanking from the formula in bits "
                              "2-0 of its first byte.");
        f.value = Value(Record{{"h_active", h}, {"v_active", v}, {"refresh_hz", hz}});
        if (formula < FORMULAS.size())
            f.set_display("{}x{} @ {} Hz, {}", h, v, hz, FORMULAS[formula]);
        else
            f.set_display("{}x{} @ {} Hz, formula {}", h, v, hz, formula);
    }
    b.raw_rest(count * size);
    b.node.set_display("{} timing(s)", count);
}

void decode_tiled_topology(DisplayIdBlock& b) {
    if (b.length() < 22) return b.raw_rest(0);
    const unsigned caps = b.at(0), count = b.at(1), place = b.at(2), high = b.at(3);
    const unsigned h_tiles = ((bits(high, 7, 6) << 4) | bits(count, 7, 4)) + 1;
    const unsigned v_tiles = ((bits(high, 5, 4) << 4) | bits(count, 3, 0)) + 1;
    const unsigned column = (bits(high, 3, 2) << 4) | bits(place, 7, 4);
    const unsigned row = (bits(high, 1, 0) << 4) | bits(place, 3, 0);
    const unsigned width = b.le16(4) + 1, height = b.le16(6) + 1;

    b.leaf("Tile Capabilities", 0, 1,
           "Bit 7: all tiles in one enclosure. Bits 4-3 and 2-0: how the display behaves "
           "when it receives one tile or fewer than all.")
        .set_display("{}, 0x{:02X}", bit(caps, 7) ? "One enclosure" : "Separate enclosures", caps);
    b.leaf("Tiles", 1, 1, "Number of tiles across and down (byte 1, with two more bits of each in byte 3).")
        .set_display("{} x {}", h_tiles, v_tiles);
    b.leaf("Tile Location", 2, 2, "This tile's column and row, from 0 (bytes 2 and 3).")
        .set_display("Column {}, row {}", column, row);
    b.leaf("Tile Size", 4, 4, "Active pixels of one tile.").set_display("{}x{}", width, height);
    b.leaf("Bezels", 8, 5,
           "Pixel multiplier (byte 8), then the top, bottom, right and left bezels: each bezel is its byte times the "
           "multiplier divided by 10, in pixels.")
        .set_display("Multiplier {}: top {}, bottom {}, right {}, left {}", b.at(8), b.at(9), b.at(10), b.at(11),
                     b.at(12));
    b.leaf("Manufacturer ID", 13, 3, "The tiled display's manufacturer.")
        .display_value.assign(displayid_vendor_id(b.bytes(13, 3)));
    b.leaf("Product Code", 16, 2, "The tiled display's product code.").set_display("0x{:04X}", b.le16(16));
    b.leaf("Serial Number", 18, 4, "The tiled display's serial number.")
        .set_display("{}", b.le16(18) | (std::uint32_t{b.le16(20)} << 16));
    b.raw_rest(22);
    b.node.set_display("{} x {} tiles of {}x{}", h_tiles, v_tiles, width, height);
}

void decode_vendor_specific(DisplayIdBlock& b) {
    if (b.length() < 3) return b.raw_rest(0);
    const std::string oui = displayid_vendor_id(b.bytes(0, 3));
    b.leaf("IEEE OUI", 0, 3, "IEEE Organizationally Unique Identifier of the vendor whose layout the payload follows.")
        .display_value.assign(oui);
    b.raw_rest(3);
    b.node.set_display("OUI {}", oui);
}

void decode_cta_data_blocks(DisplayIdBlock& b) {
    const DisplayIdDataBlockSpan& s = b.span();
    const CtaCollection collection = walk_cta_collection(b.block(), s.payload(), s.end());
    _parse_data_blocks(b.tree, b.block(), b.block_offset(), collection, b.node, false);
    if (collection.overrun) b.raw_rest(collection.overrun->pos - s.payload());
    b.node.set_display("{} CTA-861 data block(s)", collection.blocks.size());
}

void decode_ascii(DisplayIdBlock& b) {
    if (b.length() == 0) return;
    const std::string text = ascii_text(b.bytes(0, b.length()));
    b.leaf("Text", 0, b.length(), "ASCII text.").display_value.assign(text);
    b.node.display_value.assign(text);
}

}  // namespace vantrel
