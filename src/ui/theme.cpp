/*
 * Gives the application its dark look and finds the font family for value labels. apply_theme()
 * layers four settings on the application object: style, palette, default font and style sheet.
 * Where a sheet rule matches a widget it wins over the palette, which still serves what the sheet
 * leaves open, such as links and placeholder text.
 */
#include "ui/theme.h"

#include <QApplication>
#include <QFont>
#include <QFontDatabase>
#include <QPalette>
#include <QStyleFactory>

namespace krv::ui {

// The match is on the exact family name, so a font listed under a longer name falls through to the
// system's fixed font.
QString value_font_family() {
    const QStringList families = QFontDatabase::families();
    if (families.contains(VALUE_FONT)) return VALUE_FONT;
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

void apply_theme(QApplication& app) {
    app.setStyle(QStyleFactory::create("Fusion"));

    QPalette p;
    const QColor window(colour::WINDOW), surface(colour::SURFACE), text(colour::TEXT), accent(colour::ACCENT);
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::WindowText, text);
    p.setColor(QPalette::Base, QColor(colour::ROW));
    p.setColor(QPalette::AlternateBase, surface);
    p.setColor(QPalette::ToolTipBase, surface);
    p.setColor(QPalette::ToolTipText, text);
    p.setColor(QPalette::Text, text);
    p.setColor(QPalette::Button, accent);
    p.setColor(QPalette::ButtonText, Qt::white);
    p.setColor(QPalette::BrightText, QColor(colour::ERROR_TEXT));
    p.setColor(QPalette::Highlight, accent);
    p.setColor(QPalette::HighlightedText, Qt::white);
    p.setColor(QPalette::PlaceholderText, QColor(colour::SECONDARY_TEXT));
    p.setColor(QPalette::Link, QColor("#4aa3ff"));
    // Setting a role without a group fills every group, so the Disabled colours must come after
    // the general ones or they would be overwritten.
    p.setColor(QPalette::Disabled, QPalette::Text, QColor("#6b6b6b"));
    p.setColor(QPalette::Disabled, QPalette::ButtonText, QColor("#8a8a8a"));
    p.setColor(QPalette::Disabled, QPalette::WindowText, QColor("#6b6b6b"));
    app.setPalette(p);

    // The sheet names a family but no size, so the 10 points come from here.
    QFont font(TEXT_FONT, 10);
    app.setFont(font);

    // The first arg() call fills the nine lowest markers and the second the three left, %10 to
    // %12. Qt goes by the order of the numbers present, so dropping one shifts the values after
    // it: without %9, SURFACE would land on %10.
    app.setStyleSheet(QString(R"(
QWidget { color: %1; font-family: "%8"; }
QMainWindow, QDialog { background: %2; }
QFrame[role="panel"] { background: %3; border-radius: 12px; }
QFrame[role="row"] { background: %4; border-radius: 8px; }
QFrame[role="surface"] { background: %9; border-radius: 10px; }
QLabel[role="secondary"] { color: %6; }
QPushButton { background: %5; color: white; border: none; border-radius: 6px; padding: 6px 12px; }
QPushButton:hover { background: %10; }
QPushButton:disabled { background: #3d3d3d; color: #8a8a8a; }
QPushButton[role="enable"] { background: %11; }
QPushButton[role="danger"] { background: %12; }
QLineEdit, QPlainTextEdit, QTextEdit { background: %4; border: 1px solid %7; border-radius: 6px; padding: 4px; selection-background-color: %5; }
QCheckBox::indicator, QRadioButton::indicator { width: 14px; height: 14px; border: 2px solid #7a7f85; background: %4; }
QCheckBox::indicator { border-radius: 4px; }
QRadioButton::indicator { border-radius: 9px; }
QCheckBox::indicator:checked, QRadioButton::indicator:checked { background: %5; border-color: %5; }
QScrollArea { background: transparent; border: none; }
QScrollBar:vertical { background: transparent; width: 10px; }
QScrollBar::handle:vertical { background: #4a4a4a; border-radius: 5px; min-height: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { height: 0; }
QSlider::groove:horizontal { height: 4px; background: #4a4d50; border-radius: 2px; }
QSlider::handle:horizontal { background: %5; width: 14px; margin: -6px 0; border-radius: 7px; }
QSlider::sub-page:horizontal { background: %5; border-radius: 2px; }
)")
                          .arg(colour::TEXT, colour::WINDOW, colour::PANEL, colour::ROW, colour::ACCENT,
                               colour::SECONDARY_TEXT, colour::BORDER, TEXT_FONT, colour::SURFACE)
                          .arg(colour::ACCENT_HOVER, colour::ENABLE, colour::DANGER));
}

}  // namespace krv::ui
