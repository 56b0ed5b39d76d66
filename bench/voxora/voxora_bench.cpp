// One synthesis through the loaded component against the fake voice service on loopback:
// connection, handshake, both frames, the answer and the file, for a short and a long text.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "core/voice_name.h"
#include "fakes/voice/fake_voice_service.h"
#include "speech/voxora_loader.h"

namespace {

void synthesize(benchmark::State& state) {
    krv::fakes::FakeVoiceService service;
    setenv("KRV_VOICE_URL", service.url().c_str(), 1);
    auto library = krv::speech::VoxoraLibrary::open(VOXORA_BENCH_DIR);
    if (!library) {
        state.SkipWithError("component not built");
        return;
    }
    const auto mp3 = std::filesystem::temp_directory_path() / "krv_tts_bench.mp3";
    std::string text;
    while (text.size() < static_cast<std::size_t>(state.range(0))) text += "Merhaba arkadaşlar, hoş geldiniz! ";
    for (auto _ : state) {
        std::ofstream(mp3).close();
        const auto r = library->synthesize(text, krv::EDGE_VOICE, "+0%", "+0Hz", "+0%", mp3, 8, 20);
        if (!r.ok) state.SkipWithError(r.message.c_str());
    }
    std::filesystem::remove(mp3);
}
BENCHMARK(synthesize)->Arg(40)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
