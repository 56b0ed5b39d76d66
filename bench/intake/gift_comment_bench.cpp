// Reading a gift announcement out of one long comment (a relay frame may hold 1 MiB), with
// the catalogue's names as the program looks them up. Arg: the comment's length in bytes.
// - `blanks`: "x", blanks, "a": no announcement, and every name length has blanks to skip.
// - `announced`: "Rose", blanks, "x5": an announcement behind a long run of blanks.
// - `digits`: "Rose x" and digits: a count as long as the comment.
#include <benchmark/benchmark.h>

#include "app/trigger_adapters.h"
#include "live/comment_handler.h"
#include "support/trigger_rig.h"

namespace krv {
namespace {

void run_parse(benchmark::State& state, const std::string& text) {
    const bench::Rig rig;
    const CatalogueGiftNames names(rig.catalogue);
    for (auto _ : state) {
        auto gift = live::_parse_gift_from_comment(text, names);
        benchmark::DoNotOptimize(gift);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}

std::size_t length(const benchmark::State& state) {
    return static_cast<std::size_t>(state.range(0));
}

void BM_GiftCommentBlanks(benchmark::State& state) {
    run_parse(state, "x" + std::string(length(state) - 2, ' ') + "a");
}
void BM_GiftCommentAnnounced(benchmark::State& state) {
    run_parse(state, "Rose" + std::string(length(state) - 6, ' ') + "x5");
}
void BM_GiftCommentDigits(benchmark::State& state) {
    run_parse(state, "Rose x" + std::string(length(state) - 6, '7'));
}

void lengths(benchmark::internal::Benchmark* b) {
    b->Arg(10'000)->Arg(40'000)->Arg(160'000)->Arg(1 << 20)->Unit(benchmark::kMillisecond);
}
BENCHMARK(BM_GiftCommentBlanks)->Apply(lengths);
BENCHMARK(BM_GiftCommentAnnounced)->Apply(lengths);
BENCHMARK(BM_GiftCommentDigits)->Apply(lengths);

}  // namespace
}  // namespace krv
