#include "ui/event_log_block.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVBoxLayout>

#include "ui/theme.h"

namespace krv::ui {

EventLogBlock::EventLogBlock(const QString& heading, int box_height, QWidget* parent) : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);

    auto* row = new QWidget(this);
    auto* row_layout = new QHBoxLayout(row);
    row_layout->setContentsMargins(SIDE_MARGIN, 0, SIDE_MARGIN, 0);
    _heading = new QLabel(heading, row);
    QFont heading_font(TEXT_FONT, 12);
    heading_font.setBold(true);
    _heading->setFont(heading_font);
    // A narrow panel wraps the heading instead of pushing "SIFIRLA" out of sight.
    _heading->setWordWrap(true);
    _heading->setMinimumWidth(0);
    _reset = new QPushButton(QStringLiteral("SIFIRLA"), row);
    _reset->setFixedSize(RESET_WIDTH, RESET_HEIGHT);
    _reset->setAccessibleDescription(heading);  // six "SIFIRLA" buttons, told apart by their log
    row_layout->addWidget(_heading, 1);
    row_layout->addWidget(_reset);
    column->addWidget(row);

    auto* box_row = new QHBoxLayout();
    box_row->setContentsMargins(SIDE_MARGIN, 0, SIDE_MARGIN, 0);
    _box = new QPlainTextEdit(this);
    _box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    _box->setReadOnly(true);
    _box->setFixedHeight(box_height);
    _box->setAccessibleName(heading);
    box_row->addWidget(_box);
    column->addLayout(box_row);

    connect(_reset, &QPushButton::clicked, this, [this] { clear_log(); });
}

void append_log_text(QPlainTextEdit* box, const std::string& text) {
    append_log_lines(box, QString::fromStdString(text) + QLatin1Char('\n'));
}

void append_log_lines(QPlainTextEdit* box, const QString& lines) {
    QTextDocument* doc = box->document();
    // The line feed that ends the last entry opens an empty paragraph, which the box would lay
    // out as a line of its own: scrolled to the end, it kept a blank line (and the document's
    // bottom margin) under the last entry and pushed the first entry out of sight while all
    // entries fitted. The paragraph stays in the text but takes no line; the one being written
    // into is shown again.
    doc->lastBlock().setVisible(true);
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(lines);
    QTextBlock open = doc->lastBlock();
    if (open.text().isEmpty() && open.previous().isValid()) {
        open.setVisible(false);
        doc->markContentsDirty(open.position(), open.length());
    }
    box->setTextCursor(cursor);
    box->ensureCursorVisible();
    QScrollBar* bar = box->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void clear_log_text(QPlainTextEdit* box) {
    // Through a cursor, not setPlainText, so the box keeps its read-only state and view.
    QTextCursor cursor(box->document());
    cursor.select(QTextCursor::Document);
    cursor.removeSelectedText();
}

void EventLogBlock::append_line(const std::string& text) {
    append_log_text(_box, text);
}

void EventLogBlock::append_lines(const QString& lines) {
    append_log_lines(_box, lines);
}

void EventLogBlock::clear_log() {
    clear_log_text(_box);
}

}  // namespace krv::ui
