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
    struct Descriptor {
        std::size_t offset;  // absolute, first byte of the 18
        bool is_timing;      // a non-zero pixel clock
        std::uint8_t tag;    // byte 3 of a display descriptor
    };

    using RangeLimits = vantrel::RangeLimits;

    struct DataBlock {
        std::size_t offset;  // the header byte
        int tag;
        std::size_t length;  // payload bytes
    };

    struct CtaBlock {
        std::size_t start;  // absolute offset of byte 0
        std::uint8_t revision;
        std::uint8_t dtd_offset;
        bool offset_valid;
        std::vector<DataBlock> data_blocks;        // those that end inside the collection
        std::optional<DataBlock> overrun;          // the one that runs past it, which ends the walk
        std::optional<std::size_t> padding_start;  // where the zero bytes before the checksum begin
    };

    struct Timing {
        std::size_t offset;
        DetailedTiming t;
    };

    explicit CheckContext(std::span<const std::uint8_t> bytes);

    std::uint8_t at(std::size_t offset) const { return raw[offset]; }
    std::span<const std::uint8_t> bytes(std::size_t offset, std::size_t length) const {
        return raw.subspan(offset, length);
    }
    bool from_revision(int r) const { return revision >= r; }
    bool is_revision(int r) const { return revision == r; }
    const Descriptor* first_display_descriptor(std::uint8_t tag) const {
        for (const Descriptor& d : descriptors)
            if (!d.is_timing && d.tag == tag) return &d;
        return nullptr;
    }

    void emit(std::size_t first, std::size_t last, std::string message, std::string_view about = {});
    template <class... A>
    void add(std::size_t first, std::size_t last, fmt::format_string<A...> f, A&&... args) {
        emit(first, last, fmt::format(f, std::forward<A>(args)...));
    }
    // The same with the name of the node the finding is about, where that
    // node shares its bytes with its siblings.
    template <class... A>
    void add_about(std::string_view about, std::size_t first, std::size_t last, fmt::format_string<A...> f,
                   A&&... args) {
        emit(first, last, fmt::format(f, std::forward<A>(args)...), about);
    }

    std::span<const std::uint8_t> raw;
    // 0 to 4 for EDID 1.0 to 1.4, later revisions read as 1.4; -1 when the version byte is not 1.
    int revision = -1;
    // The extension blocks the EDID announces: byte 126, or the count of an
    // HDMI Forum override data block (HF-EEODB), which HDMI 2.1 puts first
    // in block 1 for EDIDs of more blocks than byte 126 may say.
    std::size_t announced = 0;
    std::size_t announced_at = 126;
    std::size_t full_blocks = 0;  // whole 128-byte blocks in the buffer
    // The first block that starts the EDID over: the bytes from there repeat
    // the buffer from its first byte, as a read that wrapped around leaves
    // them. 0 when none does. The blocks from there are not the EDID's.
    std::size_t repeat_block = 0;
    std::size_t own_blocks() const { return repeat_block ? repeat_block : full_blocks; }
    std::array<Descriptor, DESCRIPTOR_COUNT> descriptors{};
    std::optional<RangeLimits> limits;
    std::vector<CtaBlock> cta;
    std::vector<Timing> timings;  // base block first, then each CTA block's
    struct DisplayIdSection {
        std::size_t start;  // absolute offset of the block's byte 0
        DisplayIdLayout layout;
    };
    std::vector<DisplayIdSection> displayid;
    // The announced extension blocks present in full and not a repeat, in order.
    std::size_t last_own_extension() const { return std::min(announced, own_blocks() - 1); }

    struct Pending {
        Finding finding;
        std::string_view about;
    };
    const CheckRule* rule = nullptr;
    std::vector<Pending> pending;

private:
    void read_range_limits(const Descriptor& d);
    void read_cta_block(std::size_t block);
};

namespace check_rules {

// Each 2-byte standard timing slot: the eight of bytes 38-53, then six in
// every descriptor with tag 0xFA.
template <class F>
void for_each_standard_timing(const CheckContext& c, F&& f) {
    for (std::size_t i = 0; i < 8; ++i) f(STANDARD_TIMINGS_START + 2 * i);
    for (const auto& d : c.descriptors)
        if (!d.is_timing && d.tag == TAG_STANDARD_TIMINGS)
            for (std::size_t i = 0; i < 6; ++i) f(d.offset + 5 + 2 * i);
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

// A detailed timing's name and rates for a message.
inline std::string timing_name(const DetailedTiming& t) {
    // An interlaced descriptor gives the lines of one field.
    return fmt::format("{}x{}{}", t.h_active, t.interlaced ? 2 * t.v_active : t.v_active, t.interlaced ? "i" : "p");
}

inline TimingRates detailed_rates(const DetailedTiming& t) {
    const int field = t.v_active + t.v_blank;
    return timing_rates(t.pixel_clock_khz, t.h_active + t.h_blank, t.interlaced ? 2 * field + 1 : field, t.interlaced);
}

// Every short video descriptor of the video data blocks, in byte order.
template <class F>
void for_each_svd(const CheckContext& c, F&& f) {
    for (const auto& b : c.cta)
        for (const auto& db : b.data_blocks)
            if (db.tag == TAG_VIDEO)
                for (std::size_t k = 1; k <= db.length; ++k) f(db.offset + k, c.at(db.offset + k));
}

}  // namespace check_rules

}  // namespace vantrel
