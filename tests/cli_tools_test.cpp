// vantrel-cli diff, export, list and read, run as a user runs them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "system/drm_connectors.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;
using ::testing::HasSubstr;
using Json = nlohmann::ordered_json;
namespace fs = std::filesystem;

namespace {

const std::string FAKE_ROOT = std::string(VANTREL_TEST_DATA_DIR) + "/system/sys";
const std::string USAGE_LINE = "Usage: vantrel-cli dump [--json] FILE...";

// Keeps zero bytes, so the result can be compared with a command's captured output byte for byte.
std::string as_text(const Bytes& b) {
    return std::string(b.begin(), b.end());
}

// Makes `sysfs`, a folder named sys, the /sys of the commands run while it
// lives: its parent is their VANTREL_SYSTEM_ROOT.
class SysfsRoot {
public:
    explicit SysfsRoot(const std::string& sysfs) {
        EXPECT_EQ(fs::path(sysfs).filename(), "sys");
        ::setenv("VANTREL_SYSTEM_ROOT", fs::path(sysfs).parent_path().c_str(), 1);
    }
    ~SysfsRoot() { ::unsetenv("VANTREL_SYSTEM_ROOT"); }
    SysfsRoot(const SysfsRoot&) = delete;
    SysfsRoot& operator=(const SysfsRoot&) = delete;
};

class CliTools : public ::testing::Test {
protected:
    std::string file(const std::string& name, const Bytes& content) const { return temp_.write(name, content); }
    static std::string sample(const char* name) { return (fs::path(VANTREL_SAMPLES_DIR) / name).string(); }
    // The office sample with its monitor name "OFFICE 28" (an escape in
    // place of the blank), a reserved bit of a CTA data block set (bit 4 of
    // the speaker block's third byte: no leaf's text shows it) and 16 bytes
    // behind the announced blocks.
    std::string changed_office() const {
        Bytes b = read_bytes(sample("office27-dp.bin"));
        put(b, 0x5A + 5 + 6, {0x1B, '2', '8'});
        b[0x93] = 0x10;
        b.insert(b.end(), 16, 0xEE);
        return file("changed.bin", b);
    }
    TempDir temp_{"vantrel-cli-tools"};
    const fs::path& dir_ = temp_.path();
};

TEST_F(CliTools, HelpOfEveryCommand) {
    for (const char* command : {"diff", "export", "list", "read", "timing"}) {
        const CommandResult r = run_cli({command, "--help"});
        EXPECT_EQ(r.exit_code, 0) << command;
        // The example must name the command itself, so help that is the same for all of them but
        // lacks one command's example fails here.
        EXPECT_THAT(r.out, HasSubstr(std::string("Example: vantrel-cli ") + command));
        EXPECT_EQ(r.err, "");
    }
    const CommandResult r = run_cli({"--help"});
    EXPECT_THAT(r.out, HasSubstr("drm.edid_firmware=HDMI-A-1:edid/monitor.bin"));
    EXPECT_THAT(r.out, HasSubstr("/usr/lib/firmware/edid/monitor.bin"));
    // Each way the commands compose, with an example.
    for (const char* text :
         {"xrandr --verbose | vantrel-cli dump -", "vantrel-cli set - --byte 0x15=52 --output - < in.bin > out.bin",
          "Example: vantrel-cli list --json", "Example: vantrel-cli read HDMI-A-1 --output monitor.bin",
          "--byte OFFSET=VALUE", "(vantrel-cli read HDMI-A-1 | xxd)",
          "\"monitor.bin: Error reading file: No such file or directory\""})
        EXPECT_THAT(r.out, HasSubstr(text));
}

TEST_F(CliTools, UsageErrorsExitTwo) {
    const std::string office = sample("office27-dp.bin");
    // Grouped by command: operands missing or in excess, unknown formats, methods and options, and
    // options given twice. A connector name with slashes counts as wrong usage (2), even where the
    // path would lead to an existing connector, while a well-formed name that no connector has
    // gives 1.
    const std::vector<std::vector<std::string>> cases = {
        {"diff"},
        {"diff", office},
        {"diff", office, office, office},
        {"diff", "--yaml", office, office},
        {"export", office},
        {"export", "--format", "yaml", office},
        {"export", "--format", "hex"},
        {"export", "--format", "hex", office, office},
        {"export", "--format"},
        {"list", "card0-DP-1"},
        {"list", "--json", "--json"},
        {"read"},
        {"read", "card0-DP-1", "card0-HDMI-A-1"},
        {"read", "../../../etc/passwd"},
        {"read", "card0-HDMI-A-1/../card0-DP-1"},
        {"read", "card0"},
        {"timing"},
        {"timing", "cvt"},
        {"timing", "vga", "640x480@60"},
        {"timing", "dmt", "0x52", "--interlaced"},
        {"timing", "cvt", "1920x1080@60", "--yaml"},
        {"timing", "cvt", "1920x1080@60", "--json", "--json"},
        // Options that take one value, or none, given twice.
        {"export", "--format", "hex", "--format", "bin", office},
        {"export", "--format", "hex", office, "--output", "a.hex", "--output", "b.hex"},
        {"read", "card0-DP-1", "--output", "a.bin", "--output", "b.bin"},
        {"diff", "--json", "--json", office, office},
        {"--version", "extra"},
    };
    // Gives the read and list cases a tree in which card0-DP-1 and card0-HDMI-A-1 exist, so their
    // status 2 cannot be put down to an absent connector.
    const SysfsRoot root(FAKE_ROOT);
    for (const auto& args : cases) {
        const CommandResult r = run_cli(args);
        EXPECT_EQ(r.exit_code, 2) << ::testing::PrintToString(args);
        EXPECT_THAT(r.err, HasSubstr(USAGE_LINE)) << ::testing::PrintToString(args);
        EXPECT_EQ(r.out, "");
    }
}

TEST_F(CliTools, DiffExitsAsDiffDoes) {
    const std::string office = sample("office27-dp.bin");
    const std::string missing = (dir_ / "missing.bin").string();
    struct Case {
        std::vector<std::string> files;
        int exit_code;
        std::string err;
    };
    // Status 0 means equal bytes, 1 a difference, 2 trouble. The pair of two bad files expects two
    // messages, so the second file is tried even though the first failed. /dev/zero has no end, so
    // its load must stop at the size limit while reading.
    const std::vector<Case> cases = {
        {{office, office}, 0, ""},
        {{office, sample("office27-dp.xml")}, 0, ""},  // same bytes, other form
        {{office, sample("tv-4block.bin")}, 1, ""},
        {{office, missing}, 2, missing + ": Error reading file: No such file or directory\n"},
        {{dir_.string(), file("bad.txt", Bytes{'0', '0', ':'})},
         2,
         dir_.string() + ": Error reading file: Is a directory\n" + (dir_ / "bad.txt").string() +
             ": Invalid hex data. Only hex characters (0-9, A-F) are accepted.\n"},
        {{"/dev/zero", office}, 2, "/dev/zero: Error reading file: File is larger than 64 MiB\n"},
    };
    for (const Case& c : cases) {
        const CommandResult r = run_cli({"diff", c.files[0], c.files[1]});
        EXPECT_EQ(r.exit_code, c.exit_code) << c.files[1];
        EXPECT_EQ(r.err, c.err);
        // Only a found difference prints something: equal files and failed loads both leave
        // standard output empty.
        EXPECT_EQ(r.out.empty(), c.exit_code != 1) << r.out;
    }
}

TEST_F(CliTools, DiffPrintsOneLinePerDifferenceInByteOrder) {
    const CommandResult r = run_cli({"diff", sample("office27-dp.bin"), changed_office()});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_THAT(lines_of(r.out),
                ::testing::ElementsAre(
                    "changed [0x005A-0x006B] EDID Base Block > Descriptor Blocks > Monitor Name: "
                    "OFFICE 27 -> OFFICE\\x1B28",
                    "changed [0x007F-0x007F] EDID Base Block > Checksum: 0x0B (Valid) -> 0x0F (Valid)",
                    "bytes [0x0093-0x0093] CTA-861 Extension Block > Data Blocks > Speaker Allocation Data Block: "
                    "00 -> 10",
                    "changed [0x00FF-0x00FF] CTA-861 Extension Block > Checksum: 0xC5 (Valid) -> 0xC5 (INVALID)",
                    "bytes [0x0100-0x010F]: only in B"));

    // Nodes only one file has; the tree below them is not repeated.
    Bytes base_only = read_bytes(sample("office27-dp.bin"));
    base_only.resize(128);
    put(base_only, 126, {0});
    const CommandResult lone = run_cli({"diff", sample("office27-dp.bin"), file("base.bin", base_only)});
    EXPECT_EQ(lone.exit_code, 1);
    EXPECT_THAT(
        lines_of(lone.out),
        ::testing::ElementsAre("changed [0x007E-0x007E] EDID Base Block > Extension Block Count: 1 -> 0",
                               "changed [0x007F-0x007F] EDID Base Block > Checksum: 0x0B (Valid) -> 0x0C (Valid)",
                               "only in A [0x0080-0x00FF] CTA-861 Extension Block"));

    // Behind the blocks: changes close together in one run, and past the
    // listed runs one line that counts the rest.
    Bytes tail_a = read_bytes(sample("office27-dp.bin")), tail_b = tail_a;
    tail_a.resize(256 + 100 * 100, 0x00);
    tail_b.resize(tail_a.size(), 0x00);
    for (std::size_t i = 256; i < 256 + 20; i += 2) tail_b[i] = 0x01;
    for (std::size_t i = 512; i < tail_b.size(); i += 100) tail_b[i] = 0x01;
    const std::vector<std::string> tail =
        lines_of(run_cli({"diff", file("tail-a.bin", tail_a), file("tail-b.bin", tail_b)}).out);
    ASSERT_EQ(tail.size(), 65u);
    EXPECT_EQ(tail[0], "bytes [0x0100-0x0112]: 10 of 19 bytes differ");
    EXPECT_EQ(tail[1], "bytes [0x0200-0x0200]: 00 -> 01");
    EXPECT_EQ(tail[64], "bytes [0x1A9C-0x27E4]: 35 more changed byte(s) in 35 more run(s), not listed");
}

// A data block deleted from a real EDID: the one line for it, the DTD
// offset and the checksum; the blocks and timing that moved down are no
// difference, and --json names them.
TEST_F(CliTools, DiffOfADeletedDataBlockListsItOnce) {
    const std::string original = (corpus_dir() / "049.bin").string(), out = file("deleted.bin", Bytes{});
    const std::string block = "CTA-861 Extension Block > Data Blocks > YCbCr 4:2:0 Video Data Block";
    ASSERT_EQ(run_cli({"set", original, "--delete-data-block", block, "--output", out}).exit_code, 0);
    const CommandResult r = run_cli({"diff", original, out});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    EXPECT_EQ(lines_of(r.out),
              (std::vector<std::string>{
                  "changed [0x0082-0x0082] CTA-861 Extension Block > DTD Offset: 99 -> 95",
                  "only in A [0x00C3-0x00C6] " + block + ": YCbCr 4:2:0 Video Data Block",
                  "changed [0x00FF-0x00FF] CTA-861 Extension Block > Checksum: 0x65 (Valid) -> 0x45 (Valid)"}));
    const Json moved = Json::parse(run_cli({"diff", "--json", original, out}).out)["moved"];
    ASSERT_FALSE(moved.empty());
    EXPECT_EQ(moved[0], Json::parse(R"({"path":"CTA-861 Extension Block > Data Blocks > Colorimetry Data Block",)"
                                    R"("a_offset":199,"b_offset":195,"length":4})"));
}

TEST_F(CliTools, DiffJsonHoldsEachKindInItsArray) {
    const std::string office = sample("office27-dp.bin"), changed = changed_office();
    const CommandResult r = run_cli({"diff", "--json", office, changed});
    EXPECT_EQ(r.exit_code, 1) << r.err;
    const Json d = Json::parse(r.out);
    std::vector<std::string> keys;
    for (const auto& [k, v] : d.items()) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"a", "b", "equal", "changed", "only_in_a", "only_in_b", "moved", "bytes",
                                              "more_bytes"}));
    EXPECT_EQ(d["a"], office);
    EXPECT_EQ(d["b"], changed);
    EXPECT_EQ(d["equal"], false);
    ASSERT_EQ(d["changed"].size(), 3u);
    EXPECT_EQ(d["changed"][0], Json::parse(R"({"path":"EDID Base Block > Descriptor Blocks > Monitor Name",)"
                                           R"("old":"OFFICE 27","new":"OFFICE\u001b28","a_offset":90,"a_length":18,)"
                                           R"("b_offset":90,"b_length":18})"));
    EXPECT_EQ(d["bytes"],
              Json::parse(R"([{"offset":147,"length":1,"differing":1,)"
                          R"("field":"CTA-861 Extension Block > Data Blocks > Speaker Allocation Data Block",)"
                          R"("a":"00","b":"10"},)"
                          R"({"offset":256,"length":16,"differing":16,"field":null,"a":"",)"
                          R"("b":"EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE EE"}])"));

    const CommandResult same = run_cli({"diff", "--json", office, office});
    EXPECT_EQ(same.exit_code, 0);
    EXPECT_EQ(Json::parse(same.out),
              Json::parse(R"({"a":")" + office + R"(","b":")" + office +
                          R"(","equal":true,"changed":[],"only_in_a":[],"only_in_b":[],"moved":[],"bytes":[],)"
                          R"("more_bytes":null})"));

    Bytes tv_base = read_bytes(sample("tv-4block.bin"));
    tv_base.resize(128);
    const CommandResult lone = run_cli({"diff", "--json", file("tv-base.bin", tv_base), sample("tv-4block.bin")});
    const Json only_b = Json::parse(lone.out)["only_in_b"];
    ASSERT_EQ(only_b.size(), 3u);
    EXPECT_EQ(only_b[2],
              Json::parse(R"({"path":"CTA-861 Extension Block [3]","display":"","offset":384,"length":128})"));
}

TEST_F(CliTools, ExportedFormsLoadBackToTheSameBytes) {
    const std::string tv = sample("tv-4block.bin");
    for (const auto& [format, extension] :
         {std::pair{"hex", ".txt"}, std::pair{"xml", ".xml"}, std::pair{"bin", ".bin"}}) {
        SCOPED_TRACE(format);
        const CommandResult printed = run_cli({"export", "--format", format, tv});
        ASSERT_EQ(printed.exit_code, 0) << printed.err;
        // Saved under the extension that belongs to the format, so that the form can be loaded
        // again; a diff status of 0 then proves that the bytes survived the round trip.
        const std::string printed_file =
            file(std::string("printed") + extension, Bytes(printed.out.begin(), printed.out.end()));
        EXPECT_EQ(run_cli({"diff", tv, printed_file}).exit_code, 0);

        const std::string saved = (dir_ / (std::string("saved") + extension)).string();
        const CommandResult to_file = run_cli({"export", "--format", format, tv, "--output", saved});
        EXPECT_EQ(to_file.exit_code, 0) << to_file.err;
        EXPECT_EQ(to_file.out, "");
        // The saved file must match the printed form to the last byte, final newline included, so
        // redirecting output and --output are interchangeable.
        EXPECT_EQ(as_text(read_bytes(saved)), printed.out);
    }
    // The C form is checked by its first lines only and not loaded back. This call also covers the
    // --format=VALUE spelling; the loop above uses two arguments.
    const CommandResult c = run_cli({"export", "--format=c", tv});
    EXPECT_EQ(c.exit_code, 0);
    EXPECT_EQ(lines_of(c.out)[0], "/* 512 bytes */");
    EXPECT_EQ(lines_of(c.out)[1], "static const unsigned char edid[512] = {");
}

TEST_F(CliTools, ExportReportsFilesItCannotLoadOrSave) {
    const std::string missing = (dir_ / "missing.bin").string();
    const CommandResult load = run_cli({"export", "--format", "hex", missing});
    // A file that cannot be loaded gives 1 here, whereas diff gives 2 because it uses 1 for a
    // difference.
    EXPECT_EQ(load.exit_code, 1);
    EXPECT_EQ(load.err, missing + ": Error reading file: No such file or directory\n");

    const std::string nowhere = (dir_ / "no-folder" / "out.txt").string();
    const CommandResult save = run_cli({"export", "--format", "hex", sample("office27-dp.bin"), "--output", nowhere});
    EXPECT_EQ(save.exit_code, 1);
    EXPECT_EQ(save.err, nowhere + ": Error saving file: No such file or directory\n");
    // A failed save does not fall back to printing the text, so a script cannot take it for a
    // success.
    EXPECT_EQ(save.out, "");
}

TEST_F(CliTools, ListShowsEveryConnectorOfTheTree) {
    const SysfsRoot root(FAKE_ROOT);
    const CommandResult r = run_cli({"list"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const std::string sep = "  \u2022  ";
    // Names are padded to the longest, card0-HDMI-A-1, and byte counts are aligned to the right,
    // as "  0" under "256". A connector without an EDID has no summary, and its line ends without
    // trailing blanks.
    EXPECT_THAT(lines_of(r.out),
                ::testing::ElementsAre("card0-DP-1      disconnected  disabled    0 bytes",
                                       "card0-HDMI-A-1  connected     enabled   256 bytes  OFFICE 27" + sep +
                                           "by ABC (0x1234 (4660))" + sep + "2560x1440p @ 60.0 Hz" + sep +
                                           "Digital, 8 bits per color, DisplayPort" + sep + "60 cm x 34 cm" + sep +
                                           "Mfr. 2021" + sep + "EDID 1.4" + sep + "+ CTA-861"));
}

TEST_F(CliTools, ListJsonHoldsTheTextsColumns) {
    const SysfsRoot root(FAKE_ROOT);
    const CommandResult r = run_cli({"list", "--json"});
    EXPECT_EQ(r.exit_code, 0) << r.err;
    const Json list = Json::parse(r.out);
    EXPECT_EQ(r.out, list.dump(2) + "\n");
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[0], Json::parse(R"({"name":"card0-DP-1","status":"disconnected","enabled":"disabled",)"
                                   R"("bytes":0,"summary":""})"));
    EXPECT_EQ(list[1]["name"], "card0-HDMI-A-1");
    EXPECT_EQ(list[1]["bytes"], 256);
    EXPECT_EQ(list[1]["summary"], describe_edid(*find_connector(FAKE_ROOT, "card0-HDMI-A-1")));

    // Attributes that cannot be read are null, where the text shows "?".
    fs::create_directories(dir_ / "bare/sys/class/drm/card1-VGA-1");
    const SysfsRoot bare((dir_ / "bare/sys").string());
    EXPECT_EQ(Json::parse(run_cli({"list", "--json"}).out),
              Json::parse(R"([{"name":"card1-VGA-1","status":null,"enabled":null,"bytes":0,)"
                          R"j("summary":"(EDID unreadable: No such file or directory)"}])j"));
}

TEST_F(CliTools, ReadCopiesTheConnectorsEdid) {
    const SysfsRoot root(FAKE_ROOT);
    const Bytes office = read_bytes(sample("office27-dp.bin"));
    const CommandResult printed = run_cli({"read", "card0-HDMI-A-1"});
    EXPECT_EQ(printed.exit_code, 0) << printed.err;
    EXPECT_EQ(printed.out, as_text(office));

    const std::string saved = (dir_ / "monitor.bin").string();
    // The option stands before the connector here and after it below, so both orders are covered.
    const CommandResult to_file = run_cli({"read", "--output", saved, "card0-HDMI-A-1"});
    EXPECT_EQ(to_file.exit_code, 0) << to_file.err;
    EXPECT_EQ(read_bytes(saved), office);

    // Without its card prefix, where one card has it; "-" is stdout.
    const CommandResult short_name = run_cli({"read", "HDMI-A-1", "--output", "-"});
    EXPECT_EQ(short_name.exit_code, 0) << short_name.err;
    EXPECT_EQ(short_name.out, as_text(office));
}

TEST_F(CliTools, ReadRefusesANameSeveralCardsHave) {
    for (const char* name : {"card0-HDMI-A-1", "card1-HDMI-A-1", "card1-DP-2"}) {
        fs::create_directories(dir_ / "sys/class/drm" / name);
        std::ofstream(dir_ / "sys/class/drm" / name / "status") << "connected\n";
        fs::copy_file(sample("office27-dp.bin"), dir_ / "sys/class/drm" / name / "edid");
    }
    const SysfsRoot root((dir_ / "sys").string());
    const CommandResult both = run_cli({"read", "HDMI-A-1"});
    EXPECT_EQ(both.exit_code, 2);
    EXPECT_EQ(both.err,
              "vantrel-cli: HDMI-A-1 names 2 connectors: card0-HDMI-A-1, card1-HDMI-A-1; give one of these names\n");
    EXPECT_EQ(both.out, "");
    EXPECT_EQ(run_cli({"read", "card1-HDMI-A-1"}).exit_code, 0);
    EXPECT_EQ(run_cli({"read", "DP-2"}).exit_code, 0);
    const CommandResult none = run_cli({"read", "DP-1"});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_THAT(none.err, HasSubstr("vantrel-cli: no connector DP-1 in "));
}

// Raw bytes would garble a terminal: refused before anything is read, with
// the ways round it; text forms and saved files go on as before.
TEST_F(CliTools, RawBytesAreNotWrittenToATerminal) {
    const SysfsRoot root(FAKE_ROOT);
    const std::string office = sample("office27-dp.bin");
    const std::string hint =
        "vantrel-cli: raw bytes are not written to a terminal: give --output FILE, or pipe them on (| xxd, | "
        "vantrel-cli dump -)\n";
    // Has run_cli connect the command's standard output to a terminal, the condition under test.
    const CommandStreams terminal{.terminal_output = true};
    // The absent connector and the missing file would have errors of their own. Getting the hint
    // instead shows that the terminal is checked before either is looked up. An explicit "--output
    // -" is treated like no --output.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"read", "card0-HDMI-A-1"},
             {"read", "card9-missing", "--output", "-"},
             {"export", "--format", "bin", office},
             {"export", "--format", "bin", (dir_ / "missing.bin").string(), "--output", "-"},
             {"set", office, "--byte", "0x10=1", "--output", "-"}}) {
        const CommandResult r = run_cli(args, terminal);
        EXPECT_EQ(r.exit_code, 2) << ::testing::PrintToString(args);
        EXPECT_EQ(r.err, hint);
        EXPECT_EQ(r.out, "");
    }
    const CommandResult hex = run_cli({"export", "--format", "hex", office}, terminal);
    EXPECT_EQ(hex.exit_code, 0) << hex.err;
    EXPECT_THAT(hex.out, HasSubstr("00 FF FF FF FF FF FF 00"));
    const std::string saved = (dir_ / "saved.bin").string();
    // The same terminal is attached, but the raw bytes go to the file, so there is nothing to
    // refuse.
    const CommandResult to_file = run_cli({"read", "HDMI-A-1", "--output", saved}, terminal);
    EXPECT_EQ(to_file.exit_code, 0) << to_file.err;
    EXPECT_EQ(read_bytes(saved), read_bytes(office));
}

// Raw bytes under a name File > Open reads as text or XML would be a file
// Vantrel refuses to open: every command that writes them refuses such an
// OUT before it reads anything, with the way to the text form, and writes
// nothing. Text forms go there as before.
TEST_F(CliTools, RawBytesAreNotSavedUnderANameReadAsText) {
    const SysfsRoot root(FAKE_ROOT);
    const std::string office = sample("office27-dp.bin");
    const std::string text = file("report.txt", read_bytes(sample("office27-dp.txt")));
    const auto out = [&](const char* name) { return (dir_ / name).string(); };
    const std::string why = "vantrel-cli: A save writes raw EDID bytes, and Vantrel reads a file named ";
    struct Case {
        std::vector<std::string> args;
        std::string message;
    };
    const Case cases[] = {
        {{"set", office, "--byte", "0x10=1", "--output", out("new.txt")},
         why +
             "\"new.txt\" as hex text: it could not open the saved file again. Give --output a .bin name, or write "
             "that text: --output - | vantrel-cli export --format hex - --output " +
             out("new.txt") + "\n"},
        {{"set", text, "--byte", "0x10=1", "--in-place"},
         why +
             "\"report.txt\" as hex text: it could not open the saved file again. Give --output a .bin name, or "
             "write that text: --output - | vantrel-cli export --format hex - --output " +
             text + "\n"},
        {{"set", "-", "--byte", "0x10=1", "--output", out("new.XML")}, why + "\"new.XML\" as XML: "},
        {{"export", "--format", "bin", office, "--output", out("x.txt")},
         why + "\"x.txt\" as hex text: it could not open the saved file again. Give OUT a .bin name, or write that "
               "text with --format hex.\n"},
        {{"export", "--format", "bin", out("missing.bin"), "--output", out("x.edid")},
         why + "\"x.edid\" as hex text: "},
        {{"read", "card0-HDMI-A-1", "--output", out("x.xml")},
         why +
             "\"x.xml\" as XML: it could not open the saved file again. Give OUT a .bin name, or pipe the bytes on: "
             "| vantrel-cli export --format xml - --output " +
             out("x.xml") + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.args));
        const CommandResult r = run_cli(c.args, {.input = as_text(read_bytes(office))});
        EXPECT_EQ(r.exit_code, 2);
        EXPECT_THAT(r.err, ::testing::StartsWith(c.message));
        EXPECT_EQ(r.out, "");
    }
    EXPECT_EQ(read_bytes(text), read_bytes(sample("office27-dp.txt")));
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(dir_)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"report.txt"});

    // The ways round: a .bin name, or the text form's export under the text name.
    EXPECT_EQ(run_cli({"set", text, "--byte", "0x10=1", "--output", out("new.bin")}).exit_code, 0);
    EXPECT_EQ(run_cli({"export", "--format", "hex", out("new.bin"), "--output", out("new.txt")}).exit_code, 0);
    EXPECT_EQ(run_cli({"export", "--format", "xml", office, "--output", out("x.xml")}).exit_code, 0);
    const CommandResult back = run_cli({"diff", out("new.bin"), out("new.txt")});
    EXPECT_EQ(back.exit_code, 0) << back.out << back.err;
}

TEST_F(CliTools, ReadAndListFailWithoutAnEdidOrConnector) {
    fs::create_directories(dir_ / "empty/sys/class/drm/card0");
    std::ofstream(dir_ / "empty/sys/class/drm/version") << "drm 1.1.0 20060810\n";
    const std::string drm = FAKE_ROOT + "/class/drm";
    struct Case {
        std::string root;
        std::vector<std::string> args;
        std::string err;
    };
    const std::vector<Case> cases = {
        {FAKE_ROOT, {"read", "card0-DP-1"}, "vantrel-cli: card0-DP-1 has no EDID (status: disconnected)\n"},
        {FAKE_ROOT,
         {"read", "card1-HDMI-A-1"},
         "vantrel-cli: no connector card1-HDMI-A-1 in " + drm + " (vantrel-cli list shows them)\n"},
        {(dir_ / "none/sys").string(),
         {"list"},
         "vantrel-cli: no display connectors in " + dir_.string() + "/none/sys/class/drm\n"},
        {(dir_ / "empty/sys").string(),
         {"list"},
         "vantrel-cli: no display connectors in " + dir_.string() + "/empty/sys/class/drm\n"},
        {(dir_ / "empty/sys").string(),
         {"read", "card0-HDMI-A-1"},
         "vantrel-cli: no display connectors in " + dir_.string() + "/empty/sys/class/drm\n"},
    };
    for (const Case& c : cases) {
        const SysfsRoot root(c.root);
        const CommandResult r = run_cli(c.args);
        EXPECT_EQ(r.exit_code, 1) << ::testing::PrintToString(c.args);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(r.out, "");
    }
}

}  // namespace

namespace {

// ---- timing

TEST_F(CliTools, TimingNamesEveryNumberAndTheDescriptor) {
    const CommandResult r = run_cli({"timing", "cvt-rb2", "2560x1080@75"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out,
              "method: cvt-rb2\n"
              "name: CVT reduced blanking v2 2560x1080@75\n"
              "summary: 2560x1080p @ 75.00 Hz\n"
              "pixel_clock_mhz: 221.562\n"
              "h_active: 2560\n"
              "h_front_porch: 8\n"
              "h_sync_width: 32\n"
              "h_back_porch: 40\n"
              "h_blank: 80\n"
              "h_total: 2640\n"
              "h_sync_polarity: +\n"
              "v_active: 1080\n"
              "v_front_porch: 25\n"
              "v_sync_width: 8\n"
              "v_back_porch: 6\n"
              "v_blank: 39\n"
              "v_total: 1119\n"
              "v_sync_polarity: -\n"
              "interlaced: no\n"
              "h_rate_khz: 83.925\n"
              "v_rate_hz: 75.000\n"
              "descriptor: 8C 56 00 50 A0 38 27 40 08 20 98 04 00 00 00 00 00 1A\n");

    // --interlaced and the "i" after the height ask for the same frame, the
    // rate of its fields as every timing shows it.
    const CommandResult flag = run_cli({"timing", "gtf", "1920x1080@60", "--interlaced"});
    const CommandResult letter = run_cli({"timing", "gtf", "1920x1080i@60"});
    ASSERT_EQ(flag.exit_code, 0) << flag.err;
    EXPECT_THAT(flag.out, HasSubstr("interlaced: yes\nh_rate_khz: 33.570\nv_rate_hz: 60.000\n"));
    EXPECT_EQ(flag.out.substr(flag.out.find("summary")), letter.out.substr(letter.out.find("summary")));
}

TEST_F(CliTools, TimingJsonHoldsTheSameMembers) {
    const CommandResult r = run_cli({"timing", "vic", "5", "--json"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["method"], "vic");
    EXPECT_EQ(j["name"], "VIC 5: 1920x1080i @ 59.94/60 Hz 16:9");
    EXPECT_EQ(j["pixel_clock_mhz"], 74.25);
    // Vertical numbers of an interlaced mode are per field: 540 is half of 1080.
    EXPECT_EQ(j["v_active"], 540);
    EXPECT_EQ(j["v_blank"], 22);
    EXPECT_EQ(j["interlaced"], true);
    EXPECT_EQ(j["h_sync_polarity"], "+");
    // 01 1D is 0x1D01 = 7425 steps of 10 kHz, the 74.25 MHz above. The top bit of the last byte,
    // 9E, marks the mode as interlaced.
    EXPECT_EQ(j["descriptor"], "01 1D 80 18 71 1C 16 20 58 2C 25 00 00 00 00 00 00 9E");
    // The text form names the same members in the same order.
    const CommandResult text = run_cli({"timing", "vic", "5"});
    std::vector<std::string> names;
    // Takes the text before the first colon of each line, then moves past the next newline. The
    // output has to end in a newline: without one, find returns npos, adding 1 wraps to 0 and the
    // loop starts over.
    for (std::size_t at = 0; at < text.out.size(); at = text.out.find('\n', at) + 1)
        names.push_back(text.out.substr(at, text.out.find(':', at) - at));
    std::vector<std::string> keys;
    for (const auto& item : j.items()) keys.push_back(item.key());
    EXPECT_EQ(names, keys);

    const Json dmt = Json::parse(run_cli({"timing", "dmt", "0x52", "--json"}).out);
    EXPECT_EQ(dmt["descriptor"], "02 3A 80 18 71 38 2D 40 58 2C 45 00 00 00 00 00 00 1E");
    // 82 is 0x52 in decimal, so both spellings must give the same object, name included.
    EXPECT_EQ(Json::parse(run_cli({"timing", "dmt", "82", "--json"}).out), dmt);
    EXPECT_EQ(Json::parse(run_cli({"timing", "hdmi-vic", "1", "--json"}).out)["pixel_clock_mhz"], 297.0);
}

TEST_F(CliTools, TimingThatFitsNoDescriptorIsPrintedAndRefused) {
    const CommandResult r = run_cli({"timing", "vic", "117", "--json"});
    EXPECT_EQ(r.exit_code, 1);
    const Json j = Json::parse(r.out);
    EXPECT_EQ(j["pixel_clock_mhz"], 1188.0);
    EXPECT_TRUE(j["descriptor"].is_null());
    EXPECT_EQ(j["descriptor_refused"],
              "pixel clock 1188.00 MHz does not fit a detailed timing descriptor (0.01 to 655.35 MHz)");
    EXPECT_THAT(r.err, HasSubstr("no detailed timing descriptor: pixel clock 1188.00 MHz"));

    const CommandResult wide = run_cli({"timing", "dmt", "0x57"});
    EXPECT_EQ(wide.exit_code, 1);
    EXPECT_THAT(wide.out, HasSubstr("descriptor: none\n"));
    EXPECT_THAT(wide.err, HasSubstr("horizontal active 4096 does not fit"));

    for (const auto& [args, message] : std::vector<std::pair<std::vector<std::string>, std::string>>{
             {{"timing", "dmt", "0x59"}, "DMT ID 0x59 (89) is no DMT mode"},
             {{"timing", "vic", "0"}, "VIC 0 is no CTA-861 video code"},
             {{"timing", "cvt", "1920x1080"}, "is no WIDTHxHEIGHT@HZ"},
             {{"timing", "cvt-rb2", "1920x1080@30", "--interlaced"}, "has no interlaced timings"},
             {{"timing", "cvt", "1920x1080@5000"}, "too high a rate"},
             // An odd interlaced height gave another height under the name of this one.
             {{"timing", "gtf", "1920x1081i@30"},
              "GTF: an interlaced frame is two fields of equal lines, so its height must be even: 1080 or 1082, not "
              "1081"},
             {{"timing", "cvt", "1920x1081i@30"}, "CVT: an interlaced frame"},
             {{"timing", "cvt-rb", "1920x1081@30", "--interlaced"}, "its height must be even"}}) {
        const CommandResult bad = run_cli(args);
        EXPECT_EQ(bad.exit_code, 1) << message;
        EXPECT_EQ(bad.out, "");
        EXPECT_THAT(bad.err, HasSubstr(message));
    }
}

}  // namespace
