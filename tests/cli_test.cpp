#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "base/text_rules.h"
#include "document/edid_document.h"
#include "document/node_paths.h"
#include "io/file_io.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;
using ::testing::HasSubstr;
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

const std::string SEP = "  \u2022  ";
// Built from SEP, so it has to stay below it: globals of one file are initialised in order of
// declaration. The product code shows in hex and decimal, 0x1234 being 4660, the number the JSON
// test expects.
const std::string OFFICE_SUMMARY = "OFFICE 27" + SEP + "by ABC (0x1234 (4660))" + SEP + "2560x1440p @ 60.0 Hz" + SEP +
                                   "Digital, 8 bits per color, DisplayPort" + SEP + "60 cm x 34 cm" + SEP +
                                   "Mfr. 2021" + SEP + "EDID 1.4" + SEP + "+ CTA-861";

// Depth-first search of a JSON node list for the first node of that name.
const Json* find_node(const Json& nodes, std::string_view name) {
    // A node is tested before its children, so a parent wins over a descendant of the same name
    // and an earlier sibling's subtree over a later sibling. Nodes must hold "name" and
    // "children", because operator[] on a const object may not be given a missing key. The result
    // points into the caller's document and is valid only while that lives.
    for (const Json& n : nodes) {
        if (n["name"] == name) return &n;
        if (const Json* found = find_node(n["children"], name)) return found;
    }
    return nullptr;
}

// dump --json's document as a JSON document object builds it, as the
// command did before it wrote its JSON as it walks the tree: the reference
// that the streamed bytes are held against.
Json built_value(const Value& v) {
    switch (v.kind()) {
        case ValueKind::nothing:
            return nullptr;
        case ValueKind::boolean:
            return v.as_bool();
        case ValueKind::integer:
            return v.as_int();
        case ValueKind::real:
            return v.as_real();
        case ValueKind::text:
            return v.as_text();
        case ValueKind::text_list:
            return v.as_text_list();
        case ValueKind::byte_string:
            return text::hex_pairs(v.as_bytes());
        case ValueKind::record: {
            Json obj = Json::object();
            for (const auto& entry : v.as_record()) obj[std::string(entry.key.view())] = built_value(entry.value);
            return obj;
        }
    }
    return nullptr;
}

Json built_node(const EdidField& f, const NodePaths& paths) {
    Json node = Json::object();
    node["name"] = std::string(f.name);
    node["path"] = std::string(paths.of(f));
    node["offset"] = f.byte_offset;
    node["length"] = f.byte_length;
    if (f.byte_ranges().size() > 1) {
        Json runs = Json::array();
        for (const vantrel::ByteRange& r : f.byte_ranges())
            runs.push_back({{"offset", r.offset}, {"length", r.length}});
        node["runs"] = std::move(runs);
    }
    node["display"] = std::string(f.display_value);
    node["description"] = std::string(f.description);
    node["editable"] = f.can_edit();
    node["value"] = built_value(f.value);
    Json children = Json::array();
    for (const EdidField* c : f.children) children.push_back(built_node(*c, paths));
    node["children"] = std::move(children);
    return node;
}

Json built_dump(const std::string& path) {
    InputResult input = open_edid_file(path, ReadFrom::any_file);
    const EdidData doc = load_edid_document(std::make_shared<Bytes>(std::move(std::get<Bytes>(input))));
    Json obj = Json::object();
    obj["file"] = path;
    obj["bytes"] = doc.raw->size();
    obj["extension_count"] = announced_extension_count(*doc.raw);
    obj["checksum"] = block_checksum_valid(*doc.raw, 0) ? "Valid" : "INVALID";
    obj["summary"] = build_summary(*doc.base_block, doc.extension_blocks);
    const NodePaths paths(doc);
    Json blocks = Json::array();
    for (const EdidField* root : doc.roots()) blocks.push_back(built_node(*root, paths));
    obj["blocks"] = std::move(blocks);
    return obj;
}

// googletest builds a new fixture object for each test, so files written by one test are not seen
// by another.
class Cli : public ::testing::Test {
protected:
    std::string file(const std::string& name, const Bytes& content) const { return temp_.write(name, content); }
    static std::string sample(const char* name) { return (fs::path(VANTREL_SAMPLES_DIR) / name).string(); }
    TempDir temp_{"vantrel-cli"};
    // Bound to a path inside temp_, so it must be declared after it: members are initialised in
    // order of declaration.
    const fs::path& dir_ = temp_.path();
};

TEST_F(Cli, HelpGoesToStdout) {
    for (const char* flag : {"--help", "-h"}) {
        const CommandResult r = run_cli({flag});
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_THAT(r.out, HasSubstr("vantrel-cli dump [--json] FILE..."));
        EXPECT_THAT(r.out, HasSubstr("Exit status"));
        EXPECT_EQ(r.err, "");
    }
}

TEST_F(Cli, UsageErrorsExitTwoWithUsageOnStderr) {
    // In turn: no command, no file, an option but no file, an unknown option, and an operand for a
    // command that takes none. Status 2 sets these apart from a file that cannot be loaded, which
    // gives 1.
    const std::vector<std::vector<std::string>> cases = {
        {}, {"dump"}, {"dump", "--json"}, {"dump", "--yaml", "a.bin"}, {"list", "a.bin"}};
    for (const auto& args : cases) {
        const CommandResult r = run_cli(args);
        EXPECT_EQ(r.exit_code, 2) << ::testing::PrintToString(args);
        EXPECT_THAT(r.err, HasSubstr("Usage: vantrel-cli dump [--json] FILE..."));
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(Cli, TextDumpShowsSummaryStatusAndTree) {
    const CommandResult r = run_cli({"dump", sample("office27-dp.bin")});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::vector<std::string> lines = lines_of(r.out);
    // Fatal, unlike the checks below it, because lines[0] to lines[3] are indexed without a
    // further test.
    ASSERT_GE(lines.size(), 5u);
    EXPECT_EQ(lines[0], OFFICE_SUMMARY);
    EXPECT_EQ(lines[1], "256 bytes, 1 extension(s)");
    EXPECT_EQ(lines[2], "Checksum: Valid");
    // Ranges include both ends: 0x0000-0x007F is the 128 bytes of the first block. Top-level nodes
    // have no indent and their children have two blanks, which count in the whole-line matches
    // below.
    EXPECT_EQ(lines[3], "EDID Base Block  [0x0000-0x007F]");
    EXPECT_THAT(lines, ::testing::Contains("  Manufacturer ID: ABC  [0x0008-0x0009]"));
    EXPECT_THAT(lines, ::testing::Contains("CTA-861 Extension Block  [0x0080-0x00FF]"));
    EXPECT_THAT(lines, ::testing::Contains("  Checksum: 0xC5 (Valid)  [0x00FF-0x00FF]"));
}

TEST_F(Cli, FailuresGoToStderrAndTheOthersStillPrint) {
    const std::string small = file("small.bin", Bytes(100, 0));
    const std::string missing = (dir_ / "missing.bin").string();
    // The file holds "00:FF", valid digits on both sides, so the colon alone is what gets refused.
    const std::string bad_hex = file("bad.txt", Bytes{'0', '0', ':', 'F', 'F'});
    const std::string folder = (dir_ / "folder.bin").string();
    // A folder with a .bin name: nothing in the name gives it away, so the failure has to come
    // from reading it.
    fs::create_directory(folder);
    const std::string crt = sample("crt-analog-13.bin"), text = sample("office27-dp.txt");

    // Loadable files stand between and after the failing ones, which shows that a failure neither
    // ends the run nor hides a later file. Errors are expected in command-line order.
    const CommandResult r = run_cli({"dump", small, crt, missing, bad_hex, folder, text});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, small + ": File is too small to be a valid EDID (< 128 bytes).\n" + missing +
                         ": Error reading file: No such file or directory\n" + bad_hex +
                         ": Invalid hex data. Only hex characters (0-9, A-F) are accepted.\n" + folder +
                         ": Error reading file: Is a directory\n");
    const std::vector<std::string> lines = lines_of(r.out);
    ASSERT_FALSE(lines.empty());
    // The heading of the second argument comes first: small.bin failed and leaves no heading on
    // standard output.
    EXPECT_EQ(lines[0], "== " + crt + " ==");
    EXPECT_THAT(lines, ::testing::Contains("== " + text + " =="));
    EXPECT_THAT(lines, ::testing::Contains(OFFICE_SUMMARY));
    EXPECT_THAT(lines, ::testing::Contains("128 bytes, 0 extension(s)"));
}

TEST_F(Cli, JsonHoldsOneObjectPerLoadedFile) {
    Bytes broken = read_bytes(sample("crt-analog-13.bin"));
    // Flipping one bit shifts the block's byte sum by 1, so its checksum no longer fits. The file
    // still loads; the fault shows only as "INVALID" in its object below.
    broken[20] ^= 1;
    const CommandResult r = run_cli(
        {"dump", "--json", sample("office27-dp.xml"), file("tiny.bin", Bytes(5, 0)), file("broken.bin", broken)});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_THAT(r.err, HasSubstr("tiny.bin: File is too small"));
    const Json all = Json::parse(r.out);
    ASSERT_TRUE(all.is_array());
    // Three files were given and tiny.bin was refused, so the office sample is at index 0 and
    // broken.bin at index 1.
    ASSERT_EQ(all.size(), 2u);
    // Written a file at a time, in the form of the whole array written at once.
    EXPECT_EQ(r.out, all.dump(2) + "\n");
    // With nothing loaded the output is still a complete, empty array, so a reader can parse it
    // whatever the exit status.
    EXPECT_EQ(run_cli({"dump", "--json", file("none.bin", Bytes(5, 0))}).out, "[]\n");

    const Json& office = all[0];
    std::vector<std::string> keys;
    for (const auto& [k, v] : office.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"file", "bytes", "extension_count", "checksum", "summary", "blocks"}));
    EXPECT_EQ(office["file"], sample("office27-dp.xml"));
    // Counts the decoded EDID, two blocks of 128 bytes, not the size of the XML text it came from.
    EXPECT_EQ(office["bytes"], 256);
    EXPECT_EQ(office["extension_count"], 1);
    EXPECT_EQ(office["checksum"], "Valid");
    EXPECT_EQ(office["summary"], OFFICE_SUMMARY);
    ASSERT_EQ(office["blocks"].size(), 2u);
    EXPECT_EQ(all[1]["checksum"], "INVALID");

    const Json& root = office["blocks"][0];
    keys.clear();
    for (const auto& [k, v] : root.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"name", "path", "offset", "length", "display", "description", "editable",
                                              "value", "children"}));
    EXPECT_EQ(root["value"], nullptr);
    EXPECT_EQ(root["editable"], false);  // no encoder, whatever its flag says

    const Json* mfr = find_node(office["blocks"], "Manufacturer ID");
    ASSERT_NE(mfr, nullptr);
    // Equality of ordered objects includes the order of their keys. Offset 8 and length 2 are what
    // the text dump prints as [0x0008-0x0009].
    EXPECT_EQ(
        *mfr,
        Json::parse(
            R"({"name":"Manufacturer ID","path":"EDID Base Block > Manufacturer ID","offset":8,"length":2,"display":"ABC",)"
            R"("description":"Three-letter manufacturer code using compressed ASCII (ISA PNP ID). )"
            R"(Each letter is encoded as 5 bits (A=1, B=2, ...).","editable":true,"value":"ABC",)"
            R"("children":[]})"));
    EXPECT_EQ((*find_node(office["blocks"], "Product Code"))["value"], 4660);
    EXPECT_EQ((*find_node(office["blocks"], "Header"))["value"], true);
    // Compared as dumped text, which pins the order of the two keys as well as their values.
    EXPECT_EQ((*find_node(office["blocks"], "Screen Size"))["value"].dump(), R"({"h_cm":60,"v_cm":34})");
    const Json& dtd = (*find_node(office["blocks"], "Extension DTD 1"))["value"];
    EXPECT_EQ(dtd["h_active"], 1920);
    EXPECT_EQ(dtd["refresh_hz"], 60.0);
    EXPECT_EQ(dtd.begin().key(), "pixel_clock_khz");
}

TEST_F(Cli, ByteStringsAndControlCharactersSurvive) {
    Bytes raw = make_base_block();
    // Slot 1: Established Timings III payload; slot 2: a monitor name with terminal escapes.
    put(raw, 54, {0, 0, 0, 0xF7, 0, 0x0A, 0x1B, 0xFF});
    put(raw, 72, {0, 0, 0, 0xFC, 0, 'A', 0x1B, '[', '2', 'J', 0x07, 0xC3, 'B', '\n', ' ', ' ', ' ', ' '});
    // A file name that is not valid UTF-8 must not break the JSON either.
    const std::string path = file("escapes\xFF.bin", raw);

    const CommandResult text = run_cli({"dump", path});
    ASSERT_EQ(text.exit_code, 0) << text.err;
    // A byte above 7F in a text shows as \xNN too, not as a replacement character.
    EXPECT_THAT(text.out, HasSubstr("Monitor Name: A\\x1B[2J\\x07\\xC3B  [0x0048-0x0059]"));
    EXPECT_EQ(text.out.find('\x1B'), std::string::npos);

    const CommandResult json = run_cli({"dump", "--json", path});
    ASSERT_EQ(json.exit_code, 0) << json.err;
    const Json dumped = Json::parse(json.out);
    EXPECT_EQ(dumped[0]["file"], (dir_ / "escapes\uFFFD.bin").string());
    const Json blocks = dumped[0]["blocks"];
    EXPECT_EQ((*find_node(blocks, "Monitor Name"))["value"],
              "A\x1B[2J\x07\\xC3"
              "B");
    EXPECT_EQ((*find_node(blocks, "Established Timings III"))["value"], "0A 1B FF 00 00 00 00 00 00 00 00 00 00");
}

// The JSON written as the tree is walked is, byte for byte, what the JSON
// library writes of the document built whole: every real EDID and sample,
// texts with control characters, and file names (the only texts that can
// be other than UTF-8) with every kind of byte sequence UTF-8 refuses.
TEST_F(Cli, JsonIsTheLibrarysTextOfTheDocumentByteForByte) {
    Bytes raw = make_base_block();
    put(raw, 72, {0, 0, 0, 0xFC, 0, 0x1B, '"', '\\', 0x7F, '\t', 0x01, 0x1F, '\b', '\f', '\r', 'A', 0xC3, '\n'});
    std::vector<std::string> files;
    for (const char* name :
         {"plain.bin", "\xE2\x80\xA2 \xF0\x9F\x98\x80.bin", "lone\xFF\x80.bin", "cut\xE2\x80.bin", "end\xF0\x9F\x98",
          "surrogate\xED\xA0\x80.bin", "overlong\xC0\xAF.bin", "overlong\xE0\x80\xAF.bin",
          "overlong\xF0\x8F\xBF\xBF.bin", "past\xF4\x90\x80\x80.bin", "control\x01\x1F\b\"\\.bin"})
        files.push_back(file(name, raw));
    for (const fs::path& f : corpus_files()) files.push_back(f.string());
    for (const auto& e : fs::directory_iterator(VANTREL_SAMPLES_DIR))
        if (e.path().extension() != ".md") files.push_back(e.path().string());

    std::vector<std::string> args = {"dump", "--json"};
    args.insert(args.end(), files.begin(), files.end());
    const CommandResult r = run_cli(args);
    ASSERT_EQ(r.exit_code, 0) << r.err;
    Json built = Json::array();
    for (const std::string& f : files) built.push_back(built_dump(f));
    const std::string expected = built.dump(2, ' ', false, Json::error_handler_t::replace) + "\n";
    // 8 MB of text: the lines around the first difference.
    const auto at = static_cast<std::size_t>(
        std::mismatch(r.out.begin(), r.out.end(), expected.begin(), expected.end()).first - r.out.begin());
    const std::size_t from = at < 200 ? 0 : at - 200;
    EXPECT_EQ(r.out.substr(from, 400), expected.substr(from, 400)) << "first difference at byte " << at;
    EXPECT_EQ(r.out.size(), expected.size());
}

// Standard input as FILE "-": raw bytes or any text form, told apart by
// what it holds, load what the same content loads from a file.
TEST_F(Cli, DashReadsStandardInputByItsContent) {
    const std::string pasted = std::string(VANTREL_TEST_DATA_DIR) + "/pasted/";
    for (const std::string& path :
         {sample("office27-dp.bin"), sample("office27-dp.txt"), sample("office27-dp.xml"), sample("tv-4block.bin"),
          pasted + "xrandr-verbose-two-displays.txt", pasted + "xxd-p-crt13.txt", pasted + "hexdump-C-tv4block.txt"}) {
        SCOPED_TRACE(path);
        const Bytes content = read_bytes(path);
        const CommandResult from_file = run_cli({"dump", "--json", path});
        ASSERT_EQ(from_file.exit_code, 0) << from_file.err;
        // The string is built from iterators, so zero bytes are kept; a C string would stop at the
        // first byte of a binary EDID, which is 00.
        const CommandResult piped =
            run_cli({"dump", "--json", "-"}, {.input = std::string(content.begin(), content.end())});
        ASSERT_EQ(piped.exit_code, 0) << piped.err;
        Json expected = Json::parse(from_file.out);
        // The name is the one member allowed to differ; with it replaced, the comparison covers
        // everything else in the file's own dump.
        expected[0]["file"] = "-";
        EXPECT_EQ(Json::parse(piped.out), expected);
    }
}

TEST_F(Cli, DashAsFileInEveryCommandThatReadsOne) {
    const Bytes office = read_bytes(sample("office27-dp.bin"));
    const std::string office_text(office.begin(), office.end());
    const CommandStreams office_in{.input = office_text};

    const CommandResult check = run_cli({"check", "-"}, office_in);
    EXPECT_EQ(check.exit_code, 0) << check.err;
    EXPECT_EQ(run_cli({"diff", sample("office27-dp.txt"), "-"}, office_in).exit_code, 0);
    // With "-" on the left here and on the right above, both operands of diff are shown to accept
    // standard input.
    EXPECT_EQ(run_cli({"diff", "-", sample("tv-4block.bin")}, office_in).exit_code, 1);
    const CommandResult hex = run_cli({"export", "--format", "hex", "-"}, office_in);
    EXPECT_EQ(hex.out, run_cli({"export", "--format", "hex", sample("office27-dp.bin")}).out);
    // Feeds the exported hex text back in, so one run covers text on standard input and "-" mixed
    // with a named file, which brings the headings.
    const CommandResult text = run_cli({"dump", sample("crt-analog-13.bin"), "-"}, {.input = hex.out});
    EXPECT_EQ(text.exit_code, 0) << text.err;
    EXPECT_THAT(lines_of(text.out), ::testing::Contains("== - =="));
    EXPECT_THAT(lines_of(text.out), ::testing::Contains(OFFICE_SUMMARY));

    // A refusal names "-" as it would a file, in one line; nothing at all is an empty file.
    const CommandResult small = run_cli({"dump", "-"}, {.input = std::string(100, '\0')});
    EXPECT_EQ(small.exit_code, 1);
    EXPECT_EQ(small.err, "-: File is too small to be a valid EDID (< 128 bytes).\n");
    EXPECT_EQ(run_cli({"check", "-"}).err, "-: File is too small to be a valid EDID (< 128 bytes).\n");
    // The message is the one for XML, which shows that the tags were recognised and the input was
    // not taken for bad hex.
    const CommandResult no_blocks = run_cli({"dump", "-"}, {.input = "<EDID></EDID>\n"});
    EXPECT_EQ(no_blocks.err, "-: No EDID data found in XML. Expected <BLOCK0>hex</BLOCK0> format.\n");

    // Standard input is read once: a second "-" would find it empty.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"dump", "-", "-"}, {"check", "-", sample("office27-dp.bin"), "-"}, {"diff", "-", "-"}}) {
        // The input is a complete EDID, so the refusal can only come from the repeated "-" and not
        // from the content.
        const CommandResult r = run_cli(args, office_in);
        EXPECT_EQ(r.exit_code, 2) << args[0];
        EXPECT_THAT(r.err, HasSubstr("vantrel-cli: standard input (-) can be read only once"));
        EXPECT_EQ(r.out, "");
    }
    // A file of that name is still there to be read, as ./-.
    fs::copy_file(sample("office27-dp.bin"), dir_ / "-");
    // A shell is needed to change into the folder first, because ./- is relative. The single
    // quotes hold the path together, provided it has no single quote itself.
    const CommandResult dot =
        run_command({"/bin/sh", "-c", "cd '" + dir_.string() + "' && " + VANTREL_CLI_PATH + " check ./-"});
    EXPECT_EQ(dot.exit_code, 0) << dot.err;
}

TEST_F(Cli, FileNamesInMessagesShowControlCharacters) {
    // Escape, "]0;", text and BEL is the sequence that sets a terminal's window title. "zz" is not
    // hex, so loading fails and the name gets into a message.
    const std::string bad = file("bad\x1B]0;title\x07.txt", Bytes{'z', 'z'});
    const std::string missing = (dir_ / "gone\x1B[2J.bin").string();
    for (const std::vector<std::string>& command :
         std::vector<std::vector<std::string>>{{"dump", bad},
                                               {"check", missing},
                                               {"export", "--format", "bin", sample("office27-dp.bin"), "--output",
                                                (dir_ / "no-folder" / "\x1B.bin").string()}}) {
        const CommandResult r = run_cli(command);
        EXPECT_EQ(r.exit_code, 1) << command[0];
        // Both checks are needed: a message that dropped the name would pass this one, and one
        // that printed it raw as well as escaped would pass the next.
        EXPECT_EQ(r.err.find('\x1B'), std::string::npos) << r.err;
        EXPECT_THAT(r.err, HasSubstr("\\x1B")) << command[0];
    }
}

}  // namespace
