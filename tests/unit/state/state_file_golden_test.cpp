// The state file's bytes for a given content are fixed: files that older versions wrote and
// hand-edited ones must come back exactly as before, unknown members and odd values included.
// The golden files were written by the program; KRV_WRITE_GOLDEN=1 writes them again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/clock.h"
#include "state/mapping_upsert.h"
#include "state/setting_keys.h"
#include "state/state_store.h"

namespace fs = std::filesystem;
using krv::Json;

namespace {

const fs::path GOLDEN_DIR = KRV_STATE_GOLDEN_DIR;

std::string read_bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

class StateFileGoldenTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("krv-golden-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "launcher_config.json";
    }
    void TearDown() override { fs::remove_all(dir); }

    // The saved file against the golden one (or, when asked, the golden one rewritten).
    void expect_saved_matches(krv::StateStore& store, const std::string& golden_name) {
        ASSERT_TRUE(store.save_state());
        const std::string written = read_bytes(file);
        const fs::path golden = GOLDEN_DIR / golden_name;
        if (const char* w = std::getenv("KRV_WRITE_GOLDEN"); w && std::string(w) == "1") {
            std::ofstream(golden, std::ios::binary) << written;
        }
        ASSERT_TRUE(fs::exists(golden)) << golden;
        EXPECT_EQ(written, read_bytes(golden)) << "state file differs from " << golden;
    }

    fs::path dir, file;
    krv::ManualClock clock{1'765'000'000.25};
};

TEST_F(StateFileGoldenTest, LoadedFilesAreWrittenBackAsBefore) {
    // Every input keeps its unknown members, odd values and order the way it always has.
    const struct {
        const char* input;
        const char* golden;
    } cases[] = {
        {"full_input.json", "full_saved.json"},
        {"malformed_members_input.json", "malformed_members_saved.json"},
        {"settings_not_object_input.json", "settings_not_object_saved.json"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        fs::copy_file(GOLDEN_DIR / c.input, file, fs::copy_options::overwrite_existing);
        krv::StateStore store(file, clock);
        ASSERT_EQ(store.load_state(), krv::StateStore::LoadOutcome::loaded);
        expect_saved_matches(store, c.golden);
    }
}

TEST_F(StateFileGoldenTest, ContentBuiltByTheProgramIsWrittenAsBefore) {
    krv::StateStore store(file, clock);
    ASSERT_EQ(store.load_state(), krv::StateStore::LoadOutcome::missing);
    // What start-up forces after a load.
    store.update([](krv::StateStore::Collections& c) { krv::apply_start_settings(c.settings); });
    store.update([&](krv::StateStore::Collections& c) {
        c.actions.push_back(
            krv::make_action_record("1765000000000000001", "Işık Aç", true, "ctrl+shift+l", "çan.mp3", 65));
        c.actions.push_back(krv::make_action_record("1765000000000000002", "Sessiz", false, "", krv::NO_SOUND, 80));
        krv::upsert_mapping(c.mappings, krv::TRIGGER_GIFT, "1765000000000000001", "rose", "Gül (1)", clock);
        krv::upsert_mapping(c.mappings, krv::TRIGGER_FOLLOW, "1765000000000000002", "", "", clock);
        krv::upsert_mapping(c.mappings, krv::TRIGGER_LIKE, "1765000000000000001", "", "", clock);
    });
    store.set_setting("like_min", 250);
    store.set_setting("tts_volume", 0.35);
    store.set_setting("tiktok_username", "yayinci");
    store.set_setting("zz_later", Json::array({"bir", 2}));
    expect_saved_matches(store, "built_saved.json");
}

}  // namespace

namespace {

TEST_F(StateFileGoldenTest, StartUpCorrectionsWriteAsBefore) {
    // Forced values and an emptied blocked-terms list are put back; the rest stays where it was.
    fs::copy_file(GOLDEN_DIR / "startup_input.json", file);
    krv::StateStore store(file, clock);
    ASSERT_EQ(store.load_state(), krv::StateStore::LoadOutcome::loaded);
    store.update([](krv::StateStore::Collections& c) { krv::apply_start_settings(c.settings); });
    expect_saved_matches(store, "startup_saved.json");
}

}  // namespace
