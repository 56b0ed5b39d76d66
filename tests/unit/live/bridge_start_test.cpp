// Starting the live bridge as a child on this system: the port it announces, the token it gets
// through its environment, its end when stopped, a new start after that, and the user's texts
// for a bridge that cannot run. A small program of the tests' own stands in for Node.js.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "core/app_paths.h"
#include "core/utf8_path.h"
#include "live/bridge_process.h"
#include "support/environment.h"
#include "support/temp_folder.h"

namespace krv::live {
namespace {

namespace fs = std::filesystem;

std::string stand_in_node() {
#ifdef _WIN32
    return path_to_utf8(running_program_dir() / "krv-test-child.exe");
#else
    return path_to_utf8(running_program_dir() / "krv-test-child");
#endif
}

// A bridge folder with its main script (the stand-in never reads it).
struct BridgeFolder {
    krv::testing::TempFolder folder{"bridge"};
    BridgeFolder() {
        fs::create_directories(folder.path / "src");
        std::ofstream(folder.path / "src" / "main.js") << "// stand-in\n";
    }
};

std::size_t count(const std::string& text, const std::string& part) {
    std::size_t n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

TEST(BridgeStart, ThePortItAnnouncesTheTokenItGetsAndItsEndWhenStopped) {
    const BridgeFolder dir;
    test::unset_env("KRV_TEST_BRIDGE_EXIT");
    test::set_env("KRV_TEST_BRIDGE_PORT", "4567");
    std::ostringstream diag;
    {
        BridgeProcess bridge({.node = stand_in_node(), .bridge_dir = dir.folder.path}, diag);
        EXPECT_EQ(bridge.ensure_started(), "ws://127.0.0.1:4567");
        EXPECT_EQ(bridge.ensure_started(), "ws://127.0.0.1:4567");  // still running: the same child
        bridge.stop();
        // After a stop the next need starts it again.
        test::set_env("KRV_TEST_BRIDGE_PORT", "4568");
        EXPECT_EQ(bridge.ensure_started(), "ws://127.0.0.1:4568");
    }  // the destructor stops it too
    const std::string log = diag.str();
    EXPECT_EQ(count(log, "[KRV BRIDGE] listening on ws://127.0.0.1:"), 2u) << log;
    EXPECT_EQ(count(log, "[KRV BRIDGE] token given"), 2u) << log;
    // Each child ended by itself once its parent pipe closed, not by force.
    EXPECT_EQ(count(log, "[KRV BRIDGE] parent gone"), 2u) << log;
    test::unset_env("KRV_TEST_BRIDGE_PORT");
}

TEST(BridgeStart, ABridgeThatCannotRunGivesTheUserItsReason) {
    const BridgeFolder dir;
    const struct {
        const char* exit_code;  // the stand-in's, nullptr: it is not started at all
        std::string node;
        fs::path bridge_dir;
        const char* text;
    } cases[] = {
        {"3", stand_in_node(), dir.folder.path, "Bağlantı hatası: canlı yayın köprüsünün kurulumu eksik."},
        {"4", stand_in_node(), dir.folder.path, "Bağlantı hatası: Node.js sürümü eski (20 veya üstü gerekli)."},
        {"1", stand_in_node(), dir.folder.path, "Bağlantı hatası: canlı yayın köprüsü başlatılamadı."},
        {nullptr, "krv-no-such-node", dir.folder.path,
         "Bağlantı hatası: Node.js bulunamadı (canlı yayın için Node.js 20 veya üstü gerekli)."},
        {nullptr, stand_in_node(), dir.folder.path / "missing",
         "Bağlantı hatası: canlı yayın köprüsü bulunamadı, programı yeniden kurun."},
    };
    for (const auto& c : cases) {
        if (c.exit_code) test::set_env("KRV_TEST_BRIDGE_EXIT", c.exit_code);
        std::ostringstream diag;
        BridgeProcess bridge({.node = c.node, .bridge_dir = c.bridge_dir}, diag);
        try {
            bridge.ensure_started();
            ADD_FAILURE() << "started: " << c.text;
        } catch (const ClientUnavailable& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
        test::unset_env("KRV_TEST_BRIDGE_EXIT");
    }
}

}  // namespace
}  // namespace krv::live
