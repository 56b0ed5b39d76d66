#pragma once
#include <QMainWindow>
#include <functional>

namespace krv::ui {

// The program's one main window. Closing it hands over to the close handler instead of
// closing by itself, so the program's end runs exactly once and in its order.
class MainWindow final : public QMainWindow {
    Q_OBJECT
public:
    explicit MainWindow(QWidget* parent = nullptr);
    void set_close_handler(std::function<void()> handler) { _on_close = std::move(handler); }
    // Destroys the current screen and returns a fresh, empty one to build on.
    QWidget* new_screen();
    // Lets the window close for real (after the close handler has run).
    void allow_close() { _closing_allowed = true; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::function<void()> _on_close;
    bool _closing_allowed = false;
};

}  // namespace krv::ui
