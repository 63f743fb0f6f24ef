#pragma once
// The document load shared by the window and vantrel-cli, and the summary line.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "document/edid_data.h"

namespace vantrel {

// Parses the base block, then every extension block the EDID announces
// (extension_block_count: byte 126, or an HF-EEODB's count) and that is
// present in full, each through the decoder of its tag. The document keeps
// `raw` itself, not a copy. Throws InvalidValue when the buffer holds fewer
// than 128 bytes.
[[nodiscard]] EdidData load_edid_document(std::shared_ptr<Bytes> raw);

// The announced extension count, extension_block_count's (0 for a buffer
// shorter than the base block).
[[nodiscard]] int announced_extension_count(const Bytes& raw);
// How many blocks the load parses from `raw`: the base block and every
// announced extension present in full (0 below 128 bytes).
[[nodiscard]] std::size_t parsed_block_count(const Bytes& raw);

// Same names in the same structure: the rows of one tree can show the other.
[[nodiscard]] bool same_tree_shape(const EdidField& a, const EdidField& b);

// What reparse_blocks did.
struct BlockReparse {
    bool blocks_changed = false;  // another number of blocks is parsed
    bool layout_changed = false;  // a tree parsed anew has another shape (same_tree_shape)
};
// The document after its bytes changed within blocks `blocks` (0 the base
// block) alone: those blocks are parsed anew and the trees of the others
// kept, so their nodes stay the document's. A change of the base block, or
// one after which the load would parse another number of blocks, parses the
// whole document again: the base block says what follows it. Throws as the
// load does, with the document as it was.
[[nodiscard]] BlockReparse reparse_blocks(EdidData& doc, std::span<const std::size_t> blocks);

// "{byte_count} bytes, {extension_count} extension(s)"
[[nodiscard]] std::string format_size_status(const EdidData& doc);
// "Checksum: Valid" or "Checksum: INVALID", for the base block only.
[[nodiscard]] std::string format_checksum_status(const EdidData& doc);

// The one-line summary, built from the base root and the extension roots alone.
[[nodiscard]] std::string build_summary(const EdidField& base, const std::vector<FieldPtr>& extensions);

}  // namespace vantrel
