/*
 * Covers where sounds are looked for, which names are listed and which file a name leads to. The
 * tests lay out small folder trees and compare results with exact paths and lists, so the search
 * order is part of what they fix: shipped folders come before the user folder. The contents are
 * short dummy strings, since listing and resolving go by file name. The last test combines this
 * with the start-up copy, using non-ASCII names.
 */
#include "sound/sound_library.h"

#include <gtest/gtest.h>

#include "core/utf8_path.h"
#include "sound/sound_names.h"
#include "sound/sound_pack_sync.h"
#include "unit/sound/sound_test_files.h"

namespace krv::sound {
namespace {

using testing::TempDir;
using testing::write_file;
namespace fs = std::filesystem;

// program/ holds the executable, program/resources the shipped folders, data/ the app data.
struct Folders {
    TempDir root;
    fs::path program = root.path() / "program";
    fs::path resources = program / "resources";
    fs::path cwd = root.path() / "cwd";
    fs::path user = root.path() / "data" / "ses-efektler";
    fs::path pack = resources / "KRV vantro sesler";
    fs::path effects = resources / "ses-efektler";

    // The callback holds its own copy of the path, so it does not refer back to this object. The
    // folders on disk still vanish with `root`, so the Folders object must outlive any use of the
    // library.
    SoundLibrary library() const {
        return SoundLibrary(AppPaths::for_folders(program, resources, root.path() / "data"),
                            [cwd = cwd] { return cwd; });
    }
};

// The callback returns the program folder spelled with "." and a trailing separator, so the
// duplicate is found only if paths are normalised before they are compared. The entry directly
// under the root comes from the parent of the program folder.
TEST(SoundLibrary, FolderOrderDropsRepeatedFolders) {
    Folders f;
    // The working directory is the program folder: its pack folder appears once.
    SoundLibrary library(AppPaths::for_folders(f.program, f.resources, f.root.path() / "data"),
                         [&] { return f.program / "." / ""; });
    const std::vector<fs::path> expected{f.pack, f.effects, f.program / "KRV vantro sesler",
                                         f.root.path() / "KRV vantro sesler", f.user};
    EXPECT_EQ(library.get_sound_dirs(), expected);
}

TEST(SoundLibrary, NoSoundAnywhereListsOnlySesYok) {
    Folders f;
    // The user folder exists and holds files, but neither counts as a sound: one has a foreign
    // extension, the other is an unfinished copy. The list still has its "no sound" entry.
    fs::create_directories(f.user);
    write_file(f.user / "notes.txt", "x");
    write_file(f.user / ".a.mp3.krv-part", "half");
    EXPECT_EQ(f.library().get_sound_files(), std::vector<std::string>{"Ses Yok"});
}

// Names differing only in case are separate entries that tie in the sort, so folder order decides:
// "A.wav" from the effects folder precedes "a.wav" from the user folder. "Zil.WAV" sorts as
// "zil.wav", after "d.MPEG"; sorting by raw bytes would put it ahead of the lower-case names.
TEST(SoundLibrary, ListsEachNameOnceSortedWithoutCaseTiesInFolderOrder) {
    Folders f;
    write_file(f.pack / "b.mp3", "p");
    write_file(f.pack / "Zil.WAV", "p");
    write_file(f.effects / "A.wav", "e");
    write_file(f.effects / "Şelale.mp3", "e");
    write_file(f.root.path() / "KRV vantro sesler" / "c.mp3.mpeg", "parent");
    write_file(f.cwd / "KRV vantro sesler" / "d.MPEG", "cwd");
    write_file(f.user / "a.wav", "u");      // differs from "A.wav" only in case: both listed
    write_file(f.user / "b.mp3", "u");      // same name as a pack file: listed once
    write_file(f.user / "readme.md", "u");  // not a sound
    write_file(f.user / ".e.wav.krv-part", "u");

    // Lower-cased "ş" comes after "z" in code point order.
    const std::vector<std::string> expected{"A.wav", "a.wav", "b.mp3", "c.mp3.mpeg", "d.MPEG", "Zil.WAV", "Şelale.mp3"};
    EXPECT_EQ(f.library().get_sound_files(), expected);
}

TEST(SoundLibrary, ResolvesToTheFirstFolderHoldingTheName) {
    Folders f;
    write_file(f.pack / "ding.mp3", "pack");
    write_file(f.user / "ding.mp3", "user");
    write_file(f.user / "own.wav", "user");
    const SoundLibrary library = f.library();

    // Both folders hold "ding.mp3"; the pack is searched earlier, so the user's file is not the
    // one found.
    EXPECT_EQ(library.resolve_sound_path("ding.mp3"), f.pack / "ding.mp3");
    EXPECT_EQ(library.resolve_sound_path("own.wav"), f.user / "own.wav");
    // Names are matched with exact case, even though the list is sorted without regard to it.
    EXPECT_EQ(library.resolve_sound_path("DING.mp3"), std::nullopt);
    EXPECT_EQ(library.resolve_sound_path("missing.wav"), std::nullopt);
    // A name is a bare file name: a stored name never reaches outside the sound folders.
    write_file(f.resources / "secret.wav", "x");
    // Seen from the pack folder this path leads to the file just written, so nullopt shows that
    // the name itself is refused, not that the file is absent.
    EXPECT_EQ(library.resolve_sound_path("../secret.wav"), std::nullopt);
    EXPECT_EQ(library.resolve_sound_path((f.resources / "secret.wav").string()), std::nullopt);
    EXPECT_EQ(library.resolve_sound_path(""), std::nullopt);
}

TEST(SoundLibrary, SoundDirIsCreatedOnDemand) {
    Folders f;
    // Checked first, so that the folder found afterwards must come from get_sound_dir.
    EXPECT_FALSE(fs::exists(f.user));
    EXPECT_EQ(f.library().get_sound_dir(), f.user);
    EXPECT_TRUE(fs::is_directory(f.user));
}

TEST(SoundLibrary, TurkishSoundNamesInATurkishUserFolder) {
    TempDir root;
    // Converted explicitly because a plain narrow string is not read as UTF-8 by std::filesystem
    // on every platform; Windows uses the active code page.
    const fs::path home = root.path() / path_from_utf8("Çağrı");
    const fs::path resources = home / "program" / "resources";
    write_file(resources / "KRV vantro sesler" / path_from_utf8("şarkı.mp3"), "pack");
    const SoundLibrary library(AppPaths::for_folders(home / "program", resources, home / "AppData" / "Korvane"),
                               [&] { return home; });

    // The start-up copy brings the pack sound into the user folder under the same name.
    EXPECT_EQ(sync_alt_sounds(library, nullptr), 1u);
    const fs::path user_dir = home / "AppData" / "Korvane" / "ses-efektler";
    EXPECT_TRUE(fs::is_regular_file(user_dir / path_from_utf8("şarkı.mp3")));
    EXPECT_EQ(library.get_sound_files(), std::vector<std::string>{"şarkı.mp3"});
    // After the copy both folders hold the file, and the pack's copy still wins by folder order.
    // The list above shows the name once.
    EXPECT_EQ(library.resolve_sound_path("şarkı.mp3"), resources / "KRV vantro sesler" / path_from_utf8("şarkı.mp3"));
    EXPECT_TRUE(is_importable_sound_name("şarkı.MP3"));
    EXPECT_FALSE(is_importable_sound_name("şarkı.ogg"));
}

}  // namespace
}  // namespace krv::sound
