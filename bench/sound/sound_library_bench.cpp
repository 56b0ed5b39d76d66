// The sound library on a later start: the start-up copy finds everything already in place
// (existence checks only), and the picker lists about 600 names.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "sound/sound_library.h"
#include "sound/sound_pack_sync.h"

namespace {

namespace fs = std::filesystem;
using krv::AppPaths;
using krv::sound::SoundLibrary;

constexpr int EXTRA_FILES = 500;

// program/resources holds the shipped folders plus 500 extra pack files; data/ses-efektler
// has already been filled by a first start.
class InstalledPack {
public:
    InstalledPack() : _root(fs::temp_directory_path() / ("krv-bench-sound-" + std::to_string(::getpid()))) {
        fs::remove_all(_root);
        const fs::path resources = _root / "program" / "resources";
        const fs::path shipped = KRV_BENCH_RESOURCE_DIR;
        fs::create_directories(resources);
        for (const char* folder : {"KRV vantro sesler", "ses-efektler"}) {
            if (fs::is_directory(shipped / folder)) fs::copy(shipped / folder, resources / folder);
        }
        fs::create_directories(resources / "KRV vantro sesler");
        for (int i = 0; i < EXTRA_FILES; ++i) {
            std::ofstream(resources / "KRV vantro sesler" / ("ek-efekt-" + std::to_string(i) + ".mp3")) << "x";
        }
        library = std::make_unique<SoundLibrary>(AppPaths::for_folders(_root / "program", resources, _root / "data"),
                                                 [root = _root] { return root / "cwd"; });
        krv::sound::sync_alt_sounds(*library);  // the first start
    }
    ~InstalledPack() { fs::remove_all(_root); }

    std::unique_ptr<SoundLibrary> library;

private:
    fs::path _root;
};

InstalledPack& pack() {
    static InstalledPack installed;
    return installed;
}

void BM_SyncAltSoundsSecondStart(benchmark::State& state) {
    const SoundLibrary& library = *pack().library;
    std::size_t copied = 0;
    for (auto _ : state) copied += krv::sound::sync_alt_sounds(library);
    if (copied != 0) state.SkipWithError("a later start copied files");
    state.counters["names"] = static_cast<double>(library.get_sound_files().size());
}
BENCHMARK(BM_SyncAltSoundsSecondStart)->Unit(benchmark::kMillisecond);

void BM_GetSoundFiles(benchmark::State& state) {
    const SoundLibrary& library = *pack().library;
    std::size_t names = 0;
    for (auto _ : state) {
        auto files = library.get_sound_files();
        names = files.size();
        benchmark::DoNotOptimize(files);
    }
    state.counters["names"] = static_cast<double>(names);
}
BENCHMARK(BM_GetSoundFiles)->Unit(benchmark::kMillisecond);

void BM_ResolveUserOnlyName(benchmark::State& state) {
    const SoundLibrary& library = *pack().library;
    // Absent from every shipped folder: the worst case walks all six folders.
    std::ofstream(library.user_sound_dir() / "kendi-sesim.wav") << "x";
    for (auto _ : state) benchmark::DoNotOptimize(library.resolve_sound_path("kendi-sesim.wav"));
}
BENCHMARK(BM_ResolveUserOnlyName)->Unit(benchmark::kMicrosecond);

}  // namespace
