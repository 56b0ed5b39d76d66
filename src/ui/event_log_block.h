#pragma once
#include <QWidget>
#include <string>

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace krv::ui {

// The event-log rules for any read-only log box: a line is added at the end and the end is
// shown, even when the user had scrolled up; clearing keeps the view.
void append_log_text(QPlainTextEdit* box, const std::string& text);
// Appends lines already ended by '\n' in one insertion, then shows the end.
void append_log_lines(QPlainTextEdit* box, const QString& lines);
void clear_log_text(QPlainTextEdit* box);

// One event log as the dashboard shows it: a heading row with the title at the left and
// "SIFIRLA" at the right, and below it a word-wrapped, read-only text box that grows by
// whole lines. Its panel places it and sets its vertical spacing.
class EventLogBlock final : public QWidget {
    Q_OBJECT
public:
    static constexpr int SIDE_MARGIN = 14;
    static constexpr int RESET_WIDTH = 80;
    static constexpr int RESET_HEIGHT = 26;

    EventLogBlock(const QString& heading, int box_height, QWidget* parent = nullptr);

    // Adds the text and one line feed at the end and shows the end, even when the user had
    // scrolled up.
    void append_line(const std::string& text);
    void append_lines(const QString& lines);
    // Empties the box; the view is not scrolled.
    void clear_log();

    QPlainTextEdit* text_box() const { return _box; }
    QPushButton* reset_button() const { return _reset; }
    QLabel* heading_label() const { return _heading; }

private:
    QLabel* _heading;
    QPushButton* _reset;
    QPlainTextEdit* _box;
};

}  // namespace krv::ui
