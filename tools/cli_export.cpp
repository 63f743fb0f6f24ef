// `vantrel-cli export`: a file's EDID bytes in another form, each text form
// one that File > Open (or the paste) reads back.

#include <fmt/format.h>

#include <string>
#include <vector>

#include "base/text_rules.h"
#include "cli_commands.h"
#include "cli_support.h"
#include "io/export_formats.h"

namespace cli {

int run_export(const std::vector<std::string>& args) {
    const std::optional<Args> parsed = parse_args(args, {{"--format", true}, {"--output", true}});
    if (!parsed) return EXIT_USAGE;
    const std::optional<std::string> format_name = parsed->value("--format");
    if (!format_name) return usage_error("export needs --format hex, c, xml or bin");
    const std::optional<vantrel::ExportFormat> format = vantrel::export_format_named(*format_name);
    if (!format)
        return usage_error(
            fmt::format("unknown format '{}' (hex, c, xml or bin)", vantrel::text::quoted_piece(*format_name)));
    if (parsed->operands.size() != 1) return usage_error("export needs exactly one FILE");
    const std::optional<std::string> output = parsed->value("--output");
    if (*format == vantrel::ExportFormat::binary &&
        (refuse_binary_to_terminal(output) || refuse_raw_save(output, [](std::string_view form, std::string_view) {
             return fmt::format("Give OUT a .bin name, or write that text with --format {}.", form);
         })))
        return EXIT_USAGE;

    const std::optional<vantrel::EdidData> doc = load_file(parsed->operands[0]);
    if (!doc) return finish_output(EXIT_FAILED);
    return write_output(output, vantrel::export_bytes(*format, *doc->raw));
}

}  // namespace cli
