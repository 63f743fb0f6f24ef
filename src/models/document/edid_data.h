#pragma once
// The loaded document: the EDID's bytes and the tree of each parsed block,
// with the edits of its bytes and the rules of the bytes a byte edit may set.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/field_value.h"
#include "tree/edid_field.h"

namespace vantrel {

// What the window and vantrel-cli say about an edit.
inline constexpr std::string_view MSG_HEADER_INVALID =
    "Warning: The EDID header is invalid.\nExpected: 00 FF FF FF FF FF FF 00\n\n"
    "The edit has been applied but the EDID may not be recognized.";
inline constexpr std::string_view MSG_SVD_ADD_REFUSED =
    "Cannot add SVD: extension block is full or VDB length at maximum (31).";
inline constexpr std::string_view MSG_SVD_DELETE_REFUSED = "Cannot delete SVD (must keep at least one).";
inline constexpr std::string_view MSG_DTD_ADD_REFUSED =
    "Cannot add DTD: extension block is full (no empty 18-byte slot before the checksum).";
inline constexpr std::string_view MSG_DTD_REPLACE_REFUSED =
    "Cannot edit the timing: its slot no longer holds a detailed timing.";
inline constexpr std::string_view MSG_DATA_BLOCK_DELETE_REFUSED =
    "Cannot delete the data block: it is no longer a whole data block of the collection.";

// The loaded document: one buffer, shared with the next document after a
// reload, and one tree per parsed block.
class EdidData {
public:
    EdidData(std::shared_ptr<Bytes> raw, FieldPtr base_block, std::vector<FieldPtr> extension_blocks = {});

    std::shared_ptr<Bytes> raw;
    FieldPtr base_block;
    std::vector<FieldPtr> extension_blocks;

    // The root of each parsed block in file order: the base block's first.
    [[nodiscard]] std::vector<const EdidField*> roots() const;
    // Leaves of the base tree, then of each extension tree in order.
    [[nodiscard]] std::vector<const EdidField*> all_fields_flat() const;
    // The node that owns byte `offset` (node_holding), or nullptr.
    [[nodiscard]] const EdidField* field_at_offset(long long offset) const;
    // True when `field` is a node of one of this document's trees.
    [[nodiscard]] bool owns(const EdidField& field) const;

    // Writes the encoder's bytes for `new_value_str`; false, with the buffer
    // untouched, on a missing encoder, any encoder failure or a wrong length.
    // `reason`, when given, gets why a refusal happened (the encoder's own message).
    [[nodiscard]] bool update_field(const EdidField& edid_field, const std::string& new_value_str,
                                    std::string* reason = nullptr);
    // Makes block `block_index` sum to 0 mod 256; a block not present in full is left alone.
    void recalculate_checksum(std::size_t block_index = 0);
    // The byte edit of the hex view and of `vantrel-cli set --byte`: `value`
    // at `offset`, then every checksum that covers the byte, each at its place
    // in the bytes after the edit: the DisplayID section's where the byte lies
    // in a section, then its block's. A new section length moves the
    // section's checksum, and its old place becomes a zero byte. False, with
    // nothing written, for an offset outside the buffer or an edit that
    // byte_edit_refusal refuses; `reason`, when given, gets why.
    [[nodiscard]] bool edit_byte(std::size_t offset, std::uint8_t value, std::string* reason = nullptr);
    // edit_byte's checksums alone, once write_byte has put the byte at
    // `offset` in place of `previous`: for a caller that shows something
    // between the two (the window's header warning).
    void recalculate_checksums_at(std::size_t offset, std::uint8_t previous);
    // Writes the byte alone, no checksum; false, with nothing written, for an
    // offset outside the buffer.
    [[nodiscard]] bool write_byte(std::size_t offset, std::uint8_t value);
    // The buffer starts with EDID_HEADER.
    [[nodiscard]] bool header_valid() const;

    // Structural edits of a CTA-861 block; false, for a block of any other
    // tag too, leaves the buffer byte-for-byte unchanged. insert_svd refuses
    // a code and flag that no descriptor byte stores (svd_byte).
    [[nodiscard]] bool insert_svd(const EdidField& vdb_field, int vic, bool native = false);
    [[nodiscard]] bool delete_svd(const EdidField& svd_field);
    [[nodiscard]] bool insert_dtd(const EdidField& dtd_parent_field, std::span<const std::uint8_t> dtd_bytes);
    [[nodiscard]] bool delete_dtd(const EdidField& dtd_field);
    // Overwrites, in place, the detailed timing at `dtd_field` (a timing slot
    // of the base block's descriptors or of a CTA-861 block's descriptor
    // area) with the 18 bytes of another timing. False when the slot does not
    // hold a timing in the buffer, or `dtd_bytes` is not 18 bytes of a
    // timing (a non-zero clock).
    [[nodiscard]] bool replace_dtd(const EdidField& dtd_field, std::span<const std::uint8_t> dtd_bytes);
    // Removes the data block whose header is at `data_block_field` from a
    // CTA-861 block's collection: what follows it up to byte 126 moves down,
    // the freed bytes before the checksum become zero and the DTD offset
    // drops by the block's size.
    [[nodiscard]] bool delete_data_block(const EdidField& data_block_field);
};

// Why byte `offset` of `raw` is one the program computes from other bytes,
// which an edit of that byte alone may not set: the checksum of every block
// present in full, and of every DisplayID section. Nothing for a byte the
// user may set.
[[nodiscard]] std::optional<std::string> computed_byte_reason(std::span<const std::uint8_t> raw, std::size_t offset);
// Why a byte edit may not write `value` at `offset` of `raw`: a computed byte
// (computed_byte_reason), or a DisplayID section length that would move the
// section's checksum onto a byte that holds data or out of the block. A byte
// of the section's zero padding, a zero byte behind the section, or one that
// already holds the checksum's value loses nothing and takes it. Nothing for
// an edit that writes only its byte and the checksums. EdidData::edit_byte
// asks this, and the window asks it before making an undo step.
[[nodiscard]] std::optional<std::string> byte_edit_refusal(std::span<const std::uint8_t> raw, std::size_t offset,
                                                           std::uint8_t value);

}  // namespace vantrel
