/*
 * Measures button text and breaks it greedily at blanks, with one shared width measure for
 * wrapping and for size hints.
 */
#include "ui/wrapping_button.h"

#include <QFontMetrics>
#include <QWidget>

namespace krv::ui {

namespace {
// The width drawn text takes, as the painter lays it out (a pixel more than the advance at times).
int line_width(const QFontMetrics& metrics, const QString& line) {
    return metrics.boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), 0, line).width();
}
}  // namespace

// Text that fits comes back untouched; otherwise runs of blanks shrink to one. With words 40 wide,
// blanks 5 and a width of 100, two words take 85 and a third would make 130, so it starts the next
// line.
QString wrap_text(const QString& text, const QFontMetrics& metrics, int width) {
    if (line_width(metrics, text) <= width) return text;
    QStringList lines;
    QString line;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        // An empty line takes any word, however wide, so no empty line is emitted before it.
        if (line.isEmpty() || line_width(metrics, longer) <= width) {
            line = longer;
        } else {
            lines << line;
            line = word;
        }
    }
    if (!line.isEmpty()) lines << line;
    return lines.join(QLatin1Char('\n'));
}

int one_line_width(const QString& text, const QFontMetrics& metrics) {
    return line_width(metrics, text);
}

int widest_word(const QString& text, const QFontMetrics& metrics) {
    int widest = 0;
    for (const QString& word : text.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        widest = std::max(widest, line_width(metrics, word));
    }
    return widest;
}

}  // namespace krv::ui
