#include "document/edid_document.h"

#include <fmt/format.h>

#include <algorithm>

#include "base/text_rules.h"
#include "blocks/base_block_parser.h"
#include "blocks/extension_blocks.h"
#include "layout/cta_layout.h"
#include "layout/edid_layout.h"
#include "tables/video_timing.h"

namespace vantrel {

namespace {

constexpr std::string_view SUMMARY_SEPARATOR = "  \u2022  ";

std::string_view display_of(const EdidField* node) {
    return node ? std::string_view(node->display_value) : std::string_view();
}

// "{h}x{v}{scan} @ {refresh:.1f} Hz" of the first decoded base-block DTD, or empty.
std::string preferred_timing(const EdidField& base) {
    const EdidField* slots = base.find(NodeKind::descriptor_slots);
    if (!slots) return {};
    for (const EdidField* slot : slots->children) {
        if (!slot->is(NodeKind::detailed_timing) || !slot->value.is_nonempty_record()) continue;
        // Only the first decoded descriptor counts, even when its sizes are 0.
        const Value& t = slot->value;
        const std::int64_t h = t.get_int("h_active", 0);
        const std::int64_t v = t.get_int("v_active", 0);
        if (h == 0 || v == 0) return {};
        const TimingFrame frame =
            timing_frame(static_cast<int>(h), static_cast<int>(v), t.get_bool("interlaced", false));
        return fmt::format("{}x{}{} @ {:.1f} Hz", frame.width, frame.height, frame.scan(),
                           t.get_real("refresh_hz", 0.0));
    }
    return {};
}

}  // namespace

int announced_extension_count(const Bytes& raw) {
    return static_cast<int>(extension_block_count(raw).blocks);
}

std::size_t parsed_block_count(const Bytes& raw) {
    if (raw.size() < BLOCK_SIZE) return 0;
    const std::size_t present = raw.size() / BLOCK_SIZE - 1;
    return 1 + std::min<std::size_t>(static_cast<std::size_t>(announced_extension_count(raw)), present);
}

bool same_tree_shape(const EdidField& a, const EdidField& b) {
    if (a.name != b.name || a.children.size() != b.children.size()) return false;
    for (std::size_t i = 0; i < a.children.size(); ++i)
        if (!same_tree_shape(*a.children[i], *b.children[i])) return false;
    return true;
}

BlockReparse reparse_blocks(EdidData& doc, std::span<const std::size_t> blocks) {
    BlockReparse out;
    if (blocks.empty()) return out;
    const std::size_t count = 1 + doc.extension_blocks.size();
    const bool whole = parsed_block_count(*doc.raw) != count ||
                       std::find(blocks.begin(), blocks.end(), std::size_t{0}) != blocks.end();
    if (whole) {
        EdidData fresh = load_edid_document(doc.raw);
        out.blocks_changed = fresh.extension_blocks.size() != doc.extension_blocks.size();
        out.layout_changed = out.blocks_changed || !same_tree_shape(*fresh.base_block, *doc.base_block);
        for (std::size_t i = 0; !out.layout_changed && i < fresh.extension_blocks.size(); ++i)
            out.layout_changed = !same_tree_shape(*fresh.extension_blocks[i], *doc.extension_blocks[i]);
        doc = std::move(fresh);
        return out;
    }
    // Every tree first, then the swap: a parse that throws leaves the document whole.
    const std::span<const std::uint8_t> data(*doc.raw);
    std::vector<std::pair<std::size_t, FieldPtr>> parsed;
    for (const std::size_t block : blocks)
        if (block < count) parsed.emplace_back(block - 1, parse_extension_block(data, block * BLOCK_SIZE));
    for (auto& [index, root] : parsed) {
        FieldPtr& old = doc.extension_blocks[index];
        out.layout_changed = out.layout_changed || !same_tree_shape(*root, *old);
        old = std::move(root);
    }
    return out;
}

EdidData load_edid_document(std::shared_ptr<Bytes> raw) {
    if (!raw || raw->size() < BLOCK_SIZE)
        throw InvalidValue(
            fmt::format("EDID data must be at least {} bytes, got {}", BLOCK_SIZE, raw ? raw->size() : 0));
    const std::span<const std::uint8_t> data(*raw);
    FieldPtr base = parse_base_block(data, 0);
    std::vector<FieldPtr> extensions;
    // The blocks announced and present in full; an edit's reparse counts them the same way.
    const std::size_t blocks = parsed_block_count(*raw);
    for (std::size_t b = 1; b < blocks; ++b) extensions.push_back(parse_extension_block(data, b * BLOCK_SIZE));
    return EdidData(std::move(raw), std::move(base), std::move(extensions));
}

std::string format_size_status(const EdidData& doc) {
    const std::size_t size = doc.raw ? doc.raw->size() : 0;
    return fmt::format("{} bytes, {} extension(s)", size, doc.raw ? announced_extension_count(*doc.raw) : 0);
}

std::string format_checksum_status(const EdidData& doc) {
    const bool valid = doc.raw && doc.raw->size() >= BLOCK_SIZE && block_checksum_valid(*doc.raw, 0);
    return valid ? "Checksum: Valid" : "Checksum: INVALID";
}

std::string build_summary(const EdidField& base, const std::vector<FieldPtr>& extensions) {
    std::vector<std::string> parts;

    const std::string_view name = text::trim(display_of(base.find(NodeKind::monitor_name)));
    if (!name.empty()) parts.emplace_back(name);

    const std::string_view manufacturer = display_of(base.find(NodeKind::manufacturer_id));
    if (!manufacturer.empty()) {
        const std::string_view product = display_of(base.find(NodeKind::product_code));
        parts.push_back(product.empty() ? fmt::format("by {}", manufacturer)
                                        : fmt::format("by {} ({})", manufacturer, product));
    }

    if (std::string timing = preferred_timing(base); !timing.empty()) parts.push_back(std::move(timing));

    const std::string_view input = display_of(base.find(NodeKind::video_input));
    if (!input.empty()) parts.emplace_back(input);

    const std::string_view size = display_of(base.find(NodeKind::screen_size));
    if (!size.empty() && size != "Not specified") parts.emplace_back(size);

    const std::string_view year = display_of(base.find(NodeKind::manufacture_year));
    if (!year.empty()) parts.push_back(fmt::format("Mfr. {}", year));

    const EdidField* version = base.find(NodeKind::edid_version);
    const EdidField* revision = base.find(NodeKind::edid_revision);
    if (version && revision) parts.push_back(fmt::format("EDID {}.{}", display_of(version), display_of(revision)));

    if (!extensions.empty()) {
        std::string ext = "+ ";
        for (std::size_t i = 0; i < extensions.size(); ++i) {
            if (i > 0) ext += ", ";
            ext += extension_kind_of_root(*extensions[i]).short_name;
        }
        parts.push_back(std::move(ext));
    }

    std::string line;
    for (const std::string& part : parts) {
        if (!line.empty()) line += SUMMARY_SEPARATOR;
        line += part;
    }
    return line;
}

}  // namespace vantrel
