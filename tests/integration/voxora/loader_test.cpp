// Finding and loading the component at run time, and reading its version.
#include <sstream>
#include <thread>

#include "support/temp_folder.h"
#include "voxora_fixture.h"

namespace krv::testing {
namespace {

namespace fs = std::filesystem;

// Gives each test a temporary folder in which to lay out installations, and a stream that collects
// what a component reports while it searches.
class VoxoraLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { root = krv::testing::make_temp_folder("voxora-loader"); }
    void TearDown() override {
        std::error_code ec;
        // The error code overload does not throw, so a file that cannot be removed does not turn a
        // passed test into a failed one.
        fs::remove_all(root, ec);
    }
    // A folder holding a copy of the built component, with the given metadata text (none when empty).
    fs::path installed_copy(const std::string& name, const std::string& metadata) {
        const fs::path folder = root / name;
        fs::create_directories(folder);
        // Source and target names both come from the function that names the library for a folder,
        // so the copy carries the name the loader looks for.
        fs::copy_file(speech::voxora_library_path(VOXORA_TEST_DIR), speech::voxora_library_path(folder));
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the folder is returned.
        if (!metadata.empty()) std::ofstream(folder / "voxora.json") << metadata;
        return folder;
    }

    fs::path root;
    // Stays empty unless a component had something to report, so tests compare it with "" to prove
    // a quiet search.
    std::ostringstream diagnostics;
};

TEST_F(VoxoraLoaderTest, TheBuiltComponentIsPresentWithItsVersion) {
    speech::VoxoraComponent component({VOXORA_TEST_DIR}, diagnostics);
    EXPECT_TRUE(component.present());
    EXPECT_EQ(component.version_text(), "7.2.8");
    EXPECT_EQ(component.loaded_folder(), fs::path(VOXORA_TEST_DIR));
    // A search that succeeds at the first folder reports nothing.
    EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(VoxoraLoaderTest, MissingFolderOrFileMeansNotPresent) {
    fs::create_directories(root / "empty");
    for (const fs::path& folder : {root / "does-not-exist", root / "empty"}) {
        // Starts with a text of its own, so the check for "" proves that `open` cleared it and did
        // not merely leave it alone.
        std::string why = "unset";
        EXPECT_EQ(speech::VoxoraLibrary::open(folder, &why), nullptr);
        EXPECT_EQ(why, "") << "a missing component is no error";
    }
    speech::VoxoraComponent component({root / "does-not-exist"}, diagnostics);
    EXPECT_FALSE(component.present());
    EXPECT_EQ(component.version_text(), "");
    // Without a library the call still returns an ordinary failed result with a kind, so callers
    // need not ask `present()` first.
    const auto r = component.synthesize("Merhaba", speech::EDGE_VOICE, "+0%", "+0Hz", "+0%", root / "x.mp3", 1, 1);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.kind.empty());
    EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(VoxoraLoaderTest, AnUnloadableFileIsNotPresentAndTheNextFolderIsTried) {
    const fs::path broken = root / "broken";
    fs::create_directories(broken);
    // The file has the right name but is no library, so it is found and then refused. That is the
    // difference from the missing file above, where the reason stays empty.
    std::ofstream(speech::voxora_library_path(broken)) << "not a library";
    std::string why;
    EXPECT_EQ(speech::VoxoraLibrary::open(broken, &why), nullptr);
    EXPECT_NE(why, "");

    // The broken folder comes first, so reaching the second one proves that the search goes on
    // after a failed load.
    speech::VoxoraComponent component({broken, VOXORA_TEST_DIR}, diagnostics);
    EXPECT_TRUE(component.present());
    EXPECT_EQ(component.loaded_folder(), fs::path(VOXORA_TEST_DIR));
    // `rfind` with position 0 matches only at the very start. What follows the prefix is left
    // open, because it depends on the system's loader.
    EXPECT_EQ(diagnostics.str().rfind("[KRV TTS] voxora yüklenemedi: ", 0), 0u) << diagnostics.str();
}

TEST_F(VoxoraLoaderTest, InstalledVersionComesFromTheMetadataElseFromTheComponent) {
    // Only a version given as a string counts. With no file, with broken JSON or with the number
    // 7, the component's own 7.2.8 is used instead.
    const struct {
        const char* metadata;
        const char* version;
    } cases[] = {
        {R"({"name":"voxora","version":"7.3.1"})", "7.3.1"},
        {"", "7.2.8"},
        {"{ broken", "7.2.8"},
        {R"({"version":7})", "7.2.8"},
    };
    int i = 0;
    for (const auto& c : cases) {
        // Each row gets its own folder, so no metadata from an earlier row can be read by mistake.
        const auto folder = installed_copy("copy" + std::to_string(i++), c.metadata);
        const auto library = speech::VoxoraLibrary::open(folder);
        ASSERT_NE(library, nullptr);
        // The copied library is the same in each row, so its own answer stays 7.2.8 whatever the
        // metadata says.
        EXPECT_EQ(library->reported_version(), "7.2.8");
        EXPECT_EQ(library->installed_version(), c.version) << c.metadata;
    }
}

TEST_F(VoxoraLoaderTest, ReloadPicksUpANewlyInstalledCopy) {
    // Listed first but not created yet, so the component starts with the built copy.
    const fs::path update = root / "update";
    speech::VoxoraComponent component({update, VOXORA_TEST_DIR}, diagnostics);
    EXPECT_EQ(component.loaded_folder(), fs::path(VOXORA_TEST_DIR));

    installed_copy("update", R"({"version":"7.4.0"})");
    // Repeats the search over the folders given at construction. The new copy claims 7.4.0, which
    // beats 7.2.8, though the library inside is the same file.
    EXPECT_TRUE(component.reload());
    EXPECT_EQ(component.loaded_folder(), update);
    EXPECT_EQ(component.version_text(), "7.4.0");
}

}  // namespace
}  // namespace krv::testing

namespace krv::testing {
namespace {

TEST_F(VoxoraLoaderTest, TheHighestSupportedVersionWinsWhicheverFolderHoldsIt) {
    // Both folders hold the same library, so the metadata alone decides. In the last row "abc"
    // ranks below 7.2.8: had it counted as the component's own 7.2.8, the tie would have gone to
    // the earlier folder.
    const struct {
        const char* app_data;
        const char* program;
        const char* loaded;
    } cases[] = {
        {"7.2.7", "7.2.8", "program"},  // an outdated update never hides the shipped copy
        {"7.2.9", "7.2.8", "appdata"}, {"7.2.8", "7.2.8", "appdata"},  // equal versions: the earlier folder
        {"8.0", "7.10.1", "appdata"},  {"7.2.5", "7.2.7", "program"},  // neither supported: still the higher one
        {"abc", "7.2.8", "program"},
    };
    int i = 0;
    for (const auto& c : cases) {
        const std::string n = std::to_string(i++);
        // The raw string and the closing piece together form, for example, {"version":"7.2.7"}.
        const auto app_data = installed_copy("appdata" + n, std::string(R"({"version":")") + c.app_data + "\"}");
        const auto program = installed_copy("program" + n, std::string(R"({"version":")") + c.program + "\"}");
        // The order of the two folders matters only for equal versions, where the first one wins.
        speech::VoxoraComponent component({app_data, program}, diagnostics);
        EXPECT_EQ(component.loaded_folder(), std::string(c.loaded) == "appdata" ? app_data : program)
            << c.app_data << " / " << c.program;
    }
}

TEST_F(VoxoraTest, CancelEndsASynthesisUnderWayAtOnce) {
    // The fake serves one connection at a time: held 2 s, twice the bound the cancel must
    // meet, and short enough that the call made afterwards is served within its time-outs.
    service.set_slow_delay(std::chrono::seconds(2));
    service.fail_next(fakes::VoiceFailure::slow);
    // Written by the thread and read only after the join, so it needs no lock.
    speech::SynthesisResult result;
    // The receive limit of 30 s lies far beyond the 2 s hold, so a time-out cannot be taken for
    // the cancel.
    std::thread call([&] { result = synth("Merhaba", "+0%", "+0Hz", 3.0, 30.0); });
    // The cancel has to meet a running synthesis, so the test waits until the service has received
    // the text.
    ASSERT_TRUE(service.wait_for_ssml(1, std::chrono::seconds(10)));
    const auto cancelled_at = std::chrono::steady_clock::now();
    EXPECT_TRUE(library->cancel());
    call.join();
    // Waiting for the held answer would take about 2 s, so staying under 1 s shows that the cancel
    // itself ended the call.
    EXPECT_LT(std::chrono::steady_clock::now() - cancelled_at, std::chrono::seconds(1));
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.kind, "Cancelled");
    // Calls made afterwards are not affected.
    EXPECT_TRUE(synth("Merhaba").ok);
}

}  // namespace
}  // namespace krv::testing
