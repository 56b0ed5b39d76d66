// The running dashboard read by a screen reader over AT-SPI: the reader script finds the
// connect button, the "Aktif Et" check box and a picker's search entry by their names and tabs
// through the new-action form; this side keeps the program's event loop running meanwhile.
#include <QProcess>
#include <QWindow>

#include "support/keyboard_access.h"
#include "support/picker_finder.h"
#include "ui/app/launcher_fixture.h"

namespace {

class AtSpiTest : public LauncherTest {};

TEST_F(AtSpiTest, AScreenReaderFindsTheControlsByNameAndTabsThroughTheActionForm) {
    write_signin("yayinci@krv.local", service.password);
    write_state(R"json({"actions": [{"id": "a1", "name": "Gül Yağmuru", "enabled": true, "keys": "ctrl+1"}]})json");
    auto launcher = make();
    ASSERT_NE(launcher->dashboard(), nullptr) << diag.str();
    auto& root = launcher->root();
    root.move(0, 0);
    root.resize(1280, 780);
    ASSERT_TRUE(krv::testing::make_active(&root));
    ASSERT_TRUE(wait_for([&] { return root.windowHandle() && root.windowHandle()->isExposed(); }));

    QProcess reader;
    reader.setProcessChannelMode(QProcess::MergedChannels);
    reader.start(KRV_SYSTEM_PYTHON, {KRV_SCREEN_READER, QString::number(QCoreApplication::applicationPid())});
    ASSERT_TRUE(reader.waitForStarted(5000)) << reader.errorString().toStdString();
    // The reader's calls are answered by this event loop.
    const bool ended = krv::testing::wait_for([&] { return reader.state() == QProcess::NotRunning; }, 90);
    if (!ended) reader.kill();
    reader.waitForFinished(2000);
    const std::string said = reader.readAll().toStdString();
    std::printf("%s", said.c_str());  // what the reader found, step by step
    ASSERT_TRUE(ended) << said;
    EXPECT_EQ(reader.exitCode(), 0) << said;
    // Its press of "Tuş Seç" opened the key picker, where it found the search entry.
    EXPECT_NE(krv::testing::find_open_picker("key_picker"), nullptr) << said;
}

}  // namespace
