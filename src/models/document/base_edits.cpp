// The base block's edits beyond one field (base_edits.h). The node only says
// where: the slots are read again from the bytes, which may have changed
// since the node's parse.
#include "document/base_edits.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/bit_utils.h"
#include "base/text_rules.h"
#include "codecs/edid_fields.h"
#include "document/edid_data.h"
#include "layout/cta_layout.h"
#include "layout/edid_layout.h"
#include "tables/video_timing.h"
#include "tree/edid_field.h"

namespace vantrel {

namespace {

constexpr std::size_t FEATURE_SUPPORT = 24;
constexpr std::size_t VIDEO_INPUT = 20;

bool base_present(const EdidData& doc) {
    return doc.raw && doc.raw->size() >= BLOCK_SIZE;
}

// The positions of the 18-byte slots of the block at `start` in order: the
// base block's four, or a CTA-861 block's listed ones.
std::vector<std::size_t> slots_of_block(std::span<const std::uint8_t> block, bool base) {
    std::vector<std::size_t> out;
    if (base) {
        for (const BaseSlot& s : read_base_layout(block).slots) out.push_back(s.pos);
    } else if (block[0] == CTA_EXTENSION_TAG) {
        for (const CtaSlot& s : read_cta_layout(block).slots) out.push_back(s.pos);
    }
    return out;
}

}  // namespace

bool is_base_descriptor_slot(const EdidField& node) {
    return node.parent != nullptr && node.parent->is(NodeKind::descriptor_slots);
}

bool slot_is_unused(std::span<const std::uint8_t> raw, const EdidField& node) {
    const std::size_t pos = node.byte_offset;
    return is_base_descriptor_slot(node) && raw.size() >= BLOCK_SIZE && pos + DESCRIPTOR_LENGTH <= BLOCK_SIZE &&
           !slot_holds_timing(raw.data() + pos) && raw[pos + 3] == TAG_DUMMY;
}

const DescriptorKindName* descriptor_kind_named(std::string_view keyword) {
    const std::string upper = text::to_upper_ascii(text::trim(keyword));
    for (const DescriptorKindName& k : DESCRIPTOR_KINDS)
        if (text::to_upper_ascii(k.keyword) == upper) return &k;
    return nullptr;
}

Bytes new_display_descriptor(DescriptorKind kind, const std::string& text, std::span<const std::uint8_t> base) {
    Bytes out(DESCRIPTOR_LENGTH, 0);
    const auto text_of = [&](std::uint8_t tag) {
        out[3] = tag;
        const Bytes payload = encode_display_text(text);
        std::copy(payload.begin(), payload.end(), out.begin() + DESCRIPTOR_PAYLOAD);
    };
    switch (kind) {
        case DescriptorKind::monitor_name:
            text_of(TAG_NAME);
            break;
        case DescriptorKind::monitor_serial:
            text_of(TAG_SERIAL);
            break;
        case DescriptorKind::text:
            text_of(TAG_TEXT);
            break;
        case DescriptorKind::dummy:
            out[3] = TAG_DUMMY;
            break;
        case DescriptorKind::range_limits: {
            const int revision = base.size() >= BLOCK_SIZE ? edid_rules_revision(base) : 3;
            out[3] = TAG_RANGE_LIMITS;
            // 1.4: range limits only; 1.3: default GTF, its one choice without secondary curve data.
            out[10] = revision >= 4 ? 0x01 : 0x00;
            out[11] = 0x0A;
            std::fill(out.begin() + 12, out.end(), std::uint8_t{0x20});
            // Rates and a clock that cover every timing of the base block.
            double min_v = 0, max_v = 0, min_h = 0, max_h = 0, clock = 0;
            bool any = false;
            if (base.size() >= BLOCK_SIZE)
                for (const BaseSlot& s : read_base_layout(base).slots) {
                    if (!s.timing) continue;
                    const DetailedTiming t = read_detailed_timing(fixed_at<DESCRIPTOR_LENGTH>(base, s.pos));
                    const TimingRates r = stored_timing_rates(t.pixel_clock_khz, t.h_active + t.h_blank,
                                                              t.v_active + t.v_blank, t.interlaced);
                    if (r.v_hz <= 0) continue;
                    min_v = any ? std::min(min_v, r.v_hz) : r.v_hz;
                    max_v = any ? std::max(max_v, r.v_hz) : r.v_hz;
                    min_h = any ? std::min(min_h, r.h_khz) : r.h_khz;
                    max_h = any ? std::max(max_h, r.h_khz) : r.h_khz;
                    clock = std::max(clock, r.pixel_clock_mhz);
                    any = true;
                }
            if (!any) {
                min_v = 56, max_v = 76, min_h = 30, max_h = 83, clock = 170;
            }
            const int most = revision >= 4 ? 510 : 255;
            const auto rate = [most](double v, bool up) {
                return std::clamp(static_cast<int>(up ? std::ceil(v) : std::floor(v)), 1, most);
            };
            // Each through its leaf's encoder, maxima first: a minimum above 255 needs its maximum's offset.
            const auto put = [&](RangeLimit which, int value) {
                const Bytes run =
                    encode_range_limit(which, std::to_string(value),
                                       FixedBytes<DESCRIPTOR_LENGTH>(out.data(), DESCRIPTOR_LENGTH), revision);
                const std::size_t first = which == RangeLimit::max_pixel_clock_mhz ? 9 : 4;
                std::copy(run.begin(), run.end(), out.begin() + static_cast<std::ptrdiff_t>(first));
            };
            put(RangeLimit::max_v_hz, rate(max_v, true));
            put(RangeLimit::min_v_hz, rate(min_v, false));
            put(RangeLimit::max_h_khz, rate(max_h, true));
            put(RangeLimit::min_h_khz, rate(min_h, false));
            put(RangeLimit::max_pixel_clock_mhz, std::clamp(static_cast<int>(std::ceil(clock / 10.0)) * 10, 10, 2550));
            break;
        }
        case DescriptorKind::detailed_timing:
            throw InvalidValue("a detailed timing is made by the timing dialog or its fields");
    }
    return out;
}

std::optional<std::string> write_base_descriptor(EdidData& doc, const EdidField& slot,
                                                 std::span<const std::uint8_t> bytes) {
    if (bytes.size() != DESCRIPTOR_LENGTH || !base_present(doc) || !slot.parent ||
        !slot.parent->is(NodeKind::descriptor_slots))
        return std::string("Cannot change the descriptor: it is no longer one of the base block's slots.");
    Bytes& raw = *doc.raw;
    const std::size_t pos = slot.byte_offset;
    if (read_base_layout(std::span<const std::uint8_t>(raw).first(BLOCK_SIZE)).slot_at(pos) == nullptr)
        return std::string("Cannot change the descriptor: it is no longer one of the base block's slots.");
    if (pos == DESCRIPTORS_START && slot_holds_timing(raw.data() + pos) && !slot_holds_timing(bytes.data()))
        return std::string(
            "The first descriptor holds the preferred timing and stays a detailed timing: make another slot the "
            "descriptor, or another timing preferred first.");
    std::copy(bytes.begin(), bytes.end(), raw.begin() + static_cast<std::ptrdiff_t>(pos));
    doc.recalculate_checksum(0);
    return std::nullopt;
}

std::optional<std::string> move_timing_first(EdidData& doc, const EdidField& dtd) {
    const std::string gone = "Cannot make the timing preferred: its slot no longer holds a detailed timing.";
    if (!doc.raw) return gone;
    Bytes& raw = *doc.raw;
    const std::size_t start = dtd.byte_offset / BLOCK_SIZE * BLOCK_SIZE;
    if (raw.size() < start + BLOCK_SIZE) return gone;
    const std::span<std::uint8_t> block = std::span<std::uint8_t>(raw).subspan(start, BLOCK_SIZE);
    const std::vector<std::size_t> slots = slots_of_block(block, start == 0);
    const std::size_t r = dtd.byte_offset - start;
    const auto at = std::find(slots.begin(), slots.end(), r);
    if (at == slots.end() || !slot_holds_timing(block.data() + r)) return gone;
    if (at == slots.begin())
        return fmt::format("{} is the first timing of its block already{}", text::visible(dtd.name),
                           start == 0 ? ": the preferred timing" : "");
    // The slot's bytes to the first slot, each slot before it one on.
    std::array<std::uint8_t, DESCRIPTOR_LENGTH> moved{};
    std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(r), DESCRIPTOR_LENGTH, moved.begin());
    for (auto s = at; s != slots.begin(); --s)
        std::copy_n(block.begin() + static_cast<std::ptrdiff_t>(*(s - 1)), DESCRIPTOR_LENGTH,
                    block.begin() + static_cast<std::ptrdiff_t>(*s));
    std::copy(moved.begin(), moved.end(), block.begin() + static_cast<std::ptrdiff_t>(slots.front()));
    doc.recalculate_checksum(start / BLOCK_SIZE);
    return std::nullopt;
}

std::optional<std::string> write_color_encodings(EdidData& doc, ColorEncodings encodings) {
    if (!base_present(doc)) return std::string("There is no base block.");
    Bytes& raw = *doc.raw;
    if (!is_edid_1_4(std::span<const std::uint8_t>(raw).first(BLOCK_SIZE)) || !bit(raw[VIDEO_INPUT], 7))
        return std::string(
            "The color encodings are an EDID 1.4 digital display's: in this base block bits 4-3 of the feature "
            "support byte are the display type.");
    std::uint8_t& b = raw[FEATURE_SUPPORT];
    b = static_cast<std::uint8_t>((b & ~0x18u) | (encodings.ycrcb_444 ? 0x08u : 0u) |
                                  (encodings.ycrcb_422 ? 0x10u : 0u));
    doc.recalculate_checksum(0);
    return std::nullopt;
}

}  // namespace vantrel
