#pragma once
#include <QPointer>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace krv::ui {

// The paged sound picker: search entry, one page of rows (name, "Seç", "Dinle"), the
// counter with "Sesi Durdur", and "Önceki"/"Sonraki". An application-modal top-level window
// that deletes itself when closed; its close step runs at most once, whether the window is
// closed by a pick or by its close control.
//
// Object names for tests: "sound_picker", "sound_search", "sound_list", "sound_count_lbl",
// "sound_stop", "sound_prev", "sound_next", and per row "sound_row", "sound_name",
// "sound_pick" ("Seç") and "sound_listen" ("Dinle").
class SoundPickerWindow final : public QWidget {
public:
    struct Handlers {
        std::function<void()> search_changed;
        std::function<void()> previous;
        std::function<void()> next;
        std::function<void()> stop_preview;
        std::function<void(const std::string&)> pick;
        std::function<void(const std::string&)> listen;
        std::function<void()> close_step;
    };

    SoundPickerWindow(QWidget* parent, Handlers handlers);

    QLineEdit* search_entry() const { return _entry; }
    QLabel* sound_count_lbl() const { return _count; }

    // Shows one row per name (and no other row) and the counter text.
    void show_page(const QString& counter, const std::vector<std::string>& names);
    int row_count() const { return static_cast<int>(_names.size()); }
    // Runs the close step (once) and destroys the window.
    void close_picker() { close(); }

protected:
    void closeEvent(QCloseEvent* event) override;
    // Escape closes the window; Enter presses the focused button, or picks the first row.
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Row {
        QWidget* frame;
        QLabel* name;
        QPushButton* pick;
    };
    Row _make_row(std::size_t index);

    Handlers _h;
    QLineEdit* _entry;
    QScrollArea* _list;
    QLabel* _count;
    QWidget* _rows;
    QVBoxLayout* _rows_layout;
    // A page's rows are reused by the next page: paging and searching only change texts,
    // which keeps each change well within one frame.
    std::vector<Row> _pool;
    std::vector<std::string> _names;
    bool _closed = false;
};

}  // namespace krv::ui
