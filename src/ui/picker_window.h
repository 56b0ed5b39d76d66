#pragma once
#include <QPointer>
#include <QSize>
#include <QString>
#include <QWidget>
#include <functional>

class QLineEdit;
class QPixmap;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace krv::ui {

// What tells the batch-rendered pickers apart on screen.
struct PickerWindowLook {
    QString object_name;  // "gift_picker", "action_picker", "key_picker"
    QString title;
    QString heading;
    QString placeholder;
    QSize size;
    QSize minimum;  // empty: none
};

// A batch-rendered picker: heading, search entry and a scrolling list of choice rows.
// An application-modal top-level window that deletes itself when closed.
//
// Object names for tests: the window as in its look, "picker_search" (the entry),
// "picker_list" (the scroll area), "picker_choice" (each row's button, text = the choice),
// "picker_row" (the framed rows of the gift picker) and "picker_row_image".
class PickerWindow final : public QWidget {
public:
    PickerWindow(QWidget* parent, const PickerWindowLook& look);

    QLineEdit* search_entry() const { return _entry; }
    QScrollArea* list() const { return _list; }

    // Runs fn after every change of the entry's text.
    void on_text_change(std::function<void()> fn);
    // Runs fn after every key release in the entry, also of keys that leave its text alone.
    void on_key_release(std::function<void()> fn);

    void clear_rows();
    // A button alone, full width (y 3/3).
    QPushButton* add_button_row(const QString& text);
    // A framed row with the image at its left when there is one, and the button (y 4/4).
    QPushButton* add_image_row(const QPixmap* image, const QString& text);
    int row_count() const;
    // The button of the top row; null while the list is empty.
    QPushButton* first_choice() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Escape closes the window; Enter picks the focused choice, or the first one.
    void keyPressEvent(QKeyEvent* event) override;

private:
    QPushButton* _choice_button(QWidget* parent, const QString& text);
    void _space_rows(int y);

    QLineEdit* _entry;
    QScrollArea* _list;
    QPointer<QWidget> _rows;
    QVBoxLayout* _rows_layout = nullptr;
    std::function<void()> _key_release;
};

}  // namespace krv::ui
