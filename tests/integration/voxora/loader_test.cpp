// Finding and loading the component at run time, and reading its version.
#include <sstream>

#include "voxora_fixture.h"

namespace krv::testing {
namespace {

namespace fs = std::filesystem;

class VoxoraLoaderTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() / ("voxora_loader_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(root);
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(root, ec);
    }
    // A folder holding a copy of the built component, with the given metadata text (none when empty).
    fs::path installed_copy(const std::string& name, const std::string& metadata) {
        const fs::path folder = root / name;
        fs::create_directories(folder);
        fs::copy_file(speech::voxora_library_path(VOXORA_TEST_DIR), speech::voxora_library_path(folder));
        if (!metadata.empty()) std::ofstream(folder / "voxora.json") << metadata;
        return folder;
    }

    fs::path root;
    std::ostringstream diagnostics;
};

TEST_F(VoxoraLoaderTest, TheBuiltComponentIsPresentWithItsVersion) {
    speech::VoxoraComponent component({VOXORA_TEST_DIR}, diagnostics);
    EXPECT_TRUE(component.present());
    EXPECT_EQ(component.version_text(), "7.2.8");
    EXPECT_EQ(component.loaded_folder(), fs::path(VOXORA_TEST_DIR));
    EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(VoxoraLoaderTest, MissingFolderOrFileMeansNotPresent) {
    fs::create_directories(root / "empty");
    for (const fs::path& folder : {root / "does-not-exist", root / "empty"}) {
        std::string why = "unset";
        EXPECT_EQ(speech::VoxoraLibrary::open(folder, &why), nullptr);
        EXPECT_EQ(why, "") << "a missing component is no error";
    }
    speech::VoxoraComponent component({root / "does-not-exist"}, diagnostics);
    EXPECT_FALSE(component.present());
    EXPECT_EQ(component.version_text(), "");
    const auto r = component.synthesize("Merhaba", speech::EDGE_VOICE, "+0%", "+0Hz", "+0%", root / "x.mp3", 1, 1);
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(r.kind.empty());
    EXPECT_EQ(diagnostics.str(), "");
}

TEST_F(VoxoraLoaderTest, AnUnloadableFileIsNotPresentAndTheNextFolderIsTried) {
    const fs::path broken = root / "broken";
    fs::create_directories(broken);
    std::ofstream(speech::voxora_library_path(broken)) << "not a library";
    std::string why;
    EXPECT_EQ(speech::VoxoraLibrary::open(broken, &why), nullptr);
    EXPECT_NE(why, "");

    speech::VoxoraComponent component({broken, VOXORA_TEST_DIR}, diagnostics);
    EXPECT_TRUE(component.present());
    EXPECT_EQ(component.loaded_folder(), fs::path(VOXORA_TEST_DIR));
    EXPECT_EQ(diagnostics.str().rfind("[KRV TTS] voxora yüklenemedi: ", 0), 0u) << diagnostics.str();
}

TEST_F(VoxoraLoaderTest, InstalledVersionComesFromTheMetadataElseFromTheComponent) {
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
        const auto folder = installed_copy("copy" + std::to_string(i++), c.metadata);
        const auto library = speech::VoxoraLibrary::open(folder);
        ASSERT_NE(library, nullptr);
        EXPECT_EQ(library->reported_version(), "7.2.8");
        EXPECT_EQ(library->installed_version(), c.version) << c.metadata;
    }
}

TEST_F(VoxoraLoaderTest, ReloadPicksUpANewlyInstalledCopy) {
    const fs::path update = root / "update";
    speech::VoxoraComponent component({update, VOXORA_TEST_DIR}, diagnostics);
    EXPECT_EQ(component.loaded_folder(), fs::path(VOXORA_TEST_DIR));

    installed_copy("update", R"({"version":"7.4.0"})");
    EXPECT_TRUE(component.reload());
    EXPECT_EQ(component.loaded_folder(), update);
    EXPECT_EQ(component.version_text(), "7.4.0");
}

}  // namespace
}  // namespace krv::testing
