// The edit session without a display: every edit's result (the runs it
// changed, its label, what the views must rebuild), its refusals, and undo
// and redo giving back what they say.

#include "document/edit_session.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "document/edid_document.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;

namespace {

constexpr std::array<std::uint8_t, 18> DTD_1080P = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                                    0x2C, 0x45, 0x00, 0x50, 0x1D, 0x74, 0x00, 0x00, 0x1E};
constexpr std::array<std::uint8_t, 18> DTD_720P = {0x01, 0x1D, 0x00, 0x72, 0x51, 0xD0, 0x1E, 0x20, 0x6E,
                                                   0x28, 0x55, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x1E};

// A base block and one CTA block: a video data block of VIC 16 (native), 4
// and 3, an audio data block, and two timings behind them.
Bytes sample_edid() {
    Bytes cta = make_cta_block(12, {0x43, 0x90, 0x04, 0x03, 0x23, 0x09, 0x07, 0x07});
    std::copy(DTD_1080P.begin(), DTD_1080P.end(), cta.begin() + 12);
    std::copy(DTD_720P.begin(), DTD_720P.end(), cta.begin() + 30);
    fix_checksum(cta, 0);
    Bytes b = make_edid({cta});
    put(b, 8, {0x04, 0x43, 0x34, 0x12});
    return b;
}

const EdidField* find_in(const EdidField& node, std::string_view name) {
    for (const EdidField* c : node.children) {
        if (c->name == name) return c;
        if (const EdidField* f = find_in(*c, name)) return f;
    }
    return nullptr;
}

class Session : public ::testing::Test {
public:
    void open(Bytes bytes) { session.open(std::make_shared<Bytes>(std::move(bytes)), {"sample.bin", "/x/sample.bin"}); }
    const EdidData& doc() const { return *session.document(); }
    const Bytes& bytes() const { return *doc().raw; }
    // A node of the document as it stands: in the base block (-1) or an extension.
    const EdidField& node(std::string_view name, int block = 0) const {
        const EdidField& root = block < 0 ? *doc().base_block : *doc().extension_blocks.at(std::size_t(block));
        const EdidField* f = find_in(root, name);
        if (!f) throw std::runtime_error("no node " + std::string(name));
        return *f;
    }

protected:
    EditSession session;
};

// Every byte where `a` and `b` differ lies in one of `runs`.
::testing::AssertionResult runs_hold_every_change(const Bytes& a, const Bytes& b, const std::vector<ChangedRun>& runs) {
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] == b[i]) continue;
        const bool held = std::any_of(runs.begin(), runs.end(),
                                      [i](const ChangedRun& r) { return i >= r.offset && i < r.offset + r.length; });
        if (!held) return ::testing::AssertionFailure() << "byte " << i << " changed outside the runs";
    }
    for (std::size_t k = 0; k < runs.size(); ++k) {
        const ChangedRun& r = runs[k];
        if (r.length == 0 || a[r.offset] == b[r.offset] || a[r.offset + r.length - 1] == b[r.offset + r.length - 1])
            return ::testing::AssertionFailure() << "run " << k << " does not start and end on a change";
        if (k > 0 && runs[k - 1].offset + runs[k - 1].length >= r.offset)
            return ::testing::AssertionFailure() << "runs " << k - 1 << " and " << k << " are not apart in order";
    }
    return ::testing::AssertionSuccess();
}

struct EditCase {
    const char* label;
    std::function<EditResult(EditSession&, const Session&)> edit;
    bool layout_changed;
};

}  // namespace

TEST_F(Session, EveryEditSaysWhatItChangedAndUndoAndRedoSayTheSame) {
    const std::vector<EditCase> cases = {
        {"Byte 0x0011 edit", [](EditSession& s, const Session&) { return s.edit_byte(0x11, 0x1F); }, false},
        {"Product Code edit",
         [](EditSession& s, const Session& t) { return s.edit_field(t.node("Product Code", -1), "4661"); }, false},
        {"Add SVD", [](EditSession& s, const Session& t) { return s.add_svd(t.node("Video Data Block"), 5); }, true},
        {"Delete SVD", [](EditSession& s, const Session& t) { return s.delete_svd(t.node("SVD 2")); }, true},
        {"Add Extension DTD",
         [](EditSession& s, const Session& t) { return s.add_dtd(t.node("Detailed Timing Descriptors"), DTD_720P); },
         true},
        {"Delete Extension DTD",
         [](EditSession& s, const Session& t) { return s.delete_dtd(t.node("Extension DTD 1")); }, true},
        {"Edit Timing",
         [](EditSession& s, const Session& t) { return s.replace_dtd(t.node("Extension DTD 2"), DTD_1080P); }, false},
        {"Delete Data Block",
         [](EditSession& s, const Session& t) { return s.delete_data_block(t.node("Audio Data Block")); }, true},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.label);
        open(sample_edid());
        const Bytes before = bytes();
        const EditResult r = c.edit(session, *this);
        ASSERT_TRUE(r.done()) << r.message;
        const Bytes after = bytes();
        ASSERT_NE(after, before);
        EXPECT_EQ(r.label, c.label);
        EXPECT_TRUE(runs_hold_every_change(before, after, r.runs));
        EXPECT_EQ(r.layout_changed, c.layout_changed);
        EXPECT_FALSE(r.blocks_changed);
        EXPECT_TRUE(r.warnings.empty());
        EXPECT_TRUE(session.modified());
        EXPECT_EQ(session.history().undo_label(), c.label);
        // The parse is of the bytes as they stand, as a load of them gives it.
        const EdidData fresh = load_edid_document(std::make_shared<Bytes>(after));
        EXPECT_EQ(doc().roots().size(), fresh.roots().size());
        for (std::size_t i = 0; i < fresh.roots().size(); ++i)
            EXPECT_TRUE(same_tree_shape(*doc().roots()[i], *fresh.roots()[i])) << "block " << i;

        const EditResult undone = session.undo();
        ASSERT_TRUE(undone.done());
        EXPECT_EQ(bytes(), before);
        EXPECT_EQ(undone.label, c.label);
        EXPECT_EQ(undone.runs, r.runs);
        EXPECT_EQ(undone.layout_changed, c.layout_changed);
        EXPECT_FALSE(session.modified());

        const EditResult redone = session.redo();
        ASSERT_TRUE(redone.done());
        EXPECT_EQ(bytes(), after);
        EXPECT_EQ(redone.runs, r.runs);
        EXPECT_EQ(session.history().undo_label(), c.label);
    }
}

// Each refusal leaves the bytes, the parse and the history as they were,
// and says why in the program's words.
TEST_F(Session, RefusalsChangeNothingAndSayWhy) {
    struct Case {
        const char* what;
        std::function<EditResult(EditSession&, const Session&)> edit;
        std::string message;
    };
    const std::vector<Case> cases = {
        {"checksum byte", [](EditSession& s, const Session&) { return s.edit_byte(0xFF, 0x12); },
         "Byte 0x00FF is the checksum of block 1: it is computed from the block's other bytes, so it cannot be set by "
         "hand."},
        {"byte outside", [](EditSession& s, const Session&) { return s.edit_byte(256, 0x12); },
         "the byte lies outside the buffer"},
        {"duplicate VIC", [](EditSession& s, const Session& t) { return s.add_svd(t.node("Video Data Block"), 16); },
         "VIC 16 is in the Video Data Block already"},
        {"no such code", [](EditSession& s, const Session& t) { return s.add_svd(t.node("Video Data Block"), 128); },
         "VIC 128 is no CTA-861 video code (1 to 127, 193 to 219)"},
        {"svds into an audio block",
         [](EditSession& s, const Session& t) { return s.add_svd(t.node("Audio Data Block"), 5); },
         std::string(MSG_SVD_ADD_REFUSED)},
        {"encoder", [](EditSession& s, const Session& t) { return s.edit_field(t.node("Manufacturer ID", -1), "A1"); },
         "Manufacturer ID must be exactly 3 letters"},
        {"timing onto a display descriptor",
         [](EditSession& s, const Session& t) { return s.replace_dtd(t.node("Descriptor Blocks", -1), DTD_720P); },
         std::string(MSG_DTD_REPLACE_REFUSED)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        open(sample_edid());
        const Bytes before = bytes();
        const EdidField* base = doc().base_block.get();
        const EditResult r = c.edit(session, *this);
        EXPECT_EQ(r.outcome, EditResult::Outcome::refused);
        EXPECT_EQ(r.message, c.message);
        EXPECT_TRUE(r.runs.empty());
        EXPECT_EQ(bytes(), before);
        EXPECT_EQ(doc().base_block.get(), base);
        EXPECT_FALSE(session.history().can_undo());
        EXPECT_FALSE(session.modified());
    }
}

TEST_F(Session, ASectionLengthThatWouldMoveItsChecksumOntoDataIsRefused) {
    const Bytes before = read_bytes(corpus_dir() / "108.bin");
    open(before);
    const EditResult r = session.edit_byte(0x82, 0);
    EXPECT_EQ(r.outcome, EditResult::Outcome::refused);
    EXPECT_EQ(r.message, *byte_edit_refusal(before, 0x82, 0));
    EXPECT_EQ(bytes(), before);
    // A length that moves it over free bytes goes in, with both places in the runs.
    ASSERT_TRUE(session.edit_byte(0x82, 0x64).done());
    EXPECT_EQ(bytes()[0xDF], 0);
}

// A node belongs to the parse it came from: after an edit of its block, and
// in another document, it is stale and changes nothing; a node of a block
// the edit left alone is still the document's.
TEST_F(Session, StaleNodesAreRefusedAndUntouchedBlocksKeepTheirNodes) {
    open(sample_edid());
    const FieldPtr svd = node("SVD 1").handle();
    const FieldPtr manufacturer = node("Manufacturer ID", -1).handle();
    ASSERT_TRUE(session.add_svd(node("Video Data Block"), 5).done());
    EXPECT_FALSE(session.owns(*svd));
    EXPECT_TRUE(session.owns(*manufacturer));
    const Bytes after_add = bytes();
    EXPECT_EQ(session.delete_svd(*svd).outcome, EditResult::Outcome::stale);
    EXPECT_EQ(bytes(), after_add);
    EXPECT_TRUE(session.edit_field(*manufacturer, "XYZ").done());

    // An edit of the base block parses every block again.
    const FieldPtr vdb = node("Video Data Block").handle();
    ASSERT_TRUE(session.edit_byte(0x11, 0x1F).done());
    EXPECT_FALSE(session.owns(*vdb));

    const EdidData other = load_edid_document(std::make_shared<Bytes>(sample_edid()));
    const Bytes now = bytes();
    EXPECT_EQ(session.add_svd(*find_in(*other.extension_blocks[0], "Video Data Block"), 5).outcome,
              EditResult::Outcome::stale);
    EXPECT_EQ(bytes(), now);
    session.reparse();
    EXPECT_FALSE(session.owns(*manufacturer));
    EXPECT_TRUE(session.history().can_undo()) << "a reparse keeps the history";
}

TEST_F(Session, AByteEditWarnsWhileTheHeaderIsWrong) {
    open(sample_edid());
    EditResult r = session.edit_byte(0, 0x01);
    ASSERT_TRUE(r.done());
    ASSERT_EQ(r.warnings.size(), 1u);
    EXPECT_EQ(r.warnings[0].caption, "Invalid EDID Header");
    EXPECT_EQ(r.warnings[0].message, MSG_HEADER_INVALID);
    // Wherever the next byte lies, as long as the header stays wrong.
    r = session.edit_byte(0x81, 0x02);
    EXPECT_EQ(r.warnings.size(), 1u);
    r = session.edit_byte(0, 0x00);
    EXPECT_TRUE(r.warnings.empty());
}

// Byte 126 says how many blocks the load parses: its edit parses the whole
// document again and says the blocks changed.
TEST_F(Session, ABlockCountEditSaysTheBlocksChanged) {
    Bytes b = sample_edid();
    const Bytes second = make_cta_block(4);
    b.insert(b.end(), second.begin(), second.end());
    open(b);
    ASSERT_EQ(doc().extension_blocks.size(), 1u);
    const EditResult r = session.edit_byte(126, 2);
    ASSERT_TRUE(r.done());
    EXPECT_TRUE(r.blocks_changed);
    EXPECT_TRUE(r.layout_changed);
    EXPECT_EQ(doc().extension_blocks.size(), 2u);
    const EditResult undone = session.undo();
    EXPECT_TRUE(undone.blocks_changed);
    EXPECT_EQ(doc().extension_blocks.size(), 1u);
}

// An edit in a large buffer keeps aside and records only the bytes of its
// block: the step holds the byte and its checksum, not the buffer.
TEST_F(Session, AnEditOfALargeBufferRecordsOnlyItsBlock) {
    Bytes b = sample_edid();
    b.resize(std::size_t{4} << 20, 0);
    open(b);
    const EditResult r = session.edit_byte(0x81, 0x04);
    ASSERT_TRUE(r.done());
    EXPECT_EQ(r.runs, (std::vector<ChangedRun>{{0x81, 1}, {0xFF, 1}}));
    EXPECT_LT(session.history().stored_bytes(), 256u);
    // Far behind the blocks: the byte and its block's checksum beside it.
    const EditResult far = session.edit_byte(b.size() - 2, 0x7E);
    EXPECT_EQ(far.runs, (std::vector<ChangedRun>{{b.size() - 2, 2}}));
}

TEST_F(Session, ASaveMarksTheBytesAndTheOrigin) {
    open(sample_edid());
    EXPECT_EQ(session.origin().name, "sample.bin");
    ASSERT_TRUE(session.edit_byte(0x11, 0x1F).done());
    EXPECT_TRUE(session.modified());
    session.mark_saved({"out.bin", "/y/out.bin"});
    EXPECT_FALSE(session.modified());
    EXPECT_EQ(session.origin().path, "/y/out.bin");
    ASSERT_TRUE(session.undo().done());
    EXPECT_TRUE(session.modified()) << "undone past the save";
    // A new document: a fresh history.
    open(sample_edid());
    EXPECT_FALSE(session.history().can_undo());
    EXPECT_FALSE(session.modified());
}

TEST_F(Session, WithoutADocumentNothingIsEdited) {
    EXPECT_FALSE(session.document());
    EXPECT_EQ(session.edit_byte(0, 1).outcome, EditResult::Outcome::stale);
    EXPECT_EQ(session.undo().outcome, EditResult::Outcome::stale);
    EXPECT_THROW(session.open(std::make_shared<Bytes>(Bytes(100, 0))), InvalidValue);
    EXPECT_FALSE(session.document());
}

TEST(VideoCodes, AreTheCodesOfTheBlocksSvds) {
    const EdidData d = load_edid_document(std::make_shared<Bytes>(sample_edid()));
    EXPECT_EQ(video_codes_of(*find_in(*d.extension_blocks[0], "Video Data Block")), (std::set<int>{3, 4, 16}));
}
