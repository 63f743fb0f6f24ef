// The VESA video timing block extension (tag 0x10): its counts, detailed
// timings, CVT descriptors and standard timings decoded from bytes, each
// DMT mode named by its ID, and counts the block cannot hold cut where it ends.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "blocks/extension_blocks.h"
#include "document/edid_document.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;

namespace {

constexpr std::array<std::uint8_t, 18> DTD_1080P = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                                    0x2C, 0x45, 0x00, 0x50, 0x1D, 0x74, 0x00, 0x00, 0x1E};

// A VTB block of the given counts and the bytes behind them from byte 5.
Bytes vtb(std::uint8_t dtds, std::uint8_t cvts, std::uint8_t stds, const Bytes& body) {
    Bytes b(128, 0);
    b[0] = 0x10;
    b[1] = 1;
    b[2] = dtds;
    b[3] = cvts;
    b[4] = stds;
    std::copy(body.begin(), body.end(), b.begin() + 5);
    fix_checksum(b, 0);
    return b;
}

std::vector<std::pair<std::string, std::string>> rows(const EdidField& node, int depth = 0) {
    std::vector<std::pair<std::string, std::string>> out;
    for (const EdidField* c : node.children) {
        out.emplace_back(std::string(static_cast<std::size_t>(2 * depth), ' ') + std::string(c->name),
                         std::string(c->display_value));
        if (depth == 0 && !c->children.empty() && c->name != "Detailed Timings") {
            auto inner = rows(*c, depth + 1);
            out.insert(out.end(), inner.begin(), inner.end());
        }
    }
    return out;
}

TEST(VtbExtension, DecodesEveryKindAndNamesTheDmtModes) {
    Bytes body(DTD_1080P.begin(), DTD_1080P.end());
    body.insert(body.end(), {0x1B, 0x24, 0x29,    // 1080 lines 16:9, 60 Hz preferred, 60 and 60 RB
                             0x1F, 0x10, 0x10});  // 576 lines 4:3, 50 Hz
    body.insert(body.end(), {0xD1, 0xC0, 0x81, 0x80, 0x01, 0x01});
    const Bytes edid = make_edid({vtb(1, 2, 3, body)});
    const FieldPtr root = parse_extension_block(edid, 128);
    EXPECT_TRUE(root->is(NodeKind::vtb_block));
    EXPECT_EQ(&extension_kind_of_root(*root), &extension_kind(0x10));
    const std::vector<std::pair<std::string, std::string>> want = {
        {"Extension Tag", "0x10 (VTB)"},
        {"Version", "1"},
        {"Detailed Timing Count", "1"},
        {"CVT Descriptor Count", "2"},
        {"Standard Timing Count", "3"},
        {"Detailed Timings", "1"},
        {"CVT Descriptors", "2"},
        {"  CVT Descriptor 1", "1920x1080 (16:9), preferred 60 Hz; supports 60 Hz, 60 Hz reduced blanking"},
        {"  CVT Descriptor 2", "768x576 (4:3), preferred 50 Hz; supports 50 Hz"},
        {"Standard Timings", "3"},
        {"  Standard Timing 1", "1920x1080 @ 60 Hz (16:9) (DMT 0x52)"},
        {"  Standard Timing 2", "1280x1024 @ 60 Hz (5:4) (DMT 0x23)"},
        {"  Standard Timing 3", "Unused"},
        {"Unused", "92 bytes of 0x00"},
        {"Checksum", "0x" + fmt::format("{:02X}", edid[255]) + " (Valid)"},
    };
    EXPECT_EQ(rows(*root), want);
    const EdidField* dtd = root->children[5]->children.at(0);
    EXPECT_EQ(dtd->display_value, "1920x1080p @ 60.00 Hz, 148.50 MHz (DMT 0x52)");
    EXPECT_EQ(dtd->byte_offset, 133u);
    // The base block's detail leaves, as a base block's slot holding the same timing has them.
    Bytes base = make_edid();
    put(base, 54,
        {DTD_1080P[0], DTD_1080P[1], DTD_1080P[2], DTD_1080P[3], DTD_1080P[4], DTD_1080P[5], DTD_1080P[6], DTD_1080P[7],
         DTD_1080P[8], DTD_1080P[9], DTD_1080P[10], DTD_1080P[11], DTD_1080P[12], DTD_1080P[13], DTD_1080P[14],
         DTD_1080P[15], DTD_1080P[16], DTD_1080P[17]});
    const EdidData doc = load_edid_document(std::make_shared<Bytes>(base));
    const EdidField* slot = doc.base_block->find(NodeKind::detailed_timing);
    ASSERT_NE(slot, nullptr);
    std::vector<std::string_view> theirs, ours;
    for (const EdidField* c : slot->children) theirs.push_back(c->name);
    for (const EdidField* c : dtd->children) ours.push_back(c->name);
    EXPECT_EQ(ours, theirs);
}

TEST(VtbExtension, CountsPastTheBlockAreCutWhereItEnds) {
    Bytes body;
    for (int i = 0; i < 6; ++i) body.insert(body.end(), DTD_1080P.begin(), DTD_1080P.end());
    body.insert(body.end(), {0x1B, 0x24, 0x29, 0x1B, 0x24, 0x29});
    // 6 timings take 108 of the 122 bytes; 4 of 9 CVT descriptors fit, then 1 of 5 standard timings.
    const Bytes edid = make_edid({vtb(6, 9, 5, body)});
    const FieldPtr root = parse_extension_block(edid, 128);
    const auto r = rows(*root);
    EXPECT_EQ(r[5], (std::pair<std::string, std::string>{"Detailed Timings", "6"}));
    EXPECT_EQ(r[6], (std::pair<std::string, std::string>{"CVT Descriptors", "4 of 9"}));
    EXPECT_EQ(r[11], (std::pair<std::string, std::string>{"Standard Timings", "1 of 5"}));
    ASSERT_EQ(r.size(), 14u);  // no unused bytes are left
    EXPECT_EQ(r.back().first, "Checksum");
}

}  // namespace
