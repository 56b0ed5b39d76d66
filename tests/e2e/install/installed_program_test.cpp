// The program installed as a distribution installs it: `cmake --install` into a temporary
// DESTDIR with the prefix /usr, then started from that tree under Xvfb with a fresh app-data
// folder and no resource setting. It must find its gift images, sound pack and voice
// component in the installed folders, copy the pack into the user's sound folder, sign in
// and show its window (saved as a screenshot beside this test's binary).
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <set>

#include "e2e/program_fixture.h"
#include "support/child_program.h"
#include "support/temp_folder.h"
#include "support/xvfb_display.h"  // last: Xlib's macros

namespace {

using krv::testing::ChildProgram;

std::string read_file(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Name -> size of the regular files directly in `dir`.
std::map<std::string, std::uintmax_t> files_in(const fs::path& dir) {
    std::map<std::string, std::uintmax_t> files;
    std::error_code ec;
    for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
        // The program's copy renames files meanwhile: one that is gone is simply not listed.
        std::error_code gone;
        const auto size = it->file_size(gone);
        if (!gone && it->is_regular_file(gone)) files[it->path().filename().string()] = size;
    }
    return files;
}

// Whether a top-level window whose title starts with `title` is mapped on the display.
bool window_shown(Display* d, const std::string& title) {
    const Atom net_name = XInternAtom(d, "_NET_WM_NAME", False);
    const Atom utf8 = XInternAtom(d, "UTF8_STRING", False);
    Window root_ret, parent;
    Window* children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &root_ret, &parent, &children, &n)) return false;
    bool found = false;
    for (unsigned i = 0; i < n && !found; ++i) {
        XWindowAttributes attrs;
        if (!XGetWindowAttributes(d, children[i], &attrs) || attrs.map_state != IsViewable) continue;
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(d, children[i], net_name, 0, 1024, False, utf8, &type, &format, &count, &after, &data) ==
                Success &&
            data) {
            found = std::string(reinterpret_cast<char*>(data), count).rfind(title, 0) == 0;
            XFree(data);
        }
    }
    if (children) XFree(children);
    return found;
}

class InstalledProgramTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root = krv::testing::make_temp_folder("e2e-install");
        const std::string cmd = std::string("DESTDIR='") + (root / "dest").string() + "' '" + KRV_CMAKE +
                                "' --install '" + KRV_BUILD_DIR + "' --prefix /usr > '" +
                                (root / "install.log").string() + "' 2>&1";
        install_status = std::system(cmd.c_str());
    }
    static void TearDownTestSuite() { fs::remove_all(root); }

    void SetUp() override { ASSERT_EQ(install_status, 0) << read_file(root / "install.log"); }

    static inline fs::path root;
    static inline int install_status = -1;
    const fs::path usr = root / "dest" / "usr";
};

TEST_F(InstalledProgramTest, TheTreeHoldsEachPieceOfTheProgramInItsPlaceAndNothingElse) {
    for (const char* file :
         {"bin/krv-vantro", "lib/krv-vantro/voxora/libvoxora.so", "lib/krv-vantro/voxora/voxora.json",
          "lib/krv-vantro/krv-voxora-update", "share/krv-vantro/app.ico", "share/krv-vantro/256x256.png",
          "share/applications/krv-vantro.desktop", "share/icons/hicolor/256x256/apps/krv-vantro.png",
          "share/man/man1/krv-vantro.1.gz", "share/doc/krv-vantro/copyright", "share/doc/krv-vantro/changelog.gz"}) {
        EXPECT_TRUE(fs::is_regular_file(usr / file)) << file;
    }
    for (const char* program : {"bin/krv-vantro", "lib/krv-vantro/krv-voxora-update"}) {
        EXPECT_EQ(::access((usr / program).c_str(), X_OK), 0) << program;
    }
    // The program alone in bin/; no stand-in, test or benchmark anywhere in the tree.
    std::set<std::string> in_bin;
    for (const auto& e : fs::directory_iterator(usr / "bin")) in_bin.insert(e.path().filename().string());
    EXPECT_EQ(in_bin, std::set<std::string>{"krv-vantro"});
    for (const auto& e : fs::recursive_directory_iterator(usr)) {
        const std::string name = e.path().filename().string();
        for (const char* unwanted : {"krv-service", "krv-live-sim", "krv_", "krv-bench", "voxora_release"}) {
            EXPECT_NE(name.rfind(unwanted, 0), 0u) << e.path();
        }
    }
    // The resources as shipped in the sources.
    for (const char* folder : {"gift_images", "KRV vantro sesler", "ses-efektler"}) {
        EXPECT_EQ(files_in(usr / "share/krv-vantro" / folder), files_in(fs::path(KRV_SOURCE_RESOURCES) / folder))
            << folder;
    }
    // The live bridge, when its npm packages are there to ship: its code and packages, not its tests.
    if (fs::exists(fs::path(KRV_SOURCE_BRIDGE) / "node_modules" / ".package-lock.json")) {
        const fs::path bridge = usr / "lib/krv-vantro/live-bridge";
        EXPECT_TRUE(fs::is_regular_file(bridge / "src/main.js"));
        EXPECT_TRUE(fs::is_regular_file(bridge / "node_modules/tiktok-live-connector/package.json"));
        EXPECT_FALSE(fs::exists(bridge / "tests"));
        EXPECT_NE(read_file(usr / "share/doc/krv-vantro/copyright").find("npm package tiktok-live-connector"),
                  std::string::npos);
    }
}

// The icon theme gets every size app.ico holds, each a PNG drawn at that size.
TEST_F(InstalledProgramTest, TheIconThemeHoldsEverySizeOfTheProgramsIcon) {
    std::set<int> sizes;
    for (const auto& e : fs::directory_iterator(usr / "share/icons/hicolor")) {
        const fs::path icon = e.path() / "apps" / "krv-vantro.png";
        ASSERT_TRUE(fs::is_regular_file(icon)) << icon;
        const std::string png = read_file(icon);
        ASSERT_GE(png.size(), 24u) << icon;
        ASSERT_EQ(png.compare(0, 8, "\x89PNG\r\n\x1a\n"), 0) << icon;
        const auto be32 = [&](size_t at) {
            int v = 0;
            for (size_t i = 0; i < 4; ++i) v = (v << 8) | static_cast<unsigned char>(png[at + i]);
            return v;
        };
        const int width = be32(16);
        EXPECT_EQ(width, be32(20)) << icon;
        EXPECT_EQ(e.path().filename().string(), std::to_string(width) + "x" + std::to_string(width));
        sizes.insert(width);
    }
    EXPECT_EQ(sizes, (std::set<int>{16, 24, 32, 48, 64, 128, 256}));
}

TEST_F(InstalledProgramTest, RunsFromTheInstalledTreeWithAFreshAppDataFolder) {
    if (!krv::testing::xvfb_installed()) GTEST_SKIP() << "Xvfb is not installed";
    krv::testing::XvfbDisplay x("1366x840x24");
    ASSERT_NE(x.display, nullptr);
    const fs::path appdata = root / "appdata";
    fs::create_directories(appdata / "Korvane");
    fs::create_directories(root / "home");
    fs::create_directories(root / "run");
    ::chmod((root / "run").c_str(), 0700);
    const int port = free_port();
    auto service = start_service_with_account(appdata, port);
    ASSERT_NE(service, nullptr);

    // The environment a desktop session gives: no resource or component setting at all.
    ChildProgram program(
        {(usr / "bin/krv-vantro").string()},
        {"PATH=/usr/bin:/bin", "HOME=" + (root / "home").string(), "DISPLAY=" + x.name,
         "XDG_RUNTIME_DIR=" + (root / "run").string(), "APPDATA=" + appdata.string(),
         "KRV_SERVICE_URL=http://127.0.0.1:" + std::to_string(port), "KRV_TIKTOK_PROBE_URL=http://127.0.0.1:9/",
         "SDL_AUDIODRIVER=disk", "SDL_DISKAUDIOFILE=" + (root / "audio.raw").string()});
    ASSERT_GT(program.pid(), 0);

    const fs::path share = usr / "share/krv-vantro";
    const auto pack = files_in(fs::path(KRV_SOURCE_RESOURCES) / "KRV vantro sesler");
    ASSERT_FALSE(pack.empty());
    EXPECT_TRUE(program.wait_for_line("[KRV APP] resource folder: " + share.string(), 60)) << program.output;
    EXPECT_TRUE(program.wait_for_line("[KRV APP] gift images: 155 (" + (share / "gift_images").string() + ": 155)", 10))
        << program.output;
    EXPECT_TRUE(program.wait_for_line(
        "[KRV APP] sound pack: " + std::to_string(pack.size()) + " files in " + (share / "KRV vantro sesler").string(),
        10))
        << program.output;
    EXPECT_TRUE(
        program.wait_for_line("[KRV APP] voice component: 7.2.8 from " + (usr / "lib/krv-vantro/voxora").string(), 10))
        << program.output;

    // The start-up copy fills the fresh user sound folder from the installed packs.
    auto want = pack;
    want.merge(files_in(fs::path(KRV_SOURCE_RESOURCES) / "ses-efektler"));
    const fs::path user_sounds = appdata / "Korvane" / "ses-efektler";
    EXPECT_TRUE(wait_for([&] { return files_in(user_sounds) == want; }, 60))
        << files_in(user_sounds).size() << " of " << want.size() << " sound files copied";

    // Signed in: the remembered clear password is rewritten protected, and the window is up.
    EXPECT_TRUE(wait_for(
        [&] { return read_file(appdata / "Korvane" / "config.json").find("Uzun-Gizli-Sifre-42") == std::string::npos; },
        30));
    EXPECT_TRUE(wait_for([&] { return window_shown(x.display, "KRV VANTRO PC"); }, 30));
    pump(1500);  // the dashboard's first paint
    const std::string shot =
        "import -display '" + x.name + "' -window root '" + std::string(KRV_SCREENSHOT) + "' 2>/dev/null";
    if (std::system(shot.c_str()) == 0) std::cout << "Screenshot of the installed program: " << KRV_SCREENSHOT << "\n";

    ASSERT_EQ(::kill(program.pid(), SIGTERM), 0);
    const auto status = program.wait_exit(10.0);
    ASSERT_TRUE(status.has_value()) << "still running 10 s after SIGTERM";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
    EXPECT_EQ(program.output.find("[KRV TTS] voxora"), std::string::npos) << program.output;
}

// The installed bridge runs with the npm packages shipped beside it: it loads the platform
// client and listens on loopback (it reaches TikTok only when a room is asked for).
TEST_F(InstalledProgramTest, TheInstalledLiveBridgeStartsWithItsOwnPackages) {
    const fs::path bridge = usr / "lib/krv-vantro/live-bridge";
    if (!fs::exists(bridge)) GTEST_SKIP() << "built without the bridge's npm packages";
    const fs::path node = fs::exists("/usr/bin/node") ? fs::path("/usr/bin/node") : fs::path("/usr/local/bin/node");
    if (!fs::exists(node)) GTEST_SKIP() << "Node.js is not installed";
    ChildProgram program({node.string(), (bridge / "src/main.js").string(), "--port", "0"},
                         {"PATH=/usr/bin:/bin", "HOME=" + root.string(), "KRV_BRIDGE_TOKEN=e2e-install-token"});
    const auto line = program.wait_for_line_starting("listening on ws://127.0.0.1:", 30);
    if (!line && program.output.find("needs Node.js 20") != std::string::npos) GTEST_SKIP() << program.output;
    EXPECT_TRUE(line) << program.output;
    ::kill(program.pid(), SIGTERM);
    EXPECT_TRUE(program.wait_exit(10.0).has_value());
}

}  // namespace
