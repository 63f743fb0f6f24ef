// `vantrel-cli timing`: a timing worked out by a VESA formula or taken from a
// timing table, without any EDID, with the detailed timing descriptor that
// holds it.

#include <fmt/format.h>

#include <string>
#include <vector>

#include "base/text_rules.h"
#include "cli_commands.h"
#include "cli_support.h"
#include "timing/timing_calc.h"

namespace cli {

namespace {

// Neither takes a value or may repeat, so parse_args refuses "--json=1" and a second "--json".
const std::vector<OptionRule> TIMING_OPTIONS = {{"--interlaced", false}, {"--json", false}};

// One named number of the output: the same name in the text and in JSON.
struct Member {
    std::string name;
    nlohmann::ordered_json value;
    std::string text;
};

// Builds the one list that both output forms are printed from, so a member added here appears in
// each. The order of the list is the order of the output, in JSON too, since ordered_json keeps
// insertion order.
std::vector<Member> members(const vantrel::TimingRequest& request, const vantrel::VideoTiming& t) {
    const vantrel::TimingRates r = t.rates();
    const auto count = [](std::string name, int v) { return Member{std::move(name), v, std::to_string(v)}; };
    const auto polarity = [](std::string name, bool positive) {
        return Member{std::move(name), positive ? "+" : "-", positive ? "+" : "-"};
    };
    // JSON gets the unrounded number and the text a fixed count of decimals: a clock of 148500 kHz
    // is 148.5 in JSON and "148.500" in the text.
    const auto real = [](std::string name, double v, int decimals) {
        return Member{std::move(name), v, fmt::format("{:.{}f}", v, decimals)};
    };
    return {
        {"method", std::string(vantrel::method_info(request.method).key),
         std::string(vantrel::method_info(request.method).key)},
        {"name", vantrel::request_name(request), vantrel::request_name(request)},
        {"summary", vantrel::timing_summary(t), vantrel::timing_summary(t)},
        real("pixel_clock_mhz", t.pixel_clock_khz / 1000.0, 3),
        count("h_active", t.h_active),
        count("h_front_porch", t.h_front),
        count("h_sync_width", t.h_sync),
        count("h_back_porch", t.h_back),
        count("h_blank", t.h_blank()),
        count("h_total", t.h_total()),
        polarity("h_sync_polarity", t.h_sync_positive),
        count("v_active", t.v_active),
        count("v_front_porch", t.v_front),
        count("v_sync_width", t.v_sync),
        count("v_back_porch", t.v_back),
        count("v_blank", t.v_blank()),
        count("v_total", t.v_total()),
        polarity("v_sync_polarity", t.v_sync_positive),
        {"interlaced", t.interlaced, t.interlaced ? "yes" : "no"},
        real("h_rate_khz", r.h_khz, 3),
        real("v_rate_hz", r.v_hz, 3),
    };
}

}  // namespace

// Runs in three steps: read the request, calculate the timing, then try to pack it into a
// descriptor. A failure in the first two ends the command without any members, one in the last
// does not.
int run_timing(const std::vector<std::string>& args) {
    const std::optional<Args> parsed = parse_args(args, TIMING_OPTIONS);
    if (!parsed) return EXIT_USAGE;
    if (parsed->operands.size() != 2) return usage_error("timing needs a METHOD and its WIDTHxHEIGHT@HZ or CODE");
    // The row found here also decides, through `formula`, how the second operand is read: as a
    // size and rate, or as a code in a table.
    const vantrel::TimingMethodInfo* method = vantrel::find_timing_method(parsed->operands[0]);
    if (method == nullptr)
        return usage_error(fmt::format("no timing method '{}'", vantrel::text::quoted_piece(parsed->operands[0])));
    const bool interlaced = parsed->has("--interlaced");
    if (interlaced && !method->formula)
        return usage_error(fmt::format("--interlaced goes with a formula, not with {}", method->key));

    vantrel::TimingRequest request;
    request.method = method->method;
    vantrel::VideoTiming t{};
    try {
        if (method->formula) {
            vantrel::parse_size_and_rate(parsed->operands[1], request);
            // Joined with "or" after the parse, so an interlaced mark that the size text itself
            // set is kept when the option is absent.
            request.interlaced = request.interlaced || interlaced;
        } else {
            request.code = vantrel::parse_table_code(parsed->operands[1]);
        }
        t = vantrel::calculate_timing(request);
    } catch (const vantrel::InvalidValue& e) {
        write_out(stderr, fmt::format("vantrel-cli: timing: {}\n", e.what()));
        return finish_output(EXIT_FAILED);
    }

    // Without an EDID there is no screen size: the image size stays 0.
    std::optional<std::string> descriptor, refusal;
    // Has its own try because a timing can be valid and still not fit a descriptor; the reason is
    // kept and the members are printed first. From here on exactly one of `descriptor` and
    // `refusal` is set.
    try {
        descriptor = vantrel::text::hex_pairs(vantrel::timing_descriptor(t));
    } catch (const vantrel::InvalidValue& e) {
        refusal = e.what();
    }

    const std::vector<Member> list = members(request, t);
    if (parsed->has("--json")) {
        nlohmann::ordered_json doc = nlohmann::ordered_json::object();
        for (const Member& m : list) doc[m.name] = m.value;
        // The key is present in both cases, null when there is no descriptor, so a script can tell
        // a refusal without testing for a missing member.
        doc["descriptor"] = descriptor ? nlohmann::ordered_json(*descriptor) : nlohmann::ordered_json(nullptr);
        if (refusal) doc["descriptor_refused"] = *refusal;
        write_json(doc);
    } else {
        std::string out;
        for (const Member& m : list) out += fmt::format("{}: {}\n", m.name, m.text);
        out += fmt::format("descriptor: {}\n", descriptor ? *descriptor : "none");
        write_out(stdout, out);
    }
    // Goes to stderr so that stdout holds nothing but the members, or one JSON document that still
    // parses.
    if (refusal) write_out(stderr, fmt::format("vantrel-cli: timing: no detailed timing descriptor: {}\n", *refusal));
    // A refused descriptor gives 1 even though the output is complete, so a script must not take
    // that status to mean there is nothing to read.
    return finish_output(refusal ? EXIT_FAILED : EXIT_OK);
}

}  // namespace cli
