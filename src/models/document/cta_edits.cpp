// Data blocks added as bytes, short audio descriptors added and deleted, and
// the presets: edits of CTA-861 blocks placed by each block's layout, read
// from the bytes as they stand.
#include "document/cta_edits.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/text_rules.h"
#include "blocks/cta/cta_parser.h"
#include "document/base_edits.h"
#include "layout/edid_layout.h"
#include "tables/timing_tables.h"

namespace vantrel {

namespace {

constexpr std::size_t MAX_PAYLOAD = 31;
constexpr std::size_t SAD_LENGTH = 3;
constexpr std::uint8_t CTA_YCBCR_FLAGS = 0x30;  // byte 3: YCbCr 4:4:4 and 4:2:2
constexpr std::uint8_t HDMI_DC_Y444 = 0x08;     // HDMI 1.x block, payload byte 6
constexpr std::uint8_t HF_DC_420 = 0x07;        // HDMI Forum fields, byte 7
constexpr int EXT_TAG_YCBCR420_VIDEO = 14;
constexpr int EXT_TAG_YCBCR420_MAP = 15;
constexpr int EXT_TAG_HF_SCDB = 0x79;

using Block = std::span<std::uint8_t, 128>;

// The CTA-861 block that starts at `start`, present in full.
std::optional<Block> cta_block_at(Bytes& raw, std::size_t start) {
    if (start % BLOCK_SIZE != 0 || start > raw.size() || raw.size() - start < BLOCK_SIZE ||
        raw[start] != CTA_EXTENSION_TAG)
        return std::nullopt;
    return Block(raw.data() + start, BLOCK_SIZE);
}

void fix_block_checksum(Block block) {
    unsigned sum = 0;
    for (std::size_t i = 0; i < CTA_CHECKSUM_POS; ++i) sum += block[i];
    block[CTA_CHECKSUM_POS] = static_cast<std::uint8_t>((256 - sum % 256) % 256);
}

std::optional<CtaDataBlockSpan> data_block_at(const CtaLayout& layout, std::size_t pos) {
    for (const CtaDataBlockSpan& db : layout.collection.blocks)
        if (db.pos == pos) return db;
    return std::nullopt;
}

// `bytes` in at block position `pos` of the collection, the bytes from there
// on moving down over free padding: the last bytes before the checksum must
// be zero and behind every descriptor in use. The DTD offset follows.
bool insert_in_collection(Block block, const CtaLayout& layout, std::size_t pos, std::span<const std::uint8_t> bytes) {
    const std::size_t n = bytes.size();
    if (n == 0 || layout.slots_end + n > CTA_CHECKSUM_POS || pos + n > CTA_CHECKSUM_POS) return false;
    if (!std::all_of(block.begin() + static_cast<std::ptrdiff_t>(CTA_CHECKSUM_POS - n),
                     block.begin() + static_cast<std::ptrdiff_t>(CTA_CHECKSUM_POS),
                     [](std::uint8_t b) { return b == 0; }))
        return false;
    const std::size_t d = cta_dtd_area_start(block[2]);
    std::copy_backward(block.begin() + static_cast<std::ptrdiff_t>(pos),
                       block.begin() + static_cast<std::ptrdiff_t>(CTA_CHECKSUM_POS - n),
                       block.begin() + static_cast<std::ptrdiff_t>(CTA_CHECKSUM_POS));
    std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<std::ptrdiff_t>(pos));
    block[2] = static_cast<std::uint8_t>(d + n);
    return true;
}

std::string block_name(std::size_t start) {
    return fmt::format("block {}", start / BLOCK_SIZE);
}

}  // namespace

std::optional<Bytes> parse_data_block_hex(std::string_view text) {
    Bytes out;
    std::size_t i = 0;
    const auto separator = [](char c) { return c == ' ' || c == '\t' || c == ',' || c == ':'; };
    while (i < text.size()) {
        if (separator(text[i])) {
            ++i;
            continue;
        }
        // One piece: an optional 0x, then hex digits in pairs (a lone digit is a byte of its own).
        if (text.size() - i > 2 && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) i += 2;
        const std::size_t start = i;
        while (i < text.size() && !separator(text[i])) {
            if (text::hex_value(static_cast<unsigned char>(text[i])) < 0) return std::nullopt;
            ++i;
        }
        std::size_t k = start;
        if ((i - start) % 2 != 0) {
            if (i - start != 1) return std::nullopt;
            out.push_back(static_cast<std::uint8_t>(text::hex_value(static_cast<unsigned char>(text[k++]))));
        }
        for (; k < i; k += 2)
            out.push_back(static_cast<std::uint8_t>(text::hex_value(static_cast<unsigned char>(text[k])) * 16 +
                                                    text::hex_value(static_cast<unsigned char>(text[k + 1]))));
    }
    if (out.empty()) return std::nullopt;
    return out;
}

bool cut_cta_data_block(Block block, const CtaDataBlockSpan& db) {
    if (db.end() > CTA_CHECKSUM_POS) return false;
    const std::size_t size = db.end() - db.pos;
    std::copy(block.begin() + static_cast<std::ptrdiff_t>(db.end()),
              block.begin() + static_cast<std::ptrdiff_t>(CTA_CHECKSUM_POS),
              block.begin() + static_cast<std::ptrdiff_t>(db.pos));
    std::fill(block.begin() + static_cast<std::ptrdiff_t>(CTA_CHECKSUM_POS - size),
              block.begin() + static_cast<std::ptrdiff_t>(CTA_CHECKSUM_POS), std::uint8_t{0});
    block[2] = static_cast<std::uint8_t>(block[2] - size);
    return true;
}

std::optional<std::string> data_block_bytes_refusal(std::span<const std::uint8_t> bytes) {
    if (bytes.empty()) return "A data block is its header byte and its payload: no bytes given";
    const unsigned tag = bytes[0] >> 5;
    const std::size_t length = bytes[0] & 0x1Fu;
    if (tag == 0)
        return fmt::format("The header byte 0x{:02X} has tag 0, which CTA-861 reserves: tags 1 to 7", bytes[0]);
    if (length != bytes.size() - 1)
        return fmt::format("The header byte 0x{:02X} counts {} payload bytes, and {} follow it", bytes[0], length,
                           bytes.size() - 1);
    return std::nullopt;
}

std::optional<std::string> add_cta_data_block(Bytes& raw, std::size_t block_start,
                                              std::span<const std::uint8_t> bytes) {
    if (std::optional<std::string> why = data_block_bytes_refusal(bytes)) return why;
    const std::optional<Block> block = cta_block_at(raw, block_start);
    if (!block) return fmt::format("{} is no CTA-861 block", block_name(block_start));
    const CtaLayout layout = read_cta_layout(*block);
    if (layout.revision < 3)
        return fmt::format("{} is a CTA-861 revision {} block: data blocks come with revision 3",
                           block_name(block_start), layout.revision);
    if (!layout.offset_valid) return fmt::format("{} has no valid DTD offset (byte 2)", block_name(block_start));
    // Behind the last data block: at d, or at byte 4 in a block of none.
    const std::size_t pos = cta_dtd_area_start(layout.dtd_offset);
    if (!insert_in_collection(*block, layout, pos, bytes))
        return fmt::format("Cannot add the data block: {} has no {} free bytes before its checksum",
                           block_name(block_start), bytes.size());
    fix_block_checksum(*block);
    return std::nullopt;
}

std::optional<std::string> add_short_audio_descriptor(Bytes& raw, std::size_t header_offset,
                                                      const std::array<std::uint8_t, 3>& sad) {
    const std::size_t start = header_offset / BLOCK_SIZE * BLOCK_SIZE;
    const std::optional<Block> block = cta_block_at(raw, start);
    if (!block) return std::string("Cannot add the audio descriptor: its block is no CTA-861 block");
    const CtaLayout layout = read_cta_layout(*block);
    const std::optional<CtaDataBlockSpan> db = data_block_at(layout, header_offset - start);
    if (!db || db->tag != TAG_AUDIO)
        return std::string("Cannot add the audio descriptor: the audio data block is no longer there");
    if (db->length + SAD_LENGTH > MAX_PAYLOAD)
        return std::string("Cannot add the audio descriptor: an audio data block holds 10 at most");
    // Behind the last whole descriptor.
    const std::size_t pos = db->pos + 1 + db->length / SAD_LENGTH * SAD_LENGTH;
    if (!insert_in_collection(*block, layout, pos, sad))
        return fmt::format("Cannot add the audio descriptor: {} has no 3 free bytes before its checksum",
                           block_name(start));
    (*block)[db->pos] = static_cast<std::uint8_t>((*block)[db->pos] + SAD_LENGTH);
    fix_block_checksum(*block);
    return std::nullopt;
}

std::optional<std::string> delete_short_audio_descriptor(Bytes& raw, std::size_t header_offset,
                                                         std::size_t sad_offset) {
    const std::size_t start = header_offset / BLOCK_SIZE * BLOCK_SIZE;
    const std::optional<Block> block = cta_block_at(raw, start);
    constexpr std::string_view GONE = "Cannot delete the audio descriptor: it is no longer one of its block's";
    if (!block || sad_offset < header_offset) return std::string(GONE);
    const CtaLayout layout = read_cta_layout(*block);
    const std::optional<CtaDataBlockSpan> db = data_block_at(layout, header_offset - start);
    const std::size_t at = sad_offset - start;
    if (!db || db->tag != TAG_AUDIO || at <= db->pos || (at - db->pos - 1) % SAD_LENGTH != 0 ||
        at + SAD_LENGTH > db->end())
        return std::string(GONE);
    if (db->length < 2 * SAD_LENGTH)
        return std::string(
            "Cannot delete the audio descriptor: an audio data block keeps at least one (delete the data block)");
    std::copy(block->begin() + static_cast<std::ptrdiff_t>(at + SAD_LENGTH),
              block->begin() + static_cast<std::ptrdiff_t>(CTA_CHECKSUM_POS),
              block->begin() + static_cast<std::ptrdiff_t>(at));
    std::fill(block->begin() + static_cast<std::ptrdiff_t>(CTA_CHECKSUM_POS - SAD_LENGTH),
              block->begin() + static_cast<std::ptrdiff_t>(CTA_CHECKSUM_POS), std::uint8_t{0});
    (*block)[db->pos] = static_cast<std::uint8_t>((*block)[db->pos] - SAD_LENGTH);
    (*block)[2] = static_cast<std::uint8_t>((*block)[2] - SAD_LENGTH);
    fix_block_checksum(*block);
    return std::nullopt;
}

std::optional<std::vector<int>> parse_vic_list(std::string_view text) {
    std::vector<int> out;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == ',' || text[i] == '\t') {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < text.size() && text[i] != ' ' && text[i] != ',' && text[i] != '\t') ++i;
        const std::optional<std::int64_t> v = text::parse_decimal(text.substr(start, i - start));
        if (!v || *v < 1 || *v > 255) return std::nullopt;
        out.push_back(static_cast<int>(*v));
    }
    if (out.empty()) return std::nullopt;
    return out;
}

std::optional<std::string> make_ycbcr420_block(Bytes& raw, std::size_t block_start, Ycbcr420Block kind,
                                               const std::vector<int>& vics) {
    const std::optional<Block> target = cta_block_at(raw, block_start);
    if (!target) return fmt::format("{} is no CTA-861 block", block_name(block_start));
    if (vics.empty()) return std::string("No video code given");
    // The edit is made on a copy, which replaces the block only when it is done.
    std::array<std::uint8_t, BLOCK_SIZE> copy{};
    std::copy(target->begin(), target->end(), copy.begin());
    const Block b(copy);
    const int ext = kind == Ycbcr420Block::capability_map ? EXT_TAG_YCBCR420_MAP : EXT_TAG_YCBCR420_VIDEO;

    // The codes of the video data blocks in their order.
    const auto video_codes = [&b] {
        std::vector<int> out;
        for (const CtaDataBlockSpan& db : read_cta_layout(b).collection.blocks)
            if (db.tag == TAG_VIDEO)
                for (std::size_t i = db.pos + 1; i < db.end(); ++i) out.push_back(svd_code(b[i]).vic);
        return out;
    };
    const std::vector<int> svds = video_codes();
    std::vector<std::size_t> chosen;
    for (int vic : vics) {
        const auto it = std::find(svds.begin(), svds.end(), vic);
        if (it == svds.end())
            return fmt::format("VIC {} is in no video data block of {}", vic, block_name(block_start));
        const auto index = static_cast<std::size_t>(it - svds.begin());
        if (std::find(chosen.begin(), chosen.end(), index) == chosen.end()) chosen.push_back(index);
    }

    // The block of the kind already there gives way; a 4:2:0 video data block's codes stay in the new one.
    Bytes payload = {static_cast<std::uint8_t>(ext)};
    for (const CtaDataBlockSpan& db : read_cta_layout(b).collection.blocks) {
        if (db.tag != TAG_EXTENDED || db.length < 1 || b[db.pos + 1] != ext) continue;
        if (kind == Ycbcr420Block::video_data_block)
            payload.insert(payload.end(), b.begin() + static_cast<std::ptrdiff_t>(db.pos + 2),
                           b.begin() + static_cast<std::ptrdiff_t>(db.end()));
        if (!cut_cta_data_block(b, db))
            return fmt::format("The YCbCr 4:2:0 block of {} reaches into its checksum", block_name(block_start));
        break;
    }
    if (kind == Ycbcr420Block::capability_map) {
        std::size_t last = 0;
        for (std::size_t i : chosen) last = std::max(last, i);
        payload.resize(1 + last / 8 + 1, 0);
        for (std::size_t i : chosen)
            payload[1 + i / 8] = static_cast<std::uint8_t>(payload[1 + i / 8] | (1u << (i % 8)));
    } else {
        // A capability map marks codes by their place, which the codes leaving change:
        // what it marked is marked again where it stands after.
        const auto find_map = [&b]() -> std::optional<CtaDataBlockSpan> {
            for (const CtaDataBlockSpan& db : read_cta_layout(b).collection.blocks)
                if (db.tag == TAG_EXTENDED && db.length >= 2 && b[db.pos + 1] == EXT_TAG_YCBCR420_MAP) return db;
            return std::nullopt;
        };
        std::vector<int> marked;
        if (const std::optional<CtaDataBlockSpan> map = find_map())
            for (std::size_t i = 0; i < svds.size() && i / 8 + 2 <= map->length; ++i)
                if ((b[map->pos + 2 + i / 8] & (1u << (i % 8))) != 0) marked.push_back(svds[i]);
        // The codes leave their video data blocks, each found where it stands now.
        for (std::size_t i : chosen) {
            const int vic = svds[i];
            bool moved = false;
            for (const CtaDataBlockSpan& db : read_cta_layout(b).collection.blocks) {
                if (db.tag != TAG_VIDEO) continue;
                for (std::size_t at = db.pos + 1; at < db.end() && !moved; ++at) {
                    if (svd_code(b[at]).vic != vic) continue;
                    if (db.length <= 1)
                        return fmt::format("VIC {} is the last code of its video data block, which keeps one", vic);
                    std::copy(b.begin() + static_cast<std::ptrdiff_t>(at + 1),
                              b.begin() + static_cast<std::ptrdiff_t>(CTA_CHECKSUM_POS),
                              b.begin() + static_cast<std::ptrdiff_t>(at));
                    b[CTA_CHECKSUM_POS - 1] = 0;
                    b[db.pos] = static_cast<std::uint8_t>(b[db.pos] - 1);
                    b[2] = static_cast<std::uint8_t>(b[2] - 1);
                    moved = true;
                }
                if (moved) break;
            }
            payload.push_back(static_cast<std::uint8_t>(vic));
        }
        if (const std::optional<CtaDataBlockSpan> map = find_map()) {
            std::fill(b.begin() + static_cast<std::ptrdiff_t>(map->pos + 2),
                      b.begin() + static_cast<std::ptrdiff_t>(map->end()), std::uint8_t{0});
            const std::vector<int> now = video_codes();
            for (int vic : marked) {
                const auto it = std::find(now.begin(), now.end(), vic);
                if (it == now.end()) continue;  // gone to the 4:2:0 video data block
                const auto i = static_cast<std::size_t>(it - now.begin());
                b[map->pos + 2 + i / 8] = static_cast<std::uint8_t>(b[map->pos + 2 + i / 8] | (1u << (i % 8)));
            }
        }
    }
    if (payload.size() > MAX_PAYLOAD) return std::string("A YCbCr 4:2:0 block holds 30 codes at most");
    Bytes bytes = {static_cast<std::uint8_t>((TAG_EXTENDED << 5) | payload.size())};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    const CtaLayout layout = read_cta_layout(b);
    if (!insert_in_collection(b, layout, cta_dtd_area_start(layout.dtd_offset), bytes))
        return fmt::format("Cannot add the YCbCr 4:2:0 block: {} has no {} free bytes before its checksum",
                           block_name(block_start), bytes.size());
    fix_block_checksum(b);
    std::copy(copy.begin(), copy.end(), target->begin());
    return std::nullopt;
}

// --- Presets

std::optional<std::string> force_rgb(EdidData& doc) {
    // The base block's part, where its bits 4-3 are colour encodings; elsewhere
    // they are the display type, which stays (the refusal says so and is no fault here).
    (void)write_color_encodings(doc, ColorEncodings{});
    Bytes& raw = *doc.raw;
    for (const FieldPtr& root : doc.extension_blocks) {
        if (!root->is(NodeKind::cta_block)) continue;
        const std::optional<Block> block = cta_block_at(raw, root->byte_offset);
        if (!block) continue;
        Block b = *block;
        if (b[1] >= 2) b[3] = static_cast<std::uint8_t>(b[3] & ~CTA_YCBCR_FLAGS);
        for (const CtaDataBlockSpan& db : read_cta_layout(b).collection.blocks) {
            const auto clear = [&](std::size_t k, std::uint8_t mask) {
                if (db.length >= k) b[db.pos + k] = static_cast<std::uint8_t>(b[db.pos + k] & ~mask);
            };
            if (db.tag == TAG_VSDB && db.length >= 3) {
                const std::uint32_t oui = oui_at(b, db.pos + 1);
                if (oui == OUI_HDMI_LICENSING) clear(6, HDMI_DC_Y444);
                if (oui == OUI_HDMI_FORUM) clear(7, HF_DC_420);
            } else if (db.tag == TAG_EXTENDED && db.length >= 1 && b[db.pos + 1] == EXT_TAG_HF_SCDB) {
                clear(7, HF_DC_420);
            }
        }
        // The 4:2:0 blocks go, one at a time: each cut moves the ones behind it.
        for (bool cut = true; cut;) {
            cut = false;
            for (const CtaDataBlockSpan& db : read_cta_layout(b).collection.blocks) {
                if (db.tag != TAG_EXTENDED || db.length < 1) continue;
                const int ext = b[db.pos + 1];
                if ((ext == EXT_TAG_YCBCR420_VIDEO || ext == EXT_TAG_YCBCR420_MAP) && cut_cta_data_block(b, db)) {
                    cut = true;
                    break;
                }
            }
        }
        fix_block_checksum(b);
    }
    return std::nullopt;
}

const std::array<Preset, 1> PRESETS = {{
    {"Force RGB", "force-rgb",
     "Clear YCbCr support everywhere a graphics driver reads it (washed-out colours over HDMI)", &force_rgb},
}};

const Preset* find_preset(std::string_view cli_name) {
    for (const Preset& p : PRESETS)
        if (p.cli_name == cli_name) return &p;
    return nullptr;
}

std::string preset_cli_names() {
    std::string out;
    for (const Preset& p : PRESETS) out += fmt::format("{}{}", out.empty() ? "" : ", ", p.cli_name);
    return out;
}

}  // namespace vantrel
