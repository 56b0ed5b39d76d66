#pragma once
// The dashboard shown on the test's X display, and what the display really shows of it.
#include <QApplication>
#include <QImage>
#include <QScreen>
#include <QWindow>

#include "ui/app/launcher_fixture.h"
#include "ui/layout/x_pointer.h"
#include "ui/theme.h"

namespace {

class ScreenTest : public LauncherTest {
protected:
    void SetUp() override {
        LauncherTest::SetUp();
        ASSERT_TRUE(_x.open());
        krv::ui::apply_theme(*qApp);
    }

    // A signed-in launcher showing its dashboard at the given size, mapped and drawn.
    std::unique_ptr<krv::KorvaneLauncher> show_dashboard(int width, int height) {
        write_signin("yayinci@krv.local", service.password);
        auto launcher = make();
        auto& root = launcher->root();
        root.move(0, 0);
        root.show();
        root.resize(width, height);
        wait_for([&] { return root.windowHandle() && root.windowHandle()->isExposed(); });
        settle();
        return launcher;
    }

    // Lets layouts, deferred deletions and the X server's drawing finish.
    void settle(int ms = 300) {
        _x.sync();
        pump(ms);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        pump(ms);
    }

    // The pixels the X server shows for `w`, not a fresh rendering of it.
    QImage on_screen(QWidget* w) {
        QWidget* window = w->window();
        const QImage all = window->screen()->grabWindow(window->winId()).toImage();
        const qreal dpr = all.devicePixelRatio();
        const QRect r(w->mapTo(window, QPoint(0, 0)), w->size());
        return all.copy(QRect(r.topLeft() * dpr, r.size() * dpr)).convertToFormat(QImage::Format_RGB32);
    }

    // Real wheel clicks (X buttons 4 and 5) with the pointer over the middle of `w`.
    void wheel(QWidget* w, int clicks) {
        const QPoint at = w->mapToGlobal(w->rect().center());
        _x.move_to(at.x(), at.y());
        for (int i = 0; i < std::abs(clicks); ++i) {
            _x.wheel_click(clicks > 0);
            pump(30);
        }
        settle();
    }

    // The pointer away from every control, so no hover look differs between two pictures.
    void park_pointer() {
        _x.move_to(1900, 1070);
        if (QWidget* f = QApplication::focusWidget()) f->clearFocus();
        settle();
    }

    // Pixels of two pictures of the same size that differ by more than antialiasing noise.
    static int differing_pixels(const QImage& a, const QImage& b) {
        if (a.size() != b.size()) return a.width() * a.height();
        int n = 0;
        for (int y = 0; y < a.height(); ++y) {
            const auto* pa = reinterpret_cast<const QRgb*>(a.constScanLine(y));
            const auto* pb = reinterpret_cast<const QRgb*>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x) {
                const int d = std::abs(qRed(pa[x]) - qRed(pb[x])) + std::abs(qGreen(pa[x]) - qGreen(pb[x])) +
                              std::abs(qBlue(pa[x]) - qBlue(pb[x]));
                if (d > 24) ++n;
            }
        }
        return n;
    }

    // Saves a picture when KRV_SCREENSHOT_DIR names a folder.
    static void keep(const QImage& image, const std::string& name) {
        if (const char* to = std::getenv("KRV_SCREENSHOT_DIR")) {
            image.save(QString::fromStdString((fs::path(to) / name).string()));
        }
    }

    krv::testing::XPointer _x;
};

}  // namespace
