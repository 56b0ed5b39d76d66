// A child saves the state file in a loop, switching between two versions, while the test
// kills it (SIGKILL) at random moments. After every kill the state file must be one of the two
// complete versions: never a mix, never cut short, never empty or missing.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>

#include "core/atomic_file.h"
#include "core/clock.h"
#include "state/state_store.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;

namespace {

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A large set-up (over 100 KB), so a kill often lands inside a write.
krv::StateStore::Collections version(const std::string& tag, int actions) {
    krv::StateStore::Collections c;
    for (int i = 0; i < actions; ++i) {
        const std::string id = tag + std::to_string(i);
        c.actions.push_back({{"id", id},
                             {"name", "Aksiyon " + tag + " " + std::to_string(i)},
                             {"enabled", true},
                             {"type", ""},
                             {"keys", "ctrl+shift+" + std::to_string(i % 10)},
                             {"sound", "şarkı-" + std::to_string(i) + ".mp3"},
                             {"sound_volume", i % 101},
                             {"tts_template", ""},
                             {"tts_volume", 0}});
        c.mappings.push_back({{"id", "m" + id},
                              {"trigger_type", "Hediye"},
                              {"gift_key", "Gift|1|" + id + "|x.png"},
                              {"gift_name", "Hediye " + id},
                              {"action_id", id}});
    }
    c.settings["tiktok_username"] = "yayinci_" + tag;
    return c;
}

int kill_count() {
    const char* env = std::getenv("KRV_KILL_COUNT");
    return env && *env ? std::atoi(env) : 100;
}

}  // namespace

TEST(KillDuringSave, TheStateFileIsAlwaysOneWholeVersion) {
    const fs::path dir = krv::testing::make_temp_folder("kill-save");
    const fs::path file = dir / "launcher_config.json";
    const krv::ManualClock clock;

    krv::StateStore store(file, clock);
    const auto a = version("A", 300);
    const auto b = version("B", 340);
    store.update([&](auto& c) { c = b; });
    const std::string text_b = store.serialize();
    store.update([&](auto& c) { c = a; });
    const std::string text_a = store.serialize();
    const auto save_started = std::chrono::steady_clock::now();
    ASSERT_TRUE(store.save_state());
    const auto save_us =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - save_started);

    // The kills must reach past the child's first whole save, which a sanitizer build makes
    // many times slower: the range covers a few saves of this build.
    std::mt19937 rng(20261216);
    std::uniform_int_distribution<int> pause_us(0, 80000 + 4 * static_cast<int>(save_us.count()));
    const int kills = kill_count();
    int intact = 0, corrupt = 0, saw_a = 0, saw_b = 0;
    std::string first_bad;
    for (int i = 0; i < kills; ++i) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (bool next_b = true;; next_b = !next_b) {
                store.update([&](auto& c) { c = next_b ? b : a; });
                store.save_state();
            }
        }
        ::usleep(static_cast<useconds_t>(pause_us(rng)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        const std::string now = read_file(file);
        if (now == text_a || now == text_b) {
            ++intact;
            (now == text_a ? saw_a : saw_b)++;
        } else if (corrupt++ == 0) {
            first_bad = now.substr(0, 200) + " ... (" + std::to_string(now.size()) + " bytes)";
        }
    }
    std::size_t leftovers = 0;
    for (const auto& entry : fs::directory_iterator(dir))
        if (entry.path() != file) ++leftovers;
    std::printf("kills %d, intact %d (old/new %d/%d), corrupt %d, temporary files left by kills %zu, file %zu bytes\n",
                kills, intact, saw_a, saw_b, corrupt, leftovers, text_a.size());
    EXPECT_EQ(corrupt, 0) << first_bad;
    // Every temporary a kill left behind is one the start-up clean-up recognises and removes.
    EXPECT_EQ(krv::remove_atomic_write_leftovers({file}, std::chrono::seconds(0)), leftovers);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    EXPECT_EQ(intact, kills);
    // Both versions must have been seen, or the kills never landed between two saves.
    EXPECT_GT(saw_a, 0);
    EXPECT_GT(saw_b, 0);
    fs::remove_all(dir);
}
