// Installing received sounds: where they land, what is never touched, where actions point.
#include <gtest/gtest.h>

#include "net/profile_sounds.h"
#include "profile_test_data.h"
#include "temp_folder.h"

namespace krv::net {
namespace {

namespace fs = std::filesystem;
using krv::testing::action;
using krv::testing::mp3_bytes;
using krv::testing::read_bytes;
using krv::testing::TempFolder;
using krv::testing::wav_bytes;
using krv::testing::write_bytes;

// tmp is declared first because pack and user are initialised from its path, and members are built
// in the order they are declared.
struct Folders {
    TempFolder tmp;
    fs::path pack = tmp.path / "pack";
    fs::path user = tmp.path / "Korvane" / "ses-efektler";

    // The lookup captures this, so the fixture has to outlive the returned folders. It tries pack
    // before user, which means a name present in both resolves to the pack's copy.
    ProfileSoundFolders folders() const {
        return {user, [this](const std::string& name) -> std::optional<fs::path> {
                    for (const auto& dir : {pack, user}) {
                        std::error_code ec;
                        // The error_code overload turns a failed check into false instead of an
                        // exception, so a user path that is not a folder simply holds no names.
                        if (fs::is_regular_file(dir / name, ec)) return dir / name;
                    }
                    return std::nullopt;
                }};
    }
    // directory_iterator gives no fixed order, so the names are sorted before they are compared.
    // It throws when the user folder does not exist.
    std::vector<std::string> user_files() const {
        std::vector<std::string> out;
        for (const auto& e : fs::directory_iterator(user)) out.push_back(e.path().filename().string());
        std::sort(out.begin(), out.end());
        return out;
    }
};

// Builds the profile directly, without the sanitizer, so a test can hand the installer names that
// sanitizing would have changed or dropped. Action i gets id "a" + i and name "A" + i and uses
// sounds[i].
CleanProfile profile_with(std::vector<std::pair<std::string, std::string>> files, std::vector<std::string> sounds) {
    CleanProfile p;
    p.sound_files = std::move(files);
    for (std::size_t i = 0; i < sounds.size(); ++i)
        p.actions.push_back(action("a" + std::to_string(i), "A" + std::to_string(i), sounds[i]));
    return p;
}

std::vector<std::string> sounds_of(const CleanProfile& p) {
    std::vector<std::string> out;
    for (const auto& a : p.actions) out.push_back(a["sound"].get<std::string>());
    return out;
}

TEST(InstallProfileSounds, WritesNewSoundsAndKeepsActionsOnNamesThatExist) {
    Folders f;
    write_bytes(f.pack / "coin.mp3", "pack");
    CleanProfile p = profile_with({{"yeni.wav", wav_bytes(64)}, {"ikinci.mp3", mp3_bytes(32)}},
                                  {"yeni.wav", "ikinci.mp3", "coin.mp3", "Ses Yok", "", "kayıp.wav", "a/yeni.wav"});
    const InstallResult r = install_profile_sounds(p, f.folders());
    EXPECT_EQ(r.written, 2u);
    // Only "kayıp.wav" counts: it is neither received nor held by a folder. "Ses Yok" and the
    // empty name end up silent without being counted, and "a/yeni.wav" is cut to "yeni.wav", which
    // was just written.
    EXPECT_EQ(r.missing, 1u);
    EXPECT_EQ(sounds_of(p), (std::vector<std::string>{"yeni.wav", "ikinci.mp3", "coin.mp3", "Ses Yok", "Ses Yok",
                                                      "Ses Yok", "yeni.wav"}));
    EXPECT_EQ(f.user_files(), (std::vector<std::string>{"ikinci.mp3", "yeni.wav"}));  // no temporary left
    EXPECT_EQ(read_bytes(f.user / "yeni.wav"), wav_bytes(64));
}

TEST(InstallProfileSounds, SameBytesCountAsInstalledAndOtherBytesGetTheAktarimName) {
    Folders f;
    const std::string theirs = wav_bytes(100, 't');
    // The fill letters 'o' and 't' give two files with the same size and the same header, so only
    // a comparison of the content can tell them apart.
    write_bytes(f.user / "ses.wav", wav_bytes(100, 'o'));  // the user's own, different file
    write_bytes(f.pack / "aynı.mp3", mp3_bytes(50));       // the pack has the same bytes
    const std::string renamed = profile_renamed_sound_name("ses.wav", theirs);
    EXPECT_EQ(renamed.substr(0, 12), "ses-aktarim-");
    ASSERT_EQ(renamed.size(), std::string("ses-aktarim-").size() + 10 + 4);

    for (int round = 0; round < 2; ++round) {  // the same code imported twice
        CleanProfile p = profile_with({{"ses.wav", theirs}, {"aynı.mp3", mp3_bytes(50)}}, {"ses.wav", "aynı.mp3"});
        const InstallResult r = install_profile_sounds(p, f.folders());
        // Round 0 writes just the renamed file, because "aynı.mp3" is already in the pack with
        // equal bytes. Round 1 finds the renamed file holding the same bytes and writes nothing.
        EXPECT_EQ(r.written, round == 0 ? 1u : 0u);
        EXPECT_EQ(r.missing, 0u);
        EXPECT_EQ(sounds_of(p), (std::vector<std::string>{renamed, "aynı.mp3"})) << round;
        EXPECT_EQ(read_bytes(f.user / "ses.wav"), wav_bytes(100, 'o'));  // never replaced
        EXPECT_EQ(read_bytes(f.user / renamed), theirs);
    }
    // "aynı.mp3" is absent here: a sound the pack already holds is used from there and not copied
    // into the user folder.
    EXPECT_EQ(f.user_files(), (std::vector<std::string>{renamed, "ses.wav"}));
}

TEST(InstallProfileSounds, ATargetHeldByOtherBytesIsLeftAloneAndItsSoundCountsAsMissing) {
    Folders f;
    const std::string theirs = wav_bytes(100, 't');
    write_bytes(f.user / "ses.wav", wav_bytes(100, 'o'));
    const std::string renamed = profile_renamed_sound_name("ses.wav", theirs);
    // With the fallback name occupied as well, "ses.wav" has no name left to be written under.
    write_bytes(f.user / renamed, "something else");
    // is_regular_file follows links, so the lookup reports this name as not held. A write that
    // followed the link would create outside.wav, which the last check rules out. The link is made
    // after the writes above because create_symlink does not create parent folders.
    fs::create_symlink(f.tmp.path / "outside.wav", f.user / "bağ.wav");  // a dangling link in the folder
    CleanProfile p = profile_with({{"ses.wav", theirs}, {"bağ.wav", wav_bytes(20)}}, {"ses.wav", "bağ.wav"});
    const InstallResult r = install_profile_sounds(p, f.folders());
    EXPECT_EQ(r.written, 0u);
    // A file called "ses.wav" does exist in the user folder, but it holds other bytes, so the
    // action goes silent instead of playing the wrong sound.
    EXPECT_EQ(r.missing, 2u);
    EXPECT_EQ(sounds_of(p), (std::vector<std::string>{"Ses Yok", "Ses Yok"}));
    EXPECT_EQ(read_bytes(f.user / renamed), "something else");
    EXPECT_FALSE(fs::exists(f.tmp.path / "outside.wav"));
}

TEST(InstallProfileSounds, UnsafeNamesAreNeverWritten) {
    Folders f;
    // The ".." entry has no action using it, so three refused files give a missing count of only
    // 2.
    CleanProfile p = profile_with({{"../kaçış.wav", wav_bytes(20)}, {"CON.wav", wav_bytes(20)}, {"..", wav_bytes(20)}},
                                  {"../kaçış.wav", "CON.wav"});
    const InstallResult r = install_profile_sounds(p, f.folders());
    EXPECT_EQ(r.written, 0u);
    EXPECT_EQ(r.missing, 2u);  // neither name is held by any folder
    EXPECT_TRUE(f.user_files().empty());
    // This is where "../kaçış.wav" would land if it were joined to the user folder as it stands.
    EXPECT_FALSE(fs::exists(f.tmp.path / "Korvane" / "kaçış.wav"));
}

TEST(InstallProfileSounds, AFailedCopyUnderANewNameLeavesTheActionSilentWithoutCountingIt) {
    Folders f;
    // The pack's "ses.wav" has different bytes, so the received one needs a new name, and that
    // copy is the one that fails.
    write_bytes(f.pack / "ses.wav", wav_bytes(30, 'p'));
    write_bytes(f.user, "a file where the folder should be");  // nothing can be written
    CleanProfile p =
        profile_with({{"ses.wav", wav_bytes(30, 't')}, {"yeni.wav", wav_bytes(30)}}, {"ses.wav", "yeni.wav"});
    const InstallResult r = install_profile_sounds(p, f.folders());
    EXPECT_EQ(r.written, 0u);
    EXPECT_EQ(r.missing, 1u);  // only the sound that had no name locally
    // Both actions are silent though only one is counted. "ses.wav" still resolves to the pack's
    // file, yet its action is not left pointing at that different sound.
    EXPECT_EQ(sounds_of(p), (std::vector<std::string>{"Ses Yok", "Ses Yok"}));
}

TEST(InstallProfileSounds, RenamedNamesKeepTheExtensionAndCutLongStems) {
    std::string long_stem;
    // "ş" takes two bytes in UTF-8, so the stem is 200 characters but 400 bytes. The limit counts
    // characters, which is why the offsets below are doubled.
    for (int i = 0; i < 200; ++i) long_stem += "ş";
    const std::string name = profile_renamed_sound_name(long_stem + ".mpeg", "x");
    EXPECT_EQ(name.substr(name.size() - 5), ".mpeg");
    // 155 characters of stem (160 less the extension), "-aktarim-", 10 digits, the extension.
    EXPECT_EQ(name.substr(0, 155 * 2), std::string(long_stem, 0, 155 * 2));
    EXPECT_EQ(name.substr(155 * 2, 9), "-aktarim-");
    // The digits depend only on the content, so importing the same sound again leads to the same
    // name.
    EXPECT_EQ(name.substr(155 * 2 + 9, 10), "2d711642b7");  // SHA-256 of "x"
}

}  // namespace
}  // namespace krv::net
