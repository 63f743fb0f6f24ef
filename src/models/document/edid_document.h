#pragma once
// The document load shared by the window and vantrel-cli, and the summary line.

#include <memory>
#include <string>
#include <vector>

#include "document/edid_data.h"

namespace vantrel {

// Parses the base block, then every extension block the EDID announces
// (extension_block_count: byte 126, or an HF-EEODB's count) and that is
// present in full, each through the decoder of its tag. The document keeps
// `raw` itself, not a copy. Throws InvalidValue when the buffer holds fewer
// than 128 bytes.
EdidData load_edid_document(std::shared_ptr<Bytes> raw);

// The announced extension count, extension_block_count's (0 for a buffer
// shorter than the base block).
int announced_extension_count(const Bytes& raw);

// "{byte_count} bytes, {extension_count} extension(s)"
std::string format_size_status(const EdidData& doc);
// "Checksum: Valid" or "Checksum: INVALID", for the base block only.
std::string format_checksum_status(const EdidData& doc);

// The one-line summary, built from the base root and the extension roots alone.
std::string build_summary(const EdidField& base, const std::vector<FieldPtr>& extensions);

}  // namespace vantrel
