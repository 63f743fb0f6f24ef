#pragma once
// The field tree: the nodes of one parse of one block and their arena.
//
// Ownership: every node of one parse of one block lives in a FieldTree, which
// owns an arena and all its nodes. A FieldPtr is a shared_ptr that aliases the
// tree's owner, so whoever holds any node (a queued view event, say) keeps the
// whole tree alive, parents included. `parent` and `children` are plain
// non-owning pointers inside that tree.

#include <fmt/compile.h>
#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <memory_resource>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/field_value.h"
#include "tree/node_kind.h"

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

// Bytes [offset, offset + length) of the buffer.
struct ByteRange {
    std::size_t offset;
    std::size_t length;
    [[nodiscard]] std::size_t end() const { return offset + length; }
    [[nodiscard]] bool holds(std::size_t at) const { return offset <= at && at < end(); }
    bool operator==(const ByteRange&) const = default;
};

struct EdidField {
    // The name std::uses_allocator looks for.
    using allocator_type = std::pmr::polymorphic_allocator<std::byte>;  // NOLINT(readability-identifier-naming)

    EdidField(NodeKind kind, std::string_view name, std::size_t byte_offset, std::size_t byte_length,
              std::span<const std::uint8_t> raw_bytes, const FieldTree* tree, allocator_type alloc);

    // What the node is: code finds nodes by this, never by `name`.
    NodeKind kind;
    // Both live in the tree's arena (see FieldTree::make).
    std::string_view name;
    // The span of the node's bytes, first to last; raw_bytes are those bytes.
    std::size_t byte_offset;
    std::size_t byte_length;
    std::span<const std::uint8_t> raw_bytes;
    Value value;
    std::pmr::string display_value;
    // Static text, or a copy in the tree's arena: set it through describe(),
    // describe_copy() or set_description().
    std::string_view description;
    // Const all the way down: a node reached through a const tree cannot
    // hand out a node to change.
    std::pmr::vector<const EdidField*> children;
    // A node with an encoder is editable; every other node is read-only.
    Encoder encoder;
    const EdidField* parent = nullptr;

    [[nodiscard]] bool is_leaf() const { return children.empty(); }

    // The bytes that hold the node's value: the span, or for a bit-packed
    // field the runs it lies in (a detailed timing's horizontal sync offset
    // is in bytes 8 and 11), which set_runs gives.
    [[nodiscard]] std::span<const ByteRange> byte_ranges() const {
        return runs_.empty() ? std::span<const ByteRange>(&span_run_, 1) : std::span<const ByteRange>(runs_);
    }
    [[nodiscard]] bool holds_byte(std::size_t at) const;
    // Every byte from `first` to `last` lies in a run.
    [[nodiscard]] bool holds_bytes(std::size_t first, std::size_t last) const;
    // How many bytes the runs hold.
    [[nodiscard]] std::size_t held_bytes() const;
    // Gives the node the runs, ascending, within its span; the span (and
    // raw_bytes) narrow to the runs' first to last byte.
    void set_ranges(std::initializer_list<ByteRange> runs);
    [[nodiscard]] bool can_edit() const { return static_cast<bool>(encoder); }
    [[nodiscard]] bool is(NodeKind k) const { return kind == k; }
    // The nearest node above of kind `k`, or nullptr.
    [[nodiscard]] const EdidField* ancestor(NodeKind k) const;
    // The first node below of kind `k`, depth-first (this node excluded), or nullptr.
    [[nodiscard]] const EdidField* find(NodeKind k) const;

    // Depth-first, left to right; a leaf gives itself.
    [[nodiscard]] std::vector<const EdidField*> all_leaves() const;
    void collect_leaves(std::vector<const EdidField*>& out) const;

    // A handle that keeps this node's whole tree alive.
    [[nodiscard]] FieldPtr handle() const;
    [[nodiscard]] const FieldTree* tree() const { return tree_; }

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
    ByteRange span_run_;
    std::pmr::vector<ByteRange> runs_;
};

// Which node owns bytes `first` to `last`: the one rule of the hex view's
// click, the check's finding paths and the diff's owners. From `root` down,
// the child whose byte runs hold them all and that holds the fewest bytes;
// where two such children hold as few, they share the bytes and their
// parent owns them. nullptr when `root` does not hold them.
const EdidField* node_holding(const EdidField& root, std::size_t first, std::size_t last);
inline const EdidField* node_holding(const EdidField& root, std::size_t at) {
    return node_holding(root, at, at);
}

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

    // The one factory of nodes: a new node of `kind` with copies of `name`
    // and `raw`, read-only until it is given an encoder. The first node's raw
    // bytes (the block) are copied once, and the raw bytes of every later
    // node that lie within them are a view of that copy.
    EdidField& make(NodeKind kind, std::string_view name, std::size_t byte_offset, std::size_t byte_length,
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
        [[nodiscard]] bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override {
            return this == &other;
        }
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

}  // namespace vantrel
