#pragma once
// What every rule of the check reads, worked out once from the bytes (the
// revision, the blocks announced, the descriptors, the CTA-861 and DisplayID
// layouts, the detailed timings), and the readings that rules of more than
// one block kind share.

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bit_utils.h"
#include "blocks/cta/cta_parser.h"
#include "check/edid_check.h"
#include "codecs/edid_fields.h"
#include "layout/cta_layout.h"
#include "layout/displayid_layout.h"
#include "layout/edid_layout.h"
#include "timing/range_limits.h"

namespace vantrel {

// Everything the rules read, worked out once from the bytes, and the
// findings they add.
class CheckContext {
public:
    using RangeLimits = vantrel::RangeLimits;

    // A CTA-861 block: where it starts and its layout, whose positions count
    // from that start.
    struct CtaBlock {
        std::size_t start;  // absolute offset of byte 0
        CtaLayout layout;
        [[nodiscard]] std::size_t at(std::size_t pos) const { return start + pos; }
    };

    struct Timing {
        std::size_t offset;
        DetailedTiming t;
    };

    explicit CheckContext(std::span<const std::uint8_t> bytes);

    [[nodiscard]] std::uint8_t at(std::size_t offset) const { return raw[offset]; }
    [[nodiscard]] std::span<const std::uint8_t> bytes(std::size_t offset, std::size_t length) const {
        return raw.subspan(offset, length);
    }
    [[nodiscard]] bool from_revision(int r) const { return revision >= r; }
    [[nodiscard]] bool is_revision(int r) const { return revision == r; }
    [[nodiscard]] const BaseSlot* first_display_descriptor(std::uint8_t tag) const {
        return base.first_display_descriptor(tag);
    }

    void emit(std::size_t first, std::size_t last, std::string message);
    template <class... A>
    void add(std::size_t first, std::size_t last, fmt::format_string<A...> f, A&&... args) {
        emit(first, last, fmt::format(f, std::forward<A>(args)...));
    }

    std::span<const std::uint8_t> raw;
    // The base block's walk: its revision's rules and its descriptor slots.
    BaseLayout base;
    // edid_rules_revision: 0 to 4 for EDID 1.0 to 1.4, later revisions read
    // as 1.4; -1 when the version byte is not 1.
    int revision = -1;
    // The extension blocks the EDID announces (extension_block_count: byte
    // 126, or an HF-EEODB's count) and the byte that says so.
    std::size_t announced = 0;
    std::size_t announced_at = EXTENSION_COUNT_OFFSET;
    std::size_t full_blocks = 0;  // whole 128-byte blocks in the buffer
    // The first block that starts the EDID over: the bytes from there repeat
    // the buffer from its first byte, as a read that wrapped around leaves
    // them. 0 when none does. The blocks from there are not the EDID's.
    std::size_t repeat_block = 0;
    [[nodiscard]] std::size_t own_blocks() const { return repeat_block ? repeat_block : full_blocks; }
    std::optional<RangeLimits> limits;
    std::vector<CtaBlock> cta;
    std::vector<Timing> timings;  // base block first, then each CTA block's
    struct DisplayIdSection {
        std::size_t start;  // absolute offset of the block's byte 0
        DisplayIdLayout layout;
    };
    std::vector<DisplayIdSection> displayid;
    // The announced extension blocks present in full and not a repeat, in order.
    [[nodiscard]] std::size_t last_own_extension() const { return std::min(announced, own_blocks() - 1); }

    const CheckRule* rule = nullptr;
    std::vector<Finding> pending;

private:
    void read_range_limits(const BaseSlot& d);
    void read_cta_block(std::size_t block);
};

namespace check_rules {

// Each 2-byte standard timing slot: the eight of bytes 38-53, then six in
// every descriptor with tag 0xFA.
template <class F>
void for_each_standard_timing(const CheckContext& c, F&& f) {
    for (std::size_t i = 0; i < 8; ++i) f(STANDARD_TIMINGS_START + 2 * i);
    for (const BaseSlot& d : c.base.slots)
        if (!d.timing && d.tag == TAG_STANDARD_TIMINGS)
            for (std::size_t i = 0; i < 6; ++i) f(d.pos + DESCRIPTOR_PAYLOAD + 2 * i);
}

// 01 01 marks a slot unused; a first byte of 00 is reserved, and one of 01
// (256 pixels) with anything but 01 is an unused slot written wrong.
inline bool is_miswritten_unused(std::uint8_t b0, std::uint8_t b1) {
    return b0 == 0x00 || (b0 == 0x01 && b1 != 0x01);
}

inline bool is_used_standard_timing(std::uint8_t b0, std::uint8_t b1) {
    return !(b0 == 0x01 && b1 == 0x01) && !is_miswritten_unused(b0, b1);
}

// The slot at `n` as the EDID's revision reads it: aspect 00 is 16:10 from
// EDID 1.3 on, 1:1 before it.
inline StandardTiming standard_timing_at(const CheckContext& c, std::size_t n) {
    StandardTiming s = read_standard_timing(fixed_at<2>(c.raw, n));
    if (bits(c.at(n + 1), 7, 6) == 0 && c.revision >= 0 && c.revision < 3) s.v_active = s.h_active;
    return s;
}

// A detailed timing's name and rates for a message, as every timing is shown.
inline std::string timing_name(const DetailedTiming& t) {
    const TimingFrame frame = timing_frame(t.h_active, t.v_active, t.interlaced);
    return fmt::format("{}x{}{}", frame.width, frame.height, frame.scan());
}

inline TimingRates detailed_rates(const DetailedTiming& t) {
    return stored_timing_rates(t.pixel_clock_khz, t.h_active + t.h_blank, t.v_active + t.v_blank, t.interlaced);
}

// Every short video descriptor of the video data blocks, in byte order.
template <class F>
void for_each_svd(const CheckContext& c, F&& f) {
    for (const auto& b : c.cta)
        for (const CtaDataBlockSpan& db : b.layout.standard_data_blocks())
            if (db.tag == TAG_VIDEO)
                for (std::size_t k = 1; k <= db.length; ++k) f(b.at(db.pos + k), c.at(b.at(db.pos + k)));
}

}  // namespace check_rules

}  // namespace vantrel
