// Hostile input end to end: files that are empty, too short, not files,
// unreadable, not UTF-8 or huge go through the load path that File > Open and
// vantrel-cli share, each ending in the program's own message or a document;
// saves that cannot be written leave the old file alone; and every real EDID
// takes each editable field's own display text back without harm.

#include <fcntl.h>
#include <fmt/format.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "base/text_rules.h"
#include "document/edid_document.h"
#include "io/file_io.h"
#include "io/input_rules.h"
#include "test_support.h"

using namespace vantrel;
using namespace vantrel::testing;
namespace fs = std::filesystem;

namespace {

const std::string READ_ERROR = "Error reading file:\n";
const std::string BAD_BYTE_REPLACED =
    "Invalid hex byte: '\xEF\xBF\xBD'\nEach byte should be 1-2 hex characters (0-FF).";

void write(const fs::path& p, std::string_view content) {
    std::ofstream(p, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
}
void write(const fs::path& p, const Bytes& content) {
    write(p, std::string_view(reinterpret_cast<const char*>(content.data()), content.size()));
}

// "00 FF ..." lines of 16 bytes, as a dump tool writes them.
std::string dump_lines(const Bytes& b) {
    std::string s;
    s.reserve(b.size() * 3);
    for (std::size_t i = 0; i < b.size(); ++i) s += fmt::format("{:02X}{}", b[i], i % 16 == 15 ? '\n' : ' ');
    return s;
}

// A base block announcing `extensions`, followed by CTA blocks until `size` bytes.
Bytes big_edid(std::size_t size, std::uint8_t extensions) {
    Bytes b = make_base_block();
    b[126] = extensions;
    fix_checksum(b, 0);
    const Bytes cta = make_cta_block(4);
    b.reserve(size);
    while (b.size() < size)
        b.insert(b.end(), cta.begin(),
                 cta.begin() + static_cast<std::ptrdiff_t>(std::min<std::size_t>(128, size - b.size())));
    return b;
}

// The load path of File > Open and vantrel-cli: the program's message, or the document.
using Outcome = std::variant<std::string, EdidData>;
Outcome open_path(const std::string& path) {
    InputResult input = open_edid_file(path, ReadFrom::regular_files);
    if (const auto* refused = std::get_if<InputError>(&input)) return refused->message;
    return load_edid_document(std::make_shared<Bytes>(std::move(std::get<Bytes>(input))));
}

CommandResult cli_dump(const std::string& path) {
    return run_command({VANTREL_CLI_PATH, "dump", path});
}

// vantrel-cli run in a child that has lost root's permission override for
// good (dropped from the bounding set before exec); exit code 125 when it
// could not be dropped.
CommandResult cli_dump_without_override(const std::string& path, const fs::path& dir) {
    const std::string out = (dir / "cli.out").string(), err = (dir / "cli.err").string();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::geteuid() == 0 && (::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0) != 0 ||
                                 ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0) != 0))
            ::_exit(125);
        const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (o < 0 || e < 0 || ::dup2(o, 1) < 0 || ::dup2(e, 2) < 0) ::_exit(126);
        const char* argv[] = {VANTREL_CLI_PATH, "dump", path.c_str(), nullptr};
        ::execv(argv[0], const_cast<char* const*>(argv));
        ::_exit(127);
    }
    CommandResult r;
    int status = 0;
    while (pid > 0 && ::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    if (pid > 0 && WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    const Bytes o = read_bytes(out), e = read_bytes(err);
    r.out.assign(o.begin(), o.end());
    r.err.assign(e.begin(), e.end());
    return r;
}

class HostileTemp : public ::testing::Test {
protected:
    TempDir temp_{"vantrel-hostile"};
    const fs::path& dir_ = temp_.path();
};

// ---------------------------------------------------------------- hostile files

struct HostileFile {
    const char* label;
    const char* name;
    std::function<void(const fs::path&)> make;  // writes the file; none for a path that does not exist
    std::string message;                        // the refusal; empty when the file loads
    std::size_t loaded_bytes = 0;               // the document's length when it loads
    std::size_t extensions = 0;                 // extension trees parsed when it loads
};

void PrintTo(const HostileFile& c, std::ostream* os) {
    *os << c.label;
}

const Bytes EDID = make_edid({make_cta_block(4)});

std::vector<HostileFile> hostile_files() {
    return {
        {"Empty", "empty.bin", [](const fs::path& p) { write(p, ""); }, std::string(MSG_FILE_TOO_SMALL)},
        {"EmptyText", "empty.txt", [](const fs::path& p) { write(p, ""); }, std::string(MSG_FILE_TOO_SMALL)},
        {"EmptyXml", "empty.xml", [](const fs::path& p) { write(p, ""); }, std::string(MSG_NO_XML_BLOCKS)},
        {"Bytes127", "short.bin", [](const fs::path& p) { write(p, Bytes(EDID.begin(), EDID.begin() + 127)); },
         std::string(MSG_FILE_TOO_SMALL)},
        {"Directory", "folder.bin", [](const fs::path& p) { fs::create_directory(p); }, READ_ERROR + "Is a directory"},
        {"Missing", "gone.bin", nullptr, READ_ERROR + "No such file or directory"},
        // Not one ASCII hex digit: a binary dump under a text name, and it loads as
        // such (byte 126 is FE, and one announced block is present in full).
        {"InvalidUtf8WithoutHexDigits", "garbage.txt",
         [](const fs::path& p) {
             Bytes b(300);
             for (std::size_t i = 0; i < b.size(); ++i) b[i] = static_cast<std::uint8_t>(0x80 + i % 0x80);
             write(p, b);
         },
         "", 300, 1},
        // Broken UTF-8 around the dump lines is dropped with the other prose.
        {"InvalidUtf8AroundADump", "mixed.txt",
         [](const fs::path& p) { write(p, "\xFF\xFE report \xC3\x28\n" + dump_lines(EDID) + "\xE2\x82 end\n"); }, "",
         256, 1},
        // Inside comma-separated hex it reads as U+FFFD, which the message quotes as valid UTF-8.
        {"InvalidUtf8InTheHex", "broken.txt",
         [](const fs::path& p) {
             std::string text = "00, FF, \xC3";
             for (std::uint8_t b : EDID) text += fmt::format(", {:02X}", b);
             write(p, text);
         },
         BAD_BYTE_REPLACED},
        // 26 dumps of 128 KiB: 10.2 MB of text.
        {"TenMegabytesOfHex", "big.txt",
         [](const fs::path& p) {
             std::string text = "EDID dump\n";
             const std::string lines = dump_lines(big_edid(128 * 1024, 3));
             for (int i = 0; i < 26; ++i) text += lines;
             write(p, text);
         },
         "", 128 * 1024 * 26, 3},
        {"HundredThousandXmlBlocks", "many.xml",
         [](const fs::path& p) {
             std::string xml = "<?xml version=\"1.0\"?>\n<EDID>\n";
             const std::string hex = dump_lines(EDID);
             std::string digits;
             for (char c : hex)
                 if (c != ' ' && c != '\n') digits += c;
             for (int i = 0; i < 100'000; ++i)
                 xml += fmt::format("<BLOCK{}>{}</BLOCK{}>\n", i,
                                    digits.substr(static_cast<std::size_t>(i % 2) * 256, 256), i);
             write(p, xml + "</EDID>\n");
         },
         "", 12'800'000, 1},
        {"UnclosedXmlBlocks", "unclosed.xml",
         [](const fs::path& p) {
             std::string xml;
             for (int i = 0; i < 100'000; ++i) xml += fmt::format("<BLOCK{}>00FF00FF<BLOCK{}>", i, i);
             write(p, xml);
         },
         std::string(MSG_NO_XML_BLOCKS)},
        // 255 announced blocks, all present; the rest trails behind them.
        {"FiftyMegabytes", "huge.bin", [](const fs::path& p) { write(p, big_edid(50'000'000, 255)); }, "", 50'000'000,
         255},
    };
}

class HostileFiles : public HostileTemp, public ::testing::WithParamInterface<HostileFile> {};

TEST_P(HostileFiles, EndInTheProgramsMessageOrADocument) {
    const HostileFile& c = GetParam();
    const fs::path path = dir_ / c.name;
    if (c.make) c.make(path);

    const Outcome outcome = open_path(path.string());
    const CommandResult cli = cli_dump(path.string());
    // Every command that loads a file loads it the same way: the same refusal, or a result.
    const std::string out = (dir_ / "out.bin").string();
    const std::vector<std::vector<std::string>> commands = {
        {"check", path.string()},
        {"diff", path.string(), path.string()},
        {"export", "--format", "hex", path.string()},
        {"set", path.string(), "--byte", "0x10=01", "--output", out},
    };
    if (!c.message.empty()) {
        ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
        EXPECT_EQ(std::get<std::string>(outcome), c.message);
        EXPECT_EQ(cli.exit_code, 1);
        // The window's message, on one line.
        const std::string line = path.string() + ": " + one_line(c.message);
        EXPECT_EQ(cli.err, line + "\n");
        EXPECT_EQ(cli.out, "");
        for (const auto& command : commands) {
            const CommandResult r = run_cli(command);
            EXPECT_EQ(r.exit_code, command[0] == "diff" ? 2 : 1) << command[0];
            EXPECT_EQ(r.err.substr(0, r.err.find('\n')), line) << command[0];
            EXPECT_FALSE(fs::exists(out)) << command[0];
        }
        return;
    }
    for (const auto& command : commands) {
        const CommandResult r = run_cli(command);
        EXPECT_TRUE(r.exit_code == 0 || (command[0] == "check" && r.exit_code == 1)) << command[0] << r.err;
    }
    EXPECT_TRUE(fs::exists(out));
    ASSERT_TRUE(std::holds_alternative<EdidData>(outcome)) << std::get<std::string>(outcome);
    const EdidData& doc = std::get<EdidData>(outcome);
    EXPECT_EQ(doc.raw->size(), c.loaded_bytes);
    EXPECT_EQ(doc.extension_blocks.size(), c.extensions);
    EXPECT_FALSE(build_summary(*doc.base_block, doc.extension_blocks).empty());
    EXPECT_EQ(cli.exit_code, 0) << cli.err;
    EXPECT_EQ(cli.err, "");
    EXPECT_NE(cli.out.find(fmt::format("{} bytes, ", c.loaded_bytes)), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(Hostile, HostileFiles, ::testing::ValuesIn(hostile_files()),
                         [](const auto& param_info) { return std::string(param_info.param.label); });

TEST_F(HostileTemp, UnreadableFileIsRefusedWithTheSystemsReason) {
    const fs::path path = dir_ / "locked.bin";
    write(path, EDID);
    fs::permissions(path, fs::perms::none);
    {
        WithoutPermissionOverride no_override;
        if (!no_override.active()) GTEST_SKIP() << "root's permission override could not be dropped";
        const Outcome outcome = open_path(path.string());
        ASSERT_TRUE(std::holds_alternative<std::string>(outcome));
        EXPECT_EQ(std::get<std::string>(outcome), READ_ERROR + "Permission denied");
    }
    const CommandResult cli = cli_dump_without_override(path.string(), dir_);
    if (cli.exit_code == 125) GTEST_SKIP() << "root's permission override could not be dropped for vantrel-cli";
    EXPECT_EQ(cli.exit_code, 1);
    EXPECT_EQ(cli.err, path.string() + ": Error reading file: Permission denied\n");
}

// The window takes regular files only, without blocking on a FIFO or
// reading a device; vantrel-cli reads pipes too, within the same bound.
TEST_F(HostileTemp, SpecialFilesEndInTheProgramsMessage) {
    const fs::path fifo = dir_ / "fifo.bin";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const auto& [path, what] :
         {std::pair{fifo.string(), "a FIFO (named pipe)"}, std::pair{std::string("/dev/zero"), "a character device"}}) {
        const Outcome outcome = open_path(path);
        ASSERT_TRUE(std::holds_alternative<std::string>(outcome)) << path;
        EXPECT_EQ(std::get<std::string>(outcome), READ_ERROR + "Not a regular file: " + what);
    }
    const CommandResult endless = cli_dump("/dev/zero");
    EXPECT_EQ(endless.exit_code, 1);
    EXPECT_EQ(endless.err, "/dev/zero: Error reading file: File is larger than 64 MiB\n");

    const fs::path edid = dir_ / "edid.bin";
    write(edid, EDID);
    const CommandResult piped =
        run_command({"/bin/sh", "-c", std::string(VANTREL_CLI_PATH) + " dump /dev/stdin < " + edid.string()});
    EXPECT_EQ(piped.exit_code, 0) << piped.err;
    EXPECT_NE(piped.out.find("256 bytes, 1 extension(s)"), std::string::npos);

    // Standard input ("-") within the same bound, whatever it is.
    const fs::path sparse = dir_ / "sparse.bin";
    write(sparse, EDID);
    fs::resize_file(sparse, MAX_READ_BYTES + 1);
    const std::string too_large = "-: Error reading file: File is larger than 64 MiB\n";
    for (const auto& [source, err] :
         {std::pair{std::string("/dev/zero"), too_large}, std::pair{sparse.string(), too_large},
          std::pair{dir_.string(), std::string("-: Error reading file: Is a directory\n")}}) {
        const CommandResult r =
            run_command({"/bin/sh", "-c", std::string(VANTREL_CLI_PATH) + " dump - < '" + source + "'"});
        EXPECT_EQ(r.exit_code, 1) << source;
        EXPECT_EQ(r.err, err);
        EXPECT_EQ(r.out, "");
    }
}

// An output that cannot be written is a failure in both forms, not a silent success.
TEST_F(HostileTemp, CliOutputThatCannotBeWrittenFails) {
    const fs::path edid = dir_ / "edid.bin";
    write(edid, EDID);
    for (const std::string& form : {std::string(" dump "), std::string(" dump --json ")}) {
        const std::string cli = std::string(VANTREL_CLI_PATH) + form + edid.string();
        const CommandResult full = run_command({"/bin/sh", "-c", cli + " >/dev/full"});
        EXPECT_EQ(full.exit_code, 1) << form;
        EXPECT_EQ(full.err, "vantrel-cli: could not write the output\n") << form;
        const CommandResult closed = run_command({"/bin/sh", "-c", cli + " >&-"});
        EXPECT_EQ(closed.exit_code, 1) << form;
    }
}

// A coverage build writes its counters at exit, where the limits below meet
// them too: they go to a folder of their own (cut files there spoil no other
// test's counters), SIGXFSZ is ignored from the start (save_file ignores it
// anyway), and gcov's complaints are left out of what the program said.
std::vector<std::string> under_limits(std::vector<std::string> command, [[maybe_unused]] const fs::path& scratch) {
#if defined(VANTREL_COVERAGE)
    command.insert(command.begin(),
                   {"/bin/sh", "-c", "trap '' XFSZ; GCOV_PREFIX=\"$0\" exec \"$@\"", scratch.string()});
#endif
    return command;
}
std::string said([[maybe_unused]] const std::string& err) {
#if defined(VANTREL_COVERAGE)
    std::string kept;
    for (std::size_t pos = 0; pos < err.size();) {
        const std::size_t end = std::min(err.find('\n', pos), err.size() - 1) + 1;
        const std::string_view line(err.data() + pos, end - pos);
        if (!line.starts_with("libgcov profiling error:") && !line.starts_with("profiling:")) kept += line;
        pos = end;
    }
    return kept;
#else
    return err;
#endif
}

// What the system stops ends in vantrel-cli's own message too: a file size
// limit that cuts a save in place short (a hard-linked file), where SIGXFSZ
// left one block edited and the other not, and memory that runs out while a
// file is read, where an uncaught exception ended the program.
TEST_F(HostileTemp, LimitsOfTheSystemEndInTheProgramsMessage) {
    const TempDir counters{"vantrel-gcov"};
    const fs::path target = dir_ / "t.bin";
    const Bytes three_blocks = make_edid({make_cta_block(4), make_cta_block(4)});
    write(target, three_blocks);
    fs::create_hard_link(target, dir_ / "link.bin");
    const CommandResult cut =
        run_command(under_limits({"/usr/bin/prlimit", "--fsize=300", VANTREL_CLI_PATH, "set", target.string(), "--byte",
                                  "0x10=0x2A", "--byte", "0x110=1", "--in-place"},
                                 counters.path()));
    EXPECT_EQ(cut.exit_code, 1);
    EXPECT_EQ(said(cut.err), target.string() + ": Error saving file: File too large\n");
    EXPECT_EQ(read_bytes(dir_ / "link.bin"), three_blocks);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2);

#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "AddressSanitizer needs more address space than the limit leaves";
#endif
    const fs::path big = dir_ / "big.bin";
    write(big, "");
    fs::resize_file(big, 50'000'000);
    const CommandResult starved = run_command(under_limits(
        {"/bin/sh", "-c", "ulimit -v 40000 && exec " + std::string(VANTREL_CLI_PATH) + " dump " + big.string()},
        counters.path()));
    EXPECT_EQ(starved.exit_code, 1);
    EXPECT_EQ(said(starved.err), "vantrel-cli: out of memory\n");
}

TEST_F(HostileTemp, SaveIntoAFolderThatTakesNoNewFile) {
    const fs::path folder = dir_ / "read-only";
    fs::create_directory(folder);
    const fs::path kept = folder / "keep.bin";
    write(kept, "old");
    auto reason = [&](const fs::path& target) -> std::string {
        try {
            save_file(target.string(), EDID);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "<saved>";
    };
    EXPECT_EQ(reason(dir_ / "no-such-folder" / "out.bin"), "No such file or directory");
    EXPECT_FALSE(fs::exists(dir_ / "no-such-folder"));

    fs::permissions(folder, fs::perms::owner_read | fs::perms::owner_exec);
    {
        WithoutPermissionOverride no_override;
        if (!no_override.active()) GTEST_SKIP() << "root's permission override could not be dropped";
        EXPECT_EQ(reason(folder / "new.bin"), "Permission denied");
        // A file the user may write is written in place, folder or not.
        EXPECT_EQ(reason(kept), "<saved>");
    }
    EXPECT_EQ(read_bytes(kept), EDID);
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// ---------------------------------------------------------------- the real corpus

void collect_editable(const EdidField& f, std::vector<const EdidField*>& out) {
    if (f.can_edit()) out.push_back(&f);
    for (const EdidField* c : f.children) collect_editable(*c, out);
}

std::vector<const EdidField*> editable_fields(const EdidData& doc) {
    std::vector<const EdidField*> out;
    collect_editable(*doc.base_block, out);
    for (const FieldPtr& e : doc.extension_blocks) collect_editable(*e, out);
    return out;
}

// Whether a field's encoder may refuse the field's own display text. These
// texts say more than the field's bytes in a form the encoder does not read:
// the week and the product code carry words and a second notation, "Not
// specified" stands for no value, a screen size given as an aspect ratio has
// no centimetres, and a text with bytes above 7F shows U+FFFD, which no
// descriptor byte can hold. A standard timing reads its own text back, but
// for the widths of a first byte 00 (reserved) and 01 (an unused slot's).
bool refusal_expected(NodeKind kind, std::string_view text) {
    switch (kind) {
        case NodeKind::manufacture_week:
        case NodeKind::product_code:
            return true;
        case NodeKind::standard_timing:
            return text.starts_with("248x") || text.starts_with("256x");
        case NodeKind::serial_number:
            return text == "Not specified";
        case NodeKind::screen_size:
            return text == "Not specified" || text.starts_with("Aspect ratio ");
        case NodeKind::monitor_name:
        case NodeKind::monitor_serial:
        case NodeKind::text_descriptor:
            return text.find("\uFFFD") != std::string_view::npos;
        default:
            return false;
    }
}

// Gives every editable field of every real EDID its own display text back, as
// a user who confirms an edit without changing it. The update either fails
// with the buffer untouched, where the text is one its encoder is known not
// to read, or writes only the field and its block's checksum and shows the
// same text again.
TEST(HostileCorpus, EveryEditableFieldTakesItsOwnDisplayTextBack) {
    std::size_t updates = 0, refusals = 0;
    for (const fs::path& path : corpus_files()) {
        SCOPED_TRACE(path.filename().string());
        const Bytes original = read_bytes(path);
        if (original.size() < 128) continue;
        const std::size_t count = editable_fields(load_edid_document(std::make_shared<Bytes>(original))).size();
        for (std::size_t k = 0; k < count; ++k) {
            auto raw = std::make_shared<Bytes>(original);
            EdidData doc = load_edid_document(raw);
            const EdidField& field = *editable_fields(doc)[k];
            const std::string text(field.display_value);
            const std::string where =
                fmt::format("'{}' at 0x{:04X}: '{}'", std::string_view(field.name), field.byte_offset, text);
            if (!doc.update_field(field, text)) {
                EXPECT_EQ(*raw, original) << where;
                EXPECT_TRUE(refusal_expected(field.kind, text)) << "refused " << where;
                ++refusals;
                continue;
            }
            ++updates;
            ASSERT_EQ(raw->size(), original.size()) << where;
            const std::size_t checksum = field.byte_offset / 128 * 128 + 127;
            for (std::size_t i = 0; i < raw->size(); ++i) {
                if ((*raw)[i] == original[i] || i == checksum) continue;
                EXPECT_TRUE(i >= field.byte_offset && i < field.byte_offset + field.byte_length)
                    << where << " changed byte " << i;
            }

            const EdidData after = load_edid_document(raw);
            // The same bytes give the same tree: the field is where it was, the k-th editable one.
            const std::vector<const EdidField*> fields = editable_fields(after);
            ASSERT_LT(k, fields.size()) << where << " went";
            const EdidField* again = fields[k];
            ASSERT_TRUE(again->kind == field.kind && again->byte_offset == field.byte_offset) << where << " went";
            EXPECT_EQ(again->display_value, field.display_value) << where;
        }
    }
    EXPECT_GT(updates, 1000u);
    EXPECT_GT(refusals, 0u);
}

}  // namespace
