/*
 * Builds styled labels and puts widgets into holders that carry their margins, so that one layout
 * can space each of its widgets differently.
 */
#include "ui/widget_helpers.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/theme.h"

namespace krv::ui {

QLabel* make_label(QWidget* parent, const QString& text, int point_size, bool bold, const QString& colour,
                   const QString& family) {
    auto* l = new QLabel(text, parent);
    QFont f(family.isEmpty() ? QString(TEXT_FONT) : family, point_size);
    f.setBold(bold);
    l->setFont(f);
    if (!colour.isEmpty()) l->setStyleSheet(QString("color: %1; background: transparent;").arg(colour));
    return l;
}

// The holder starts under w's present parent; adding w to the inner layout then moves w under the
// holder, which owns it from there on.
QWidget* with_margins(QWidget* w, int x, int above, int below, Qt::Alignment align) {
    auto* holder = new QWidget(w->parentWidget());
    auto* h = new QVBoxLayout(holder);
    h->setContentsMargins(x, above, x, below);
    h->setSpacing(0);
    h->addWidget(w, 0, align);
    return holder;
}

void place(QVBoxLayout* layout, QWidget* w, int x, int above, int below, Qt::Alignment align) {
    layout->addWidget(with_margins(w, x, above, below, align));
}

}  // namespace krv::ui
