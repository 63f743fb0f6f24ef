// The file types the package installs say what the program itself reads:
// a name File > Open reads as text belongs to a text type, raw bytes to a
// binary one.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "io/input_rules.h"
#include "test_support.h"

using namespace vantrel;

namespace {

// The values of every attribute `name="..."` in `xml` after each `tag`.
std::vector<std::string> attributes(const std::string& xml, const std::string& tag, const std::string& name) {
    std::vector<std::string> out;
    const std::string key = name + "=\"";
    for (std::size_t at = xml.find(tag); at != std::string::npos; at = xml.find(tag, at + 1)) {
        const std::size_t start = xml.find(key, at);
        if (start == std::string::npos) break;
        out.push_back(xml.substr(start + key.size(), xml.find('"', start + key.size()) - start - key.size()));
    }
    return out;
}

TEST(Packaging, FileTypesDescendFromHowTheProgramReadsTheirFiles) {
    const Bytes file = vantrel::testing::read_bytes(std::filesystem::path(VANTREL_SAMPLES_DIR) / ".." / "packaging" /
                                                    "vantrel-mime.xml");
    const std::string xml(file.begin(), file.end());
    std::size_t globs = 0, magics = 0;
    for (std::size_t at = xml.find("<mime-type "); at != std::string::npos; at = xml.find("<mime-type ", at + 1)) {
        const std::string type = xml.substr(at, xml.find("</mime-type>", at) - at);
        SCOPED_TRACE(type);
        const std::vector<std::string> parents = attributes(type, "<sub-class-of", "type");
        for (const std::string& pattern : attributes(type, "<glob", "pattern")) {
            ASSERT_EQ(pattern.substr(0, 2), "*.");
            const InputFormat reads_as = route_by_extension("x" + pattern.substr(1));
            EXPECT_THAT(parents, ::testing::Contains(reads_as == InputFormat::binary ? "application/octet-stream"
                                                     : reads_as == InputFormat::xml  ? "application/xml"
                                                                                     : "text/plain"));
            ++globs;
        }
        // The header is raw bytes: an EDID found by it is binary data.
        if (type.find("value=\"\\x00\\xff\\xff\\xff\\xff\\xff\\xff\\x00\"") != std::string::npos) {
            EXPECT_THAT(parents, ::testing::Contains("application/octet-stream"));
            ++magics;
        }
    }
    EXPECT_GT(globs, 0u);
    EXPECT_EQ(magics, 1u);
}

}  // namespace
