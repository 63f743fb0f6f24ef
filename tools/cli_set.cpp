// `vantrel-cli set`: scripted edits, each made through the edit session the
// window edits through (the same edits, refusals and warnings), and the
// result saved the way the window saves. A refused edit writes nothing.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/text_rules.h"
#include "base/value_parsers.h"
#include "blocks/cta/cta_parser.h"
#include "blocks/displayid/displayid_timing.h"
#include "blocks/extension_blocks.h"
#include "cli_commands.h"
#include "cli_set_blocks.h"
#include "cli_set_cta.h"
#include "cli_support.h"
#include "codecs/edid_fields.h"
#include "document/base_edits.h"
#include "document/edid_document.h"
#include "document/edit_session.h"
#include "document/node_paths.h"
#include "io/file_io.h"
#include "io/input_routing.h"
#include "layout/edid_layout.h"
#include "tables/timing_tables.h"
#include "timing/timing_calc.h"
#include "tree/read_only.h"

namespace cli {

namespace {

using vantrel::EdidData;
using vantrel::EdidField;
using vantrel::EditResult;
using vantrel::EditSession;
using vantrel::text::quoted_path;
using vantrel::text::quoted_piece;

// An edit that cannot be applied: its message, printed on stderr.
struct Refusal {
    // Holds the reason alone. run_set catches the Refusal and puts the program name, the option
    // and its value in front, so a message needs none of these and no line break.
    std::string message;
};

// The extension roots the SVD and DTD edits may act on: block `block` alone
// (1 for the first extension block), or every CTA-861 block in order. A
// block of another kind is refused by name: the CTA edits are for CTA-861
// blocks only.
// An EDID without such a block is refused by saying so, before any search
// in the blocks it has.
std::vector<const EdidField*> target_blocks(const EdidData& doc, std::optional<std::size_t> block) {
    std::vector<const EdidField*> out;
    for (const vantrel::FieldPtr& ext : doc.extension_blocks) {
        const std::size_t number = ext->byte_offset / vantrel::BLOCK_SIZE;
        if (block && number == *block && !vantrel::in_cta_block(*ext))
            throw Refusal{
                fmt::format("block {} is a {}; SVD edits apply to CTA-861 blocks only, DTD edits to CTA-861 and "
                            "DisplayID blocks",
                            number, ext->name)};
        if (block ? number == *block : vantrel::in_cta_block(*ext)) out.push_back(ext.get());
    }
    if (out.empty() && block) {
        const std::size_t last =
            doc.extension_blocks.empty() ? 0 : doc.extension_blocks.back()->byte_offset / vantrel::BLOCK_SIZE;
        throw Refusal{last == 0 ? fmt::format("no block {} in the EDID: it has the base block only", *block)
                                : fmt::format("no block {} in the EDID: its last block is {}", *block, last)};
    }
    if (out.empty()) throw Refusal{"no CTA-861 block in the EDID"};
    return out;
}

// Extension block `block`, when it is a DisplayID block: the DTD edits then
// add, edit and delete its type I or type VII timings.
const EdidField* displayid_root(const EdidData& doc, std::optional<std::size_t> block) {
    if (!block) return nullptr;
    for (const vantrel::FieldPtr& ext : doc.extension_blocks)
        if (ext->byte_offset / vantrel::BLOCK_SIZE == *block && ext->is(vantrel::NodeKind::displayid_block))
            return ext.get();
    return nullptr;
}

// Searches depth first in document order and tests a node before its children; `node` itself is
// not tested. The result points into the document's tree, so it must not be kept past the reload
// that run_set does after each edit.
template <class Pred>
const EdidField* find_below(const EdidField& node, Pred pred) {
    for (const EdidField* c : node.children) {
        if (pred(*c)) return c;
        if (const EdidField* found = find_below(*c, pred)) return found;
    }
    return nullptr;
}

// The first match in block order wins. Without a block number, an edit therefore acts on the first
// CTA-861 block that holds a matching node, and later blocks are left alone.
template <class Pred>
const EdidField* first_in_blocks(const EdidData& doc, std::optional<std::size_t> block, Pred pred) {
    for (const EdidField* root : target_blocks(doc, block))
        if (const EdidField* found = find_below(*root, pred)) return found;
    return nullptr;
}

// Ends the "no ..." messages, so that they name the same blocks that target_blocks searched.
std::string where(std::optional<std::size_t> block) {
    return block ? fmt::format("in block {}", *block) : std::string("in any CTA-861 block");
}

// The session's answer: a refusal in its own words, `context` before them
// where given; a warning of an edit made, on standard error.
void take(const EditResult& r, const std::string& context = {}) {
    if (!r.done()) throw Refusal{context.empty() ? r.message : context + ": " + r.message};
    for (const vantrel::EditWarning& w : r.warnings) write_out(stderr, fmt::format("vantrel-cli: {}\n", w.message));
}

void set_field(EditSession& session, const std::string& arg) {
    const EdidData& doc = *session.document();
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos) throw Refusal{"--field takes PATH=TEXT"};
    const std::string path = arg.substr(0, eq);
    const vantrel::NodePaths paths(doc);
    const EdidField* node = paths.find(path);
    if (node == nullptr)
        throw Refusal{fmt::format("no field '{}' (vantrel-cli dump --json shows every path)", quoted_path(path))};
    if (!node->can_edit()) throw Refusal{vantrel::cannot_edit_message(fmt::format("'{}'", quoted_path(path)), *node)};
    take(session.edit_field(*node, arg.substr(eq + 1)), fmt::format("Could not update {}", quoted_path(path)));
}

void set_byte(EditSession& session, const std::string& arg) {
    const EdidData& doc = *session.document();
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos) throw Refusal{"--byte takes OFFSET=VALUE"};
    const std::optional<std::int64_t> offset = vantrel::parse_number(arg.substr(0, eq));
    if (!offset || *offset < 0 || static_cast<std::size_t>(*offset) >= doc.raw->size())
        throw Refusal{
            fmt::format("offset '{}' is not one of the {} bytes", quoted_piece(arg.substr(0, eq)), doc.raw->size())};
    const std::optional<std::uint8_t> value = vantrel::parse_byte_value(arg.substr(eq + 1));
    if (!value)
        throw Refusal{fmt::format("'{}' is not a byte value: give {}", quoted_piece(arg.substr(eq + 1)),
                                  vantrel::BYTE_VALUE_FORMS)};
    take(session.edit_byte(static_cast<std::size_t>(*offset), *value));
}

// Checks the range of the number and not whether the code exists. add_svd tests the table itself,
// so delete_svd can still remove a code the table lacks, such as 150.
int parse_vic(const std::string& text) {
    const std::optional<std::int64_t> vic = vantrel::text::parse_decimal(text);
    if (!vic || *vic < 1 || *vic > 255) throw Refusal{fmt::format("'{}' is not a VIC (1-255)", quoted_piece(text))};
    return static_cast<int>(*vic);
}

// The kind is tested before as_int() is called, so an SVD whose value is not an integer simply
// does not match.
bool is_svd_of(const EdidField& n, int vic) {
    return vantrel::is_svd(n) && n.value.kind() == vantrel::ValueKind::integer && n.value.as_int() == vic;
}

void add_svd(EditSession& session, const std::string& text, std::optional<std::size_t> block) {
    const int vic = parse_vic(text);
    const EdidField* vdb = first_in_blocks(*session.document(), block, vantrel::is_video_data_block);
    if (vdb == nullptr) throw Refusal{fmt::format("no Video Data Block {}", where(block))};
    take(session.add_svd(*vdb, vic));
}

void delete_svd(EditSession& session, const std::string& text, std::optional<std::size_t> block) {
    const int vic = parse_vic(text);
    const EdidField* svd =
        first_in_blocks(*session.document(), block, [vic](const EdidField& n) { return is_svd_of(n, vic); });
    if (svd == nullptr) throw Refusal{fmt::format("no SVD of VIC {} {}", vic, where(block))};
    take(session.delete_svd(*svd));
}

// "clock=148.5,h_active=1920,...,interlaced=yes": the add-timing dialog's
// fields, each within the dialog's range; a field not given keeps its value
// in `t` (the dialog's starting value, or the timing being edited). A list
// without a field names no timing and is refused.
vantrel::NewTiming new_timing_fields(const std::string& arg, vantrel::NewTiming t, std::string_view option) {
    std::size_t start = 0;
    bool any = false;
    while (start <= arg.size()) {
        const std::size_t comma = std::min(arg.find(',', start), arg.size());
        const std::string item(vantrel::text::trim(std::string_view(arg).substr(start, comma - start)));
        start = comma + 1;
        if (item.empty()) continue;
        any = true;
        const std::size_t eq = item.find('=');
        const std::string key = item.substr(0, std::min(eq, item.size()));
        const std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
        if (key == "clock") {
            const std::optional<double> mhz = vantrel::text::parse_real(value);
            if (!mhz || *mhz < vantrel::NEW_TIMING_CLOCK_MIN_MHZ || *mhz > vantrel::NEW_TIMING_CLOCK_MAX_MHZ)
                throw Refusal{fmt::format("clock must be {} to {} MHz", vantrel::NEW_TIMING_CLOCK_MIN_MHZ,
                                          vantrel::NEW_TIMING_CLOCK_MAX_MHZ)};
            t.pixel_clock_mhz = *mhz;
        } else if (key == "interlaced" || key == "h_sync_positive" || key == "v_sync_positive") {
            if (value != "yes" && value != "no") throw Refusal{fmt::format("{} must be yes or no", key)};
            (key == "interlaced"        ? t.interlaced
             : key == "h_sync_positive" ? t.h_sync_positive
                                        : t.v_sync_positive) = value == "yes";
        } else {
            const vantrel::TimingParameter* p = nullptr;
            for (const vantrel::TimingParameter& candidate : vantrel::NEW_TIMING_PARAMETERS)
                if (candidate.key == key) p = &candidate;
            if (p == nullptr) throw Refusal{fmt::format("{} has no field '{}'", option, quoted_piece(key))};
            const std::optional<std::int64_t> v = vantrel::text::parse_decimal(value);
            if (!v || *v < p->min || *v > p->max)
                throw Refusal{fmt::format("{} must be {} to {}", key, p->min, p->max)};
            t[key] = static_cast<int>(*v);
        }
    }
    if (!any)
        throw Refusal{
            "no timing given: give its fields (clock=148.5,h_active=1920,...) or METHOD:SPEC (cvt:1920x1080@60)"};
    return t;
}

// The field list has no colon; a spec always has one.
bool is_spec(const std::string& arg) {
    // "dmt:0x52" is a spec and "clock=148.5,h_active=1920" a field list. A colon typed by mistake
    // in a list sends it to the spec parser, whose message the user then sees.
    return arg.find(':') != std::string::npos;
}

// A timing as --add-dtd and --edit-dtd take it, in either form, with the
// range limits warning where it has one: the dialog's warning, for every form.
struct ArgTiming {
    vantrel::Bytes bytes;
    // Empty when there is nothing to warn about, and warn() then prints nothing.
    std::string warning;
};
// A spec ("cvt-rb2:2560x1080@75", "dmt:0x52") gives the timing as `timing`
// gives it, with the image size `image_mm` (an edited timing's) or else the
// EDID's screen size; a field list changes the fields of `base`. A timing
// impossible_timing_reason refuses is refused in both forms.
ArgTiming arg_timing(const EdidData& doc, const std::string& arg, const vantrel::NewTiming& base,
                     std::optional<std::pair<int, int>> image_mm, std::string_view option) {
    const vantrel::TimingContext context = vantrel::timing_context(*doc.raw);
    vantrel::NewTiming fields;
    try {
        if (is_spec(arg)) {
            const vantrel::VideoTiming t = vantrel::calculate_timing(vantrel::parse_timing_spec(arg));
            const auto [h_mm, v_mm] = image_mm.value_or(std::pair{context.h_image_mm, context.v_image_mm});
            fields = vantrel::descriptor_fields(t, h_mm, v_mm);
        } else {
            fields = new_timing_fields(arg, base, option);
            if (const std::optional<std::string> why = vantrel::impossible_timing_reason(fields)) throw Refusal{*why};
        }
    } catch (const vantrel::InvalidValue& e) {
        throw Refusal{e.what()};
    }
    return {vantrel::encode_new_timing(fields), vantrel::range_warning(context, vantrel::video_timing_of(fields))};
}

// A formula or code as a DisplayID timing: its numbers as they come, which a
// DisplayID timing may hold where a descriptor cannot (an 8K or 240 Hz
// timing), with the range limits warning.
std::pair<vantrel::DetailedTiming, std::string> displayid_spec_timing(const EdidData& doc, const std::string& spec) {
    vantrel::VideoTiming v{};
    try {
        v = vantrel::calculate_timing(vantrel::parse_timing_spec(spec));
    } catch (const vantrel::InvalidValue& e) {
        throw Refusal{e.what()};
    }
    vantrel::DetailedTiming t{};
    t.pixel_clock_khz = static_cast<int>(std::lround(v.pixel_clock_khz));
    t.h_active = v.h_active;
    t.h_blank = v.h_blank();
    t.h_sync_offset = v.h_front;
    t.h_sync_width = v.h_sync;
    t.v_active = v.v_active;
    t.v_blank = v.v_blank();
    t.v_sync_offset = v.v_front;
    t.v_sync_width = v.v_sync;
    t.interlaced = v.interlaced;
    t.separate_sync = true;
    t.h_sync_positive = v.h_sync_positive;
    t.v_sync_positive = v.v_sync_positive;
    return {t, vantrel::range_warning(vantrel::timing_context(*doc.raw), v)};
}

void warn(std::string_view option, const std::string& arg, const std::string& warning) {
    if (!warning.empty())
        write_out(stderr, fmt::format("vantrel-cli: {} {}: warning: {}\n", option, quoted_path(arg), warning));
}

void add_dtd(EditSession& session, const std::string& arg, std::optional<std::size_t> block) {
    const EdidData& doc = *session.document();
    // The fields start where the dialog's do.
    const vantrel::NewTiming start = vantrel::new_timing_start(vantrel::timing_context(*doc.raw));
    if (const EdidField* root = displayid_root(doc, block)) {
        if (is_spec(arg)) {
            const auto [t, warning] = displayid_spec_timing(doc, arg);
            take(session.add_displayid_timing(*root, t));
            warn("--add-dtd", arg, warning);
            return;
        }
        const ArgTiming timing = arg_timing(doc, arg, start, std::nullopt, "--add-dtd");
        take(session.add_displayid_timing(*root, timing.bytes));
        warn("--add-dtd", arg, timing.warning);
        return;
    }
    const ArgTiming timing = arg_timing(doc, arg, start, std::nullopt, "--add-dtd");
    // No CTA-861 block, or no room in it: the refusal names the option that makes one.
    const EdidField* displayid = nullptr;
    for (const vantrel::FieldPtr& ext : doc.extension_blocks)
        if (!displayid && ext->is(vantrel::NodeKind::displayid_block)) displayid = ext.get();
    const auto with_hint = [displayid](const std::string& why) {
        std::string hint = " (--add-block cta-861 before --add-dtd adds a CTA-861 block with room";
        if (displayid)
            hint += fmt::format("; --block {} adds a DisplayID timing", displayid->byte_offset / vantrel::BLOCK_SIZE);
        return Refusal{why + hint + ")"};
    };
    std::vector<const EdidField*> groups;
    try {
        for (const EdidField* root : target_blocks(doc, block))
            if (const EdidField* g = find_below(*root, vantrel::is_dtd_group)) groups.push_back(g);
    } catch (const Refusal& r) {
        if (block) throw;
        throw with_hint(r.message);
    }
    if (groups.empty()) throw Refusal{fmt::format("no Detailed Timing Descriptors {}", where(block))};
    // The first block with room takes it; a full one writes nothing.
    EditResult r;
    for (const EdidField* group : groups) {
        r = session.add_dtd(*group, timing.bytes);
        if (r.done() || r.message != vantrel::MSG_DTD_ADD_REFUSED) break;
    }
    if (!r.done() && r.message == vantrel::MSG_DTD_ADD_REFUSED && !block) throw with_hint(r.message);
    take(r);
    // Added all the same, as the window adds it.
    warn("--add-dtd", arg, timing.warning);
}

// PATH=SPEC: PATH ends at the first '=' whose left side is a node's whole
// path, so a name holding '=' still works; with none, at the first '='.
std::pair<const EdidField*, std::string> split_node_path(const vantrel::NodePaths& paths, const std::string& arg,
                                                         std::string_view option, std::string_view form) {
    for (std::size_t eq = arg.find('='); eq != std::string::npos; eq = arg.find('=', eq + 1))
        if (const EdidField* node = paths.find(std::string_view(arg).substr(0, eq))) return {node, arg.substr(eq + 1)};
    const std::size_t eq = arg.find('=');
    if (eq == std::string::npos) throw Refusal{fmt::format("{} takes {}", option, form)};
    throw Refusal{
        fmt::format("no node '{}' (vantrel-cli dump --json shows every path)", quoted_path(arg.substr(0, eq)))};
}

// --- the base block's slots and timings

// A timing from `spec` (either form --add-dtd takes, starting where the
// dialog does) into a base block slot that holds none.
void place_timing(EditSession& session, const EdidField& slot, const std::string& spec, std::string_view option,
                  const std::string& arg) {
    const EdidData& doc = *session.document();
    const vantrel::NewTiming start = vantrel::new_timing_start(vantrel::timing_context(*doc.raw));
    const ArgTiming timing = arg_timing(doc, spec, start, std::nullopt, option);
    take(session.change_descriptor(slot, timing.bytes));
    warn(option, arg, timing.warning);
}

// PATH=KIND[:TEXT]: the slot at PATH made a descriptor of KIND; "timing"
// takes a timing SPEC after its colon (the dialog's starting timing without).
void set_descriptor(EditSession& session, const std::string& arg) {
    const EdidData& doc = *session.document();
    const vantrel::NodePaths paths(doc);
    const auto [node, spec] = split_node_path(paths, arg, "--set-descriptor", "PATH=KIND[:TEXT]");
    if (!vantrel::is_base_descriptor_slot(*node))
        throw Refusal{fmt::format("{} is not one of the base block's descriptor slots", quoted_path(paths.of(*node)))};
    const std::size_t colon = spec.find(':');
    const std::string keyword = spec.substr(0, std::min(colon, spec.size()));
    const std::string rest = colon == std::string::npos ? std::string() : spec.substr(colon + 1);
    const vantrel::DescriptorKindName* kind = vantrel::descriptor_kind_named(keyword);
    if (kind == nullptr) {
        std::string kinds;
        for (const vantrel::DescriptorKindName& k : vantrel::DESCRIPTOR_KINDS)
            kinds += (kinds.empty() ? "" : ", ") + std::string(k.keyword);
        throw Refusal{fmt::format("'{}' is no descriptor kind: give {}", quoted_piece(keyword), kinds)};
    }
    if (kind->kind == vantrel::DescriptorKind::detailed_timing) {
        if (rest.empty()) {
            const vantrel::NewTiming start = vantrel::new_timing_start(vantrel::timing_context(*doc.raw));
            take(session.change_descriptor(*node, vantrel::encode_new_timing(start)));
        } else {
            place_timing(session, *node, rest, "--set-descriptor", arg);
        }
        return;
    }
    if (!kind->takes_text && !rest.empty()) throw Refusal{fmt::format("{} takes no text", kind->keyword)};
    vantrel::Bytes bytes;
    try {
        bytes = vantrel::new_display_descriptor(kind->kind, rest, *doc.raw);
    } catch (const vantrel::InvalidValue& e) {
        throw Refusal{e.what()};
    }
    take(session.change_descriptor(*node, bytes));
}

void make_preferred(EditSession& session, const std::string& path) {
    const vantrel::NodePaths paths(*session.document());
    const EdidField* node = paths.find(path);
    if (node == nullptr)
        throw Refusal{fmt::format("no node '{}' (vantrel-cli dump --json shows every path)", quoted_path(path))};
    if (!vantrel::is_detailed_timing(*node))
        throw Refusal{fmt::format("{} is not a detailed timing", quoted_path(path))};
    take(session.make_preferred(*node));
}

void edit_dtd(EditSession& session, const std::string& arg) {
    const EdidData& doc = *session.document();
    const vantrel::NodePaths paths(doc);
    const auto [node, spec] = split_node_path(paths, arg, "--edit-dtd", "PATH=SPEC");
    if (node->is(vantrel::NodeKind::displayid_timing) && node->parent && is_spec(spec)) {
        const auto [t, warning] = displayid_spec_timing(doc, spec);
        take(session.replace_displayid_timing(*node, t));
        warn("--edit-dtd", arg, warning);
        return;
    }
    if (node->is(vantrel::NodeKind::displayid_timing) && node->parent) {
        // The timing as a descriptor, for the fields not given; it has no image size.
        const int unit = vantrel::displayid_clock_unit_khz((*doc.raw)[node->parent->byte_offset]);
        std::string why;
        const std::optional<vantrel::Bytes> shown =
            vantrel::dtd_of_displayid_timing(vantrel::fixed_at<20>(*doc.raw, node->byte_offset), unit, &why);
        // A formula or code needs none of them, nor a list that gives every number.
        const std::string fields = ',' + spec;
        const auto gives = [&fields](std::string_view key) {
            return fields.find(fmt::format(",{}=", key)) != std::string::npos;
        };
        const bool every_number =
            gives("clock") && std::all_of(vantrel::NEW_TIMING_PARAMETERS.begin(), vantrel::NEW_TIMING_PARAMETERS.end(),
                                          [&](const vantrel::TimingParameter& p) {
                                              return p.key.find("image") != std::string_view::npos || gives(p.key);
                                          });
        if (!shown && !is_spec(spec) && !every_number)
            throw Refusal{fmt::format("{} cannot be edited by some of its fields: {}; give them all, or a formula",
                                      quoted_path(paths.of(*node)), why)};
        const vantrel::NewTiming old =
            shown ? vantrel::new_timing_of(vantrel::fixed_at<18>(*shown, 0)) : vantrel::NewTiming{};
        const ArgTiming timing = arg_timing(doc, spec, old, std::pair{0, 0}, "--edit-dtd");
        take(session.replace_displayid_timing(*node, timing.bytes));
        warn("--edit-dtd", arg, timing.warning);
        return;
    }
    // An unused slot takes a custom mode; a slot holding another descriptor is --set-descriptor's to change.
    if (!vantrel::is_detailed_timing(*node) && vantrel::is_base_descriptor_slot(*node) &&
        vantrel::slot_is_unused(*doc.raw, *node)) {
        place_timing(session, *node, spec, "--edit-dtd", arg);
        return;
    }
    if (!vantrel::is_detailed_timing(*node) && vantrel::is_base_descriptor_slot(*node))
        throw Refusal{
            fmt::format("{} is not a detailed timing nor an unused slot: --set-descriptor "
                        "\"PATH=timing:SPEC\" makes it one",
                        quoted_path(paths.of(*node)))};
    if (!vantrel::is_detailed_timing(*node))
        throw Refusal{fmt::format("{} is not a detailed timing", quoted_path(paths.of(*node)))};
    const vantrel::FixedBytes<18> stored = vantrel::fixed_at<18>(*doc.raw, node->byte_offset);
    const vantrel::NewTiming old = vantrel::new_timing_of(stored);
    const ArgTiming timing = arg_timing(doc, spec, old, std::pair{old["h_image_mm"], old["v_image_mm"]}, "--edit-dtd");
    const vantrel::Bytes bytes = vantrel::keep_unshown_timing_parts(stored, timing.bytes);
    take(session.replace_dtd(*node, bytes));
    warn("--edit-dtd", arg, timing.warning);
}

void delete_data_block(EditSession& session, const std::string& path) {
    const vantrel::NodePaths paths(*session.document());
    const EdidField* node = paths.find(path);
    if (node == nullptr)
        throw Refusal{fmt::format("no node '{}' (vantrel-cli dump --json shows every path)", quoted_path(path))};
    if (!vantrel::is_cta_data_block(*node))
        throw Refusal{fmt::format("{} is not a data block of a CTA-861 block", quoted_path(path))};
    take(session.delete_data_block(*node));
}

// The place of a descriptor-area slot among the area's slots, from 1.
std::int64_t slot_number(const EdidField& slot) {
    const auto& slots = slot.parent->children;
    return std::find(slots.begin(), slots.end(), &slot) - slots.begin() + 1;
}

void delete_dtd(EditSession& session, const std::string& text, std::optional<std::size_t> block) {
    // A DisplayID timing by its path.
    if (const EdidField* node = vantrel::NodePaths(*session.document()).find(text);
        node && node->is(vantrel::NodeKind::displayid_timing)) {
        take(session.delete_displayid_timing(*node));
        return;
    }
    const std::optional<std::int64_t> n = vantrel::text::parse_decimal(text);
    if (!n || *n < 1) throw Refusal{fmt::format("'{}' is not a timing number (1, 2, ...)", quoted_piece(text))};
    if (const EdidField* root = displayid_root(*session.document(), block)) {
        // Its timings in order, through every type I or type VII data block.
        std::int64_t k = 0;
        const EdidField* found = find_below(
            *root, [&](const EdidField& f) { return f.is(vantrel::NodeKind::displayid_timing) && ++k == *n; });
        if (found == nullptr) throw Refusal{fmt::format("no DisplayID timing {} in block {}", *n, *block)};
        take(session.delete_displayid_timing(*found));
        return;
    }
    const std::string name = fmt::format("Extension DTD {}", *n);
    const EdidField* dtd = first_in_blocks(*session.document(), block, [&](const EdidField& f) {
        return vantrel::is_extension_dtd(f) && slot_number(f) == *n;
    });
    if (dtd == nullptr) throw Refusal{fmt::format("no {} {}", name, where(block))};
    take(session.delete_dtd(*dtd));
}

const std::vector<OptionRule> SET_OPTIONS = {
    {"--field", true, true},
    {"--byte", true, true},
    {"--add-svd", true, true},
    {"--delete-svd", true, true},
    {"--add-dtd", true, true},
    {"--delete-dtd", true, true},
    {"--edit-dtd", true, true},
    {"--delete-data-block", true, true},
    {"--set-descriptor", true, true},
    {"--make-preferred", true, true},
    {"--preset", true, true},
    {"--add-data-block", true, true},
    {"--add-sad", true, true},
    {"--delete-sad", true, true},
    {"--ycbcr420-map", true, true},
    {"--ycbcr420-vdb", true, true},
    {"--block", true, true},
    {"--output", true},
    {"--in-place", false},
    // The block structure and the checksums (cli_set_blocks.cpp).
    {"--fix-checksums", false, true},
    {"--add-block", true, true},
    {"--delete-block", true, true},
};

}  // namespace

int run_set(const std::vector<std::string>& args) {
    const std::optional<Args> parsed = parse_args(args, SET_OPTIONS);
    if (!parsed) return EXIT_USAGE;
    if (parsed->operands.size() != 1) return usage_error("set needs exactly one FILE");
    const std::string& file = parsed->operands[0];
    const std::optional<std::string> output = parsed->value("--output");
    const bool in_place = parsed->has("--in-place");
    if (output.has_value() == in_place) return usage_error("set needs either --output OUT or --in-place");
    if (in_place && file == STANDARD_STREAM)
        return usage_error("--in-place needs a FILE to write over: give --output OUT when reading standard input");
    // The result is raw bytes, as the window saves them: never under a name
    // read as text or XML, FILE itself with --in-place among them, nor over a
    // text or XML FILE through another name of it (a link, a hard link: the
    // same device and inode).
    if (refuse_raw_save(in_place ? std::optional<std::string>(file) : output,
                        [](std::string_view form, std::string_view out) {
                            return fmt::format(
                                "Give --output a .bin name, or write that text: --output - | "
                                "vantrel-cli export --format {} - --output {}",
                                form, out);
                        }))
        return EXIT_USAGE;
    if (!in_place && vantrel::route_by_extension(file) != vantrel::InputFormat::binary && *output != STANDARD_STREAM &&
        vantrel::same_file(file, *output))
        return usage_error("--output is FILE itself: set writes raw bytes, give another OUT for a text or XML FILE");

    std::optional<std::size_t> block;
    bool any_edit = false;
    for (const auto& [name, value] : parsed->options) {
        if (name == "--block") {
            const std::optional<std::int64_t> n = vantrel::text::parse_decimal(value);
            if (!n || *n < 1 || *n > 255) return usage_error("--block takes an extension block number, 1 to 255");
            block = static_cast<std::size_t>(*n);
        }
        any_edit = any_edit || (name != "--block" && name != "--output" && name != "--in-place");
    }
    if (!any_edit) return usage_error("set needs at least one edit");
    if (!in_place && refuse_binary_to_terminal(output)) return EXIT_USAGE;

    std::optional<EdidData> doc = load_file(file);
    if (!doc) return finish_output(EXIT_FAILED);
    EditSession session;
    session.open(doc->raw, {vantrel::file_name_of(file), file});
    doc.reset();
    block.reset();
    for (const auto& [name, value] : parsed->options) {
        try {
            if (name == "--block") {
                block = static_cast<std::size_t>(*vantrel::text::parse_decimal(value));
                continue;
            }
            if (name == "--field")
                set_field(session, value);
            else if (name == "--byte")
                set_byte(session, value);
            else if (name == "--add-svd")
                add_svd(session, value, block);
            else if (name == "--delete-svd")
                delete_svd(session, value, block);
            else if (name == "--add-dtd")
                add_dtd(session, value, block);
            else if (name == "--delete-dtd")
                delete_dtd(session, value, block);
            else if (name == "--edit-dtd")
                edit_dtd(session, value);
            else if (name == "--delete-data-block")
                delete_data_block(session, value);
            else if (name == "--fix-checksums")
                take(set_fix_checksums(session));
            else if (name == "--add-block")
                take(set_add_block(session, value));
            else if (name == "--delete-block")
                take(set_delete_block(session, value));
            else if (name == "--set-descriptor")
                set_descriptor(session, value);
            else if (name == "--make-preferred")
                make_preferred(session, value);
            else if (name == "--preset")
                take(set_preset(session, value));
            else if (name == "--add-data-block")
                take(set_add_data_block(session, value, block));
            else if (name == "--add-sad")
                take(set_add_sad(session, value, block));
            else if (name == "--delete-sad")
                take(set_delete_sad(session, value));
            else if (name == "--ycbcr420-map")
                take(set_ycbcr420(session, vantrel::Ycbcr420Block::capability_map, value, block));
            else if (name == "--ycbcr420-vdb")
                take(set_ycbcr420(session, vantrel::Ycbcr420Block::video_data_block, value, block));
        } catch (const Refusal& refusal) {
            write_out(stderr, fmt::format("vantrel-cli: {} {}: {}\n", name, quoted_path(value), refusal.message));
            return finish_output(EXIT_FAILED);
        }
    }
    return write_output(in_place ? file : *output, *session.document()->raw);
}

}  // namespace cli
