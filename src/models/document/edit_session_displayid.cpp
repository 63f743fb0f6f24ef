// The edit session's edits of DisplayID detailed timings, type I and type
// VII: added, replaced and deleted within their section
// (splice_displayid_section), the section's and the block's checksums kept.
#include <fmt/format.h>

#include <algorithm>

#include "blocks/displayid/displayid_timing.h"
#include "document/displayid_edits.h"
#include "document/edit_session.h"
#include "layout/displayid_layout.h"
#include "layout/edid_layout.h"

namespace vantrel {

namespace {

// The DisplayID block that holds `offset`, present in full: its start.
std::optional<std::size_t> displayid_block_start(const Bytes& raw, std::size_t offset) {
    const std::size_t start = offset / BLOCK_SIZE * BLOCK_SIZE;
    if (start == 0 || start + BLOCK_SIZE > raw.size() || raw[start] != DISPLAYID_EXTENSION_TAG) return std::nullopt;
    return start;
}

std::span<std::uint8_t, BLOCK_SIZE> block_at(Bytes& raw, std::size_t start) {
    return std::span<std::uint8_t, BLOCK_SIZE>(raw.data() + start, BLOCK_SIZE);
}

// The timing data block (type I or VII) whose header is at block position `pos`.
std::optional<DisplayIdDataBlockSpan> timing_block_at(const DisplayIdLayout& l, std::size_t pos) {
    for (const DisplayIdDataBlockSpan& db : l.data_blocks)
        if (db.pos == pos && displayid_clock_unit_khz(db.tag) != 0) return db;
    return std::nullopt;
}

constexpr std::string_view NO_TIMING = "the node is no longer a DisplayID timing of the section";

// The timing at block position `r`: its data block, when `r` starts one of its 20-byte timings.
std::optional<DisplayIdDataBlockSpan> block_of_timing(const DisplayIdLayout& l, std::size_t r) {
    for (const DisplayIdDataBlockSpan& db : l.data_blocks)
        if (displayid_clock_unit_khz(db.tag) != 0 && r >= db.payload() && r + DISPLAYID_TIMING_LENGTH <= db.end() &&
            (r - db.payload()) % DISPLAYID_TIMING_LENGTH == 0)
            return db;
    return std::nullopt;
}

EditResult not_a_descriptor() {
    return EditResult::refusal("a timing is the 18 bytes of a detailed timing descriptor");
}

}  // namespace

EditResult EditSession::add_displayid_timing(const EdidField& where, std::span<const std::uint8_t> dtd) {
    if (dtd.size() != 18) return not_a_descriptor();
    return add_displayid_timing(where, read_detailed_timing(fixed_at<18>(dtd, 0)));
}

EditResult EditSession::replace_displayid_timing(const EdidField& timing, std::span<const std::uint8_t> dtd) {
    if (dtd.size() != 18) return not_a_descriptor();
    return replace_displayid_timing(timing, read_detailed_timing(fixed_at<18>(dtd, 0)));
}

EditResult EditSession::add_displayid_timing(const EdidField& where, const DetailedTiming& t) {
    return _apply_at(where, "Add DisplayID Timing", [&]() -> std::optional<std::string> {
        Bytes& raw = *_doc->raw;
        const auto start = displayid_block_start(raw, where.byte_offset);
        if (!start) return std::string("the node is no longer one of a DisplayID block");
        const auto block = block_at(raw, *start);
        const DisplayIdLayout l = read_displayid_layout(block);
        std::optional<DisplayIdDataBlockSpan> db;
        if (where.is(NodeKind::displayid_block)) {
            const std::uint8_t tag = displayid_timing_tag(l.major());
            for (const DisplayIdDataBlockSpan& d : l.data_blocks)
                if (!db && d.tag == tag) db = d;
        } else {
            db = timing_block_at(l, where.byte_offset - *start);
            if (!db) return std::string("the node is no longer a timing data block of the section");
        }
        const std::uint8_t tag = db ? db->tag : displayid_timing_tag(l.major());
        std::string why;
        const auto timing = displayid_timing_from(t, tag, nullptr, &why);
        if (!timing) return "Cannot add the timing: " + why;
        if (db) {
            if (const auto no = splice_displayid_section(block, db->end(), 0, *timing, db->pos))
                return "Cannot add the timing: " + *no;
            return std::nullopt;
        }
        // A data block of its own: tag, revision 0, one timing.
        Bytes made = {tag, 0, static_cast<std::uint8_t>(DISPLAYID_TIMING_LENGTH)};
        made.insert(made.end(), timing->begin(), timing->end());
        const std::size_t end = l.padding_start.value_or(l.payload_end);
        if (const auto no = splice_displayid_section(block, end, 0, made, std::nullopt))
            return "Cannot add the timing: " + *no;
        return std::nullopt;
    });
}

EditResult EditSession::replace_displayid_timing(const EdidField& timing, const DetailedTiming& t) {
    return _apply_at(timing, "Edit DisplayID Timing", [&]() -> std::optional<std::string> {
        Bytes& raw = *_doc->raw;
        const auto start = displayid_block_start(raw, timing.byte_offset);
        if (!start) return std::string(NO_TIMING);
        const auto block = block_at(raw, *start);
        const std::size_t r = timing.byte_offset - *start;
        const auto db = block_of_timing(read_displayid_layout(block), r);
        if (!db) return std::string(NO_TIMING);
        DisplayIdTimingBytes old{};
        std::copy_n(block.begin() + long(r), DISPLAYID_TIMING_LENGTH, old.begin());
        std::string why;
        const auto bytes = displayid_timing_from(t, db->tag, &old, &why);
        if (!bytes) return "Cannot edit the timing: " + why;
        const DisplayIdLayout l = read_displayid_layout(block);
        if (!l.checksum_pos) return std::string("the DisplayID section does not fit its block");
        std::copy(bytes->begin(), bytes->end(), block.begin() + long(r));
        block[*l.checksum_pos] = displayid_section_checksum(block, l);
        block[BLOCK_SIZE - 1] = checksum_for(block, 0);
        return std::nullopt;
    });
}

EditResult EditSession::delete_displayid_timing(const EdidField& timing) {
    return _apply_at(timing, "Delete DisplayID Timing", [&]() -> std::optional<std::string> {
        Bytes& raw = *_doc->raw;
        const auto start = displayid_block_start(raw, timing.byte_offset);
        if (!start) return std::string(NO_TIMING);
        const auto block = block_at(raw, *start);
        const std::size_t r = timing.byte_offset - *start;
        const auto db = block_of_timing(read_displayid_layout(block), r);
        if (!db) return std::string(NO_TIMING);
        return splice_displayid_section(block, r, DISPLAYID_TIMING_LENGTH, {}, db->pos);
    });
}

}  // namespace vantrel
