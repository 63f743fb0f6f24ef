// `vantrel-cli check`: conformance findings against VESA E-EDID 1.3/1.4 and
// CTA-861, each tied to its bytes.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/text_rules.h"
#include "check/edid_check.h"
#include "cli_commands.h"
#include "cli_support.h"

namespace cli {

namespace {

using Json = nlohmann::ordered_json;

// ordered_json keeps insertion order, so the keys come out in the order set here. A finding tied
// to no first or last byte still carries both keys, as null.
Json finding_json(const vantrel::Finding& f) {
    Json out = Json::object();
    out["severity"] = std::string(vantrel::severity_name(f.severity));
    out["id"] = std::string(f.id);
    out["block"] = f.block;
    out["first"] = f.first ? Json(*f.first) : Json(nullptr);
    out["last"] = f.last ? Json(*f.last) : Json(nullptr);
    out["path"] = f.path;
    out["message"] = f.message;
    return out;
}

}  // namespace

int run_check(const std::vector<std::string>& args) {
    const std::optional<Args> parsed = parse_args(args, {{"--json", false}});
    if (!parsed) return EXIT_USAGE;
    const std::vector<std::string>& files = parsed->operands;
    if (files.empty()) return usage_error("check needs at least one FILE");
    if (!standard_input_once(files)) return EXIT_USAGE;
    const bool as_json = parsed->has("--json");

    // Raised by a file that does not load and by a finding of severity error. Findings of other
    // severities are printed but leave the exit status at EXIT_OK.
    bool any_error = false;
    JsonArrayWriter array;
    for (const std::string& path : files) {
        const std::optional<vantrel::EdidData> doc = load_file(path);
        if (!doc) {
            // The file gets no element in the JSON array, and the files after it are still
            // checked.
            any_error = true;
            continue;
        }
        const std::vector<vantrel::Finding> findings = vantrel::check_edid(*doc);
        for (const vantrel::Finding& f : findings) any_error = any_error || f.severity == vantrel::Severity::error;
        if (as_json) {
            Json list = Json::array();
            for (const vantrel::Finding& f : findings) list.push_back(finding_json(f));
            array.add({{"file", path}, {"findings", std::move(list)}});
        } else {
            std::string out;
            for (const vantrel::Finding& f : findings) {
                // visible() runs on the whole formatted line, path included; the line break is
                // added afterwards so that it stays outside the text visible() handles.
                out += vantrel::text::visible(vantrel::format_finding(path, f));
                out += '\n';
            }
            // A file without findings writes an empty string here, so it leaves no line, while in
            // JSON it still has an element with an empty "findings" list.
            write_out(stdout, out);
        }
    }
    if (as_json) array.finish();
    return finish_output(any_error ? EXIT_FAILED : EXIT_OK);
}

}  // namespace cli
