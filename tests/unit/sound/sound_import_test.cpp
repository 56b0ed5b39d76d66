/*
 * Drives the import of a picked sound file from the dialog's answer to the popup that reports the
 * result. Each test writes a candidate into a separate "picked" folder, scripts the dialog to
 * return it, and then checks the returned name, the selected choice, the popup text and the user
 * folder. Successful imports are checked as copies, with the source left in place.
 */
#include "sound/sound_import.h"

#include <gtest/gtest.h>

#include "unit/sound/sound_fakes.h"
#include "unit/sound/sound_test_files.h"

namespace krv::sound {
namespace {

using namespace krv::sound::testing;
namespace fs = std::filesystem;

// Member order matters: the paths need `root`, and the importer is built from the library, dialog
// and messages above it.
struct ImportFixture : ::testing::Test {
    TempDir root;
    fs::path resources = root.path() / "resources";
    fs::path user = root.path() / "data" / "ses-efektler";
    fs::path picked = root.path() / "picked";
    SoundLibrary library{AppPaths::for_folders(root.path() / "program", resources, root.path() / "data"),
                         [this] { return root.path() / "cwd"; }};
    RecordingMessages messages;
    ScriptedDialog dialog;
    RecordingChoice choice;
    SoundImporter importer{library, dialog, messages};

    // The dialog answer is set before the call because the importer obtains the file by asking the
    // dialog.
    std::optional<std::string> import(const fs::path& file, bool display = false) {
        dialog.answer = file;
        return importer.add_sound_file_for(choice, display);
    }
};

TEST_F(ImportFixture, RefusalsLeaveTheChoiceAndTheFolderAlone) {
    write_file(picked / "music.ogg", silent_wav(1.0));
    write_file(picked / "broken.wav", "RIFF....not a wave");
    // Just over the limit of 15 seconds, so a duration rounded to whole seconds would let it
    // through.
    write_file(picked / "long.wav", silent_wav(15.2));
    write_file(picked / "taken.wav", silent_wav(1.0));
    // The picked file of the same name is a valid one-second WAV, so the name clash is the only
    // ground for refusal.
    write_file(user / "taken.wav", "the user's earlier file");
    struct Case {
        const char* file;
        const char* message;
    };
    const std::vector<Case> cases{
        {"music.ogg", "Sadece WAV veya MP3 dosyası ekleyebilirsiniz."},
        {"broken.wav", "Ses süresi ölçülemedi. (MP3 için TagLib gerekli)"},
        {"long.wav", "Ses dosyası en fazla 15 saniye olabilir."},
        {"taken.wav", "Bu isimde bir ses dosyası zaten var."},
    };
    for (const Case& c : cases) {
        // Popups are cleared per case so that the size check proves exactly one message for each
        // refusal.
        messages.popups.clear();
        EXPECT_EQ(import(picked / c.file), std::nullopt) << c.file;
        ASSERT_EQ(messages.popups.size(), 1u) << c.file;
        EXPECT_EQ(messages.popups[0], std::make_pair(std::string("Uyarı"), std::string(c.message))) << c.file;
    }
    EXPECT_EQ(choice.choice, "Ses Yok");
    EXPECT_EQ(read_file(user / "taken.wav"), "the user's earlier file");
    EXPECT_FALSE(fs::exists(user / "long.wav"));
}

TEST_F(ImportFixture, CancelledDialogIsSilent) {
    // No file is picked: the import gives nullopt and shows no popup, unlike a refused file.
    dialog.answer.reset();
    EXPECT_EQ(importer.add_sound_file(choice), std::nullopt);
    EXPECT_TRUE(messages.popups.empty());
    EXPECT_EQ(dialog.asked, std::vector<std::string>{"Ses Dosyası Seç|Audio|*.wav;*.mp3"});
}

TEST_F(ImportFixture, ExactlyFifteenSecondsIsImportedAndChosen) {
    write_file(picked / "on-bes.wav", silent_wav(15.0));
    // An old timestamp tells a preserved time from one set by the copy itself, which would be
    // about now.
    fs::last_write_time(picked / "on-bes.wav", fs::file_time_type::clock::now() - std::chrono::hours(48));

    EXPECT_EQ(import(picked / "on-bes.wav"), "on-bes.wav");
    EXPECT_EQ(read_file(user / "on-bes.wav"), read_file(picked / "on-bes.wav"));
    EXPECT_EQ(fs::last_write_time(user / "on-bes.wav"), fs::last_write_time(picked / "on-bes.wav"));
    EXPECT_EQ(choice.choice, "on-bes.wav");
    EXPECT_EQ(choice.button_text, "");  // the edit window shows the choice itself
    ASSERT_EQ(messages.popups.size(), 1u);
    EXPECT_EQ(messages.popups[0].first, "Başarılı");
    EXPECT_EQ(messages.popups[0].second, "Ses dosyası eklendi ve seçildi. Dinle butonuyla kontrol edebilirsiniz.");
}

// Uses a real shipped MP3, because the duration must be measurable before the import is accepted.
TEST_F(ImportFixture, CapitalMp3ExtensionAndPackNamesAreImported) {
    // The same name in a pack folder is no clash: only the user folder counts.
    const std::string name = "a-rather-long-sound-name-for-the-button.MP3";
    fs::create_directories(resources / "KRV vantro sesler");
    fs::create_directories(picked);
    fs::copy_file(shipped_mp3(), resources / "KRV vantro sesler" / name);
    fs::copy_file(shipped_mp3(), picked / name);

    dialog.answer = picked / name;
    EXPECT_EQ(importer.add_sound_file(choice), name);
    EXPECT_EQ(choice.choice, name);
    // The button shows the first 29 characters plus "...", 32 in all, while the choice and the
    // file keep the full 43-character name.
    EXPECT_EQ(choice.button_text, "a-rather-long-sound-name-for-...");
    EXPECT_TRUE(fs::exists(user / name));
}

}  // namespace
}  // namespace krv::sound
