// save_state + load_state for a large profile, and text folding on chat-sized texts.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

#include "core/clock.h"
#include "core/text_fold.h"
#include "state/state_store.h"

namespace fs = std::filesystem;

namespace {

// Fills a store with 500 actions and 3,000 mappings, then times writing it to disk and reading it
// back through a second store. Both stores use the same file, so each load reads what the save
// just before it wrote. The text folding benchmark stands apart and works on five fixed samples.
void fill(krv::StateStore& store) {
    store.update([](krv::StateStore::Collections& c) {
        for (int i = 0; i < 500; ++i) {
            c.actions.push_back(krv::make_action_record(
                std::to_string(1700000000000000000LL + i), "Aksiyon çiçek " + std::to_string(i), i % 7 != 0,
                "ctrl+shift+" + std::to_string(i % 10), "ses_" + std::to_string(i) + ".mp3", 80));
        }
        krv::Json maps = krv::Json::array();
        const char* types[] = {"Hediye", "Takip", "Abone", "Paylaş", "Beğeni (>=100)"};
        for (int i = 0; i < 3000; ++i) {
            krv::Json m = krv::Json::object();
            m["id"] = std::to_string(1700000000000LL + i);
            // The last ten mappings walk through the types twice: 2990 % 5 is 0, so 2990 gets
            // "Hediye" and 2994 the like condition.
            m["trigger_type"] = i < 2990 ? "Hediye" : types[i % 5];
            m["gift_key"] = "Gift" + std::to_string(i) + "-" + std::to_string(i % 500) + "-" + std::to_string(5000 + i);
            m["gift_name"] = "Hediye adı " + std::to_string(i);
            // Must use the same base number as the action ids above, or the mappings would point
            // at no action. Mapping 500 wraps to action 0, so each action gets six mappings.
            m["action_id"] = std::to_string(1700000000000000000LL + (i % 500));
            maps.push_back(m);
        }
        c.mappings = maps;
    });
}

void BM_SaveAndLoadState(benchmark::State& state) {
    const fs::path dir = fs::temp_directory_path() / "krv-bench-state";
    fs::create_directories(dir);
    krv::SystemClock clock;
    krv::StateStore store(dir / "launcher_config.json", clock);
    fill(store);
    for (auto _ : state) {
        store.save_state();
        // A new store each time, so the load starts without the collections already held by the
        // first one.
        krv::StateStore reader(dir / "launcher_config.json", clock);
        benchmark::DoNotOptimize(reader.load_state());
    }
    state.counters["file_bytes"] = static_cast<double>(fs::file_size(dir / "launcher_config.json"));
    fs::remove_all(dir);
}
BENCHMARK(BM_SaveAndLoadState)->Unit(benchmark::kMillisecond);

void BM_NormalizeTextForFilter(benchmark::State& state) {
    const std::vector<std::string> samples = {
        "Merhaba arkadaşlar nasılsınız 😀😀",
        "ŞAHANE YAYIN!!! 🌹🌹🌹 devam et kanka",
        "s.i.k.t.i.r git bu ne böyle",
        "İyi akşamlar herkese, Rose x5 gönderdim 💖",
        "ılık ıĞdır çok güzel bir şehir değil mi?",
    };
    std::size_t bytes = 0;
    for (auto _ : state) {
        for (const auto& s : samples) {
            benchmark::DoNotOptimize(krv::normalize_text_for_filter(s));
            // Counts UTF-8 bytes, not characters: "ş" adds two and an emoji such as 😀 four.
            bytes += s.size();
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * samples.size()));
    state.SetBytesProcessed(static_cast<int64_t>(bytes));
}
BENCHMARK(BM_NormalizeTextForFilter);

}  // namespace
