// A profile at every limit: 500 actions, 3000 mappings offered, 32 own sounds of 128 KiB
// (4 MiB in all). Building the export, and checking the received answer as an import does.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "core/json_read.h"
#include "net/profile_payload.h"

namespace {

namespace fs = std::filesystem;
using krv::Json;

// Holds the input shared by the three benchmarks: a snapshot in memory and its sound files in a
// temporary directory, which lives as long as the object. Exports read the snapshot and find files
// through the resolver; the import benchmarks start from such an export.
struct LimitProfile {
    fs::path dir;
    krv::net::ProfileSnapshot snapshot;
    krv::net::ProfileSoundSource sounds;
    // Nothing here advances it, so each build and check is given the same time.
    krv::ManualClock clock;

    LimitProfile() {
        // mkdtemp writes the final name over the X characters, so it needs this writable string.
        std::string pattern = (fs::temp_directory_path() / "krv-bench-profile-XXXXXX").string();
        dir = ::mkdtemp(pattern.data());
        const char* types[] = {"Hediye", "Takip", "Abone", "Paylaş", "Beğeni (>=100)", "Hediye"};
        for (int i = 0; i < 500; ++i) {
            // The 500 actions cycle through the 32 files, so each file is referenced; action 33
            // uses ses-1.wav.
            const std::string sound = "ses-" + std::to_string(i % 32) + ".wav";
            snapshot.actions.push_back(krv::make_action_record("a" + std::to_string(i), "Aksiyon " + std::to_string(i),
                                                               true, "ctrl+shift+" + std::to_string(i % 10), sound,
                                                               80));
        }
        // Each action gets six mappings: a0 is the target of m0, m500, m1000 and so on up to
        // m2500.
        for (int i = 0; i < 3000; ++i) {
            snapshot.mappings.push_back({{"id", "m" + std::to_string(i)},
                                         {"trigger_type", types[i % 6]},
                                         {"gift_key", "Gift|" + std::to_string(i) + "|x|Gift-" + std::to_string(i)},
                                         {"gift_name", "Hediye " + std::to_string(i)},
                                         {"action_id", "a" + std::to_string(i % 500)}});
        }
        snapshot.settings = krv::default_settings();
        for (int i = 0; i < 32; ++i) {
            // Filling with i makes the files differ from one another. Only the RIFF and WAVE marks
            // are set; the bytes between them keep the fill.
            std::string bytes(128 * 1024, static_cast<char>(i));
            bytes.replace(0, 4, "RIFF");
            bytes.replace(8, 4, "WAVE");
            std::ofstream(dir / ("ses-" + std::to_string(i) + ".wav"), std::ios::binary) << bytes;
        }
        // The resolver captures this, so the object must stay where it was built; the static in
        // limits() ensures that.
        sounds.resolve = [this](const std::string& name) -> std::optional<fs::path> {
            if (fs::exists(dir / name)) return dir / name;
            return std::nullopt;
        };
    }
    ~LimitProfile() { fs::remove_all(dir); }
};

// Built on the first call, which each benchmark makes before its timed loop, and removed with its
// files at program exit.
LimitProfile& limits() {
    static LimitProfile p;
    return p;
}

void BM_BuildPayloadAtLimits(benchmark::State& state) {
    auto& p = limits();
    std::size_t bytes = 0;
    for (auto _ : state) {
        auto built = krv::net::build_profile_payload(p.snapshot, p.sounds, p.clock, "1.1.13");
        // Serialising to text is part of the measured time.
        bytes = built.payload.dump().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.counters["payload_bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_BuildPayloadAtLimits)->Unit(benchmark::kMillisecond);

// Export and serialisation happen once, untimed; each iteration then parses the text and sanitises
// the profile inside it.
void BM_ParseAndSanitizeAnswerAtLimits(benchmark::State& state) {
    auto& p = limits();
    Json answer = Json::object();
    answer["ok"] = true;
    answer["profile"] = krv::net::build_profile_payload(p.snapshot, p.sounds, p.clock, "1.1.13").payload;
    const std::string text = answer.dump();
    for (auto _ : state) {
        auto value = krv::parse_json_limited<Json>(text);
        auto clean = krv::net::sanitize_profile_payload((*value)["profile"], p.clock);
        benchmark::DoNotOptimize(clean.profile->sound_files.size());
    }
    state.counters["answer_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ParseAndSanitizeAnswerAtLimits)->Unit(benchmark::kMillisecond);

// Leaves the JSON parse out, so comparing it with the benchmark above shows roughly what parsing
// costs.
void BM_SanitizeParsedAtLimits(benchmark::State& state) {
    auto& p = limits();
    const Json payload = krv::net::build_profile_payload(p.snapshot, p.sounds, p.clock, "1.1.13").payload;
    for (auto _ : state) {
        auto clean = krv::net::sanitize_profile_payload(payload, p.clock);
        benchmark::DoNotOptimize(clean.profile->actions.size());
    }
}
BENCHMARK(BM_SanitizeParsedAtLimits)->Unit(benchmark::kMillisecond);

}  // namespace
