#include "tree/edid_field.h"

#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>

namespace vantrel {

EdidField::EdidField(NodeKind kind_, std::string_view name_, std::size_t offset, std::size_t length,
                     std::span<const std::uint8_t> raw, const FieldTree* tree, allocator_type alloc)
    : kind(kind_),
      name(name_),
      byte_offset(offset),
      byte_length(length),
      raw_bytes(raw),
      display_value(alloc),
      children(alloc),
      tree_(tree),
      span_run_{offset, length},
      runs_(alloc) {}

bool EdidField::holds_byte(std::size_t at) const {
    for (const ByteRange& r : byte_ranges())
        if (r.holds(at)) return true;
    return false;
}

bool EdidField::holds_bytes(std::size_t first, std::size_t last) const {
    for (std::size_t at = first; at <= last; ++at)
        if (!holds_byte(at)) return false;
    return true;
}

std::size_t EdidField::held_bytes() const {
    std::size_t n = 0;
    for (const ByteRange& r : byte_ranges()) n += r.length;
    return n;
}

const EdidField* node_holding(const EdidField& root, std::size_t first, std::size_t last) {
    // A run from a range's first byte to its last: a whole-span check first
    // keeps a long range (a 64 MiB diff run) off the byte loop.
    const auto holds = [first, last](const EdidField& n) {
        if (first < n.byte_offset || last >= n.byte_offset + n.byte_length) return false;
        return n.byte_ranges().size() == 1 || n.holds_bytes(first, last);
    };
    if (!holds(root)) return nullptr;
    const EdidField* node = &root;
    for (;;) {
        const EdidField* next = nullptr;
        bool tied = false;
        for (const EdidField* child : node->children) {
            if (!holds(*child)) continue;
            if (!next || child->held_bytes() < next->held_bytes()) {
                next = child;
                tied = false;
            } else if (child->held_bytes() == next->held_bytes()) {
                tied = true;
            }
        }
        if (!next || tied) return node;
        node = next;
    }
}

void EdidField::set_ranges(std::initializer_list<ByteRange> runs) {
    if (runs.size() == 0) return;
    const std::size_t first = runs.begin()->offset;
    const std::size_t end = (runs.end() - 1)->end();
    if (first < byte_offset || end > byte_offset + byte_length || first >= end)
        throw std::logic_error("EdidField::set_runs: runs outside the node's bytes");
    if (raw_bytes.size() >= end - byte_offset) raw_bytes = raw_bytes.subspan(first - byte_offset, end - first);
    byte_offset = first;
    byte_length = end - first;
    span_run_ = {first, end - first};
    runs_.clear();
    if (runs.size() > 1) runs_.assign(runs.begin(), runs.end());
}

namespace {
// A copy of `text` that lives as long as `arena`.
std::string_view copy_text(std::pmr::memory_resource& arena, std::string_view text) {
    if (text.empty()) return {};
    auto* copy = static_cast<char*>(arena.allocate(text.size(), 1));
    std::memcpy(copy, text.data(), text.size());
    return {copy, text.size()};
}
}  // namespace

void EdidField::describe_copy(std::string_view text) {
    // The strings' allocator is the tree's arena.
    description = copy_text(*display_value.get_allocator().resource(), text);
}

void EdidField::collect_leaves(std::vector<const EdidField*>& out) const {
    if (children.empty()) {
        out.push_back(this);
        return;
    }
    for (const EdidField* c : children) c->collect_leaves(out);
}

const EdidField* EdidField::ancestor(NodeKind k) const {
    for (const EdidField* p = parent; p != nullptr; p = p->parent)
        if (p->kind == k) return p;
    return nullptr;
}

const EdidField* EdidField::find(NodeKind k) const {
    for (const EdidField* c : children) {
        if (c->kind == k) return c;
        if (const EdidField* found = c->find(k)) return found;
    }
    return nullptr;
}

std::vector<const EdidField*> EdidField::all_leaves() const {
    std::vector<const EdidField*> out;
    collect_leaves(out);
    return out;
}

FieldPtr EdidField::handle() const {
    return FieldPtr(tree_->shared_from_this(), this);
}

EdidField& EdidField::add(EdidField& child) {
    // Nodes of another tree would dangle when that tree goes first.
    if (child.tree_ != tree_) throw std::logic_error("EdidField::add: child of another tree");
    child.parent = this;
    children.push_back(&child);
    return child;
}

std::shared_ptr<FieldTree> FieldTree::create() {
    return std::make_shared<FieldTree>(Key());
}

namespace {

// Arena blocks kept between parses. A reload frees one document's trees and
// builds the next; handing that memory (over 128 KB for four blocks) back to
// malloc every time made glibc trim the top of the heap and fault the same
// pages in again on the next load, which cost more than the parse itself.
constexpr std::size_t ARENA_BLOCK = std::size_t{16} * 1024;
// Under AddressSanitizer every block is freed, so that a node used after its
// tree has gone is still reported.
#if defined(__SANITIZE_ADDRESS__)
constexpr std::size_t CACHED_BLOCKS_MAX = 0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr std::size_t CACHED_BLOCKS_MAX = 0;
#else
constexpr std::size_t CACHED_BLOCKS_MAX = 32;
#endif
#else
constexpr std::size_t CACHED_BLOCKS_MAX = 32;
#endif

struct BlockCache {
    std::mutex mutex;
    std::vector<void*> blocks;
};

// Never destroyed: trees held by other static objects may go after it.
BlockCache& block_cache() {
    static BlockCache* cache = new BlockCache;
    return *cache;
}

void* take_block() {
    BlockCache& cache = block_cache();
    {
        const std::lock_guard<std::mutex> lock(cache.mutex);
        if (!cache.blocks.empty()) {
            void* block = cache.blocks.back();
            cache.blocks.pop_back();
            return block;
        }
    }
    return ::operator new(ARENA_BLOCK, std::align_val_t(alignof(std::max_align_t)));
}

void give_block(void* block) {
    BlockCache& cache = block_cache();
    {
        const std::lock_guard<std::mutex> lock(cache.mutex);
        if (cache.blocks.size() < CACHED_BLOCKS_MAX) {
            cache.blocks.push_back(block);
            return;
        }
    }
    ::operator delete(block, std::align_val_t(alignof(std::max_align_t)));
}

}  // namespace

FieldTree::Arena::~Arena() {
    for (void* block : blocks_) give_block(block);
    for (const Large& l : large_) ::operator delete(l.p, std::align_val_t(l.alignment));
}

void* FieldTree::Arena::do_allocate(std::size_t bytes, std::size_t alignment) {
    void* at = next_;
    auto space = static_cast<std::size_t>(end_ - next_);
    if (next_ != nullptr && std::align(alignment, bytes, at, space) != nullptr) {
        next_ = static_cast<std::byte*>(at) + bytes;
        return at;
    }
    return allocate_slow(bytes, alignment);
}

void* FieldTree::Arena::allocate_slow(std::size_t bytes, std::size_t alignment) {
    if (bytes + alignment > ARENA_BLOCK / 4) {
        large_.reserve(large_.size() + 1);
        void* p = ::operator new(bytes, std::align_val_t(alignment));
        large_.push_back({p, alignment});
        return p;
    }
    blocks_.reserve(blocks_.size() + 1);
    auto* block = static_cast<std::byte*>(take_block());
    blocks_.push_back(block);
    next_ = block;
    end_ = block + ARENA_BLOCK;
    return do_allocate(bytes, alignment);
}

FieldTree::FieldTree(Key) : nodes_(&arena_) {
    nodes_.reserve(64);
}

FieldTree::~FieldTree() {
    // Every node is destroyed in full; the arena then frees their memory at once.
    for (EdidField* n : nodes_) std::destroy_at(n);
}

EdidField& FieldTree::make(NodeKind kind, std::string_view name, std::size_t byte_offset, std::size_t byte_length,
                           std::span<const std::uint8_t> raw) {
    const std::string_view kept_name = copy_text(arena_, name);
    const std::span<const std::uint8_t> kept_raw = keep_bytes(raw);
    std::pmr::polymorphic_allocator<EdidField> alloc(&arena_);
    EdidField* node = alloc.allocate(1);
    alloc.construct(node, kind, kept_name, byte_offset, byte_length, kept_raw, this);
    nodes_.push_back(node);
    return *node;
}

// Nearly every node's bytes lie within its block: one copy of the block
// serves them all, instead of a copy per node.
std::span<const std::uint8_t> FieldTree::keep_bytes(std::span<const std::uint8_t> raw) {
    if (raw.empty()) return {};
    const auto begin = reinterpret_cast<std::uintptr_t>(raw.data());
    const auto end = begin + raw.size();
    if (source_copy_ != nullptr && source_begin_ <= begin && end <= source_end_)
        return {source_copy_ + (begin - source_begin_), raw.size()};
    auto* copy = static_cast<std::uint8_t*>(arena_.allocate(raw.size(), 1));
    std::memcpy(copy, raw.data(), raw.size());
    if (source_copy_ == nullptr) {
        source_begin_ = begin;
        source_end_ = end;
        source_copy_ = copy;
    }
    return {copy, raw.size()};
}

FieldPtr FieldTree::root_handle() const {
    const EdidField* r = root();
    return r ? r->handle() : FieldPtr();
}

}  // namespace vantrel
