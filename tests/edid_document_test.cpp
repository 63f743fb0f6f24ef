#include "document/edid_document.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "blocks/cta/cta_parser.h"
#include "codecs/edid_fields.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;

namespace {

// The separator build_summary puts between parts. Its size() counts bytes, not characters, which
// is what TAIL.substr(SEP.size()) below relies on.
const std::string SEP = "  \u2022  ";

// Takes the bytes by value: a caller that passes a named buffer keeps its own copy and can go on
// editing it without touching the loaded document.
std::shared_ptr<Bytes> shared(Bytes b) {
    return std::make_shared<Bytes>(std::move(b));
}

TEST(DocumentLoad, KeepsTheSameBufferAndRefusesLessThanOneBlock) {
    auto raw = shared(make_edid({make_cta_block(4)}));
    // The address is compared, not the content, so a loader that copied the bytes would fail here
    // even with an identical copy.
    const Bytes* before = raw.get();
    const EdidData doc = load_edid_document(raw);
    EXPECT_EQ(doc.raw.get(), before);
    // 127 bytes is one short of a base block. A null pointer must raise the same exception type
    // instead of being dereferenced.
    EXPECT_THROW(load_edid_document(shared(Bytes(127, 0))), InvalidValue);
    EXPECT_THROW(load_edid_document(nullptr), InvalidValue);
}

// One file shape. `announced` goes into byte 126, and `parsed` is the smaller of that count and
// the full blocks behind the base block: 300 bytes hold 300 / 128 - 1 = 1, so announcing 2 still
// gives 1. The status text repeats the announced count, not the parsed one.
struct BlockCase {
    std::size_t size;
    std::uint8_t announced;
    std::size_t parsed;
    const char* size_status;
};

class DocumentBlocks : public ::testing::TestWithParam<BlockCase> {};

TEST_P(DocumentBlocks, ParsesAnnouncedBlocksPresentInFull) {
    const BlockCase& c = GetParam();
    Bytes raw = make_base_block();
    raw[126] = c.announced;
    fix_checksum(raw, 0);
    // Whole blocks are appended until the size is reached, and the resize then cuts the last one.
    // For 300 bytes the buffer grows to 384 and is cut back, leaving 44 bytes of a second
    // extension.
    while (raw.size() < c.size) {
        const Bytes cta = make_cta_block(4);
        raw.insert(raw.end(), cta.begin(), cta.end());
    }
    raw.resize(c.size);
    const EdidData doc = load_edid_document(shared(raw));
    ASSERT_EQ(doc.extension_blocks.size(), c.parsed);
    for (std::size_t i = 0; i < c.parsed; ++i) {
        EXPECT_EQ(doc.extension_blocks[i]->byte_offset, 128 * (i + 1));
        EXPECT_EQ(doc.extension_blocks[i]->name, "CTA-861 Extension Block");
    }
    EXPECT_EQ(format_size_status(doc), c.size_status);
    EXPECT_EQ(doc.raw->size(), c.size);  // trailing bytes stay in the buffer
}

INSTANTIATE_TEST_SUITE_P(Cases, DocumentBlocks,
                         ::testing::Values(BlockCase{128, 0, 0, "128 bytes, 0 extension(s)"},
                                           BlockCase{128, 1, 0, "128 bytes, 1 extension(s)"},
                                           BlockCase{300, 2, 1, "300 bytes, 2 extension(s)"},
                                           BlockCase{384, 1, 1, "384 bytes, 1 extension(s)"},
                                           BlockCase{512, 3, 3, "512 bytes, 3 extension(s)"},
                                           BlockCase{256, 255, 1, "256 bytes, 255 extension(s)"}));

TEST(DocumentLoad, ChecksumStatusCountsTheBaseBlockOnly) {
    Bytes raw = make_edid({make_cta_block(4)});
    EXPECT_EQ(format_checksum_status(load_edid_document(shared(raw))), "Checksum: Valid");
    // Byte 200 lies in the extension (128-255) and byte 20 in the base block. Flipping the lowest
    // bit shifts a block's sum by one, which is enough to break its checksum.
    raw[200] ^= 1;  // extension checksum wrong
    EXPECT_EQ(format_checksum_status(load_edid_document(shared(raw))), "Checksum: Valid");
    raw[20] ^= 1;  // base checksum wrong too
    EXPECT_EQ(format_checksum_status(load_edid_document(shared(raw))), "Checksum: INVALID");
    // Flipping the same bit again restores the extension, so the base block alone is wrong now.
    raw[200] ^= 1;
    EXPECT_EQ(format_checksum_status(load_edid_document(shared(raw))), "Checksum: INVALID");
}

// ---- Summary line over hand-built trees: the rules alone, whatever the parsers name.

Value timing(std::int64_t h, std::int64_t v, Value refresh, bool interlaced = false) {
    // The refresh rate comes in as a Value, not a double, so that a case can store the integer 0,
    // which the timing decoder gives when the totals are zero.
    return Value(Record{{"h_active", Value(h)},
                        {"v_active", Value(v)},
                        {"interlaced", Value(interlaced)},
                        {"refresh_hz", std::move(refresh)}});
}

struct Slot {
    std::string name;
    Value value;
    std::string display;
    NodeKind kind() const {
        return name.starts_with("Monitor Name") ? NodeKind::monitor_name : NodeKind::detailed_timing;
    }
};

// The defaults describe a complete monitor, so a case names just what it changes. Designated
// initializers must follow the declaration order, so moving a member here breaks the cases below.
struct SummaryCase {
    const char* label;
    std::vector<Slot> slots;
    std::string manufacturer = "ABC", product = "0x1234 (4660)", input = "Digital, 8 bits per color, DisplayPort",
                size = "60 cm x 34 cm", year = "2021";
    int extensions = 1;
    bool version = true;
    std::string expected;
};

FieldPtr extension_root() {
    auto tree = FieldTree::create();
    return tree->make(NodeKind::cta_block, "CTA-861 Extension Block", 128, 128, {}).handle();
}

FieldPtr summary_base(const SummaryCase& c) {
    auto tree = FieldTree::create();
    EdidField& root = tree->make(NodeKind::base_block, "EDID Base Block", 0, 128, {});
    auto leaf = [&](EdidField& parent, NodeKind kind, std::string_view name, std::string_view display,
                    Value v = {}) -> EdidField& {
        EdidField& f = tree->make(kind, name, 0, 1, {});
        f.display_value = display;
        f.value = std::move(v);
        return parent.add(f);
    };
    leaf(root, NodeKind::manufacturer_id, "Manufacturer ID", c.manufacturer);
    leaf(root, NodeKind::product_code, "Product Code", c.product);
    leaf(root, NodeKind::manufacture_year, "Manufacture Year", c.year);
    if (c.version) {
        leaf(root, NodeKind::edid_version, "EDID Version", "1");
        leaf(root, NodeKind::edid_revision, "EDID Revision", "4");
    }
    EdidField& params = leaf(root, NodeKind::display_parameters, "Basic Display Parameters", "");
    leaf(params, NodeKind::video_input, "Video Input Definition", c.input);
    leaf(params, NodeKind::screen_size, "Screen Size", c.size);
    EdidField& slots = leaf(root, NodeKind::descriptor_slots, "Descriptor Blocks", "");
    for (const Slot& s : c.slots) leaf(slots, s.kind(), s.name, s.display, s.value);
    return root.handle();
}

class Summary : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(Summary, FollowsThePartRules) {
    const SummaryCase& c = GetParam();
    std::vector<FieldPtr> extensions;
    for (int i = 0; i < c.extensions; ++i) extensions.push_back(extension_root());
    EXPECT_EQ(build_summary(*summary_base(c), extensions), c.expected);
}

// The blanks and the tab around the name must be trimmed: the summary shows "OFFICE 27".
const Slot NAME{"Monitor Name", {}, "  OFFICE 27\t"};
// 59.95 is shown with one decimal, as 60.0.
const Slot GOOD{"Detailed Timing 1", timing(2560, 1440, 59.95), ""};
const std::string TAIL = SEP + "Digital, 8 bits per color, DisplayPort" + SEP + "60 cm x 34 cm" + SEP + "Mfr. 2021" +
                         SEP + "EDID 1.4" + SEP + "+ CTA-861";

INSTANTIATE_TEST_SUITE_P(
    Cases, Summary,
    ::testing::Values(
        SummaryCase{.label = "WorkedExample",
                    .slots = {GOOD, NAME},
                    .expected = "OFFICE 27" + SEP + "by ABC (0x1234 (4660))" + SEP + "2560x1440p @ 60.0 Hz" + TAIL},
        SummaryCase{.label = "NoMonitorName",
                    .slots = {GOOD},
                    .expected = "by ABC (0x1234 (4660))" + SEP + "2560x1440p @ 60.0 Hz" + TAIL},
        SummaryCase{.label = "BlankMonitorName",
                    .slots = {{"Monitor Name", {}, " "}},
                    .expected = "by ABC (0x1234 (4660))" + TAIL},
        SummaryCase{.label = "ProductWithoutManufacturer",
                    .slots = {},
                    .manufacturer = "",
                    .expected = TAIL.substr(SEP.size())},
        SummaryCase{.label = "ManufacturerWithoutProduct", .slots = {}, .product = "", .expected = "by ABC" + TAIL},
        SummaryCase{.label = "FirstTimingZeroSizeStops",
                    .slots = {{"Detailed Timing 1", timing(0, 1440, 60.0), ""}, GOOD},
                    .expected = "by ABC (0x1234 (4660))" + TAIL},
        SummaryCase{.label = "EmptyRecordIsSkipped",
                    .slots = {{"Detailed Timing 1", Value(Record{}), ""},
                              {"Monitor Name", {}, "X"},
                              {"Detailed Timing 3", timing(1920, 540, 60.25, true), ""}},
                    .expected = "X" + SEP + "by ABC (0x1234 (4660))" + SEP + "1920x1080i @ 60.2 Hz" + TAIL},
        SummaryCase{.label = "IntegerZeroRefresh",
                    .slots = {{"Detailed Timing 2", timing(640, 480, Value(0)), ""}},
                    .expected = "by ABC (0x1234 (4660))" + SEP + "640x480p @ 0.0 Hz" + TAIL},
        SummaryCase{.label = "TieGoesToEven",
                    .slots = {{"Detailed Timing 1", timing(640, 480, 60.75), ""}},
                    .expected = "by ABC (0x1234 (4660))" + SEP + "640x480p @ 60.8 Hz" + TAIL},
        SummaryCase{.label = "UnspecifiedPartsDropped",
                    .slots = {},
                    .input = "",
                    .size = "Not specified",
                    .year = "",
                    .extensions = 0,
                    .expected = "by ABC (0x1234 (4660))" + SEP + "EDID 1.4"},
        SummaryCase{.label = "TwoExtensions",
                    .slots = {},
                    .extensions = 2,
                    .expected = "by ABC (0x1234 (4660))" + TAIL + ", CTA-861"},
        SummaryCase{.label = "NoVersionNodes",
                    .slots = {},
                    .manufacturer = "",
                    .input = "",
                    .size = "",
                    .year = "",
                    .extensions = 0,
                    .version = false,
                    .expected = ""}),
    [](const auto& p) { return std::string(p.param.label); });

// ---- Summary line over the real parsers.

TEST(SummaryOfParsedEdid, WorkedExampleFromTheSample) {
    const Bytes raw = read_bytes(std::filesystem::path(VANTREL_SAMPLES_DIR) / "office27-dp.bin");
    const EdidData doc = load_edid_document(shared(raw));
    EXPECT_EQ(build_summary(*doc.base_block, doc.extension_blocks),
              "OFFICE 27" + SEP + "by ABC (0x1234 (4660))" + SEP + "2560x1440p @ 60.0 Hz" + TAIL);
    EXPECT_EQ(format_size_status(doc), "256 bytes, 1 extension(s)");
    EXPECT_EQ(format_checksum_status(doc), "Checksum: Valid");
}

TEST(SummaryOfParsedEdid, BareBlockGivesManufacturerFirst) {
    // Zero bytes still decode to texts (@@@, 0x0000 and 1990), so those parts appear. Screen size,
    // timing and extensions have nothing to show and leave no empty separators.
    const EdidData doc = load_edid_document(shared(make_base_block()));
    EXPECT_EQ(build_summary(*doc.base_block, doc.extension_blocks),
              "by @@@ (0x0000 (0))" + SEP + "Analog, +0.7/-0.3 V" + SEP + "Mfr. 1990" + SEP + "EDID 1.4");
}

TEST(SummaryOfParsedEdid, OnlyTheFirstTimingDescriptorCounts) {
    Bytes raw = make_edid({make_cta_block(4), make_cta_block(4)});
    // 148.5 MHz / ((1920 + 280) * (1080 + 45)) = 60 Hz, the rate expected at the end.
    const Bytes good = encode_detailed_timing(148.5, 1920, 280, 1080, 45, 88, 44, 4, 5, 527, 296);
    Bytes zero_width = encode_detailed_timing(148.5, 0, 280, 1080, 45, 88, 44, 4, 5, 527, 296);
    // Descriptor slots are 18 bytes long and start at 54, so the zero-width timing fills the first
    // slot and the good one the second, at 72.
    std::copy(zero_width.begin(), zero_width.end(), raw.begin() + 54);
    std::copy(good.begin(), good.end(), raw.begin() + 72);
    fix_checksum(raw, 0);
    const EdidData doc = load_edid_document(shared(raw));
    const std::string summary = build_summary(*doc.base_block, doc.extension_blocks);
    // " @ " occurs in the timing part alone, so its absence shows that the second slot was not
    // used instead.
    EXPECT_EQ(summary.find(" @ "), std::string::npos) << summary;
    EXPECT_TRUE(summary.ends_with(SEP + "+ CTA-861, CTA-861")) << summary;

    std::copy(good.begin(), good.end(), raw.begin() + 54);
    fix_checksum(raw, 0);
    const EdidData fixed = load_edid_document(shared(raw));
    EXPECT_NE(build_summary(*fixed.base_block, fixed.extension_blocks).find(SEP + "1920x1080p @ 60.0 Hz" + SEP),
              std::string::npos);
}

// ---- Labels are for people: the edits and the summary find nodes by kind.

const EdidField* first_of(const EdidField& node, const std::function<bool(const EdidField&)>& pick) {
    if (pick(node)) return &node;
    for (const EdidField* c : node.children)
        if (const EdidField* f = first_of(*c, pick)) return f;
    return nullptr;
}

// Every label of the tree becomes "Renamed".
void rename_all(const EdidField& node) {
    const_cast<EdidField&>(node).name = "Renamed";
    for (const EdidField* c : node.children) rename_all(*c);
}

struct Renamed : ::testing::Test {
    Renamed() {
        raw = read_bytes(std::filesystem::path(VANTREL_SAMPLES_DIR) / "office27-dp.bin");
        plain = std::make_unique<EdidData>(load_edid_document(std::make_shared<Bytes>(raw)));
        renamed = std::make_unique<EdidData>(load_edid_document(std::make_shared<Bytes>(raw)));
        for (const EdidField* root : renamed->roots()) rename_all(*root);
    }
    // The same edit on both documents, through nodes each finds in its own tree.
    void both(const std::function<bool(EdidData&)>& edit) {
        const bool a = edit(*plain), b = edit(*renamed);
        EXPECT_TRUE(a);
        EXPECT_EQ(a, b);
        EXPECT_EQ(*plain->raw, *renamed->raw);
        plain = std::make_unique<EdidData>(load_edid_document(plain->raw));
        renamed = std::make_unique<EdidData>(load_edid_document(renamed->raw));
        for (const EdidField* root : renamed->roots()) rename_all(*root);
    }
    static const EdidField& in(const EdidData& doc, const std::function<bool(const EdidField&)>& pick) {
        for (const EdidField* root : doc.roots())
            if (const EdidField* f = first_of(*root, pick)) return *f;
        throw std::runtime_error("no such node");
    }
    Bytes raw;
    std::unique_ptr<EdidData> plain, renamed;
};

TEST_F(Renamed, TheSummaryAndTheEditsFindTheirNodesByKind) {
    EXPECT_EQ(build_summary(*renamed->base_block, renamed->extension_blocks),
              build_summary(*plain->base_block, plain->extension_blocks));
    EXPECT_EQ(format_size_status(*renamed), format_size_status(*plain));

    const Bytes dtd = encode_detailed_timing(74.25, 1280, 370, 720, 30, 110, 40, 5, 5, 0, 0);
    both([](EdidData& d) { return d.insert_svd(in(d, is_video_data_block), 4); });
    both([](EdidData& d) { return d.delete_svd(in(d, is_svd)); });
    both([&](EdidData& d) { return d.insert_dtd(in(d, is_dtd_group), dtd); });
    both([&](EdidData& d) { return d.replace_dtd(in(d, is_detailed_timing), dtd); });
    both([](EdidData& d) { return d.delete_dtd(in(d, is_extension_dtd)); });
    both([](EdidData& d) { return d.update_field(in(d, is_capabilities), "Basic Audio, 1 native DTD(s)"); });
    both([](EdidData& d) {
        return d.update_field(in(d, [](const EdidField& f) { return f.is(NodeKind::manufacturer_id); }), "XYZ");
    });
    both([](EdidData& d) { return d.delete_data_block(in(d, is_cta_data_block)); });
    EXPECT_EQ(build_summary(*renamed->base_block, renamed->extension_blocks),
              build_summary(*plain->base_block, plain->extension_blocks));
    EXPECT_NE(build_summary(*renamed->base_block, renamed->extension_blocks).find("by XYZ"), std::string::npos);
}

}  // namespace
