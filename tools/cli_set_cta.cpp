// `vantrel-cli set` options for CTA-861 data blocks and the presets.
#include "cli_set_cta.h"

#include <fmt/format.h>

#include <vector>

#include "base/text_rules.h"
#include "blocks/cta/cta_parser.h"
#include "document/cta_edits.h"
#include "document/node_paths.h"
#include "layout/edid_layout.h"

namespace cli {

namespace {

using vantrel::EdidData;
using vantrel::EdidField;
using vantrel::EditResult;
using vantrel::EditSession;

// The CTA-861 block roots the option may write: block `block` alone, or all.
std::vector<const EdidField*> cta_roots(const EdidData& doc, std::optional<std::size_t> block, std::string* why) {
    std::vector<const EdidField*> out;
    for (const vantrel::FieldPtr& ext : doc.extension_blocks) {
        const std::size_t number = ext->byte_offset / vantrel::BLOCK_SIZE;
        if (block && number != *block) continue;
        if (!ext->is(vantrel::NodeKind::cta_block)) {
            *why = fmt::format("block {} is a {}; the option applies to CTA-861 blocks only", number, ext->name);
            return {};
        }
        out.push_back(ext.get());
    }
    if (out.empty() && why->empty())
        *why = block ? fmt::format("no block {} in the EDID", *block) : std::string("no CTA-861 block in the EDID");
    return out;
}

}  // namespace

EditResult set_preset(EditSession& session, const std::string& name) {
    const vantrel::Preset* preset = vantrel::find_preset(vantrel::text::trim(name));
    if (preset == nullptr)
        return EditResult::refusal(fmt::format("no preset '{}': the presets are {}", vantrel::text::quoted_piece(name),
                                               vantrel::preset_cli_names()));
    return session.apply_preset(*preset);
}

EditResult set_add_data_block(EditSession& session, const std::string& hex, std::optional<std::size_t> block) {
    const std::optional<vantrel::Bytes> bytes = vantrel::parse_data_block_hex(hex);
    if (!bytes)
        return EditResult::refusal(
            fmt::format("'{}' is not {}", vantrel::text::quoted_piece(hex), vantrel::DATA_BLOCK_HEX_FORMS));
    if (std::optional<std::string> why = vantrel::data_block_bytes_refusal(*bytes)) return EditResult::refusal(*why);
    std::string why;
    const std::vector<const EdidField*> roots = cta_roots(*session.document(), block, &why);
    if (roots.empty()) return EditResult::refusal(why);
    // The first block with room; a block's own refusal where there is one block to try.
    EditResult last;
    for (const EdidField* root : roots) {
        last = session.add_data_block(*root, *bytes);
        if (last.done() || roots.size() == 1) return last;
    }
    return EditResult::refusal(fmt::format("no CTA-861 block has {} free bytes before its checksum", bytes->size()));
}

EditResult set_add_sad(EditSession& session, const std::string& text, std::optional<std::size_t> block) {
    std::string why;
    for (const EdidField* root : cta_roots(*session.document(), block, &why))
        if (const EdidField* audio = root->find(vantrel::NodeKind::audio_data_block))
            return session.add_sad(*audio, text);
    if (!why.empty()) return EditResult::refusal(why);
    return EditResult::refusal(
        fmt::format("no Audio Data Block {}: add one with its first descriptor, e.g. --add-data-block \"23 09 07 07\"",
                    block ? fmt::format("in block {}", *block) : std::string("in any CTA-861 block")));
}

EditResult set_ycbcr420(EditSession& session, vantrel::Ycbcr420Block kind, const std::string& vics,
                        std::optional<std::size_t> block) {
    const std::optional<std::vector<int>> codes = vantrel::parse_vic_list(vics);
    if (!codes)
        return EditResult::refusal(
            fmt::format("'{}' is not a list of video codes (97,96)", vantrel::text::quoted_piece(vics)));
    std::string why;
    const std::vector<const EdidField*> roots = cta_roots(*session.document(), block, &why);
    if (roots.empty()) return EditResult::refusal(why);
    EditResult first;
    for (std::size_t i = 0; i < roots.size(); ++i) {
        EditResult r = session.make_ycbcr420_block(*roots[i], kind, *codes);
        if (r.done()) return r;
        if (i == 0) first = std::move(r);
    }
    return first;
}

EditResult set_delete_sad(EditSession& session, const std::string& path) {
    const vantrel::NodePaths paths(*session.document());
    const EdidField* node = paths.find(path);
    if (node == nullptr)
        return EditResult::refusal(
            fmt::format("no node '{}' (vantrel-cli dump --json shows every path)", vantrel::text::quoted_path(path)));
    if (!vantrel::is_sad(*node))
        return EditResult::refusal(fmt::format("{} is not a short audio descriptor", vantrel::text::quoted_path(path)));
    return session.delete_sad(*node);
}

}  // namespace cli
