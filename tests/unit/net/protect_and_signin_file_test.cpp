/*
 * Checks how secrets are sealed with a key kept in a file, and how a sign-in file stores an e-mail
 * beside a sealed password. The key file yields a key, the key makes a protector, and that
 * protector is needed again to read back what it sealed. Bad input of several kinds, from a short
 * key file to malformed JSON, must end in an empty result. Each test works in a temporary folder
 * of its own, removed afterwards.
 */
#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "net/signin_file.h"
#include "platform/protect.h"
#include "support/temp_folder.h"

namespace krv {
namespace {

namespace fs = std::filesystem;

// One fixture under two aliases, KeyFile and SigninFile, so the two groups of tests share these
// helpers but report under their own names.
class TempDir : public ::testing::Test {
protected:
    void SetUp() override { dir = krv::testing::make_temp_folder("protect"); }
    void TearDown() override { fs::remove_all(dir); }
    // Binary mode keeps the bytes exact. The temporary stream closes at the end of the statement,
    // so the file is complete before anyone reads it.
    void write(const fs::path& p, const std::string& text) { std::ofstream(p, std::ios::binary) << text; }
    std::string read(const fs::path& p) {
        std::ifstream in(p, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    platform::SecretboxProtector key_file_protector(const fs::path& key_file) {
        auto key = platform::load_or_create_key_file(key_file);
        // EXPECT and not ASSERT, because ASSERT can only be used in a function returning void;
        // value_or then lets the helper return after a failure.
        EXPECT_TRUE(key.has_value());
        return platform::SecretboxProtector(platform::KEY_SOURCE_FILE, key.value_or(platform::SecretKey{}), "test");
    }
    fs::path dir;
};

using KeyFile = TempDir;

TEST_F(KeyFile, CreatedOwnerOnlyAndStable) {
#ifdef _WIN32
    GTEST_SKIP() << "POSIX file modes: on Windows the remembered password is protected by the system (DPAPI)";
#else
    // The "sub" folder does not exist yet, so the loader has to create it.
    const auto path = dir / "sub" / platform::USER_KEY_FILE_NAME;
    const auto first = platform::load_or_create_key_file(path);
    ASSERT_TRUE(first);
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_EQ(fs::file_size(path), 32u);
    // A second call must read the stored key back; a newly made one would leave earlier seals
    // unreadable.
    EXPECT_EQ(platform::load_or_create_key_file(path), first);

    ::chmod(path.c_str(), 0644);  // someone widened it: narrowed again before use
    EXPECT_EQ(platform::load_or_create_key_file(path), first);
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    write(path, "short");  // not a key of ours
    // Five bytes where 32 are expected give no key at all, not a padded or freshly made one.
    EXPECT_FALSE(platform::load_or_create_key_file(path));
#endif
}

TEST_F(KeyFile, SealOpensOnlyWithTheSameKeyAndUnaltered) {
    auto mine = key_file_protector(dir / "a.key");
    auto other = key_file_protector(dir / "b.key");
    const auto sealed = mine.protect("gizli şifre");
    ASSERT_TRUE(sealed);
    EXPECT_EQ(sealed->find("gizli"), std::string::npos);
    EXPECT_EQ(mine.unprotect(*sealed), "gizli şifre");
    EXPECT_NE(mine.protect("gizli şifre"), sealed);  // fresh nonce every time
    EXPECT_FALSE(other.unprotect(*sealed));

    std::string altered = *sealed;
    // Flips a single bit and keeps the length, so only a check of the content can notice the
    // change.
    altered.back() ^= 1;
    EXPECT_FALSE(mine.unprotect(altered));
    EXPECT_FALSE(mine.unprotect(sealed->substr(0, 10)));
    EXPECT_FALSE(mine.unprotect(""));
}

TEST_F(KeyFile, FactoryFallsBackToKeyFileAndSaysSo) {
    ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
    std::ostringstream diag;
    auto protector = platform::make_user_data_protector(dir, diag);
    ASSERT_TRUE(protector);
    EXPECT_TRUE(fs::exists(dir / platform::USER_KEY_FILE_NAME));
    // rfind with position 0 matches only at the start, so this asks whether the message begins
    // with that text.
    EXPECT_EQ(diag.str().rfind("[KRV AUTH] password protection: per-user key file", 0), 0u) << diag.str();
    const std::string said = diag.str();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1);
    EXPECT_EQ(protector->unprotect(*protector->protect("x")), "x");
}

using SigninFile = TempDir;

TEST_F(SigninFile, WrittenProtectedAndReadBack) {
    auto protector = key_file_protector(dir / "k");
    const auto file = dir / "config.json";
    ASSERT_TRUE(net::write_signin_file(file, "a@b.com", "pa55", protector));
    const std::string text = read(file);
    EXPECT_EQ(text.find("pa55"), std::string::npos);
    const auto doc = nlohmann::json::parse(text);
    // Exactly two members: the e-mail and the sealed password, with no third one holding it in
    // clear.
    EXPECT_EQ(doc.size(), 2u);
    EXPECT_EQ(doc["email"], "a@b.com");
    EXPECT_TRUE(doc[net::SIGNIN_PROTECTED_MEMBER].is_string());

    const auto stored = net::read_signin_file(file, &protector);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->email, "a@b.com");
    EXPECT_EQ(stored->password, "pa55");
    EXPECT_FALSE(stored->held_in_clear);
}

TEST_F(SigninFile, UnusableFilesCountAsNoStoredSignin) {
    auto protector = key_file_protector(dir / "k");
    auto stranger = key_file_protector(dir / "other");
    const auto file = dir / "config.json";
    // A well-formed file whose seal was made with a different key, so only the unsealing can fail.
    ASSERT_TRUE(net::write_signin_file(dir / "foreign.json", "a@b.com", "pw", stranger));
    const std::string foreign = read(dir / "foreign.json");
    // Each text is unusable in its own way: no JSON, the wrong top-level type, a missing or
    // mistyped member, a seal that does not open. The last has a proper e-mail and password, so
    // only the 20000 nested arrays beside them can be the reason to turn it down.
    const std::string cases[] = {
        "",
        "not json",
        "[1,2]",
        R"({"password_protected": "AAAA"})",
        R"({"email": 5, "password": "x"})",
        R"({"email": "a@b.com"})",
        R"({"email": "a@b.com", "password_protected": "***not base64***"})",
        foreign,  // made by another user's key
        R"({"email": "a@b.com", "password": "x", "x": )" + std::string(20000, '[') + std::string(20000, ']') + "}",
    };
    EXPECT_FALSE(net::read_signin_file(dir / "missing.json", &protector));
    for (const auto& text : cases) {
        write(file, text);
        EXPECT_FALSE(net::read_signin_file(file, &protector)) << text;
    }
}

TEST_F(SigninFile, ClearPasswordIsReadAndFlagged) {
    write(dir / "config.json", R"({"email": "a@b.com", "password": "açık"})");
    // No protector is needed when the password is in clear; the flag tells the caller that it was
    // found that way.
    const auto stored = net::read_signin_file(dir / "config.json", nullptr);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->password, "açık");
    EXPECT_TRUE(stored->held_in_clear);
}

}  // namespace
}  // namespace krv
