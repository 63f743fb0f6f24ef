#pragma once
// The field tree and the loaded document.
//
// Ownership: every node of one parse of one block lives in a FieldTree, which
// owns an arena and all its nodes. A FieldPtr is a shared_ptr that aliases the
// tree's owner, so whoever holds any node (a queued view event, say) keeps the
// whole tree alive, parents included. `parent` and `children` are plain
// non-owning pointers inside that tree.

#include <fmt/compile.h>
#include <fmt/format.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <memory_resource>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "layout/edid_layout.h"
#include "base/field_value.h"

namespace vantrel {

// What an encoder's refusal says when it has no message of its own.
inline constexpr std::string_view MSG_INVALID_VALUE = "invalid value";

// An encoder's refusal of the user's text; what() is the encoder's own
// message where it has one.
class InvalidValue : public std::invalid_argument {
public:
    explicit InvalidValue(const std::string& message = std::string(MSG_INVALID_VALUE))
        : std::invalid_argument(message) {}
};

using Encoder = std::function<Bytes(const std::string&)>;

class FieldTree;
struct EdidField;

// A format made by FMT_COMPILE: anything but text. Plain text goes through
// fmt::format_string, which checks it against the arguments at compile time.
template <class S>
concept CompiledFormat = !std::is_convertible_v<const S&, std::string_view>;

using FieldPtr = std::shared_ptr<const EdidField>;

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

struct EdidField {
    using allocator_type = std::pmr::polymorphic_allocator<std::byte>;

    EdidField(std::string_view name, std::size_t byte_offset, std::size_t byte_length,
              std::span<const std::uint8_t> raw_bytes, const FieldTree* tree, allocator_type alloc);

    // Both live in the tree's arena (see FieldTree::make).
    std::string_view name;
    std::size_t byte_offset;
    std::size_t byte_length;
    std::span<const std::uint8_t> raw_bytes;
    Value value;
    std::pmr::string display_value;
    // Static text, or a copy in the tree's arena: set it through describe(),
    // describe_copy() or set_description().
    std::string_view description;
    bool editable = true;
    // Const all the way down: a node reached through a const tree cannot
    // hand out a node to change.
    std::pmr::vector<const EdidField*> children;
    Encoder encoder;
    const EdidField* parent = nullptr;

    bool is_leaf() const { return children.empty(); }
    bool can_edit() const { return editable && static_cast<bool>(encoder); }

    // Depth-first, left to right; a leaf gives itself.
    std::vector<const EdidField*> all_leaves() const;
    void collect_leaves(std::vector<const EdidField*>& out) const;

    // A handle that keeps this node's whole tree alive.
    FieldPtr handle() const;
    const FieldTree* tree() const { return tree_; }

    // Appends `child`, which must belong to the same tree, and links it back.
    EdidField& add(EdidField& child);

    // Formats into a stack buffer, then one copy into the arena: formatting
    // straight into a pmr::string goes a character at a time. Loops that
    // build many nodes pass FMT_COMPILE("...") and skip parsing the format.
    template <class... A>
    void set_display(fmt::format_string<A...> f, A&&... args) {
        assign_formatted(display_value, f, std::forward<A>(args)...);
    }
    template <class S, class... A>
    requires CompiledFormat<S>
    void set_display(const S& f, const A&... args) { assign_formatted(display_value, f, args...); }
    void describe(StaticText text) { description = text.view(); }
    // Copies `text` into the tree's arena.
    void describe_copy(std::string_view text);
    template <class... A>
    void set_description(fmt::format_string<A...> f, A&&... args) {
        fmt::basic_memory_buffer<char, 256> buf;
        fmt::format_to(fmt::appender(buf), f, std::forward<A>(args)...);
        describe_copy(std::string_view(buf.data(), buf.size()));
    }
    template <class S, class... A>
    requires CompiledFormat<S>
    void set_description(const S& f, const A&... args) {
        fmt::basic_memory_buffer<char, 256> buf;
        fmt::format_to(fmt::appender(buf), f, args...);
        describe_copy(std::string_view(buf.data(), buf.size()));
    }
    // fmt::appender writes straight into the buffer; a std::back_inserter
    // would go through an intermediate buffer of its own.
    template <class S, class... A>
    static void assign_formatted(std::pmr::string& out, const S& f, A&&... args) {
        fmt::basic_memory_buffer<char, 256> buf;
        fmt::format_to(fmt::appender(buf), f, std::forward<A>(args)...);
        // A fresh string of the exact size, moved in: cheaper than assign(),
        // which grows the empty string through its general replace path.
        out = std::pmr::string(buf.data(), buf.size(), out.get_allocator());
    }

private:
    const FieldTree* tree_;
};

// One parse of one block: an arena and the nodes built in it. Made only
// through create(), so that every node can hand out a handle().
class FieldTree : public std::enable_shared_from_this<FieldTree> {
    struct Key {
        explicit Key() = default;
    };

public:
    static std::shared_ptr<FieldTree> create();
    explicit FieldTree(Key);
    ~FieldTree();
    FieldTree(const FieldTree&) = delete;
    FieldTree& operator=(const FieldTree&) = delete;

    // A new node with copies of `name` and `raw`; editable defaults to true.
    // The first node's raw bytes (the block) are copied once, and the raw
    // bytes of every later node that lie within them are a view of that copy.
    EdidField& make(std::string_view name, std::size_t byte_offset, std::size_t byte_length,
                    std::span<const std::uint8_t> raw);

    // The first node made is the root.
    EdidField* root() { return nodes_.empty() ? nullptr : nodes_.front(); }
    const EdidField* root() const { return nodes_.empty() ? nullptr : nodes_.front(); }
    FieldPtr root_handle() const;
    std::size_t node_count() const { return nodes_.size(); }

private:
    // Hands out memory from blocks that go back to a shared cache when the
    // tree goes, so the next parse reuses them. Freeing nothing on its own,
    // it makes a node's strings and vectors cost a pointer bump.
    class Arena final : public std::pmr::memory_resource {
    public:
        Arena() = default;
        ~Arena() override;
        Arena(const Arena&) = delete;
        Arena& operator=(const Arena&) = delete;

    private:
        void* do_allocate(std::size_t bytes, std::size_t alignment) override;
        void do_deallocate(void*, std::size_t, std::size_t) override {}
        bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
        void* allocate_slow(std::size_t bytes, std::size_t alignment);

        struct Large {
            void* p;
            std::size_t alignment;
        };
        std::byte* next_ = nullptr;
        std::byte* end_ = nullptr;
        std::vector<void*> blocks_;
        std::vector<Large> large_;  // requests too big for a block
    };

    std::span<const std::uint8_t> keep_bytes(std::span<const std::uint8_t> raw);

    Arena arena_;
    std::pmr::vector<EdidField*> nodes_;
    // Where the first node's raw bytes came from, and their copy.
    std::uintptr_t source_begin_ = 0;
    std::uintptr_t source_end_ = 0;
    const std::uint8_t* source_copy_ = nullptr;
};

// The loaded document: one buffer, shared with the next document after a
// reload, and one tree per parsed block.
class EdidData {
public:
    EdidData(std::shared_ptr<Bytes> raw, FieldPtr base_block, std::vector<FieldPtr> extension_blocks = {});

    std::shared_ptr<Bytes> raw;
    FieldPtr base_block;
    std::vector<FieldPtr> extension_blocks;

    // The root of each parsed block in file order: the base block's first.
    std::vector<const EdidField*> roots() const;
    // Leaves of the base tree, then of each extension tree in order.
    std::vector<const EdidField*> all_fields_flat() const;
    // First leaf whose range covers `offset`, or nullptr.
    const EdidField* field_at_offset(long long offset) const;
    // True when `field` is a node of one of this document's trees.
    bool owns(const EdidField& field) const;

    // Writes the encoder's bytes for `new_value_str`; false, with the buffer
    // untouched, on a missing encoder, any encoder failure or a wrong length.
    // `reason`, when given, gets why a refusal happened (the encoder's own message).
    bool update_field(const EdidField& edid_field, const std::string& new_value_str, std::string* reason = nullptr);
    // Makes block `block_index` sum to 0 mod 256; a block not present in full is left alone.
    void recalculate_checksum(std::size_t block_index = 0);
    // The byte edit of the hex view and of `vantrel-cli set --byte`: `value`
    // at `offset`, then every checksum that covers the byte, each at its place
    // in the bytes after the edit: the DisplayID section's where the byte lies
    // in a section, then its block's. A new section length moves the
    // section's checksum, and its old place becomes a zero byte. False, with
    // nothing written, for an offset outside the buffer or an edit that
    // byte_edit_refusal refuses; `reason`, when given, gets why.
    bool edit_byte(std::size_t offset, std::uint8_t value, std::string* reason = nullptr);
    // edit_byte's checksums alone, once write_byte has put the byte at
    // `offset` in place of `previous`: for a caller that shows something
    // between the two (the window's header warning).
    void recalculate_checksums_at(std::size_t offset, std::uint8_t previous);
    // Writes the byte alone, no checksum; false, with nothing written, for an
    // offset outside the buffer.
    bool write_byte(std::size_t offset, std::uint8_t value);
    // The buffer starts with EDID_HEADER.
    bool header_valid() const;

    // Structural edits of a CTA-861 block; false, for a block of any other
    // tag too, leaves the buffer byte-for-byte unchanged.
    bool insert_svd(const EdidField& vdb_field, int vic, bool native = false);
    bool delete_svd(const EdidField& svd_field);
    bool insert_dtd(const EdidField& dtd_parent_field, std::span<const std::uint8_t> dtd_bytes);
    bool delete_dtd(const EdidField& dtd_field);
    // Overwrites, in place, the detailed timing at `dtd_field` (a timing slot
    // of the base block's descriptors or of a CTA-861 block's descriptor
    // area) with the 18 bytes of another timing. False when the slot does not
    // hold a timing in the buffer, or `dtd_bytes` is not 18 bytes of a
    // timing (a non-zero clock).
    bool replace_dtd(const EdidField& dtd_field, std::span<const std::uint8_t> dtd_bytes);
    // Removes the data block whose header is at `data_block_field` from a
    // CTA-861 block's collection: what follows it up to byte 126 moves down,
    // the freed bytes before the checksum become zero and the DTD offset
    // drops by the block's size.
    bool delete_data_block(const EdidField& data_block_field);
};

// Why byte `offset` of `raw` is one the program computes from other bytes,
// which an edit of that byte alone may not set: the checksum of every block
// present in full, and of every DisplayID section. Nothing for a byte the
// user may set.
std::optional<std::string> computed_byte_reason(std::span<const std::uint8_t> raw, std::size_t offset);
// Why a byte edit may not write `value` at `offset` of `raw`: a computed byte
// (computed_byte_reason), or a DisplayID section length that would move the
// section's checksum onto a byte that holds data or out of the block. A byte
// of the section's zero padding, a zero byte behind the section, or one that
// already holds the checksum's value loses nothing and takes it. Nothing for
// an edit that writes only its byte and the checksums. EdidData::edit_byte
// asks this, and the window asks it before making an undo step.
std::optional<std::string> byte_edit_refusal(std::span<const std::uint8_t> raw, std::size_t offset, std::uint8_t value);

// Sum of a block's 128 bytes (or of the bytes present) is 0 mod 256.
bool block_checksum_valid(std::span<const std::uint8_t> data, std::size_t block_start);
// The last byte that makes the full block at `block_start` sum to 0 mod 256.
std::uint8_t checksum_for(std::span<const std::uint8_t> data, std::size_t block_start);

}  // namespace vantrel
