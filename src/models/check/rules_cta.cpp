// CTA-861 extension blocks (tag 02): the layout of the block, its video
// codes, audio and vendor-specific data blocks.
#include "check/check_context.h"
#include "check/rules.h"
#include "tables/timing_tables.h"

namespace vantrel::check_rules {

void check_cta_dtd_offset(CheckContext& c) {
    for (const auto& b : c.cta)
        if (!b.layout.offset_valid)
            c.add(b.at(2), b.at(2), "DTD offset {}; it must be 0 or 4 to 127", b.layout.dtd_offset);
}

void check_cta_overrun(CheckContext& c) {
    for (const auto& b : c.cta) {
        const auto over = b.layout.standard_overrun();
        if (!over) continue;
        const std::size_t end = b.at(over->pos + over->length);  // last byte it claims
        c.add(b.at(over->pos), std::min(end, b.at(CTA_CHECKSUM_POS - 1)),
              "data block of tag {} with {} payload byte(s) ends at 0x{:04X}, past the collection's last byte 0x{:04X} "
              "(DTD offset {})",
              over->tag, over->length, end, b.at(b.layout.dtd_offset) - 1, b.layout.dtd_offset);
    }
}

void check_cta_revision_1(CheckContext& c) {
    for (const auto& b : c.cta)
        if (b.layout.revision == 1 && b.layout.offset_valid && b.layout.dtd_offset > 4)
            c.add(b.at(4), b.at(b.layout.dtd_offset) - 1,
                  "revision 1 has no data block collection, but the DTD offset {} leaves {} byte(s) for one",
                  b.layout.dtd_offset, b.layout.dtd_offset - 4);
}

void check_cta_native_count(CheckContext& c) {
    // The count is of the whole EDID's detailed timings, the base block's first.
    const std::size_t present = c.timings.size();
    for (const auto& b : c.cta) {
        const unsigned native = bits(c.at(b.start + 3), 3, 0);
        if (b.layout.revision >= 2 && native > present)
            c.add(b.start + 3, b.start + 3, "byte 3 declares {} native detailed timing(s); the EDID holds {}", native,
                  present);
    }
}

void check_svd_duplicates(CheckContext& c) {
    std::array<std::size_t, 256> first_at{};
    for_each_svd(c, [&](std::size_t offset, std::uint8_t svd) {
        const int vic = svd_code(svd).vic;
        if (vic == 0) return;
        std::size_t& first = first_at[static_cast<std::size_t>(vic)];
        if (first == 0)
            first = offset;
        else
            c.add(offset, offset, "VIC {} is listed again (first at 0x{:04X})", vic, first);
    });
}

void check_svd_reserved(CheckContext& c) {
    for_each_svd(c, [&](std::size_t offset, std::uint8_t svd) {
        if (svd == 0 || svd == 128) c.add(offset, offset, "SVD byte 0x{:02X} is a reserved code, expected a VIC", svd);
    });
}

// The tree reads bytes 193 up as codes of their own, as CTA-861-F does;
// where that code names no format, the older reading may be the one meant.
void check_svd_high_codes(CheckContext& c) {
    for_each_svd(c, [&](std::size_t offset, std::uint8_t svd) {
        if (svd >= 193 && find_cta_vic(svd) == nullptr)
            c.add(offset, offset,
                  "byte 0x{:02X} is VIC {}, which names no video format; before CTA-861-F it read as VIC {} with the "
                  "native flag",
                  svd, svd, svd & 0x7F);
    });
}

void check_audio_length(CheckContext& c) {
    for (const auto& b : c.cta)
        for (const CtaDataBlockSpan& db : b.layout.standard_data_blocks())
            if (db.tag == TAG_AUDIO && db.length % 3 != 0)
                c.add(b.at(db.pos), b.at(db.pos + db.length),
                      "audio data block of {} payload byte(s); short audio descriptors take 3 bytes each", db.length);
}

void check_cta_padding(CheckContext& c) {
    for (const auto& b : c.cta) {
        const auto pad = b.layout.padding_start();
        if (!pad) continue;
        const std::size_t from = b.at(*pad), end = b.at(CTA_CHECKSUM_POS);
        std::size_t first = end, last = 0, count = 0;
        for (std::size_t i = from; i < end; ++i)
            if (c.at(i) != 0) {
                first = std::min(first, i);
                last = i;
                ++count;
            }
        if (count == 0) continue;
        if (b.layout.dtd_offset == 0)
            c.add(first, last,
                  "DTD offset 0 declares no data blocks and no DTDs, yet {} byte(s) from 0x{:04X} on are not 0x00",
                  count, from);
        else
            c.add(first, last, "{} non-zero byte(s) in the padding from 0x{:04X} to the checksum, expected 0x00", count,
                  from);
    }
}

void check_hdmi_address(CheckContext& c) {
    for (const auto& b : c.cta)
        for (const CtaDataBlockSpan& db : b.layout.standard_data_blocks()) {
            if (db.tag != TAG_VSDB || db.length < 5) continue;
            const std::size_t h = b.at(db.pos);
            if (oui_at(c.raw, h + 1) != OUI_HDMI_LICENSING) continue;
            const unsigned a = c.at(h + 4), d = c.at(h + 5);
            const std::array<unsigned, 4> parts = {a >> 4, a & 0x0F, d >> 4, d & 0x0F};
            bool zero_seen = false, broken = false;
            for (unsigned p : parts) {
                if (p == 0)
                    zero_seen = true;
                else if (zero_seen)
                    broken = true;
            }
            if (broken)
                c.add(h + 4, h + 5, "HDMI physical address {}.{}.{}.{} has a non-zero part after a zero one", parts[0],
                      parts[1], parts[2], parts[3]);
        }
}

}  // namespace vantrel::check_rules
