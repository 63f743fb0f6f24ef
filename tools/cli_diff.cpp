// `vantrel-cli diff`: what differs between two EDIDs, field by field, with
// diff(1)'s exit status.

#include <fmt/format.h>

#include <algorithm>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "base/text_rules.h"
#include "cli_commands.h"
#include "cli_support.h"
#include "document/edid_diff.h"

namespace cli {

namespace {

using vantrel::EdidDiff;
using vantrel::text::visible;
using Json = nlohmann::ordered_json;

// As diff(1) has it: 2 for any trouble, a file that cannot be loaded as well as a usage error.
constexpr int EXIT_TROUBLE = EXIT_USAGE;

// A node with an empty display value gives its path alone, without a colon that leads to nothing.
std::string with_display(const std::string& path, const std::string& display) {
    return display.empty() ? visible(path) : fmt::format("{}: {}", visible(path), visible(display));
}

// The order of the cases matters. The one-sided runs are tested first, since a short one would
// otherwise print an arrow with nothing on one side. Runs of up to RUN_SHOWN_BYTES show their
// bytes; longer ones give a count, and "5 of 40 bytes differ" appears when equal bytes lie inside
// the run.
std::string run_text(const vantrel::ByteRun& run) {
    std::string what;
    if (run.a.empty())
        what = "only in B";
    else if (run.b.empty())
        what = "only in A";
    else if (run.length <= vantrel::RUN_SHOWN_BYTES)
        what = fmt::format("{} -> {}", vantrel::text::hex_pairs(run.a), vantrel::text::hex_pairs(run.b));
    else if (run.differing == run.length)
        what = fmt::format("{} bytes differ", run.length);
    else
        what = fmt::format("{} of {} bytes differ", run.differing, run.length);
    // The space belongs to the field, so a run without a field does not get two spaces or a space
    // before the colon.
    const std::string field = run.field.empty() ? std::string() : " " + visible(run.field);
    return fmt::format("bytes {}{}: {}", byte_range(run.offset, run.length), field, what);
}

// One line sums up the runs that diff_documents counted but did not list, so the text output shows
// that its list is incomplete.
std::string more_text(const vantrel::MoreByteRuns& more) {
    return fmt::format("bytes {}: {} more changed byte(s) in {} more run(s), not listed",
                       byte_range(more.offset, more.length), more.differing, more.runs);
}

// One line per difference, in byte order; at one offset a node comes before the nodes below it.
std::string text_diff(const EdidDiff& diff) {
    // Each line is paired with the offset it sorts by: the one in A for a changed node, and the
    // one in its own file for a node found on one side.
    std::vector<std::pair<std::size_t, std::string>> lines;
    for (const vantrel::NodeChange& c : diff.changed) {
        std::string where = byte_range(c.a_offset, c.a_length);
        // A value changed in place shows one range. A node that moved or changed its length shows
        // both, as A's range, an arrow and B's range.
        if (c.a_offset != c.b_offset || c.a_length != c.b_length) where += " -> " + byte_range(c.b_offset, c.b_length);
        lines.emplace_back(c.a_offset, fmt::format("changed {} {}: {} -> {}", where, visible(c.path),
                                                   visible(c.old_display), visible(c.new_display)));
    }
    // The pairs hold pointers so that the node lists are not copied into the initializer list.
    for (const auto& [nodes, side] : {std::pair{&diff.only_in_a, "A"}, std::pair{&diff.only_in_b, "B"}})
        for (const vantrel::LoneNode& n : *nodes)
            lines.emplace_back(n.offset, fmt::format("only in {} {} {}", side, byte_range(n.offset, n.length),
                                                     with_display(n.path, n.display)));
    for (const vantrel::ByteRun& run : diff.bytes) lines.emplace_back(run.offset, run_text(run));
    if (diff.more_bytes) lines.emplace_back(diff.more_bytes->offset, more_text(*diff.more_bytes));
    // The sort must be stable, because lines of equal offset rely on the order they were added in:
    // changed nodes, nodes only in A, nodes only in B, byte runs, then the summed rest. A changed
    // node at offset 54 thus stays ahead of the byte run that starts at 54.
    std::stable_sort(lines.begin(), lines.end(), [](const auto& x, const auto& y) { return x.first < y.first; });

    std::string out;
    for (const auto& [offset, line] : lines) out += line + '\n';
    return out;
}

// An array is returned even for an empty list, so "only_in_a" and "only_in_b" are never null.
Json lone_json(const std::vector<vantrel::LoneNode>& nodes) {
    Json out = Json::array();
    for (const vantrel::LoneNode& n : nodes)
        out.push_back({{"path", n.path}, {"display", n.display}, {"offset", n.offset}, {"length", n.length}});
    return out;
}

Json json_diff(const std::string& path_a, const std::string& path_b, bool equal, const EdidDiff& diff) {
    Json changed = Json::array();
    for (const vantrel::NodeChange& c : diff.changed)
        changed.push_back({{"path", c.path},
                           {"old", c.old_display},
                           {"new", c.new_display},
                           {"a_offset", c.a_offset},
                           {"a_length", c.a_length},
                           {"b_offset", c.b_offset},
                           {"b_length", c.b_length}});
    Json bytes = Json::array();
    for (const vantrel::ByteRun& run : diff.bytes)
        bytes.push_back({{"offset", run.offset},
                         {"length", run.length},
                         {"differing", run.differing},
                         {"field", run.field.empty() ? Json(nullptr) : Json(run.field)},
                         {"a", vantrel::text::hex_pairs(run.a)},
                         {"b", vantrel::text::hex_pairs(run.b)}});
    Json obj = Json::object();
    obj["a"] = path_a;
    obj["b"] = path_b;
    obj["equal"] = equal;
    obj["changed"] = std::move(changed);
    obj["only_in_a"] = lone_json(diff.only_in_a);
    obj["only_in_b"] = lone_json(diff.only_in_b);
    Json moved = Json::array();
    for (const vantrel::MovedNode& n : diff.moved)
        moved.push_back({{"path", n.path}, {"a_offset", n.a_offset}, {"b_offset", n.b_offset}, {"length", n.length}});
    obj["moved"] = std::move(moved);
    obj["bytes"] = std::move(bytes);
    obj["more_bytes"] = diff.more_bytes ? Json{{"runs", diff.more_bytes->runs},
                                               {"differing", diff.more_bytes->differing},
                                               {"offset", diff.more_bytes->offset},
                                               {"length", diff.more_bytes->length}}
                                        : Json(nullptr);
    return obj;
}

}  // namespace

// EXIT_FAILED means "the files differ" in this command, so trouble of any kind has to give
// EXIT_TROUBLE instead.
int run_diff(const std::vector<std::string>& args) {
    const std::optional<Args> parsed = parse_args(args, {{"--json", false}});
    if (!parsed) return EXIT_USAGE;
    if (parsed->operands.size() != 2) return usage_error("diff needs two files, A and B");
    if (!standard_input_once(parsed->operands)) return EXIT_USAGE;
    const std::string& path_a = parsed->operands[0];
    const std::string& path_b = parsed->operands[1];

    // Both are tried, so that each refusal is reported.
    const std::optional<vantrel::EdidData> a = load_file(path_a);
    const std::optional<vantrel::EdidData> b = load_file(path_b);
    if (!a || !b) return finish_output(EXIT_TROUBLE, EXIT_TROUBLE);

    const EdidDiff diff = vantrel::diff_documents(*a, *b);
    // Equality is judged on the raw bytes and not on whether the diff lists are empty, so the
    // status does not depend on how the bytes were decoded.
    const bool equal = *a->raw == *b->raw;
    if (parsed->has("--json"))
        write_json(json_diff(path_a, path_b, equal, diff));
    else
        write_out(stdout, text_diff(diff));
    return finish_output(equal ? EXIT_OK : EXIT_FAILED, EXIT_TROUBLE);
}

}  // namespace cli
