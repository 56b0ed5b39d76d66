/*
 * Provides the common frame of the full-window screens: a fixed-size card centred in a widget that
 * fills its parent. Subclasses create their labels with make_label() and stack them from top to
 * bottom in the order of their place() calls.
 */
#include "ui/screen_card.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/theme.h"
#include "ui/widget_helpers.h"

namespace krv::ui {

CardScreen::CardScreen(QWidget* parent, int width, int height, int radius) : QWidget(parent) {
    if (parent) {
        // A layout already on the parent is reused, since a widget can hold only one; a new one
        // gets no margins, so the screen reaches the edges.
        QLayout* host = parent->layout();
        if (!host) {
            host = new QVBoxLayout(parent);
            host->setContentsMargins(0, 0, 0, 0);
        }
        host->addWidget(this);
    }
    auto* centre = new QGridLayout(this);
    centre->setContentsMargins(0, 0, 0, 0);
    card = new QFrame(this);
    card->setObjectName("card");
    card->setFixedSize(width, height);
    card->setStyleSheet(QString("#card { background: %1; border-radius: %2px; }").arg(colour::SURFACE).arg(radius));
    centre->addWidget(card, 0, 0, Qt::AlignCenter);
    _column = new QVBoxLayout(card);
    _column->setContentsMargins(0, 0, 0, 0);
    _column->setSpacing(0);
    _column->addStretch(1);  // keeps the elements at the top; place() inserts before it
}

void CardScreen::place(QWidget* w, int side, int above, int below, Qt::Alignment align) {
    // The last item is the stretch, so count() - 1 inserts just before it: with two elements
    // placed, count() is 3 and the next goes in at index 2.
    _column->insertWidget(_column->count() - 1, with_margins(w, side, above, below, align));
}

QLabel* CardScreen::make_label(const QString& text, const QString& family, int point_size, bool bold,
                               const QString& colour) {
    // The ui:: is needed because this method hides the free function of the same name.
    return ui::make_label(card, text, point_size, bold, colour, family);
}

}  // namespace krv::ui
