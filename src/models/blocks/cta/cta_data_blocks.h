#pragma once
// Internals of the CTA-861 parser: the data block collection walk, the data
// block decoders and the small node-building helpers they share.
//
// Every data block decoder takes the block's bytes (header byte, then the
// payload: 1 + length bytes), the absolute offset of the header byte and the
// payload length, and returns the block's node, built read-only in `tree`.
// The caller links it under "Data Blocks".

#include <fmt/format.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory_resource>
#include <span>
#include <string>
#include <string_view>

#include "base/format_text.h"
#include "blocks/cta/cta_parser.h"
#include "tree/edid_field.h"

namespace vantrel {

// One node per data block of `collection` (walked from `block`, the 128
// bytes at `block_offset`), appended to `parent`. Their fields edit only
// `editable`: those DisplayID carries stay read-only, as a field edit keeps
// the block's checksum and not a DisplayID section's.
void _parse_data_blocks(FieldTree& tree, std::span<const std::uint8_t> block, std::size_t block_offset,
                        const CtaCollection& collection, EdidField& parent, bool editable = true);

EdidField& _parse_video_data_block(FieldTree& tree, std::span<const std::uint8_t> db, std::size_t offset, int length);
EdidField& _parse_audio_data_block(FieldTree& tree, std::span<const std::uint8_t> db, std::size_t offset, int length);
EdidField& _parse_speaker_data_block(FieldTree& tree, std::span<const std::uint8_t> db, std::size_t offset, int length);
EdidField& _parse_vsdb(FieldTree& tree, std::span<const std::uint8_t> db, std::size_t offset, int length);
EdidField& _parse_extended_data_block(FieldTree& tree, std::span<const std::uint8_t> db, std::size_t offset,
                                      int length);
// The HDMI Forum fields from data block byte 4 up to payload byte n (the
// HF-VSDB's and the HF-SCDB's alike), appended to `node`; gives the first
// byte not decoded.
std::size_t _add_hdmi_forum_fields(FieldTree& tree, EdidField& node, std::span<const std::uint8_t> db,
                                   std::size_t offset, std::size_t n);
void _parse_hdr_static(FieldTree& tree, std::span<const std::uint8_t> db, std::size_t offset, int length,
                       EdidField& parent);
void _parse_video_capability(FieldTree& tree, std::span<const std::uint8_t> db, std::size_t offset, int length,
                             EdidField& parent);
void _parse_colorimetry(FieldTree& tree, std::span<const std::uint8_t> db, std::size_t offset, int length,
                        EdidField& parent);
void _parse_ycbcr420_vdb(FieldTree& tree, std::span<const std::uint8_t> db, std::size_t offset, int length,
                         EdidField& parent);

namespace cta {

// A node with a formatted name, composed on the stack.
template <class... A>
EdidField& make_fmt(FieldTree& tree, NodeKind kind, std::size_t offset, std::size_t length,
                    std::span<const std::uint8_t> raw, fmt::format_string<A...> name, A&&... args) {
    char buf[128];
    const auto r = fmt::format_to_n(buf, sizeof buf, name, std::forward<A>(args)...);
    return tree.make(kind, std::string_view(buf, std::min(r.size, sizeof buf)), offset, length, raw);
}
template <class S, class... A>
requires CompiledFormat<S> EdidField& make_fmt(FieldTree& tree, NodeKind kind, std::size_t offset, std::size_t length,
                                               std::span<const std::uint8_t> raw, const S& name, const A&... args) {
    char buf[128];
    const auto r = fmt::format_to_n(buf, sizeof buf, name, args...);
    return tree.make(kind, std::string_view(buf, std::min(r.size, sizeof buf)), offset, length, raw);
}

// Appends the names of the bits set in `byte`, in table order, joined by
// `sep`; false when none is set.
template <class Str, class Table>
bool append_flags(Str& out, unsigned byte, const Table& names, std::string_view sep) {
    bool any = false;
    for (const BitName& b : names) {
        if ((byte & b.mask) == 0) continue;
        if (any) append_joined(out, sep);
        append_joined(out, b.name);
        any = true;
    }
    return any;
}

// Sets the node's description to texts and integers put end to end.
template <class... Parts>
void describe_joined(EdidField& f, const Parts&... parts) {
    fmt::basic_memory_buffer<char, 128> text;
    append_joined(text, parts...);
    f.describe_copy(std::string_view(text.data(), text.size()));
}

}  // namespace cta
}  // namespace vantrel
