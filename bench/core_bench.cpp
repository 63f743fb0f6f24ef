// Medians of the core's hot paths: the document load after every edit and
// the field lookup behind every hex selection.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "blocks/base_block_parser.h"
#include "document/edid_document.h"

namespace {

vantrel::Bytes read_sample(const std::string& name) {
    std::ifstream in(std::string(VANTREL_SAMPLES_DIR) + "/" + name, std::ios::binary);
    return vantrel::Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The first `blocks` blocks of the 4-block sample, with byte 126 announcing the rest.
std::shared_ptr<vantrel::Bytes> edid_with_blocks(int blocks) {
    auto raw = std::make_shared<vantrel::Bytes>(read_sample("tv-4block.bin"));
    raw->resize(static_cast<std::size_t>(blocks) * 128);
    (*raw)[126] = static_cast<std::uint8_t>(blocks - 1);
    return raw;
}

// The virtual machine this was tuned on runs for seconds at a time at about
// two thirds of its usual speed; the fastest repetition shows the cost
// without that, beside the median.
void with_min(benchmark::internal::Benchmark* b) {
    b->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

void BM_ParseBaseBlock(benchmark::State& state) {
    const auto raw = edid_with_blocks(1);
    for (auto _ : state) benchmark::DoNotOptimize(vantrel::parse_base_block(*raw));
}
BENCHMARK(BM_ParseBaseBlock)->Apply(with_min);

void BM_DocumentLoad(benchmark::State& state) {
    const auto raw = edid_with_blocks(static_cast<int>(state.range(0)));
    for (auto _ : state) benchmark::DoNotOptimize(vantrel::load_edid_document(raw));
}
BENCHMARK(BM_DocumentLoad)->Arg(1)->Arg(2)->Arg(4)->ArgName("blocks")->Apply(with_min);

void BM_FieldAtEveryOffset(benchmark::State& state) {
    const auto raw = edid_with_blocks(4);
    const auto doc = vantrel::load_edid_document(raw);
    for (auto _ : state)
        for (long long off = 0; off < static_cast<long long>(raw->size()); ++off)
            benchmark::DoNotOptimize(doc.field_at_offset(off));
}
BENCHMARK(BM_FieldAtEveryOffset)->Apply(with_min);

}  // namespace

BENCHMARK_MAIN();
