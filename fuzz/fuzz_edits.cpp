// Random edits as the window makes them: field updates with random text and
// block edits on the nodes they name, each followed by a reload. After every
// step the buffer keeps its length, nothing outside the edited block changes,
// and a changed block's checksum is right.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "edid_document.h"

namespace {

struct Input {
    const std::uint8_t* p;
    std::size_t n;
    std::uint8_t byte() {
        if (!n) return 0;
        --n;
        return *p++;
    }
    std::string text() {
        const std::size_t len = byte() % 24;
        std::string s;
        for (std::size_t i = 0; i < len && n; ++i) s.push_back(static_cast<char>(byte()));
        return s;
    }
};

bool block_sums_to_zero(const vantrel::Bytes& b, std::size_t block) {
    unsigned sum = 0;
    for (std::size_t i = block * 128; i < block * 128 + 128; ++i) sum += b[i];
    return sum % 256 == 0;
}

void check(const vantrel::Bytes& before, const vantrel::Bytes& after, std::size_t offset, bool changed) {
    if (after.size() != before.size()) std::abort();
    const std::size_t block = offset / 128;
    for (std::size_t i = 0; i < after.size(); ++i)
        if (i / 128 != block && before[i] != after[i]) std::abort();
    if (!changed && before != after) std::abort();
    if (changed && block * 128 + 128 <= after.size() && !block_sums_to_zero(after, block)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return 0;
    const std::size_t edid_size = 128 * (1 + data[0] % 4) + data[1] % 3;
    if (size < 2 + edid_size) return 0;
    auto raw = std::make_shared<vantrel::Bytes>(data + 2, data + 2 + edid_size);
    Input in{data + 2 + edid_size, size - 2 - edid_size};
    vantrel::EdidData doc = vantrel::load_edid_document(raw);
    for (int step = 0; step < 32 && in.n; ++step) {
        std::vector<const vantrel::EdidField*> nodes;
        std::vector<const vantrel::EdidField*> stack{doc.base_block.get()};
        for (const auto& e : doc.extension_blocks) stack.push_back(e.get());
        while (!stack.empty()) {
            const auto* f = stack.back();
            stack.pop_back();
            nodes.push_back(f);
            for (const auto* c : f->children) stack.push_back(c);
        }
        const vantrel::EdidField& node = *nodes[in.byte() % nodes.size()];
        const vantrel::Bytes before = *raw;
        bool changed = false;
        switch (in.byte() % 5) {
            case 0: changed = doc.update_field(node, in.text()); break;
            case 1: changed = doc.insert_svd(node, in.byte(), in.byte() & 1); break;
            case 2: changed = doc.delete_svd(node); break;
            case 3: {
                vantrel::Bytes dtd;
                const std::size_t len = 16 + in.byte() % 4;
                for (std::size_t i = 0; i < len; ++i) dtd.push_back(in.byte());
                changed = doc.insert_dtd(node, dtd);
                break;
            }
            default: changed = doc.delete_dtd(node); break;
        }
        check(before, *raw, node.byte_offset, changed);
        if (changed) doc = vantrel::load_edid_document(raw);
    }
    return 0;
}
