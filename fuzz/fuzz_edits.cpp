// Random edits as the window makes them: field updates with random text,
// often close to the field's own display text, hex byte edits, and the block
// edits on the nodes they name, each success followed by a reload. After every
// step the buffer keeps its length, nothing outside the edited block changes,
// a refused edit changes nothing, and the edited block's checksum is right.
//
// Input: byte 0 picks the EDID's size (1 to 4 blocks, plus 0 to 2 trailing
// bytes), the EDID's bytes follow, and the rest drives the edits.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "document/edid_document.h"
#include "layout/displayid_layout.h"

namespace {

using vantrel::Bytes;
using vantrel::EdidData;
using vantrel::EdidField;

struct Input {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    std::size_t below(std::size_t limit) {
        return limit ? (static_cast<std::size_t>(byte()) << 8 | byte()) % limit : 0;
    }
    std::string text(std::size_t max_len) {
        const std::size_t len = byte() % (max_len + 1);
        std::string s;
        for (std::size_t i = 0; i < len && n; ++i) s.push_back(static_cast<char>(byte()));
        return s;
    }
};

// Texts a user would type into a field: its own display text, or one a small step away.
std::string near_text(std::string display, Input& in) {
    static constexpr std::string_view PIECES[] = {
        " ",  "\t",   "\xC2\xA0", "\xE3\x80\x80",          "-",    "+", "0", "x", "0x", ".", ",", "9", "Hz",
        "cm", "\xFF", "\xC3\xA9", "999999999999999999999", "1e308"};
    const std::size_t at = display.empty() ? 0 : in.below(display.size() + 1);
    switch (in.byte() % 9) {
        case 0:
            break;
        case 1:  // one character replaced
            if (at < display.size()) display[at] = static_cast<char>(in.byte());
            break;
        case 2:  // one character dropped
            if (at < display.size()) display.erase(at, 1);
            break;
        case 3:  // a piece put in
            display.insert(at, PIECES[in.byte() % std::size(PIECES)]);
            break;
        case 4:  // cut short
            display.resize(at);
            break;
        case 5:  // a digit nudged
            for (std::size_t i = at; i < display.size(); ++i)
                if (display[i] >= '0' && display[i] <= '9') {
                    display[i] = static_cast<char>('0' + (display[i] - '0' + 1 + in.byte() % 9) % 10);
                    break;
                }
            break;
        case 6:  // surrounded by white space
            display = std::string(PIECES[in.byte() % 4]) + display + std::string(PIECES[in.byte() % 4]);
            break;
        case 7:
            display += in.text(16);
            break;
        default:
            return in.text(32);
    }
    return display;
}

void collect(const EdidField& f, std::vector<const EdidField*>& out) {
    out.push_back(&f);
    for (const EdidField* c : f.children) collect(*c, out);
}

std::vector<const EdidField*> nodes_of(const EdidData& doc) {
    std::vector<const EdidField*> out;
    collect(*doc.base_block, out);
    for (const auto& e : doc.extension_blocks) collect(*e, out);
    return out;
}

// A node for an edit: mostly one of those `wanted` accepts (the nodes the
// window offers the edit on), sometimes any node, to show the document
// refuses what it cannot apply.
const EdidField* pick(const std::vector<const EdidField*>& nodes, Input& in, bool (*wanted)(const EdidField&)) {
    std::vector<const EdidField*> fit;
    if (in.byte() % 8 != 0)
        for (const EdidField* f : nodes)
            if (wanted(*f)) fit.push_back(f);
    const auto& from = fit.empty() ? nodes : fit;
    return from[in.below(from.size())];
}

bool starts_with(const EdidField& f, std::string_view prefix) {
    return std::string_view(f.name).starts_with(prefix);
}

bool block_sums_to_zero(const Bytes& b, std::size_t block) {
    unsigned sum = 0;
    for (std::size_t i = block * 128; i < block * 128 + 128; ++i) sum += b[i];
    return sum % 256 == 0;
}

[[noreturn]] void fail(const char* what, std::size_t offset) {
    std::fprintf(stderr, "fuzz_edits: %s (edit at offset %zu)\n", what, offset);
    std::abort();
}

// The checksum byte of the DisplayID section that holds the byte at `at`,
// when its block is a DisplayID block present in full and the section fits.
std::optional<std::size_t> displayid_checksum_of(const Bytes& b, std::size_t at) {
    const std::size_t start = at / 128 * 128;
    if (start == 0 || start + 128 > b.size() || b[start] != 0x70) return std::nullopt;
    const std::span<const std::uint8_t> block(b.data() + start, 128);
    const vantrel::DisplayIdLayout layout = vantrel::read_displayid_layout(block);
    const std::size_t pos = at - start;
    if (!layout.checksum_pos || pos < 1 || pos > *layout.checksum_pos) return std::nullopt;
    if (!vantrel::displayid_section_checksum_valid(block, layout))
        fail("the edited DisplayID section's checksum is wrong", at);
    return start + *layout.checksum_pos;
}

// The checksum byte of the DisplayID section that holds the byte at `at`, as
// the bytes stand, whatever its value.
std::optional<std::size_t> displayid_checksum_place(const Bytes& b, std::size_t at) {
    const std::size_t start = at / 128 * 128;
    if (start == 0 || start + 128 > b.size() || b[start] != 0x70) return std::nullopt;
    const vantrel::DisplayIdLayout layout = vantrel::read_displayid_layout(std::span(b.data() + start, 128));
    if (!layout.checksum_pos) return std::nullopt;
    return start + *layout.checksum_pos;
}

// `write_range`: when set, the only bytes the edit may change besides the
// block's checksum, `also`, the checksum of the section the edit lies in,
// and `also_old`, where that checksum stood before the edit moved it.
void check(const Bytes& before, const Bytes& after, std::size_t offset, bool changed,
           std::optional<std::pair<std::size_t, std::size_t>> write_range = std::nullopt,
           std::optional<std::size_t> also = std::nullopt, std::optional<std::size_t> also_old = std::nullopt) {
    if (after.size() != before.size()) fail("the buffer changed its length", offset);
    if (!changed) {
        if (before != after) fail("a refused edit changed the buffer", offset);
        return;
    }
    const std::size_t block = offset / 128;
    if (block * 128 + 128 > after.size()) fail("an edit outside the full blocks succeeded", offset);
    for (std::size_t i = 0; i < after.size(); ++i) {
        if (before[i] == after[i]) continue;
        if (i / 128 != block) fail("a byte outside the edited block changed", offset);
        if (write_range && i != block * 128 + 127 && i != also && i != also_old &&
            (i < write_range->first || i >= write_range->second))
            fail("a byte outside the edited field changed", offset);
    }
    if (!block_sums_to_zero(after, block)) fail("the edited block's checksum is wrong", offset);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    const std::size_t edid_size = 128 * (1 + data[0] % 4) + data[0] / 4 % 3;
    if (size < 1 + edid_size) return 0;
    auto raw = std::make_shared<Bytes>(data + 1, data + 1 + edid_size);
    Input in{data + 1 + edid_size, size - 1 - edid_size};

    EdidData doc = vantrel::load_edid_document(raw);
    // The document before the last reload: its nodes are stale, as in an event queued before it.
    std::optional<EdidData> previous;
    for (int step = 0; step < 48 && in.n; ++step) {
        const std::vector<const EdidField*> nodes =
            previous && in.byte() % 16 == 0 ? nodes_of(*previous) : nodes_of(doc);
        const Bytes before = *raw;
        bool changed = false;
        std::size_t at = 0;
        std::optional<std::pair<std::size_t, std::size_t>> write_range;
        std::optional<std::size_t> section_checksum;
        std::optional<std::size_t> moved_from;  // where a moved section checksum stood
        bool cta_edit = false;
        bool partial = false;
        switch (in.byte() % 6) {
            case 0:
            case 1: {
                const EdidField& node = *pick(nodes, in, [](const EdidField& f) { return f.can_edit(); });
                at = node.byte_offset;
                write_range = {node.byte_offset, node.byte_offset + node.byte_length};
                changed = doc.update_field(node, near_text(std::string(node.display_value), in));
                break;
            }
            case 2: {  // the hex view's byte edit: the byte, then the checksums that cover it
                at = in.below(raw->size());
                const std::uint8_t value = in.byte();
                const std::optional<std::size_t> old_place = displayid_checksum_place(*raw, at);
                changed = doc.edit_byte(at, value);
                if (changed != !vantrel::byte_edit_refusal(before, at, value))
                    fail("the byte edit and its refusal disagree", at);
                write_range = {at, at + 1};
                if (changed) section_checksum = displayid_checksum_of(*raw, at);
                const std::optional<std::size_t> new_place = displayid_checksum_place(*raw, at);
                if (changed && at % 128 == 2 && old_place != new_place) {
                    // A new section length moved the checksum: its old place is zero now,
                    // and its new one held a zero byte or the value it gets.
                    if (old_place && (*raw)[*old_place] != 0) fail("a moved section checksum left its old byte", at);
                    if (new_place && before[*new_place] != 0 && before[*new_place] != (*raw)[*new_place])
                        fail("a moved section checksum was written over data", at);
                    moved_from = old_place;
                }
                // A byte of a partial last block has no checksum to fix: it must change alone.
                partial = at / 128 * 128 + 128 > raw->size();
                if (partial)
                    for (std::size_t i = 0; i < raw->size(); ++i)
                        if (i != at && (*raw)[i] != before[i]) fail("a byte beside the edited one changed", at);
                break;
            }
            case 3: {
                const EdidField& node =
                    *pick(nodes, in, [](const EdidField& f) { return f.is(vantrel::NodeKind::video_data_block); });
                at = node.byte_offset;
                const int vic = in.byte();
                const bool native = in.byte() & 1;
                changed = doc.insert_svd(node, vic, native);
                cta_edit = true;
                break;
            }
            case 4: {
                const bool svd = in.byte() & 1;
                const EdidField& node =
                    svd ? *pick(nodes, in, [](const EdidField& f) { return starts_with(f, "SVD "); })
                        : *pick(nodes, in, [](const EdidField& f) { return starts_with(f, "Extension DTD "); });
                at = node.byte_offset;
                changed = svd ? doc.delete_svd(node) : doc.delete_dtd(node);
                cta_edit = true;
                break;
            }
            default: {
                const EdidField& node =
                    *pick(nodes, in, [](const EdidField& f) { return f.is(vantrel::NodeKind::cta_dtds); });
                at = node.byte_offset;
                Bytes dtd(17 + (in.byte() % 8 == 0 ? in.byte() % 3 : 1));
                for (auto& b : dtd) b = in.byte();
                changed = doc.insert_dtd(node, dtd);
                cta_edit = true;
                break;
            }
        }
        if (!partial) check(before, *raw, at, changed, write_range, section_checksum, moved_from);
        // The CTA edits act on CTA-861 blocks alone, whatever the names of a node elsewhere.
        if (cta_edit && changed && (*raw)[at / 128 * 128] != 0x02) fail("a CTA edit changed another kind of block", at);
        if (changed) {
            // The window's reload: a fresh parse of the same buffer, then the summary.
            previous = std::move(doc);
            doc = vantrel::load_edid_document(raw);
            (void)vantrel::build_summary(*doc.base_block, doc.extension_blocks);
        }
    }
    return 0;
}
