#include "ui/widget_helpers.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/theme.h"

namespace krv::ui {

QLabel* make_label(QWidget* parent, const QString& text, int point_size, bool bold, const QString& colour) {
    auto* l = new QLabel(text, parent);
    QFont f(TEXT_FONT, point_size);
    f.setBold(bold);
    l->setFont(f);
    if (!colour.isEmpty()) l->setStyleSheet(QString("color: %1; background: transparent;").arg(colour));
    return l;
}

void place(QVBoxLayout* layout, QWidget* w, int x, int above, int below, Qt::Alignment align) {
    auto* holder = new QWidget(w->parentWidget());
    holder->setAttribute(Qt::WA_TranslucentBackground);
    auto* h = new QVBoxLayout(holder);
    h->setContentsMargins(x, above, x, below);
    h->setSpacing(0);
    h->addWidget(w, 0, align);
    layout->addWidget(holder);
}

}  // namespace krv::ui
