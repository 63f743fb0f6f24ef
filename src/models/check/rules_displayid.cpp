// DisplayID extension blocks (tag 70): the section, its checksum and the
// tags of its data blocks.
#include "blocks/displayid/displayid.h"
#include "check/check_context.h"
#include "check/rules.h"

namespace vantrel::check_rules {

void check_displayid_checksum(CheckContext& c) {
    for (const auto& [start, l] : c.displayid) {
        const auto block = c.bytes(start, BLOCK_SIZE);
        if (!l.checksum_pos || displayid_section_checksum_valid(block, l)) continue;
        const std::size_t at = start + *l.checksum_pos;
        const std::uint8_t fix = displayid_section_checksum(block, l);
        c.add(at, at, "section checksum 0x{:02X} leaves the section's sum at 0x{:02X}; 0x{:02X} makes it 0x00",
              c.at(at), (c.at(at) + 256u - fix) % 256u, fix);
    }
}

void check_displayid_length(CheckContext& c) {
    for (const auto& [start, l] : c.displayid) {
        if (!l.section_fits())
            c.add(start + 2, start + 2, "section length {} runs past the block: at most {} bytes fit", l.section_length,
                  DISPLAYID_MAX_SECTION_LENGTH);
        if (!l.overrun) continue;
        const DisplayIdDataBlockSpan& o = *l.overrun;
        c.add(start + o.pos, start + l.payload_end - 1,
              "data block of tag 0x{:02X} with {} payload bytes ends at 0x{:04X}, past the {} last byte 0x{:04X}",
              o.tag, o.length, start + o.end() - 1, l.section_fits() ? "section's" : "block's",
              start + l.payload_end - 1);
    }
}

void check_displayid_version(CheckContext& c) {
    for (const auto& [start, l] : c.displayid)
        if (l.major() != 1 && l.major() != 2)
            c.add(start + 1, start + 1, "version byte 0x{:02X} is neither DisplayID 1.x nor 2.x", l.version);
}

void check_displayid_reserved_tags(CheckContext& c) {
    for (const auto& [start, l] : c.displayid) {
        const int major = l.major();
        if (major != 1 && major != 2) continue;
        for (const DisplayIdDataBlockSpan& db : l.data_blocks) {
            if (displayid_tag(major, db.tag)) continue;
            const DisplayIdTag* other = displayid_tag(3 - major, db.tag);
            if (other)
                c.add(start + db.pos, start + db.pos,
                      "tag 0x{:02X} is reserved in DisplayID {}.x (DisplayID {}.x gives it to the {})", db.tag, major,
                      3 - major, other->name);
            else
                c.add(start + db.pos, start + db.pos, "tag 0x{:02X} is reserved in DisplayID {}.x", db.tag, major);
        }
    }
}

}  // namespace vantrel::check_rules
