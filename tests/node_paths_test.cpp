#include "document/node_paths.h"

#include <gtest/gtest.h>

#include <set>

#include "document/edid_document.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;

namespace {

TEST(NodePaths, NamesFromTheRootWithIndexesOnlyWhereSiblingsShareAName) {
    // Two CTA blocks: the roots share a name, the checksums under them do not.
    const Bytes cta = make_cta_block(4);
    const EdidData doc = load_edid_document(std::make_shared<Bytes>(make_edid({cta, cta})));
    const NodePaths paths(doc);

    EXPECT_EQ(paths.of(*doc.base_block), "EDID Base Block");
    EXPECT_EQ(paths.of(*doc.extension_blocks[1]), "CTA-861 Extension Block [2]");
    const EdidField* checksum = paths.find("CTA-861 Extension Block [2] > Checksum");
    ASSERT_NE(checksum, nullptr);
    // The second CTA block starts at byte 256 and its checksum is its last byte: 256 + 127 = 383.
    EXPECT_EQ(checksum->byte_offset, 383u);
    EXPECT_EQ(paths.find("CTA-861 Extension Block > Checksum"), nullptr);
    ASSERT_NE(paths.find("EDID Base Block > Standard Timings > Standard Timing 8"), nullptr);
    EXPECT_EQ(paths.find("EDID Base Block > Nothing"), nullptr);
}

TEST(NodePaths, EveryNodeOfEveryCorpusFileHasItsOwnPath) {
    for (const auto& file : corpus_files()) {
        SCOPED_TRACE(file.filename().string());
        Bytes raw = read_bytes(file);
        const EdidData doc = load_edid_document(std::make_shared<Bytes>(std::move(raw)));
        const NodePaths paths(doc);
        std::set<std::string> seen;
        for (const auto& [node, path] : paths.entries()) {
            // insert reports false for a path already seen, so a duplicate fails here with its
            // text.
            EXPECT_TRUE(seen.insert(path).second) << path;
            EXPECT_EQ(paths.find(path), node) << path;
        }
    }
}

}  // namespace
