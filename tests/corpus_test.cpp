// Every real EDID of the corpus loads, in every input format, with exactly the
// extension blocks that are announced and present in full.

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "document/edid_document.h"
#include "io/file_io.h"
#include "io/input_rules.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;
using Json = nlohmann::ordered_json;

namespace {

// blocks_present counts the base block as well, while announced is the extension count the file
// claims, so the two can disagree.
struct IndexRow {
    std::size_t bytes = 0;
    std::size_t blocks_present = 0;
    int announced = 0;
};

// INDEX.tsv: file, bytes, blocks_present, ext_count_byte, ext_tags, flags.
std::map<std::string, IndexRow> read_index() {
    // A missing INDEX.tsv leaves this map empty, and the first index.at() in a test then throws.
    std::map<std::string, IndexRow> rows;
    std::ifstream in(corpus_dir() / "INDEX.tsv");
    std::string line;
    std::getline(in, line);  // column names
    while (std::getline(in, line)) {
        std::istringstream cols(line);
        std::string file, bytes, present, announced;
        std::getline(cols, file, '\t');
        std::getline(cols, bytes, '\t');
        std::getline(cols, present, '\t');
        std::getline(cols, announced, '\t');
        // std::stoul and std::stoi throw on a column without a number, so a blank or damaged row
        // stops the test rather than becoming zeros.
        rows[file] = IndexRow{std::stoul(bytes), std::stoul(present), std::stoi(announced)};
    }
    return rows;
}

// The files whose block 1 starts with an HF-EEODB, and its count, read by
// hand: the count stands for byte 126 (1 in each).
const std::map<std::string, int> HF_EEODB_COUNTS = {{"049.bin", 2}, {"071.bin", 2}, {"126.bin", 3}, {"130.bin", 2}};

int announced(const std::string& file, const IndexRow& row) {
    const auto override_count = HF_EEODB_COUNTS.find(file);
    return override_count != HF_EEODB_COUNTS.end() ? override_count->second : row.announced;
}

std::size_t expected_extensions(const std::string& file, const IndexRow& row) {
    return std::min<std::size_t>(static_cast<std::size_t>(announced(file, row)), row.blocks_present - 1);
}

// The span only views the string's storage, so the string has to outlive it.
std::span<const std::uint8_t> as_bytes(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The prose contains the lone characters "a" and "2", which are hex digits too, so the reader must
// tell prose from data.
std::string as_report(const Bytes& raw) {
    std::string s = "Report of a probe\r\nEDID:\r\n";
    for (std::size_t i = 0; i < raw.size(); ++i) s += fmt::format("{:02x}{}", raw[i], i % 16 == 15 ? "\r\n" : " ");
    return s + "End of report, 2 lines of prose.\r\n";
}

std::string as_xml(const Bytes& raw) {
    std::string s = "<?xml version=\"1.0\"?>\n<EDID>\n";
    for (std::size_t block = 0; block * 128 < raw.size(); ++block) {
        s += fmt::format("<BLOCK{}>", block);
        // The min ends the last block at the data's end: 300 bytes give two blocks of 128 and one
        // of 44.
        for (std::size_t i = block * 128; i < std::min(raw.size(), block * 128 + 128); ++i)
            s += fmt::format("{:02X}", raw[i]);
        s += fmt::format("</BLOCK{}>\n", block);
    }
    return s + "</EDID>\n";
}

TEST(Corpus, EveryFileLoadsInEveryFormat) {
    const auto index = read_index();
    const auto files = corpus_files();
    ASSERT_EQ(files.size(), 147u);
    for (const auto& path : files) {
        SCOPED_TRACE(path.filename().string());
        const IndexRow& row = index.at(path.filename().string());
        const Bytes raw = read_file_bytes(path.string());
        ASSERT_EQ(raw.size(), row.bytes);

        const InputResult input = read_edid_input(path.string(), raw);
        ASSERT_TRUE(std::holds_alternative<Bytes>(input));
        EXPECT_EQ(std::get<Bytes>(input), raw);
        for (const auto& [name, text] : {std::pair{"dump.txt", as_report(raw)}, std::pair{"dump.xml", as_xml(raw)}}) {
            const InputResult r = read_edid_input(name, as_bytes(text));
            ASSERT_TRUE(std::holds_alternative<Bytes>(r)) << name << ": " << std::get<InputError>(r).message;
            EXPECT_EQ(std::get<Bytes>(r), raw) << name;
        }

        const EdidData doc = load_edid_document(std::make_shared<Bytes>(std::get<Bytes>(input)));
        const std::string file = path.filename().string();
        ASSERT_EQ(doc.extension_blocks.size(), expected_extensions(file, row));
        for (std::size_t i = 0; i < doc.extension_blocks.size(); ++i)
            EXPECT_EQ(doc.extension_blocks[i]->byte_offset, 128 * (i + 1));
        EXPECT_EQ(format_size_status(doc), fmt::format("{} bytes, {} extension(s)", row.bytes, announced(file, row)));
        const std::string summary = build_summary(*doc.base_block, doc.extension_blocks);
        EXPECT_NE(summary.find("EDID "), std::string::npos) << summary;
    }
}

TEST(Corpus, CliDumpsEveryFileAsJsonInOneCall) {
    const auto index = read_index();
    std::vector<std::string> args{VANTREL_CLI_PATH, "dump", "--json"};
    for (const auto& p : corpus_files()) args.push_back(p.string());
    const CommandResult r = run_command(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    const Json all = Json::parse(r.out);
    ASSERT_EQ(all.size(), args.size() - 3);
    for (const Json& entry : all) {
        const std::string name = std::filesystem::path(entry["file"].get<std::string>()).filename().string();
        SCOPED_TRACE(name);
        const IndexRow& row = index.at(name);
        EXPECT_EQ(entry["bytes"], row.bytes);
        EXPECT_EQ(entry["extension_count"], announced(name, row));
        EXPECT_EQ(entry["blocks"].size(), 1 + expected_extensions(name, row));
        EXPECT_EQ(entry["blocks"][0]["name"], "EDID Base Block");
    }
}

}  // namespace
