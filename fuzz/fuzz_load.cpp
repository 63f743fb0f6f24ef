// Any bytes from 128 up, as File > Open hands a binary file to the document
// load: parse, walk every node, look up every offset, build the summary line
// and the status texts, and check the EDID.
//
// Besides the sanitizers, the walk checks what the views rely on: every text
// is valid UTF-8 (the window converts it as such, vantrel-cli's JSON refuses
// anything else), every node's raw bytes are the buffer's bytes at its offset,
// parent links point back, and a lookup only ever gives a leaf that covers the
// offset it was asked for. Every finding of the check names a rule of the
// table with its severity, lies in the buffer, and names a node that covers
// its bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "base/text_rules.h"
#include "check/edid_check.h"
#include "document/edid_document.h"
#include "document/node_paths.h"
#include "fuzz_support.h"
#include "layout/cta_layout.h"

namespace {

using fuzz::valid_utf8;

[[noreturn]] void fail(const char* what, const vantrel::EdidField* f = nullptr) {
    std::fprintf(stderr, "fuzz_load: %s", what);
    if (f)
        std::fprintf(stderr, " (node '%.*s' at %zu)", static_cast<int>(f->name.size()), f->name.data(), f->byte_offset);
    std::fprintf(stderr, "\n");
    std::abort();
}

void walk(const vantrel::EdidField& f, const vantrel::Bytes& buffer, std::size_t& leaves) {
    if (f.byte_length == 0) fail("empty node", &f);
    if (f.raw_bytes.size() > f.byte_length) fail("raw bytes longer than the node", &f);
    if (f.byte_offset > buffer.size() || buffer.size() - f.byte_offset < f.raw_bytes.size())
        fail("raw bytes outside the buffer", &f);
    for (std::size_t i = 0; i < f.raw_bytes.size(); ++i)
        if (f.raw_bytes[i] != buffer[f.byte_offset + i]) fail("raw bytes differ from the buffer", &f);
    if (!valid_utf8(f.name) || !valid_utf8(f.display_value) || !valid_utf8(f.description))
        fail("text is not UTF-8", &f);
    if (f.can_edit() && f.raw_bytes.size() != f.byte_length) fail("editable node is cut short", &f);
    for (const vantrel::ByteRange& r : f.byte_ranges())
        if (r.length == 0 || r.offset < f.byte_offset || r.end() > f.byte_offset + f.byte_length)
            fail("byte run outside the node's span", &f);
    if (f.is_leaf()) ++leaves;
    for (const auto* c : f.children) {
        if (!c) fail("null child", &f);
        if (c->parent != &f) fail("parent link does not point back", c);
        if (c->tree() != f.tree()) fail("child of another tree", c);
        walk(*c, buffer, leaves);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 128 || size > 8192) return 0;
    auto raw = std::make_shared<vantrel::Bytes>(data, data + size);
    const vantrel::EdidData doc = vantrel::load_edid_document(raw);
    if (doc.raw != raw || raw->size() != size) fail("the document does not keep the buffer");

    // Exactly the announced blocks (byte 126 or an HF-EEODB) that are present in full.
    const std::size_t announced = vantrel::extension_block_count(*raw).blocks;
    const std::size_t present = size / 128 - 1;
    if (doc.extension_blocks.size() != (announced < present ? announced : present)) fail("wrong extension count");

    std::size_t leaves = 0;
    if (doc.base_block->parent) fail("root with a parent", doc.base_block.get());
    walk(*doc.base_block, *raw, leaves);
    for (const auto& e : doc.extension_blocks) {
        if (e->parent) fail("root with a parent", e.get());
        walk(*e, *raw, leaves);
    }
    const auto flat = doc.all_fields_flat();
    if (flat.size() != leaves) fail("flat list misses leaves");

    for (long long off = -1; off <= static_cast<long long>(size); ++off) {
        const vantrel::EdidField* f = doc.field_at_offset(off);
        if (!f) continue;
        const auto o = static_cast<std::size_t>(off);
        if (off < 0 || !f->holds_byte(o)) fail("lookup gave a node not holding the offset", f);
        // A group owns a byte only where its children share it, or none holds it.
        const auto holding = std::count_if(f->children.begin(), f->children.end(),
                                           [o](const vantrel::EdidField* c) { return c->holds_byte(o); });
        if (holding == 1) fail("lookup gave a group where one child holds the byte", f);
    }

    if (!valid_utf8(vantrel::build_summary(*doc.base_block, doc.extension_blocks))) fail("summary is not UTF-8");
    (void)vantrel::format_size_status(doc);
    (void)vantrel::format_checksum_status(doc);
    const std::vector<vantrel::Finding> findings = vantrel::check_edid(doc);
    const vantrel::NodePaths paths(doc);
    for (const vantrel::Finding& f : findings) {
        const vantrel::CheckRule* rule = vantrel::find_check_rule(f.id);
        if (!rule || rule->severity != f.severity) fail("finding of no rule, or not of its severity");
        if (!f.first || !f.last || *f.first > *f.last || *f.last >= size) fail("finding outside the buffer");
        if (f.block != *f.first / 128) fail("finding in another block than its bytes");
        if (!valid_utf8(f.message) || !valid_utf8(vantrel::format_finding("f", f))) fail("finding text is not UTF-8");
        if (f.path.empty()) continue;
        const vantrel::EdidField* node = paths.find(f.path);
        if (!node) fail("finding path names no node");
        if (node->byte_offset > *f.first || *f.last - node->byte_offset >= node->byte_length)
            fail("finding path names a node that does not cover its bytes", node);
    }
    if (*raw != vantrel::Bytes(data, data + size)) fail("the load changed the buffer");
    return 0;
}
