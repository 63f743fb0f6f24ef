// The facts of an EDID that every reader takes from one place: which
// revision's rules apply (EDID 1.4 or not), how many extension blocks there
// are, and what the base block's four descriptor slots hold. Each case
// asks every reader of the fact, so that two of them can no longer differ.
#include "layout/edid_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "check/edid_check.h"
#include "document/edid_document.h"
#include "io/input_rules.h"
#include "layout/cta_layout.h"
#include "test_support.h"
#include "timing/range_limits.h"

using namespace vantrel;
using namespace vantrel::testing;

namespace {

bool has_finding(const std::vector<Finding>& findings, std::string_view id, std::size_t first) {
    return std::any_of(findings.begin(), findings.end(),
                       [&](const Finding& f) { return f.id == id && f.first == first; });
}

const EdidField* find(const EdidField& root, NodeKind kind, std::string_view name = {}) {
    if (root.is(kind) && (name.empty() || root.name == name)) return &root;
    for (const EdidField* c : root.children)
        if (const EdidField* f = find(*c, kind, name)) return f;
    return nullptr;
}

// ---- EDID 1.4 or later

struct RevisionCase {
    std::uint8_t version, revision;
    int rules_revision;
    bool edid_1_4;
};

class OneReadingOf14 : public ::testing::TestWithParam<RevisionCase> {};

// The sample's range limits descriptor (0x48) with byte 4 = 2: from EDID 1.4
// on, 255 more on the maximum vertical rate; before, a reserved byte.
TEST_P(OneReadingOf14, TheTreeTheLimitsAndTheCheckAgree) {
    const RevisionCase& c = GetParam();
    EXPECT_EQ(edid_rules_revision(c.version, c.revision), c.rules_revision);
    EXPECT_EQ(is_edid_1_4(c.version, c.revision), c.edid_1_4);

    Bytes raw = read_bytes(std::filesystem::path(VANTREL_SAMPLES_DIR) / "office27-dp.bin");
    raw[VERSION_OFFSET] = c.version;
    raw[REVISION_OFFSET] = c.revision;
    raw[0x4C] = 2;
    fix_checksum(raw, 0);
    EXPECT_EQ(read_base_layout(raw).edid_1_4, c.edid_1_4);

    const EdidData doc = load_edid_document(std::make_shared<Bytes>(raw));
    const EdidField* max_v = find(*doc.base_block, NodeKind::range_limit, "Max Vertical Rate");
    ASSERT_NE(max_v, nullptr);
    EXPECT_EQ(max_v->display_value, c.edid_1_4 ? "330 Hz" : "75 Hz");

    const std::optional<RangeLimits> limits = find_range_limits(raw);
    ASSERT_TRUE(limits.has_value());
    EXPECT_EQ(limits->max_v_hz, c.edid_1_4 ? 330 : 75);

    EXPECT_EQ(has_finding(check_edid(doc), "desc.reserved", 0x4C), !c.edid_1_4);
}

INSTANTIATE_TEST_SUITE_P(Revisions, OneReadingOf14,
                         ::testing::Values(RevisionCase{1, 3, 3, false}, RevisionCase{1, 4, 4, true},
                                           RevisionCase{1, 5, 4, true},
                                           // A version 2 structure is not 1.4, whatever its revision.
                                           RevisionCase{2, 2, -1, false}, RevisionCase{2, 4, -1, false}),
                         [](const auto& p) {
                             return "V" + std::to_string(p.param.version) + "R" + std::to_string(p.param.revision);
                         });

// ---- The base block's slots

TEST(BaseLayout, TellsTimingsFromDisplayDescriptorsByTheClock) {
    Bytes raw = make_base_block();
    raw[54] = 0x01;                   // slot 1: a clock, a timing
    raw[72 + 3] = TAG_NAME;           // slot 2: a monitor name
    raw[90 + 1] = 0x01;               // slot 3: a clock in its second byte
    raw[108 + 3] = TAG_RANGE_LIMITS;  // slot 4
    const BaseLayout l = read_base_layout(raw);
    ASSERT_EQ(l.slots.size(), DESCRIPTOR_COUNT);
    const bool timing[] = {true, false, true, false};
    const std::uint8_t tag[] = {0, TAG_NAME, 0, TAG_RANGE_LIMITS};
    for (std::size_t i = 0; i < DESCRIPTOR_COUNT; ++i) {
        EXPECT_EQ(l.slots[i].pos, DESCRIPTORS_START + i * DESCRIPTOR_LENGTH);
        EXPECT_EQ(l.slots[i].timing, timing[i]) << i;
        EXPECT_EQ(l.slots[i].tag, tag[i]) << i;
    }
    EXPECT_EQ(l.first_display_descriptor(TAG_RANGE_LIMITS), &l.slots[3]);
    EXPECT_EQ(l.first_display_descriptor(TAG_SERIAL), nullptr);
    EXPECT_EQ(l.slot_at(72), &l.slots[1]);
    EXPECT_EQ(l.slot_at(73), nullptr);
}

// ---- How many extension blocks there are

// Byte 126 says 1; block 1 starts with an HF-EEODB (E2 78 02) announcing 2.
Bytes eeodb_edid(std::uint8_t count = 2) {
    Bytes cta = make_cta_block(8, {0xE2, 0x78, count, 0x41, 0x10});
    Bytes second = make_cta_block(4);
    Bytes raw = make_edid({cta, second});
    raw[EXTENSION_COUNT_OFFSET] = 1;
    fix_checksum(raw, 0);
    return raw;
}

TEST(ExtensionCount, AnHfEeodbInTheFirstCtaBlockGivesTheCount) {
    const Bytes raw = eeodb_edid();
    const ExtensionCount count = extension_block_count(raw);
    EXPECT_EQ(count.blocks, 2u);
    EXPECT_EQ(count.at, 128u + 6);
    EXPECT_TRUE(count.overridden());

    const EdidData doc = load_edid_document(std::make_shared<Bytes>(raw));
    ASSERT_EQ(doc.extension_blocks.size(), 2u);
    EXPECT_EQ(doc.extension_blocks[1]->byte_offset, 256u);
    EXPECT_EQ(format_size_status(doc), "384 bytes, 2 extension(s)");
    EXPECT_TRUE(build_summary(*doc.base_block, doc.extension_blocks).ends_with("+ CTA-861, CTA-861"));

    // A checksum error in block 2 is in a parsed block: the finding has its path.
    Bytes broken = raw;
    broken[256 + 50] ^= 1;
    const std::vector<Finding> findings = check_edid(load_edid_document(std::make_shared<Bytes>(broken)));
    const auto sum = std::find_if(findings.begin(), findings.end(),
                                  [](const Finding& f) { return f.id == "edid.checksum" && f.block == 2; });
    ASSERT_NE(sum, findings.end());
    EXPECT_EQ(sum->path, "CTA-861 Extension Block [2] > Checksum");
    EXPECT_FALSE(has_finding(findings, "edid.extra_bytes", 256));
}

TEST(ExtensionCount, ByteOneTwentySixWhereNoHfEeodbSpeaks) {
    struct Case {
        const char* what;
        Bytes raw;
        std::size_t blocks;
    };
    Bytes not_first = make_edid({make_cta_block(8, {0x41, 0x10, 0xE2, 0x78, 0x02}), make_cta_block(4)});
    not_first[EXTENSION_COUNT_OFFSET] = 1;
    fix_checksum(not_first, 0);
    Bytes unannounced = eeodb_edid();
    unannounced[EXTENSION_COUNT_OFFSET] = 0;
    fix_checksum(unannounced, 0);
    Bytes not_cta = eeodb_edid();
    not_cta[128] = 0x70;
    const Case cases[] = {
        {"the HF-EEODB is not the first data block", not_first, 1},
        {"byte 126 announces no block 1", unannounced, 0},
        {"block 1 is no CTA-861 block", not_cta, 1},
        {"a count of 0 leaves out its own block", eeodb_edid(0), 1},
        {"a base block alone", make_base_block(), 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(extension_block_count(c.raw).blocks, c.blocks) << c.what;
        EXPECT_FALSE(extension_block_count(c.raw).overridden()) << c.what;
    }
}

// A hex dump of three blocks whose byte 126 says 1 is read to its end: the
// HF-EEODB announces the third.
TEST(ExtensionCount, AHexDumpIsReadAsFarAsTheHfEeodbAnnounces) {
    const Bytes raw = eeodb_edid();
    std::string text = "EDID:\n";
    for (std::size_t i = 0; i < raw.size(); ++i) text += fmt::format("{:02x}{}", raw[i], i % 16 == 15 ? "\n" : " ");
    text += "\nother: 00 11 22 33\n";
    const InputResult r =
        read_edid_input("dump.txt", std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
    ASSERT_TRUE(std::holds_alternative<Bytes>(r)) << std::get<InputError>(r).message;
    EXPECT_EQ(std::get<Bytes>(r), raw);
}

}  // namespace
