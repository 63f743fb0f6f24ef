// The edits of the block structure through the edit session: every wrong
// checksum made right, an extension block added or deleted with what counts
// and maps the blocks kept in step, each one undo step that gives back the
// exact bytes.

#include "document/block_structure.h"

#include <gtest/gtest.h>

#include <numeric>
#include <string>
#include <vector>

#include "document/edit_history.h"
#include "document/edit_session.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;

namespace {

// Read from the standards, not from the program: every 128-byte block sums
// to 0, and so do a DisplayID section's bytes 1 to 5 + its length.
bool all_checksums_ok(const Bytes& b) {
    for (std::size_t s = 0; s + 128 <= b.size(); s += 128) {
        if (std::accumulate(b.begin() + long(s), b.begin() + long(s + 128), 0u) % 256 != 0) return false;
        if (s > 0 && b[s] == 0x70 && 5u + b[s + 2] < 127 &&
            std::accumulate(b.begin() + long(s + 1), b.begin() + long(s + 6 + b[s + 2]), 0u) % 256 != 0)
            return false;
    }
    return true;
}

// An extended-tag data block of an HF-EEODB counting `n` extension blocks.
Bytes cta_with_eeodb(std::uint8_t n) {
    return make_cta_block(7, {0xE2, 0x78, n});
}

// Block 1 a block map listing the tags of the blocks behind it.
Bytes block_map(std::initializer_list<std::uint8_t> tags) {
    Bytes m(128, 0);
    m[0] = 0xF0;
    std::copy(tags.begin(), tags.end(), m.begin() + 1);
    fix_checksum(m, 0);
    return m;
}

struct Opened {
    EditSession session;
    explicit Opened(Bytes b) { session.open(std::make_shared<Bytes>(std::move(b))); }
    const Bytes& bytes() const { return *session.document()->raw; }
};

TEST(FixChecksums, MakesEveryWrongChecksumRightAsOneStep) {
    struct Case {
        const char* what;
        std::size_t offset;  // the byte spoilt
    };
    const Bytes good = make_edid({make_cta_block(4), make_displayid_block(0x20, {}, 0)});
    for (const Case& c : {Case{"the base block's checksum", 127}, Case{"a CTA block's checksum", 255},
                          Case{"a data byte of the base block", 20}, Case{"a DisplayID section's checksum", 261},
                          Case{"a DisplayID section's byte", 259}}) {
        SCOPED_TRACE(c.what);
        Bytes broken = good;
        broken[c.offset] ^= 0x5A;
        ASSERT_FALSE(all_checksums_ok(broken));
        Opened o(broken);
        const EditResult r = o.session.fix_checksums();
        ASSERT_TRUE(r.done());
        EXPECT_TRUE(all_checksums_ok(o.bytes()));
        EXPECT_EQ(o.session.history().step_count(), 1u);
        EXPECT_EQ(r.label, "Fix Checksums");
        // Only checksum bytes change: the spoilt data byte stays as it is.
        for (std::size_t i = 0; i < good.size(); ++i)
            if (i != 127 && i != 255 && i != 261 && i != 383) {
                EXPECT_EQ(o.bytes()[i], broken[i]) << i;
            }
        ASSERT_TRUE(o.session.undo().done());
        EXPECT_EQ(o.bytes(), broken);
    }
}

TEST(FixChecksums, AllRightIsNoStep) {
    Opened o(make_edid({make_cta_block(4)}));
    const EditResult r = o.session.fix_checksums();
    EXPECT_TRUE(r.done());
    EXPECT_TRUE(r.runs.empty());
    EXPECT_FALSE(o.session.history().can_undo());
}

struct AddCase {
    const char* what;
    Bytes edid;
    NewBlockKind kind;
    std::size_t count_at;  // where the count stands
    std::uint8_t count;    // what it reads after the add
    std::uint8_t tag;      // the new block's
};

TEST(AddBlock, AppendsCountsAndMapsTheBlock) {
    const std::vector<AddCase> cases = {
        {"base block alone, CTA", make_edid(), NewBlockKind::cta_861, 126, 1, 0x02},
        {"one CTA block, DisplayID 1.3", make_edid({make_cta_block(4)}), NewBlockKind::displayid_1_3, 126, 2, 0x70},
        {"DisplayID 2.0", make_edid({make_cta_block(4)}), NewBlockKind::displayid_2_0, 126, 2, 0x70},
        // Byte 126 stays 1; the HF-EEODB (byte 2 of its payload, 0x86) counts.
        {"HF-EEODB", make_edid({cta_with_eeodb(1)}), NewBlockKind::cta_861, 0x86, 2, 0x02},
        {"block map", make_edid({block_map({0x02}), make_cta_block(4)}), NewBlockKind::displayid_2_0, 126, 3, 0x70},
    };
    for (const AddCase& c : cases) {
        SCOPED_TRACE(c.what);
        Opened o(c.edid);
        const EditResult r = o.session.add_block(c.kind);
        ASSERT_TRUE(r.done()) << r.message;
        EXPECT_TRUE(r.blocks_changed);
        const Bytes& b = o.bytes();
        ASSERT_EQ(b.size(), c.edid.size() + 128);
        EXPECT_EQ(b[c.count_at], c.count);
        if (c.count_at != 126) {
            EXPECT_EQ(b[126], c.edid[126]);
        }
        EXPECT_EQ(b[c.edid.size()], c.tag);
        EXPECT_TRUE(all_checksums_ok(b));
        EXPECT_EQ(o.session.document()->extension_blocks.size(), c.count);
        if (c.edid.size() > 128 && c.edid[128] == 0xF0) {
            EXPECT_EQ(b[128 + c.count - 1], c.tag);
        }
        const Bytes after = b;
        ASSERT_TRUE(o.session.undo().done());
        EXPECT_EQ(o.bytes(), c.edid);
        EXPECT_FALSE(o.session.modified());
        EXPECT_EQ(o.session.document()->extension_blocks.size(), c.count - 1u);
        ASSERT_TRUE(o.session.redo().done());
        EXPECT_EQ(o.bytes(), after);
    }
}

TEST(AddBlock, NewBlocksReadAsTheirStandardsSay) {
    const auto cta = new_extension_block(NewBlockKind::cta_861);
    EXPECT_EQ(cta[0], 0x02);
    EXPECT_EQ(cta[1], 3);  // revision 3
    EXPECT_EQ(cta[2], 4);  // no data blocks: the timings' area from byte 4
    for (const auto& [kind, version] :
         {std::pair{NewBlockKind::displayid_1_3, 0x13}, {NewBlockKind::displayid_2_0, 0x20}}) {
        const auto d = new_extension_block(kind);
        EXPECT_EQ(d[0], 0x70);
        EXPECT_EQ(d[1], version);
        EXPECT_EQ(d[2], 0);  // an empty section
        EXPECT_EQ(std::uint8_t(d[1] + d[2] + d[3] + d[4] + d[5]), 0);
    }
    for (const NewBlockName& n : NEW_BLOCK_NAMES) EXPECT_EQ(new_block_kind(n.option), n.kind);
    EXPECT_FALSE(new_block_kind("cta"));
}

TEST(AddBlock, RefusedWhereNothingCouldCountIt) {
    Bytes full = make_base_block();
    full[126] = 255;
    fix_checksum(full, 0);
    for (int i = 0; i < 255; ++i) {
        const Bytes cta = make_cta_block(4);
        full.insert(full.end(), cta.begin(), cta.end());
    }
    Bytes mapped = make_edid({block_map({})});
    mapped[126] = 127;
    fix_checksum(mapped, 0);
    for (int i = 0; i < 126; ++i) {
        const Bytes cta = make_cta_block(4);
        mapped.insert(mapped.end(), cta.begin(), cta.end());
    }
    for (const Bytes& edid : {full, mapped}) {
        Opened o(edid);
        const EditResult r = o.session.add_block(NewBlockKind::cta_861);
        EXPECT_EQ(r.outcome, EditResult::Outcome::refused);
        EXPECT_FALSE(r.message.empty());
        EXPECT_EQ(o.bytes(), edid);
        EXPECT_FALSE(o.session.history().can_undo());
    }
}

struct DeleteCase {
    const char* what;
    Bytes edid;
    std::size_t number;
    Bytes expected;
};

TEST(DeleteBlock, TakesTheBlockOutAndRecounts) {
    const Bytes cta = make_cta_block(4);
    const Bytes did = make_displayid_block(0x20, {}, 0);
    const std::vector<DeleteCase> cases = {
        {"the only block", make_edid({cta}), 1, make_edid()},
        {"the first of two", make_edid({cta, did}), 1, make_edid({did})},
        {"the last of two", make_edid({cta, did}), 2, make_edid({cta})},
        {"behind a block map", make_edid({block_map({0x70, 0x02}), did, cta}), 2, make_edid({block_map({0x02}), cta})},
        {"behind an HF-EEODB",
         [&] {
             Bytes b = make_edid({cta_with_eeodb(2), did});
             b[126] = 1;
             fix_checksum(b, 0);
             return b;
         }(),
         2, make_edid({cta_with_eeodb(1)})},
        // The HF-EEODB goes with its block: byte 126 counts again.
        {"the block of the HF-EEODB",
         [&] {
             Bytes b = make_edid({cta_with_eeodb(2), did});
             b[126] = 1;
             fix_checksum(b, 0);
             return b;
         }(),
         1, make_edid({did})},
    };
    for (const DeleteCase& c : cases) {
        SCOPED_TRACE(c.what);
        Opened o(c.edid);
        const EditResult r = o.session.delete_block(c.number);
        ASSERT_TRUE(r.done()) << r.message;
        EXPECT_EQ(o.bytes(), c.expected);
        EXPECT_TRUE(all_checksums_ok(o.bytes()));
        EXPECT_EQ(r.label, "Delete Block " + std::to_string(c.number));
        ASSERT_TRUE(o.session.undo().done());
        EXPECT_EQ(o.bytes(), c.edid);
        EXPECT_FALSE(o.session.modified());
    }
}

TEST(DeleteBlock, RefusesTheBaseBlockAndBlocksNotThere) {
    const Bytes edid = make_edid({make_cta_block(4)});
    for (const std::size_t n : {std::size_t{0}, std::size_t{2}, std::size_t{9}}) {
        Opened o(edid);
        const EditResult r = o.session.delete_block(n);
        EXPECT_EQ(r.outcome, EditResult::Outcome::refused) << n;
        EXPECT_EQ(o.bytes(), edid);
    }
    Opened o(edid);
    EXPECT_EQ(o.session.delete_block(2).message, "no block 2 in the EDID: its last block is 1");
}

// A step of a run in front and a splice behind it, written back and forth;
// a buffer it does not fit is left as it is.
TEST(BlockSteps, ASpliceStepUndoesAndRedoesExactly) {
    EditHistory h;
    const Bytes before = {1, 2, 3, 4, 5, 6};
    const Bytes after = {1, 9, 3, 7, 7, 7, 7, 6};  // byte 1 changed; 4 5 became 7 7 7 7
    std::vector<EditHistory::Run> runs = {{1, {2}, {9}}, {3, {4, 5}, {7, 7, 7, 7}}};
    ASSERT_TRUE(h.record("Splice", std::move(runs)));
    Bytes b = after;
    ASSERT_TRUE(h.undo(b));
    EXPECT_EQ(b, before);
    ASSERT_TRUE(h.redo(b));
    EXPECT_EQ(b, after);
    Bytes short_one = {1, 9, 3, 7};
    EXPECT_FALSE(h.undo(short_one));
    EXPECT_EQ(short_one, (Bytes{1, 9, 3, 7}));
    EXPECT_TRUE(h.can_undo());
}

// Whether the bytes differ from those saved, across steps that move bytes.
TEST(BlockSteps, ModifiedAcrossSplices) {
    Opened o(make_edid({make_cta_block(4)}));
    ASSERT_TRUE(o.session.add_block(NewBlockKind::cta_861).done());
    EXPECT_TRUE(o.session.modified());
    o.session.mark_saved({});
    EXPECT_FALSE(o.session.modified());
    ASSERT_TRUE(o.session.undo().done());
    EXPECT_TRUE(o.session.modified());
    ASSERT_TRUE(o.session.redo().done());
    EXPECT_FALSE(o.session.modified());
    // A byte edit behind the splice, then back through both.
    ASSERT_TRUE(o.session.edit_byte(0x100 + 40, 7).done());
    EXPECT_TRUE(o.session.modified());
    ASSERT_TRUE(o.session.undo().done());
    EXPECT_FALSE(o.session.modified());
    // The saved state dropped from the history with a splice on the way.
    ASSERT_TRUE(o.session.undo().done());
    ASSERT_TRUE(o.session.edit_byte(0x80 + 40, 7).done());
    ASSERT_TRUE(o.session.undo().done());
    EXPECT_TRUE(o.session.modified());
}

}  // namespace
