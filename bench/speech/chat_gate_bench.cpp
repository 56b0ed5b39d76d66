// Throughput of the chat-reading gate over generated Turkish chat (comments per second).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "speech/chat_gate.h"

namespace {

// Builds a repeatable set of chat comments and runs them one at a time through the chat gate, with
// speech and the spam filter switched on in the store it is given. The fixed seed gives the same
// random sequence on each run. One gate, store and manual clock serve the whole timed loop, and
// the loop never advances that clock.
std::vector<std::string> generated_chat(std::size_t n) {
    const std::vector<std::string> words = {
        "selam", "naber", "çok",  "güzel",    "yayın", "harika",   "abi",        "ŞEREFSİZ",     "gg", "tiktok",
        "@ali",  "%50",   "oyun", "kazandık", "amk",   "İstanbul", "\U0001F525", "\u2764\uFE0F", "ne", "zaman"};
    std::mt19937 rng(7);
    std::vector<std::string> chat;
    for (std::size_t i = 0; i < n; ++i) {
        std::string c;
        const int len = 1 + static_cast<int>(rng() % 8);
        for (int w = 0; w < len; ++w) c += words[rng() % words.size()] + (w + 1 < len ? " " : "");
        chat.push_back(c);
    }
    return chat;
}

void BM_EvaluateComment(benchmark::State& state) {
    const auto dir = std::filesystem::temp_directory_path() / "krv_speech_bench";
    std::filesystem::create_directories(dir);
    krv::ManualClock clock;
    krv::StateStore store(dir / "launcher_config.json", clock);
    store.set_setting("tts_enabled", true);
    store.set_setting("tts_spam_filter", true);
    krv::live::AudienceScopes scopes(store);
    krv::speech::ChatGate gate(store, scopes, clock);
    const auto chat = generated_chat(4096);
    std::size_t i = 0;
    for (auto _ : state) {
        const auto& c = chat[i % chat.size()];
        // 500 names run against 4,096 comments, so the same name and text pair first recurs after
        // 512,000 iterations, their least common multiple.
        auto r = gate.evaluate_tts_message("user" + std::to_string(i % 500), c);
        benchmark::DoNotOptimize(r);
        ++i;
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_EvaluateComment);

}  // namespace
