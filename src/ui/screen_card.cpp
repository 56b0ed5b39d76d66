#include "ui/screen_card.h"

#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "ui/theme.h"

namespace krv::ui {

CardScreen::CardScreen(QWidget* parent, int width, int height, int radius) : QWidget(parent) {
    if (parent) {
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
    auto* holder = new QWidget(card);
    holder->setAttribute(Qt::WA_TranslucentBackground);
    auto* box = new QVBoxLayout(holder);
    box->setContentsMargins(side, above, side, below);
    box->setSpacing(0);
    w->setParent(holder);
    box->addWidget(w, 0, align);
    _column->insertWidget(_column->count() - 1, holder);
}

QLabel* CardScreen::make_label(const QString& text, const QString& family, int point_size, bool bold,
                               const QString& colour) {
    auto* l = new QLabel(text, card);
    QFont font(family, point_size);
    font.setBold(bold);
    l->setFont(font);
    if (!colour.isEmpty()) l->setStyleSheet(QString("color: %1; background: transparent;").arg(colour));
    return l;
}

}  // namespace krv::ui
