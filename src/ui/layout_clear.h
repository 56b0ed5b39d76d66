#pragma once
#include <QLayout>
#include <QWidget>

namespace krv::ui {

// Takes every item but the last `keep_trailing` out of `layout`, front first. Their widgets
// are hidden at once and deleted later: one of them may be the sender of the click that asked
// for the rebuild.
inline void clear_layout(QLayout* layout, int keep_trailing = 0) {
    while (layout->count() > keep_trailing) {
        QLayoutItem* item = layout->takeAt(0);
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

}  // namespace krv::ui
