// Any bytes from 128 up: the document load, a walk over every node, the
// lookup of every offset and the summary line.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "edid_document.h"

namespace {
void walk(const vantrel::EdidField& f, std::size_t buffer_size) {
    if (f.byte_length == 0 || f.raw_bytes.size() > f.byte_length + 18) std::abort();
    for (const auto* c : f.children) {
        if (c->parent != &f) std::abort();
        walk(*c, buffer_size);
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 128 || size > 8192) return 0;
    auto raw = std::make_shared<vantrel::Bytes>(data, data + size);
    const vantrel::EdidData doc = vantrel::load_edid_document(raw);
    walk(*doc.base_block, size);
    for (const auto& e : doc.extension_blocks) walk(*e, size);
    for (long long off = -1; off <= static_cast<long long>(size); ++off) {
        const vantrel::EdidField* f = doc.field_at_offset(off);
        if (f && !(f->byte_offset <= static_cast<std::size_t>(off) && static_cast<std::size_t>(off) < f->byte_offset + f->byte_length))
            std::abort();
    }
    (void)vantrel::build_summary(*doc.base_block, doc.extension_blocks);
    if (raw->size() != size) std::abort();
    return 0;
}
