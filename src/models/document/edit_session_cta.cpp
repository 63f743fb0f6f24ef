// The edit session's edits of CTA-861 data blocks and its presets: each
// names its blocks and writes through _apply, as every edit does.
#include <fmt/format.h>

#include "base/text_rules.h"
#include "blocks/cta/cta_parser.h"
#include "codecs/cta_block_fields.h"
#include "document/cta_edits.h"
#include "document/edit_session.h"
#include "layout/edid_layout.h"

namespace vantrel {

namespace {
std::size_t block_of(std::size_t offset) {
    return offset / BLOCK_SIZE;
}
}  // namespace

EditResult EditSession::add_data_block(const EdidField& node, std::span<const std::uint8_t> bytes) {
    const Bytes copy(bytes.begin(), bytes.end());
    const std::size_t block = block_of(node.byte_offset);
    return _apply_at(node, "Add Data Block", [this, &copy, block]() -> std::optional<std::string> {
        return add_cta_data_block(*_doc->raw, block * BLOCK_SIZE, copy);
    });
}

EditResult EditSession::add_sad(const EdidField& audio_block, const std::string& text) {
    return _apply_at(audio_block, "Add SAD", [&]() -> std::optional<std::string> {
        if (!is_audio_data_block(audio_block))
            return std::string("Short audio descriptors go into an audio data block");
        SadBytes sad;
        try {
            sad = encode_sad(text);
        } catch (const InvalidValue& e) {
            return std::string(e.what());
        }
        return add_short_audio_descriptor(*_doc->raw, audio_block.byte_offset, sad);
    });
}

EditResult EditSession::delete_sad(const EdidField& sad) {
    return _apply_at(sad, "Delete SAD", [&]() -> std::optional<std::string> {
        if (!is_sad(sad)) return std::string("Only a short audio descriptor of an audio data block is deleted so");
        return delete_short_audio_descriptor(*_doc->raw, sad.parent->byte_offset, sad.byte_offset);
    });
}

EditResult EditSession::make_ycbcr420_block(const EdidField& node, Ycbcr420Block kind, const std::vector<int>& vics) {
    const std::size_t block = block_of(node.byte_offset);
    return _apply_at(
        node, kind == Ycbcr420Block::capability_map ? "Make 4:2:0 Capability Map" : "Make 4:2:0 Video Data Block",
        [&]() -> std::optional<std::string> {
            return vantrel::make_ycbcr420_block(*_doc->raw, block * BLOCK_SIZE, kind, vics);
        });
}

EditResult EditSession::apply_preset(const Preset& preset) {
    if (!_doc || _doc->raw->size() < BLOCK_SIZE)
        return _apply(std::string(preset.name), 0, 0, [] { return std::optional<std::string>("No EDID to change"); });
    const std::size_t last = _doc->raw->size() / BLOCK_SIZE - 1;
    return _apply(std::string(preset.name), 0, last, [this, &preset] { return preset.apply(*_doc); });
}

}  // namespace vantrel
