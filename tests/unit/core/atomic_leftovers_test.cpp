// Start-up removal of what a save killed half way leaves behind: our own temporaries only.
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>

#include "core/atomic_file.h"
#include "core/utf8_path.h"
#include "support/temp_folder.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

TEST(AtomicWriteTemporary, RecognisesOnlyOurOwnPattern) {
    struct Case {
        const char* name;
        const char* target;
        bool ours;
    };
    const Case cases[] = {
        {".launcher_config.json.tmp-123", "launcher_config.json", true},
        {".launcher_config.json.tmp-16777215", "launcher_config.json", true},
        {".config.json.tmp-0", "config.json", true},
        {".şarkı.json.tmp-7", "şarkı.json", true},
        {".launcher_config.json.tmp-", "launcher_config.json", false},           // no number
        {".launcher_config.json.tmp-12a", "launcher_config.json", false},        // not a number
        {".launcher_config.json.tmp-123456789", "launcher_config.json", false},  // longer than ours
        {"launcher_config.json.tmp-1", "launcher_config.json", false},           // no leading dot
        {".config.json.tmp-5", "launcher_config.json", false},                   // another file's
        {".launcher_config.json.tmp-5", "config.json", false},
        {"launcher_config.json", "launcher_config.json", false},
        {".launcher_config.json.bak", "launcher_config.json", false},
        {"..tmp-1", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(krv::is_atomic_write_temporary(krv::path_from_utf8(c.name), krv::path_from_utf8(c.target)), c.ours)
            << c.name << " for " << c.target;
    }
}

TEST(AtomicWriteTemporary, RemovesOldLeftoversOfOurFilesAndNothingElse) {
    const fs::path dir = krv::testing::make_temp_folder("leftovers") / krv::path_from_utf8("Çağrı") / "Korvane";
    fs::create_directories(dir / "voxora");
    const fs::path state = dir / "launcher_config.json";
    const fs::path signin = dir / "config.json";
    const fs::path metadata = dir / "voxora" / "voxora.json";
    ASSERT_TRUE(krv::write_file_atomic(state, "{}"));
    auto make = [](const fs::path& p, bool old) {
        std::ofstream(p) << "half";
        if (old) fs::last_write_time(p, fs::file_time_type::clock::now() - 1h);
    };
    make(dir / ".launcher_config.json.tmp-4242", true);
    make(dir / ".launcher_config.json.tmp-17", true);
    make(dir / ".config.json.tmp-99", true);  // the sign-in file need not exist
    make(dir / "voxora" / ".voxora.json.tmp-5", true);
    const std::set<std::string> kept = {
        ".launcher_config.json.tmp-8",  // written a moment ago: maybe another copy saving now
        ".notes.txt.tmp-1",             // not one of our files
        "launcher_config.json.tmp-1",   // not our pattern
        ".launcher_config.json.tmp-x",  // not our pattern
        "launcher_config.json",
    };
    for (const auto& name : kept) {
        if (name != "launcher_config.json") make(dir / name, name != ".launcher_config.json.tmp-8");
    }
    fs::create_directories(dir / ".config.json.tmp-3");  // a folder is never ours

    EXPECT_EQ(krv::remove_atomic_write_leftovers({state, signin, metadata}), 4u);

    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dir)) left.insert(krv::path_to_utf8(e.path().filename()));
    std::set<std::string> expected = kept;
    expected.insert({"voxora", ".config.json.tmp-3"});
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(fs::is_empty(dir / "voxora"));
    // Nothing left to remove the second time; the state file still saves.
    EXPECT_EQ(krv::remove_atomic_write_leftovers({state, signin, metadata}), 0u);
    EXPECT_TRUE(krv::write_file_atomic(state, "{\"a\": 1}"));
    // A missing folder is no failure.
    EXPECT_EQ(krv::remove_atomic_write_leftovers({dir / "nowhere" / "launcher_config.json"}, 0s), 0u);
    fs::remove_all(dir.parent_path().parent_path());
}

}  // namespace
