#include "document/edid_diff.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "document/edid_document.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;

namespace {

EdidData doc_of(const Bytes& b) {
    return load_edid_document(std::make_shared<Bytes>(b));
}

std::vector<std::string> changed_paths(const EdidDiff& d) {
    std::vector<std::string> out;
    for (const NodeChange& c : d.changed) out.push_back(c.path);
    return out;
}

// Writes a display descriptor of `tag` holding the one-letter text `letter` at `offset`.
void put_descriptor(Bytes& b, std::size_t offset, std::uint8_t tag, char letter) {
    const std::uint8_t d[18] = {0,    0,   0,   tag, 0,   static_cast<std::uint8_t>(letter),
                                '\n', ' ', ' ', ' ', ' ', ' ',
                                ' ',  ' ', ' ', ' ', ' ', ' '};
    std::copy(std::begin(d), std::end(d), b.begin() + static_cast<std::ptrdiff_t>(offset));
    fix_checksum(b, offset / 128);
}

TEST(EdidDiff, ChangedNodesCarryBothTextsAndBothRanges) {
    Bytes a = make_edid(), b = a;
    put(b, 8, {0x04, 0x43});  // ABC
    const EdidDiff d = diff_documents(doc_of(a), doc_of(b));
    EXPECT_THAT(changed_paths(d),
                ::testing::ElementsAre("EDID Base Block > Manufacturer ID", "EDID Base Block > Checksum"));
    const NodeChange& id = d.changed[0];
    EXPECT_EQ(id.old_display, "@@@");
    EXPECT_EQ(id.new_display, "ABC");
    EXPECT_EQ(std::tie(id.a_offset, id.a_length, id.b_offset, id.b_length), std::make_tuple(8, 2, 8, 2));
    EXPECT_TRUE(d.only_in_a.empty() && d.only_in_b.empty() && d.bytes.empty());

    // The same name in another slot is the same node, moved.
    Bytes named_early = make_edid(), named_late = named_early;
    put_descriptor(named_early, 0x48, 0xFC, 'A');
    put_descriptor(named_late, 0x6C, 0xFC, 'B');
    const EdidDiff moved = diff_documents(doc_of(named_early), doc_of(named_late));
    const auto name = std::find_if(moved.changed.begin(), moved.changed.end(), [](const NodeChange& c) {
        return c.path == "EDID Base Block > Descriptor Blocks > Monitor Name";
    });
    ASSERT_NE(name, moved.changed.end());
    EXPECT_EQ(name->old_display, "A");
    EXPECT_EQ(name->new_display, "B");
    EXPECT_EQ(name->a_offset, 0x48u);
    EXPECT_EQ(name->b_offset, 0x6Cu);
}

TEST(EdidDiff, NodesOnlyOneHasAreListedAtTheTopOfTheirSubtree) {
    Bytes name = make_edid(), serial = name;
    put_descriptor(name, 0x48, 0xFC, 'A');
    put_descriptor(serial, 0x48, 0xFF, 'A');
    const EdidDiff d = diff_documents(doc_of(name), doc_of(serial));
    ASSERT_EQ(d.only_in_a.size(), 1u);
    EXPECT_EQ(d.only_in_a[0].path, "EDID Base Block > Descriptor Blocks > Monitor Name");
    EXPECT_EQ(d.only_in_a[0].display, "A");
    EXPECT_EQ(std::tie(d.only_in_a[0].offset, d.only_in_a[0].length), std::make_tuple(0x48, 18));
    ASSERT_EQ(d.only_in_b.size(), 1u);
    EXPECT_EQ(d.only_in_b[0].path, "EDID Base Block > Descriptor Blocks > Monitor Serial Number");

    // A whole extension block is one entry, not one per node inside it.
    const EdidDiff blocks = diff_documents(doc_of(make_edid({make_cta_block(4)})), doc_of(make_edid()));
    ASSERT_EQ(blocks.only_in_a.size(), 1u);
    EXPECT_EQ(blocks.only_in_a[0].path, "CTA-861 Extension Block");
    EXPECT_EQ(std::tie(blocks.only_in_a[0].offset, blocks.only_in_a[0].length), std::make_tuple(128, 128));
    EXPECT_TRUE(blocks.only_in_b.empty());
    EXPECT_TRUE(blocks.bytes.empty());
}

TEST(EdidDiff, OtherChangedBytesComeInRunsNamedByTheNodeAroundThem) {
    // Bytes no node's text shows: a border of a base-block timing, which no
    // leaf of it holds; a reserved bit of a data block (bit 4 of the
    // speaker block's third byte), which no leaf shows; the borders of a CTA timing, whose leaves are the base block's.
    const Bytes office = read_bytes(std::filesystem::path(VANTREL_SAMPLES_DIR) / "office27-dp.bin");
    Bytes changed = office;
    changed[0x36 + 15] = 0x02;
    changed[0x93] = 0x10;
    changed[0xB2] = 0x04;
    changed[0xB3] = 0x02;
    const EdidDiff inside = diff_documents(doc_of(office), doc_of(changed));
    EXPECT_THAT(changed_paths(inside),
                ::testing::ElementsAre("EDID Base Block > Checksum", "CTA-861 Extension Block > Checksum"));
    ASSERT_EQ(inside.bytes.size(), 3u);
    EXPECT_EQ(inside.bytes[0].field, "EDID Base Block > Descriptor Blocks > Detailed Timing 1");
    EXPECT_EQ(inside.bytes[1].field, "CTA-861 Extension Block > Data Blocks > Speaker Allocation Data Block");
    const ByteRun& run = inside.bytes[2];
    EXPECT_EQ(run.field, "CTA-861 Extension Block > Detailed Timing Descriptors > Extension DTD 1");
    EXPECT_EQ(std::tie(run.offset, run.length), std::make_tuple(0xB2, 2));
    EXPECT_EQ(run.a, (Bytes{0x00, 0x00}));
    EXPECT_EQ(run.b, (Bytes{0x04, 0x02}));

    // A stereo bit of byte 17, which the timing's "Interlaced" leaf holds
    // with the flag it shows: the leaf whose bytes hold it owns it.
    Bytes stereo = office;
    stereo[0x36 + 17] ^= 0x01;
    const EdidDiff flags = diff_documents(doc_of(office), doc_of(stereo));
    ASSERT_EQ(flags.bytes.size(), 1u);
    EXPECT_EQ(flags.bytes[0].field, "EDID Base Block > Descriptor Blocks > Detailed Timing 1 > Interlaced");

    // Behind the announced blocks: no leaf, and a run splits where the shorter file ends.
    Bytes longer = make_edid(), shorter = longer;
    longer.insert(longer.end(), 128, 0x11);
    shorter.insert(shorter.end(), 64, 0x22);
    const EdidDiff behind = diff_documents(doc_of(longer), doc_of(shorter));
    EXPECT_TRUE(behind.changed.empty());
    ASSERT_EQ(behind.bytes.size(), 2u);
    EXPECT_EQ(std::tie(behind.bytes[0].offset, behind.bytes[0].length, behind.bytes[0].differing),
              std::make_tuple(128, 64, 64));
    EXPECT_EQ(behind.bytes[0].field, "");
    // A run keeps its first bytes only.
    EXPECT_EQ(behind.bytes[0].a, Bytes(RUN_SHOWN_BYTES, 0x11));
    EXPECT_EQ(behind.bytes[0].b, Bytes(RUN_SHOWN_BYTES, 0x22));
    EXPECT_EQ(std::tie(behind.bytes[1].offset, behind.bytes[1].length), std::make_tuple(192, 64));
    EXPECT_EQ(behind.bytes[1].a, Bytes(RUN_SHOWN_BYTES, 0x11));
    EXPECT_TRUE(behind.bytes[1].b.empty());
}

// However much differs behind the blocks, the runs stay few: changes close
// together join one run, and past MAX_BYTE_RUNS runs the rest is counted.
TEST(EdidDiff, BytesBehindTheBlocksComeInFewRuns) {
    const std::size_t size = 1 << 20;
    Bytes a = make_edid(), b = a;
    a.resize(size, 0x00);
    b.resize(size, 0x00);
    for (std::size_t i = 128; i < size; i += 2) b[i] = 0x01;  // every other byte
    const EdidDiff close = diff_documents(doc_of(a), doc_of(b));
    ASSERT_EQ(close.bytes.size(), 1u);
    EXPECT_EQ(std::tie(close.bytes[0].offset, close.bytes[0].length, close.bytes[0].differing),
              std::make_tuple(128, size - 128 - 1, (size - 128) / 2));
    EXPECT_EQ(close.bytes[0].b, (Bytes{1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1, 0}));
    EXPECT_FALSE(close.more_bytes);

    Bytes sparse = a;
    std::size_t changes = 0, last = 0;
    for (std::size_t i = 128; i < size; i += 100, ++changes) sparse[last = i] = 0x01;
    const EdidDiff far = diff_documents(doc_of(a), doc_of(sparse));
    ASSERT_EQ(far.bytes.size(), MAX_BYTE_RUNS);
    EXPECT_EQ(std::tie(far.bytes[1].offset, far.bytes[1].length, far.bytes[1].differing), std::make_tuple(228, 1, 1));
    ASSERT_TRUE(far.more_bytes);
    EXPECT_EQ(far.more_bytes->runs, changes - MAX_BYTE_RUNS);
    EXPECT_EQ(far.more_bytes->differing, changes - MAX_BYTE_RUNS);
    EXPECT_EQ(far.more_bytes->offset, 128 + 100 * MAX_BYTE_RUNS);
    EXPECT_EQ(far.more_bytes->offset + far.more_bytes->length, last + 1);
}

// Whatever differs is listed: every changed byte lies in an entry, every
// run starts and ends on a changed byte and counts those it holds, and
// equal bytes give an empty diff.
void expect_every_change_listed(const Bytes& a, const Bytes& b) {
    const EdidDiff d = diff_documents(doc_of(a), doc_of(b));
    EXPECT_EQ(d.empty(), a == b);
    const std::size_t size = std::max(a.size(), b.size()), common = std::min(a.size(), b.size());
    auto differs = [&](std::size_t i) { return i >= common || a[i] != b[i]; };
    std::vector<bool> listed(size, false);
    auto mark = [&](std::size_t offset, std::size_t length) {
        for (std::size_t i = offset; i < std::min(offset + length, size); ++i) listed[i] = true;
    };
    for (const NodeChange& c : d.changed) {
        mark(c.a_offset, c.a_length);
        mark(c.b_offset, c.b_length);
    }
    for (const auto* lone : {&d.only_in_a, &d.only_in_b})
        for (const LoneNode& n : *lone) mark(n.offset, n.length);
    for (const MovedNode& n : d.moved) {
        mark(n.a_offset, n.length);
        mark(n.b_offset, n.length);
    }
    for (const ByteRun& run : d.bytes) {
        mark(run.offset, run.length);
        EXPECT_TRUE(differs(run.offset) && differs(run.offset + run.length - 1)) << run.offset;
        std::size_t differing = 0;
        for (std::size_t i = run.offset; i < run.offset + run.length; ++i) differing += differs(i) ? 1U : 0U;
        EXPECT_EQ(run.differing, differing) << run.offset;
    }
    if (d.more_bytes) mark(d.more_bytes->offset, d.more_bytes->length);
    for (std::size_t i = 0; i < size; ++i) EXPECT_TRUE(!differs(i) || listed[i]) << "byte " << i << " of " << size;
}

// A CTA-861 block of these data blocks, then a 1280x720 timing.
Bytes cta_of(const std::vector<Bytes>& data_blocks) {
    Bytes payload;
    for (const Bytes& block : data_blocks) payload.insert(payload.end(), block.begin(), block.end());
    Bytes b = make_cta_block(static_cast<std::uint8_t>(4 + payload.size()));
    std::copy(payload.begin(), payload.end(), b.begin() + 4);
    const Bytes dtd = {0x01, 0x1D, 0x00, 0x72, 0x51, 0xD0, 0x1E, 0x20, 0x6E,
                       0x28, 0x55, 0x00, 0xC4, 0x8E, 0x21, 0x00, 0x00, 0x1E};
    std::copy(dtd.begin(), dtd.end(), b.begin() + 4 + static_cast<std::ptrdiff_t>(payload.size()));
    fix_checksum(b, 0);
    return b;
}

std::vector<std::string> lone_paths(const std::vector<LoneNode>& nodes) {
    std::vector<std::string> out;
    for (const LoneNode& n : nodes) out.push_back(n.path);
    return out;
}

// Blocks and data blocks pair by kind and order: what was deleted is one
// entry, and what moved with its bytes unchanged differs in nothing.
TEST(EdidDiff, ADeletedBlockIsOneEntryAndTheBlocksBehindItMoveUnchanged) {
    const Bytes video = {0x42, 0x10, 0x04}, audio = {0x23, 0x09, 0x07, 0x07};
    const Bytes speakers = {0x83, 0x01, 0x00, 0x00}, more_speakers = {0x83, 0x4F, 0x00, 0x00};
    const std::string dtd_offset = "CTA-861 Extension Block > DTD Offset", sum = "CTA-861 Extension Block > Checksum";
    struct Case {
        const char* what;
        Bytes a, b;
        std::vector<std::string> changed, only_in_a;
    };
    const Case cases[] = {
        {"a data block deleted",
         make_edid({cta_of({video, speakers, audio})}),
         make_edid({cta_of({video, audio})}),
         {dtd_offset, sum},
         {"CTA-861 Extension Block > Data Blocks > Speaker Allocation Data Block"}},
        // The one deleted, not the one whose name lost its index.
        {"the first of two of a kind deleted",
         make_edid({cta_of({video, speakers, more_speakers, audio})}),
         make_edid({cta_of({video, more_speakers, audio})}),
         {dtd_offset, sum},
         {"CTA-861 Extension Block > Data Blocks > Speaker Allocation Data Block [1]"}},
        {"an extension block deleted",
         make_edid({cta_of({video}), cta_of({audio}), cta_of({speakers})}),
         make_edid({cta_of({video}), cta_of({speakers})}),
         {"EDID Base Block > Extension Block Count", "EDID Base Block > Checksum"},
         {"CTA-861 Extension Block [2]"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const EdidDiff d = diff_documents(doc_of(c.a), doc_of(c.b));
        EXPECT_EQ(changed_paths(d), c.changed);
        EXPECT_EQ(lone_paths(d.only_in_a), c.only_in_a);
        EXPECT_TRUE(d.only_in_b.empty()) << d.only_in_b.front().path;
        EXPECT_TRUE(d.bytes.empty()) << d.bytes.front().field;
        EXPECT_FALSE(d.moved.empty());
        expect_every_change_listed(c.a, c.b);
    }
}

TEST(EdidDiff, EveryChangeInTheCorpusIsListed) {
    const std::vector<std::filesystem::path> files = corpus_files();
    ASSERT_GT(files.size(), 100u);
    for (std::size_t f = 0; f < files.size(); ++f) {
        SCOPED_TRACE(files[f].filename().string());
        const Bytes raw = read_bytes(files[f]);
        expect_every_change_listed(raw, raw);
        expect_every_change_listed(raw, read_bytes(files[(f + 1) % files.size()]));
        // Single bytes changed across the file, most of them inside leaves.
        for (std::size_t i = f % 11; i < raw.size(); i += 11) {
            Bytes changed = raw;
            changed[i] = static_cast<std::uint8_t>(changed[i] + 1 + i % 3);
            expect_every_change_listed(raw, changed);
        }
    }
}

}  // namespace
