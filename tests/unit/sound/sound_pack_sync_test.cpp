/*
 * Tests the copying of shipped sounds into the user folder, first as a direct call and then on its
 * own thread. The rules it holds to are that a file already in the user folder is kept, and that
 * an unfinished copy lives under a separate partial name until it is complete. The checks
 * therefore look at the file contents, the partial path and what the library lists after each
 * step.
 */
#include "sound/sound_pack_sync.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "sound/sound_copy.h"
#include "unit/sound/sound_test_files.h"

namespace krv::sound {
namespace {

using testing::read_file;
using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

// The library's callback captures `this`, so each test uses its Pack in place. Its "elsewhere"
// folder is not created, so the working directory adds no sounds.
struct Pack {
    TempDir root;
    fs::path resources = root.path() / "program" / "resources";
    fs::path pack = resources / "KRV vantro sesler";
    fs::path user = root.path() / "data" / "ses-efektler";
    SoundLibrary library{AppPaths::for_folders(root.path() / "program", resources, root.path() / "data"),
                         [this] { return root.path() / "elsewhere"; }};
};

TEST(SyncAltSounds, CopiesMissingSoundsWithTimesAndNeverReplacesTheUsersFile) {
    Pack p;
    // Large enough to need several blocks, so the comparison below also covers how they are
    // joined.
    write_file(p.pack / "a.mp3", std::string(200'000, 'a'));
    write_file(p.pack / "b.wav", "pack-b");
    write_file(p.pack / "notes.txt", "not a sound");
    write_file(p.resources / "ses-efektler" / "c.wav", "effects-c");
    write_file(p.user / "b.wav", "the user's own b");
    const auto old_time = fs::file_time_type::clock::now() - std::chrono::hours(240);
    fs::last_write_time(p.pack / "a.mp3", old_time);

    // Counts only the files copied: a.mp3 and c.wav. b.wav already exists in the user folder and
    // notes.txt is not a sound.
    EXPECT_EQ(sync_alt_sounds(p.library), 2u);
    EXPECT_EQ(read_file(p.user / "a.mp3"), std::string(200'000, 'a'));
    EXPECT_EQ(fs::last_write_time(p.user / "a.mp3"), old_time);
    EXPECT_EQ(read_file(p.user / "c.wav"), "effects-c");
    EXPECT_EQ(read_file(p.user / "b.wav"), "the user's own b");
    EXPECT_FALSE(fs::exists(p.user / "notes.txt"));

    // A later start copies only what went missing.
    fs::remove(p.user / "a.mp3");
    EXPECT_EQ(sync_alt_sounds(p.library), 1u);
    // With nothing missing any more, another run copies nothing.
    EXPECT_EQ(sync_alt_sounds(p.library), 0u);
    EXPECT_EQ(read_file(p.user / "b.wav"), "the user's own b");
}

TEST(SyncAltSounds, InterruptedCopyLeavesNoPartialFileUnderASoundName) {
    Pack p;
    const std::string big(1'000'000, 'x');  // sixteen blocks
    write_file(p.pack / "big.mp3", big);
    int asked = 0;
    // The callback answers true on its fifth call, when only some of the sixteen blocks can have
    // been written.
    sync_alt_sounds(p.library, [&] { return ++asked > 4; });  // stops in the middle of the file

    EXPECT_FALSE(fs::exists(p.user / "big.mp3"));
    EXPECT_FALSE(fs::exists(partial_copy_path(p.user / "big.mp3")));
    EXPECT_EQ(p.library.get_sound_files(), std::vector<std::string>{"big.mp3"});  // the pack's own file
    EXPECT_EQ(p.library.resolve_sound_path("big.mp3"), p.pack / "big.mp3");

    // A leftover of a killed copy is never listed, and the next start replaces it.
    write_file(partial_copy_path(p.user / "big.mp3"), "half");
    // With the pack's file gone, the leftover is the only trace of the sound, so a listing that
    // accepted it would show here.
    fs::remove(p.pack / "big.mp3");
    EXPECT_EQ(p.library.get_sound_files(), std::vector<std::string>{"Ses Yok"});
    write_file(p.pack / "big.mp3", big);
    EXPECT_EQ(sync_alt_sounds(p.library), 1u);
    EXPECT_EQ(read_file(p.user / "big.mp3"), big);
    EXPECT_FALSE(fs::exists(partial_copy_path(p.user / "big.mp3")));
}

TEST(CopyFileIntoPlace, RefusesToReplaceAFileThatAppearedMeanwhile) {
    TempDir dir;
    write_file(dir.path() / "src.wav", "new");
    write_file(dir.path() / "dst.wav", "old");
    // An existing target is reported as its own result, apart from a failure, and keeps its
    // content.
    EXPECT_EQ(copy_file_into_place(dir.path() / "src.wav", dir.path() / "dst.wav"), CopyResult::target_exists);
    EXPECT_EQ(read_file(dir.path() / "dst.wav"), "old");
    // A source that cannot be read must leave neither the target nor a partial file behind.
    EXPECT_EQ(copy_file_into_place(dir.path() / "missing.wav", dir.path() / "x.wav"), CopyResult::failed);
    EXPECT_FALSE(fs::exists(dir.path() / "x.wav"));
    EXPECT_FALSE(fs::exists(partial_copy_path(dir.path() / "x.wav")));
}

TEST(SoundPackSync, CopiesOnItsOwnThread) {
    Pack p;
    write_file(p.pack / "a.wav", "a");
    // Declared after the Pack, so it is destroyed first, while the library and its folders still
    // exist.
    SoundPackSync sync(p.library);
    sync.start();
    sync.start();  // once per program start
    while (!sync.finished()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Read only after finished() has turned true; before that the copy may still be under way on
    // the other thread.
    EXPECT_EQ(read_file(p.user / "a.wav"), "a");
    sync.stop();
}

}  // namespace
}  // namespace krv::sound
