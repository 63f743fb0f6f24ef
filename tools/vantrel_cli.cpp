// vantrel-cli: the headless companion of the window, on the same core. Each
// command loads files exactly as File > Open does.

#include <string>
#include <string_view>
#include <vector>

#include <fmt/format.h>

#include "cli_commands.h"
#include "cli_support.h"
#include "text_rules.h"
#include "vantrel_build.h"

namespace cli {

const std::string_view USAGE =
    "Usage: vantrel-cli dump [--json] FILE...\n"
    "       vantrel-cli --help | --version\n";

}  // namespace cli

namespace {

constexpr std::string_view HELP =
    "vantrel-cli - print the decoded fields of EDID files without the window.\n"
    "\n"
    "Usage:\n"
    "  vantrel-cli dump [--json] FILE...\n"
    "  vantrel-cli --help      (also -h, help)\n"
    "  vantrel-cli --version\n"
    "\n"
    "dump loads each FILE the way File > Open does, by its extension: .xml reads\n"
    "the hex in <BLOCKn> elements, .txt and .edid read a hex dump (alone or among\n"
    "other text), anything else is read as raw binary EDID bytes.\n"
    "\n"
    "For each file it prints the summary line, the size and base-block checksum\n"
    "status, and the field tree, one node per line, indented by depth:\n"
    "  name: decoded value  [0xFIRST-0xLAST]   (absolute byte range)\n"
    "With several files, a line \"== FILE ==\" comes before each one.\n"
    "\n"
    "Options:\n"
    "  --json     print one JSON array instead, an object per loaded file:\n"
    "             file, bytes, extension_count, checksum, summary, blocks\n"
    "             (each node: name, path, offset, length, display, description,\n"
    "             editable, value, children)\n"
    "  --help     show this text\n"
    "  --         end of options; later arguments are file names\n"
    "\n"
    "A file that cannot be loaded is reported on stderr as \"FILE: message\";\n"
    "the other files are still printed.\n"
    "\n"
    "Exit status: 0 when every file loaded, 1 when any failed, 2 for a usage error.\n";

struct Command {
    std::string_view name;
    int (*run)(const std::vector<std::string>&);
};
constexpr Command COMMANDS[] = {
    {"dump", cli::run_dump},
};

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) return cli::usage_error("no command given");
    if (args[0] == "--help" || args[0] == "-h" || args[0] == "help") {
        cli::write_out(stdout, HELP);
        return cli::finish_output(cli::EXIT_OK);
    }
    if (args[0] == "--version") {
        cli::write_out(stdout, fmt::format("vantrel-cli {}\n", VANTREL_VERSION));
        return cli::finish_output(cli::EXIT_OK);
    }
    for (const Command& command : COMMANDS) {
        if (args[0] != command.name) continue;
        args.erase(args.begin());
        for (const std::string& a : args) {
            if (a == "--") break;
            if (a == "--help" || a == "-h") {
                cli::write_out(stdout, HELP);
                return cli::finish_output(cli::EXIT_OK);
            }
        }
        return command.run(args);
    }
    return cli::usage_error(fmt::format("unknown command '{}'", vantrel::text::visible(args[0])));
}
