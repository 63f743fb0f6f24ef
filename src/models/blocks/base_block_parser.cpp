// Builds the field tree of a 128-byte EDID base block.
#include "blocks/base_block_parser.h"

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>

#include "base/bit_utils.h"
#include "base/format_text.h"
#include "codecs/edid_fields.h"
#include "layout/edid_layout.h"
#include "tables/timing_tables.h"

namespace vantrel {

namespace {

// Adds the nodes of one block; offsets given to it are relative to the block.
class BlockBuilder {
public:
    BlockBuilder(FieldTree& tree, FixedBytes<128> block, std::size_t block_offset)
        : tree_(tree), block_(block), block_offset_(block_offset) {}

    // A node (group or leaf) without value.
    EdidField& node(EdidField& parent, NodeKind kind, std::string_view name, std::size_t n, std::size_t length,
                    StaticText description) {
        EdidField& f = tree_.make(kind, name, block_offset_ + n, length, block_.subspan(n, length));
        f.describe(description);
        return parent.add(f);
    }

    // A leaf with its decoded value and display; editable when it has an encoder.
    EdidField& leaf(EdidField& parent, NodeKind kind, std::string_view name, std::size_t n, std::size_t length,
                    Decoded decoded, StaticText description, Bytes (*encoder)(const std::string&) = nullptr) {
        EdidField& f = node(parent, kind, name, n, length, description);
        f.value = std::move(decoded.value);
        f.display_value.assign(decoded.display);
        if (encoder) f.encoder = encoder;
        return f;
    }

    // The L bytes from block byte N.
    template <std::size_t N, std::size_t L>
    [[nodiscard]] FixedBytes<L> bytes() const {
        return block_.subspan<N, L>();
    }
    template <std::size_t L>
    [[nodiscard]] FixedBytes<L> bytes(std::size_t n) const {
        return fixed_at<L>(block_, n);
    }

    FieldTree& tree() { return tree_; }

private:
    FieldTree& tree_;
    FixedBytes<128> block_;
    std::size_t block_offset_;
};

// The eight entry descriptions differ only in their number: formatted once,
// not on every parse, and kept for the program's life.
StaticText standard_timing_description(std::size_t entry) {
    static const std::array<std::string, 8> descriptions = [] {
        std::array<std::string, 8> d;
        for (std::size_t i = 0; i < d.size(); ++i)
            d[i] = fmt::format(
                "Standard timing entry {}. Format: (H_pixels/8-31), aspect ratio (2 bits), refresh rate - 60.", i + 1);
        return d;
    }();
    return StaticText::of_static(descriptions[entry - 1]);
}

void add_display_parameters(BlockBuilder& b, EdidField& root, ByteSpan block, int revision) {
    EdidField& group = b.node(root, NodeKind::display_parameters, "Basic Display Parameters", 20, 5,
                              "Display input type, screen size, gamma, and feature support.");
    group.children.reserve(4);
    EdidField& input = b.leaf(
        group, NodeKind::video_input, "Video Input Definition", 20, 1, decode_video_input(b.bytes<20, 1>(), revision),
        "Bit 7: 1=Digital, 0=Analog. For digital: bits 6-4 = color bit depth, bits 3-0 = interface type. "
        "For analog: signal levels and sync support.");
    add_video_input_children(b.tree(), input, revision);
    b.leaf(group, NodeKind::screen_size, "Screen Size", 21, 2, decode_screen_size(b.bytes<21, 2>()),
           "Horizontal and vertical screen size in cm. If one dimension is 0, the other contains the aspect ratio.",
           encode_screen_size);
    b.leaf(group, NodeKind::gamma, "Display Gamma", 23, 1, decode_gamma(b.bytes<23, 1>()),
           "Display gamma = (value + 100) / 100. Range 1.00-3.54. 0xFF means gamma is in extension block.",
           encode_gamma);
    EdidField& features =
        b.leaf(group, NodeKind::feature_support, "Feature Support", 24, 1,
               decode_feature_support(b.bytes<24, 1>(), revision, bit(block[20], 7)),
               "DPMS power management, display color type, sRGB default color space, preferred timing mode, continuous "
               "frequency support.");
    add_feature_support_children(b.tree(), features, revision, bit(block[20], 7));
    b.leaf(root, NodeKind::chromaticity, "Chromaticity Coordinates", 25, 10, decode_chromaticity(b.bytes<25, 10>()),
           "CIE 1931 xy chromaticity coordinates for Red, Green, Blue primaries and White point. 10-bit precision per "
           "coordinate.");
}

void add_timings(FieldTree& tree, BlockBuilder& b, EdidField& root, std::size_t block_offset) {
    EdidField& established = b.leaf(
        root, NodeKind::established_timings, "Established Timings", 35, 3, decode_established_timings(b.bytes<35, 3>()),
        "Bitmap of commonly supported display timings. Each bit indicates support for a specific "
        "resolution/refresh rate.");
    const ByteSpan established_raw = b.bytes<35, 3>();
    // Every timing of the table as a flag in the byte of its bit, byte 35's
    // bit 7 first, set or not; the manufacturer's bits of byte 37 where set.
    established.children.reserve(24);
    for (std::size_t index = 0; index < 24; ++index) {
        const std::size_t byte = index / 8;
        const unsigned bit_no = 7 - static_cast<unsigned>(index % 8);
        const bool set = bit(established_raw[byte], bit_no);
        const bool named = index < established_timings().size();
        if (!named && !set) continue;
        const std::string name = named ? std::string(established_timings()[index].name)
                                       : format_text(FMT_COMPILE("Manufacturer-specific (byte 37 bit {})"), bit_no);
        EdidField& t = tree.make(NodeKind::established_timing, name, block_offset + 35, 3, established_raw);
        t.set_ranges({{block_offset + 35 + byte, 1}});
        t.value = Value(set);
        t.display_value.assign(set ? "Supported" : "Not supported");
        t.describe_copy(name);
        const std::uint8_t old = established_raw[byte];
        t.encoder = [old, bit_no](const std::string& text) {
            return Bytes{
                static_cast<std::uint8_t>(parse_supported(text) ? old | (1u << bit_no) : old & ~(1u << bit_no))};
        };
        established.add(t);
    }

    EdidField& standard = b.node(root, NodeKind::standard_timings, "Standard Timings", STANDARD_TIMINGS_START, 16,
                                 "Eight 2-byte standard timing entries. Each specifies horizontal pixels, aspect "
                                 "ratio, and refresh rate.");
    standard.children.reserve(8);
    for (std::size_t i = 1; i <= 8; ++i) {
        const std::size_t n = STANDARD_TIMINGS_START + 2 * (i - 1);
        // Names are short enough to format on the stack.
        fmt::basic_memory_buffer<char, 32> name;
        fmt::format_to(std::back_inserter(name), FMT_COMPILE("Standard Timing {}"), i);
        b.leaf(standard, NodeKind::standard_timing, std::string_view(name.data(), name.size()), n, 2,
               decode_standard_timing(b.bytes<2>(n)), standard_timing_description(i), encode_standard_timing);
    }
}

// Each DMT mode of the established timings III as a flag of its bit, as the
// established timings of bytes 35-37 are.
void add_established_iii_children(FieldTree& tree, EdidField& node, std::size_t offset) {
    constexpr std::size_t FIRST = 6;
    const std::span<const std::uint8_t> slot = node.raw_bytes;
    if (slot.size() != DESCRIPTOR_LENGTH) return;
    node.children.reserve(ESTABLISHED_TIMINGS_III.size());
    for (std::size_t index = 0; index < ESTABLISHED_TIMINGS_III.size(); ++index) {
        const std::size_t byte = FIRST + index / 8;
        const unsigned bit_no = 7 - static_cast<unsigned>(index % 8);
        const DmtMode* mode = find_dmt(ESTABLISHED_TIMINGS_III[index]);
        if (mode == nullptr) continue;
        const bool set = bit(slot[byte], bit_no);
        EdidField& t =
            tree.make(NodeKind::established_timing, mode->description, offset + byte, 1, slot.subspan(byte, 1));
        t.value = Value(set);
        t.display_value.assign(set ? "Supported" : "Not supported");
        t.describe_copy(mode->description);
        const std::uint8_t old = slot[byte];
        t.encoder = [old, bit_no](const std::string& text) {
            return Bytes{
                static_cast<std::uint8_t>(parse_supported(text) ? old | (1u << bit_no) : old & ~(1u << bit_no))};
        };
        node.add(t);
    }
}

NodeKind descriptor_kind(std::uint8_t tag) {
    switch (tag) {
        case TAG_NAME:
            return NodeKind::monitor_name;
        case TAG_SERIAL:
            return NodeKind::monitor_serial;
        case TAG_TEXT:
            return NodeKind::text_descriptor;
        case TAG_RANGE_LIMITS:
            return NodeKind::range_limits;
        default:
            return NodeKind::display_descriptor;
    }
}

}  // namespace

EdidField& _parse_descriptor_block(FieldTree& tree, FixedBytes<DESCRIPTOR_LENGTH> slot, std::size_t offset,
                                   int slot_number, int edid_revision) {
    if (slot_holds_timing(slot.data())) {
        fmt::basic_memory_buffer<char, 32> name;
        fmt::format_to(std::back_inserter(name), FMT_COMPILE("Detailed Timing {}"), slot_number);
        EdidField& node = tree.make(NodeKind::detailed_timing, std::string_view(name.data(), name.size()), offset,
                                    DESCRIPTOR_LENGTH, slot);
        Decoded timing = decode_detailed_timing(slot);
        node.value = std::move(timing.value);
        node.display_value.assign(timing.display);
        node.describe(
            "Detailed Timing Descriptor specifying pixel clock, active/blanking pixels, sync timing, and image size.");
        if (node.value.is_nonempty_record()) {
            node.children.reserve(13);
            _add_detailed_timing_children(tree, node);
        }
        return node;
    }

    const std::uint8_t tag = slot[3];
    DisplayDescriptor d = decode_display_descriptor(slot, edid_revision);
    EdidField& node = tree.make(descriptor_kind(tag), d.type_name, offset, DESCRIPTOR_LENGTH, slot);
    node.value = std::move(d.value);
    node.display_value.assign(d.display);
    node.set_description(FMT_COMPILE("{} descriptor (tag 0x{:02X}). {}"), d.type_name, tag,
                         _get_descriptor_description(tag));
    if (tag == TAG_NAME || tag == TAG_SERIAL || tag == TAG_TEXT) node.encoder = make_text_encoder(tag, slot);
    if (tag == TAG_EST_TIMINGS_III) add_established_iii_children(tree, node, offset);
    if (tag == TAG_RANGE_LIMITS && node.value.kind() == ValueKind::record) {
        // The decoder's display text is already format_range_limits of the record.
        node.children.reserve(5);
        _add_range_limits_children(tree, node, node.value, offset, edid_revision);
    }
    return node;
}

FieldPtr parse_base_block(std::span<const std::uint8_t> data, std::size_t block_offset) {
    if (block_offset > data.size() || data.size() - block_offset < 128)
        throw std::out_of_range("EDID base block is not present in full");
    const FixedBytes<128> block = fixed_at<128>(data, block_offset);
    auto tree = FieldTree::create();
    BlockBuilder b(*tree, block, block_offset);

    const BaseLayout layout = read_base_layout(block);
    const int revision = layout.rules_revision;
    EdidField& root = tree->make(NodeKind::base_block, "EDID Base Block", block_offset, 128, block);
    root.describe("EDID 1.3/1.4 base block (128 bytes)");
    root.children.reserve(15);

    b.leaf(root, NodeKind::header, "Header", 0, 8, decode_header(b.bytes<0, 8>()),
           "Fixed header pattern: 00 FF FF FF FF FF FF 00. Identifies this data block as EDID.");
    b.leaf(root, NodeKind::manufacturer_id, "Manufacturer ID", 8, 2, decode_manufacturer_id(b.bytes<8, 2>()),
           "Three-letter manufacturer code using compressed ASCII (ISA PNP ID). Each letter is encoded as 5 bits "
           "(A=1, B=2, ...).",
           encode_manufacturer_id);
    b.leaf(root, NodeKind::product_code, "Product Code", 10, 2, decode_product_code(b.bytes<10, 2>()),
           "Manufacturer-assigned product code stored as little-endian 16-bit value.", encode_product_code);
    b.leaf(root, NodeKind::serial_number, "Serial Number", 12, 4, decode_serial_number(b.bytes<12, 4>()),
           "32-bit serial number in little-endian format. 0 means not specified (serial may be in descriptor block "
           "instead).",
           encode_serial_number);
    EdidField& week =
        b.leaf(root, NodeKind::manufacture_week, "Manufacture Week", 16, 1, decode_manufacture_week(b.bytes<16, 1>()),
               "Week of manufacture (1-54). 0 = not specified. 0xFF = model year is stored in year byte instead.");
    // The weeks a revision names: its encoder knows the revision.
    week.encoder = [revision](const std::string& text) { return encode_manufacture_week(text, revision); };
    b.leaf(root, NodeKind::manufacture_year, "Manufacture Year", 17, 1, decode_manufacture_year(b.bytes<17, 1>()),
           "Year of manufacture = value + 1990. If week byte is 0xFF, this is the model year instead.",
           encode_manufacture_year);
    b.leaf(root, NodeKind::edid_version, "EDID Version", 18, 1, decode_edid_version(b.bytes<18, 1>()),
           "EDID structure version (typically 1).", encode_edid_version);
    b.leaf(root, NodeKind::edid_revision, "EDID Revision", 19, 1, decode_edid_revision(b.bytes<19, 1>()),
           "EDID structure revision (3 or 4 for EDID 1.3/1.4).", encode_edid_revision);

    add_display_parameters(b, root, block, revision);
    add_timings(*tree, b, root, block_offset);

    EdidField& descriptors = b.node(
        root, NodeKind::descriptor_slots, "Descriptor Blocks", DESCRIPTORS_START, DESCRIPTOR_COUNT * DESCRIPTOR_LENGTH,
        "Four 18-byte descriptor blocks. Can be Detailed Timing Descriptors (if first two bytes are non-zero) or "
        "Display Descriptors (monitor name, serial, range limits, etc.).");
    descriptors.children.reserve(DESCRIPTOR_COUNT);
    int number = 0;
    for (const BaseSlot& slot : layout.slots)
        descriptors.add(_parse_descriptor_block(*tree, b.bytes<DESCRIPTOR_LENGTH>(slot.pos), block_offset + slot.pos,
                                                ++number, revision));

    b.leaf(root, NodeKind::extension_count, "Extension Block Count", 126, 1, decode_extension_count(b.bytes<126, 1>()),
           "Number of 128-byte extension blocks that follow this base block.", encode_extension_count);
    b.leaf(root, NodeKind::checksum, "Checksum", 127, 1, decode_checksum(block[127], block_offset, data),
           "Checksum byte. The sum of all 128 bytes in the block must equal 0 (mod 256).");
    return root.handle();
}

}  // namespace vantrel
