#include "tree/edid_field.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <exception>
#include <mutex>
#include <new>
#include <numeric>

#include "layout/displayid_layout.h"

namespace vantrel {

EdidField::EdidField(std::string_view name_, std::size_t offset, std::size_t length, std::span<const std::uint8_t> raw,
                     const FieldTree* tree, allocator_type alloc)
    : name(name_),
      byte_offset(offset),
      byte_length(length),
      raw_bytes(raw),
      display_value(alloc),
      children(alloc),
      tree_(tree) {}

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
constexpr std::size_t ARENA_BLOCK = 16 * 1024;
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
    const auto at = (reinterpret_cast<std::uintptr_t>(next_) + alignment - 1) & ~(alignment - 1);
    if (next_ != nullptr && at + bytes <= reinterpret_cast<std::uintptr_t>(end_)) {
        next_ = reinterpret_cast<std::byte*>(at + bytes);
        return reinterpret_cast<void*>(at);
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

EdidField& FieldTree::make(std::string_view name, std::size_t byte_offset, std::size_t byte_length,
                           std::span<const std::uint8_t> raw) {
    const std::string_view kept_name = copy_text(arena_, name);
    const std::span<const std::uint8_t> kept_raw = keep_bytes(raw);
    std::pmr::polymorphic_allocator<EdidField> alloc(&arena_);
    EdidField* node = alloc.allocate(1);
    alloc.construct(node, kept_name, byte_offset, byte_length, kept_raw, this);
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

EdidData::EdidData(std::shared_ptr<Bytes> raw_, FieldPtr base, std::vector<FieldPtr> extensions)
    : raw(std::move(raw_)), base_block(std::move(base)), extension_blocks(std::move(extensions)) {}

std::vector<const EdidField*> EdidData::roots() const {
    std::vector<const EdidField*> out;
    out.reserve(1 + extension_blocks.size());
    if (base_block) out.push_back(base_block.get());
    for (const FieldPtr& ext : extension_blocks)
        if (ext) out.push_back(ext.get());
    return out;
}

std::vector<const EdidField*> EdidData::all_fields_flat() const {
    std::vector<const EdidField*> out;
    out.reserve(256);
    if (base_block) base_block->collect_leaves(out);
    for (const auto& ext : extension_blocks)
        if (ext) ext->collect_leaves(out);
    return out;
}

const EdidField* EdidData::field_at_offset(long long offset) const {
    if (offset < 0) return nullptr;
    const auto off = static_cast<std::size_t>(offset);
    for (const EdidField* f : all_fields_flat())
        if (f->byte_offset <= off && off < f->byte_offset + f->byte_length) return f;
    return nullptr;
}

bool EdidData::owns(const EdidField& field) const {
    const FieldTree* t = field.tree();
    if (base_block && base_block->tree() == t) return true;
    return std::any_of(extension_blocks.begin(), extension_blocks.end(),
                       [t](const FieldPtr& e) { return e && e->tree() == t; });
}

bool EdidData::update_field(const EdidField& edid_field, const std::string& new_value_str, std::string* reason) {
    const auto refuse = [reason](std::string why) {
        if (reason) *reason = std::move(why);
        return false;
    };
    if (!edid_field.encoder) return refuse("the field has no encoder");
    Bytes bytes;
    try {
        bytes = edid_field.encoder(new_value_str);
    } catch (const std::exception& e) {
        return refuse(e.what());
    } catch (...) {
        return refuse(std::string(MSG_INVALID_VALUE));
    }
    if (bytes.size() != edid_field.byte_length) return refuse("the encoder gave the wrong number of bytes");
    if (!raw || edid_field.byte_offset > raw->size() || raw->size() - edid_field.byte_offset < bytes.size())
        return refuse("the field lies outside the buffer");
    std::copy(bytes.begin(), bytes.end(), raw->begin() + static_cast<std::ptrdiff_t>(edid_field.byte_offset));
    recalculate_checksum(edid_field.byte_offset / 128);
    return true;
}

void EdidData::recalculate_checksum(std::size_t block_index) {
    if (!raw) return;
    const std::size_t start = 128 * block_index;
    if (block_index > raw->size() / 128 || start + 128 > raw->size()) return;
    (*raw)[start + 127] = checksum_for(*raw, start);
}

namespace {

// Byte 2 of a DisplayID block: the section's length, which places its checksum.
constexpr std::size_t SECTION_LENGTH_POS = 2;

// The block that starts at `start` is an extension present in full and carries the DisplayID tag.
bool is_displayid_block(std::span<const std::uint8_t> raw, std::size_t start) {
    return start > 0 && start <= raw.size() && raw.size() - start >= BLOCK_SIZE &&
           raw[start] == DISPLAYID_EXTENSION_TAG;
}

// The checksums of a byte edit of a DisplayID block, once `pos` holds its new
// value in place of `previous`: for a byte of the section, its checksum at the
// place the edited bytes give it; a checksum that moves leaves a zero byte
// where it stood. Gives the layout before the edit.
DisplayIdLayout fix_displayid_block(std::span<std::uint8_t> block, std::size_t pos, std::uint8_t previous) {
    std::array<std::uint8_t, BLOCK_SIZE> unedited{};
    std::copy_n(block.begin(), BLOCK_SIZE, unedited.begin());
    unedited[pos] = previous;
    DisplayIdLayout before = read_displayid_layout(unedited);
    if (pos < DISPLAYID_SECTION_START) return before;
    const DisplayIdLayout after = read_displayid_layout(block);
    if (before.checksum_pos && before.checksum_pos != after.checksum_pos) block[*before.checksum_pos] = 0;
    if (after.checksum_pos && pos <= *after.checksum_pos)
        block[*after.checksum_pos] = displayid_section_checksum(block, after);
    return before;
}

// What of the section laid out as `l` byte `pos` of `block` holds, or
// nothing when it holds no data: a byte of the zero padding, or a zero byte
// behind the section.
std::optional<std::string> data_held_at(std::span<const std::uint8_t> block, std::size_t block_start,
                                        const DisplayIdLayout& l, std::size_t pos) {
    if (l.padding_start && pos >= *l.padding_start && pos < l.payload_end) return std::nullopt;
    if (l.checksum_pos && pos > *l.checksum_pos) {
        if (block[pos] == 0) return std::nullopt;
        return std::string("a non-zero byte behind the section");
    }
    const auto named = [block_start](const DisplayIdDataBlockSpan& db) {
        return fmt::format("the data block of tag 0x{:02X} at 0x{:04X}", db.tag, block_start + db.pos);
    };
    for (const DisplayIdDataBlockSpan& db : l.data_blocks)
        if (pos >= db.pos && pos < db.end()) return named(db);
    // A data block that runs past the section holds everything up to its end.
    if (l.overrun && pos >= l.overrun->pos) return named(*l.overrun);
    return std::string("the section's data");
}

}  // namespace

bool EdidData::edit_byte(std::size_t offset, std::uint8_t value, std::string* reason) {
    const auto refuse = [reason](std::string why) {
        if (reason) *reason = std::move(why);
        return false;
    };
    if (!raw || offset >= raw->size()) return refuse("the byte lies outside the buffer");
    if (std::optional<std::string> why = byte_edit_refusal(*raw, offset, value)) return refuse(std::move(*why));
    const std::uint8_t previous = (*raw)[offset];
    (*raw)[offset] = value;
    recalculate_checksums_at(offset, previous);
    return true;
}

void EdidData::recalculate_checksums_at(std::size_t offset, std::uint8_t previous) {
    if (!raw || offset >= raw->size()) return;
    const std::size_t block_index = offset / BLOCK_SIZE;
    const std::size_t start = block_index * BLOCK_SIZE;
    if (is_displayid_block(*raw, start))
        fix_displayid_block(std::span<std::uint8_t>(raw->data() + start, BLOCK_SIZE), offset - start, previous);
    recalculate_checksum(block_index);
}

bool EdidData::write_byte(std::size_t offset, std::uint8_t value) {
    if (!raw || offset >= raw->size()) return false;
    (*raw)[offset] = value;
    return true;
}

bool EdidData::header_valid() const {
    return raw && raw->size() >= EDID_HEADER.size() && std::equal(EDID_HEADER.begin(), EDID_HEADER.end(), raw->begin());
}

std::optional<std::string> computed_byte_reason(std::span<const std::uint8_t> raw, std::size_t offset) {
    const std::size_t block = offset / BLOCK_SIZE;
    if (offset % BLOCK_SIZE == BLOCK_SIZE - 1 && (block + 1) * BLOCK_SIZE <= raw.size())
        return fmt::format(
            "Byte 0x{:04X} is the checksum of block {}: it is computed from the block's other bytes, so it cannot "
            "be set by hand.",
            offset, block);
    // A DisplayID section's own checksum is recomputed by the same edit, so it is no more typeable.
    const std::size_t start = block * BLOCK_SIZE;
    if (block > 0 && start + BLOCK_SIZE <= raw.size() && raw[start] == DISPLAYID_EXTENSION_TAG) {
        const DisplayIdLayout layout = read_displayid_layout(raw.subspan(start, BLOCK_SIZE));
        if (layout.checksum_pos && offset - start == *layout.checksum_pos)
            return fmt::format(
                "Byte 0x{:04X} is the checksum of the DisplayID section in block {}: it is computed from the "
                "section's other bytes, so it cannot be set by hand.",
                offset, block);
    }
    return std::nullopt;
}

std::optional<std::string> byte_edit_refusal(std::span<const std::uint8_t> raw, std::size_t offset,
                                             std::uint8_t value) {
    if (std::optional<std::string> why = computed_byte_reason(raw, offset)) return why;
    const std::size_t block_index = offset / BLOCK_SIZE;
    const std::size_t start = block_index * BLOCK_SIZE;
    if (!is_displayid_block(raw, start)) return std::nullopt;
    // The edit made on a copy of the block shows where the section's checksum goes.
    std::array<std::uint8_t, BLOCK_SIZE> edited{};
    std::copy_n(raw.begin() + static_cast<std::ptrdiff_t>(start), BLOCK_SIZE, edited.begin());
    edited[offset - start] = value;
    const DisplayIdLayout before = fix_displayid_block(edited, offset - start, raw[offset]);
    const DisplayIdLayout after = read_displayid_layout(edited);
    if (offset - start != SECTION_LENGTH_POS || before.checksum_pos == after.checksum_pos) return std::nullopt;
    const std::span<const std::uint8_t> block = raw.subspan(start, BLOCK_SIZE);
    if (!after.checksum_pos)
        return fmt::format(
            "Byte 0x{:04X} is the length of the DisplayID section in block {}: a length of {} would run the section "
            "past the block, where at most {} bytes fit, and leave its checksum no place, so it cannot be set.",
            offset, block_index, value, DISPLAYID_MAX_SECTION_LENGTH);
    const std::size_t to = *after.checksum_pos;
    // A byte that already holds the checksum's value loses nothing.
    if (edited[to] == block[to]) return std::nullopt;
    const std::optional<std::string> data = data_held_at(block, start, before, to);
    if (!data) return std::nullopt;
    const std::string from = before.checksum_pos ? fmt::format("move the section's checksum from 0x{:04X} onto",
                                                               start + *before.checksum_pos)
                                                 : std::string("put the section's checksum on");
    return fmt::format(
        "Byte 0x{:04X} is the length of the DisplayID section in block {}: a length of {} would {} 0x{:04X}, which "
        "holds {}, so it cannot be set.",
        offset, block_index, value, from, start + to, *data);
}

std::uint8_t checksum_for(std::span<const std::uint8_t> data, std::size_t block_start) {
    const std::span<const std::uint8_t> before_last = data.subspan(block_start, 127);
    const unsigned sum = std::accumulate(before_last.begin(), before_last.end(), 0u) % 256u;
    return static_cast<std::uint8_t>((256u - sum) % 256u);
}

bool block_checksum_valid(std::span<const std::uint8_t> data, std::size_t block_start) {
    if (block_start >= data.size()) return true;
    const std::size_t end = std::min(data.size(), block_start + 128);
    unsigned sum = 0;
    for (std::size_t i = block_start; i < end; ++i) sum += data[i];
    return sum % 256u == 0;
}

}  // namespace vantrel
