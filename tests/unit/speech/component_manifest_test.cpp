// The signed release manifest of the voice component, and installing a verified file.
#include "speech/component_manifest.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "speech/component_history.h"
#include "speech/component_install.h"
#include "speech/voxora_loader.h"
#include "support/temp_folder.h"

namespace krv::speech {
namespace {

// Size and hash are computed from the given bytes, so the result is valid as it stands. Tests that
// need a bad manifest change one field afterwards.
ComponentManifest release(const std::string& bytes) {
    ComponentManifest m;
    m.version = "7.2.9";
    m.file = "libvoxora.so";
    m.size = bytes.size();
    m.sha256 = sha256_hex(bytes);
    m.expires = "2027-03-01T00:00:00Z";
    return m;
}

// The document with its signed manifest text edited afterwards.
std::string edited(const std::string& document, const std::string& from, const std::string& to) {
    // The signed part is a string inside the outer JSON, so it is edited as text and put back
    // without a new signature. The text to replace must occur in it: otherwise find returns npos
    // and replace throws.
    auto doc = nlohmann::json::parse(document);
    std::string text = doc["manifest"];
    text.replace(text.find(from), from.size(), to);
    doc["manifest"] = text;
    return doc.dump();
}

TEST(ComponentManifest, ASignedManifestVerifiesWithItsKeyOnly) {
    const auto keys = make_publisher_keys();
    const std::string bytes = "the component's bytes";
    const std::string document = sign_manifest(release(bytes), keys.secret_key);

    std::string error;
    const auto m = verify_manifest(document, keys.public_key, error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->version, "7.2.9");
    EXPECT_EQ(m->file, "libvoxora.so");
    EXPECT_EQ(m->size, bytes.size());
    EXPECT_EQ(m->sha256, sha256_hex(bytes));
    // The known SHA-256 of empty input, which checks the hash function against a fixed value and
    // not against itself.
    EXPECT_EQ(sha256_hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_TRUE(file_matches_manifest(bytes, *m, error));
    // Accepted up to the second before its expiry.
    EXPECT_EQ(m->expires, "2027-03-01T00:00:00Z");
    // 1803859200 is the expiry time in Unix seconds. One second earlier is still accepted, and the
    // expiry second itself counts as expired.
    EXPECT_FALSE(manifest_expired(*m, 1803859199));
    EXPECT_TRUE(manifest_expired(*m, 1803859200));

    const auto other = make_publisher_keys();
    // The signature is checked over the exact manifest text, so any edit is reported as a bad
    // signature. An empty key and one of the wrong length share a message, as do all the
    // unreadable documents.
    const struct {
        const char* name;
        std::string document;
        std::string key;
        const char* error;
    } refused[] = {
        {"another publisher", document, other.public_key, "Güncelleme bildiriminin imzası geçersiz."},
        {"no key configured", document, "", "Güncelleme imza anahtarı ayarlanmamış ya da geçersiz."},
        {"key of the wrong length", document, keys.secret_key, "Güncelleme imza anahtarı ayarlanmamış ya da geçersiz."},
        {"version edited", edited(document, "7.2.9", "7.3.0"), keys.public_key,
         "Güncelleme bildiriminin imzası geçersiz."},
        {"size edited", edited(document, std::to_string(bytes.size()), "1"), keys.public_key,
         "Güncelleme bildiriminin imzası geçersiz."},
        {"not JSON", "<html>", keys.public_key, "Güncelleme bildirimi okunamadı."},
        {"nested too deep", std::string(300, '[') + std::string(300, ']'), keys.public_key,
         "Güncelleme bildirimi okunamadı."},
        {"another format",
         [&] {
             // The format mark lies outside the signed text, so the signature still fits; the
             // document is refused for its format alone.
             auto d = nlohmann::json::parse(document);
             d["format"] = "v2";
             return d.dump();
         }(),
         keys.public_key, "Güncelleme bildirimi okunamadı."},
    };
    for (const auto& c : refused) {
        // Cleared so that a message left by the previous row cannot satisfy the check.
        error.clear();
        EXPECT_FALSE(verify_manifest(c.document, c.key, error)) << c.name;
        EXPECT_EQ(error, c.error) << c.name;
    }
}

TEST(ComponentManifest, UnsafeOrMissingValuesAreRefusedEvenWhenSigned) {
    const auto keys = make_publisher_keys();
    // Starts from a valid manifest and applies one change, so a refusal can be put down to that
    // field.
    const auto with = [](auto change) {
        ComponentManifest m = release("x");
        change(m);
        return m;
    };
    // The rules seen here: a plain file name with no path or leading dot, a non-empty version
    // without other text, 64 lowercase hex digits, a size from 1 to the limit, the expected name,
    // and a real calendar date in UTC ending in Z.
    const ComponentManifest cases[] = {
        with([](ComponentManifest& m) { m.file = "../../.bashrc"; }),
        with([](ComponentManifest& m) { m.file = ".hidden.so"; }),
        with([](ComponentManifest& m) { m.version = "7.2.9; rm -rf"; }),
        with([](ComponentManifest& m) { m.version = ""; }),
        with([](ComponentManifest& m) { m.sha256 = std::string(64, 'A'); }),
        with([](ComponentManifest& m) { m.sha256 = "abc"; }),
        with([](ComponentManifest& m) { m.size = 0; }),
        with([](ComponentManifest& m) { m.size = MANIFEST_MAX_FILE_BYTES + 1; }),
        with([](ComponentManifest& m) { m.name = "başka"; }),
        with([](ComponentManifest& m) { m.expires = ""; }),
        with([](ComponentManifest& m) { m.expires = "2027-02-30T00:00:00Z"; }),
        with([](ComponentManifest& m) { m.expires = "2027-03-01 00:00:00"; }),
        with([](ComponentManifest& m) { m.expires = "2027-03-01T00:00:00+03:00"; }),
    };
    for (const auto& m : cases) {
        std::string error;
        // sign_manifest signs these values without objecting, so the refusal comes from
        // verify_manifest after the signature has matched.
        EXPECT_FALSE(verify_manifest(sign_manifest(m, keys.secret_key), keys.public_key, error)) << manifest_text(m);
        EXPECT_EQ(error, "Güncelleme bildirimi geçersiz değerler içeriyor.") << manifest_text(m);
    }
    EXPECT_THROW(sign_manifest(release("x"), keys.public_key), std::invalid_argument);
}

TEST(ComponentManifest, TheFileMustMatchSizeAndHash) {
    const ComponentManifest m = release("0123456789");
    std::string error;
    // Size is compared before the hash, which gives the more telling message: 9 bytes received of
    // 10 announced. The second text has the right length and differs in its last digit, so only
    // the hash can catch it.
    EXPECT_FALSE(file_matches_manifest("012345678", m, error));
    EXPECT_EQ(error, "İndirilen dosyanın boyutu bildirimdekiyle uyuşmuyor (9 / 10 bayt).");
    EXPECT_FALSE(file_matches_manifest("0123456780", m, error));
    EXPECT_EQ(error, "İndirilen dosyanın SHA-256 özeti bildirimdekiyle uyuşmuyor.");
}

class ComponentInstallTest : public ::testing::Test {
protected:
    std::string read(const std::filesystem::path& p) {
        std::ifstream in(p, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    std::string library() { return read(voxora_library_path(folder)); }
    std::string version() { return nlohmann::json::parse(read(folder / "voxora.json"))["version"]; }
    // Counts the entries directly in the folder. The directory iterator throws if the folder does
    // not exist, so call this only after an install.
    std::size_t files() {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()));
    }
    krv::testing::TempFolder root{"install-test"};
    // Built from root, which must therefore stay declared above it.
    std::filesystem::path folder = root / "voxora";  // not made yet
};

TEST_F(ComponentInstallTest, TheOldCopyIsKeptUntilTheNewOneLoads) {
    install_component(folder, "first", "7.2.7");  // a fresh folder: nothing to keep
    // The three are the library, voxora.json and the history. The failed finish below removes the
    // first two and leaves the history.
    EXPECT_EQ(files(), 3u);                       // with the folder's history
    finish_component_install(folder, false);      // nothing kept: the copy that failed goes
    EXPECT_EQ(files(), 1u);

    install_component(folder, "first", "7.2.7");
    // Installing over an existing copy sets its library and voxora.json aside, which makes 3 + 2 =
    // 5 files until finish_component_install settles which copy stays.
    install_component(folder, "second", "7.2.9");
    EXPECT_EQ(library(), "second");
    EXPECT_EQ(version(), "7.2.9");
    EXPECT_EQ(files(), 5u);  // with the two kept files
    // True means the new copy loaded, so the two files set aside are deleted and can no longer be
    // restored.
    finish_component_install(folder, true);
    EXPECT_EQ(files(), 3u);
    EXPECT_EQ(library(), "second");

    install_component(folder, "third", "7.3.0");
    finish_component_install(folder, false);  // the new copy did not load: the old one is back
    EXPECT_EQ(files(), 3u);
    EXPECT_EQ(library(), "second");
    EXPECT_EQ(version(), "7.2.9");
    // The history keeps the highest version ever installed.
    EXPECT_EQ(read_component_history(folder).highest_installed, "7.3.0");
}

}  // namespace
}  // namespace krv::speech
