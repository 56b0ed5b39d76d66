/*
 * Replaces the width in both size hints with what the content asks for, and asks for a new layout
 * when the content's needs change.
 */
#include "ui/fitting_scroll_area.h"

#include <QEvent>
#include <QScrollBar>

namespace krv::ui {

FittingScrollArea::FittingScrollArea(QWidget* parent) : QScrollArea(parent) {
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setFrameShape(QFrame::NoFrame);
}

int FittingScrollArea::_around_content() const {
    // The scroll bar's width counts even while the bar is hidden, so its appearing takes no room
    // from the content.
    return verticalScrollBar()->sizeHint().width() + 2 * frameWidth();
}

QSize FittingScrollArea::minimumSizeHint() const {
    QSize s = QScrollArea::minimumSizeHint();
    if (widget()) s.setWidth(widget()->minimumSizeHint().width() + _around_content());
    return s;
}

QSize FittingScrollArea::sizeHint() const {
    QSize s = QScrollArea::sizeHint();
    if (widget()) s.setWidth(widget()->sizeHint().width() + _around_content());
    return s;
}

// QScrollArea::setWidget() installs the area as an event filter on its content, so nothing has to
// be installed here.
bool FittingScrollArea::eventFilter(QObject* watched, QEvent* event) {
    // The content's needs changed (a row came or went, a text changed): tell the layout above.
    if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
    return QScrollArea::eventFilter(watched, event);
}

}  // namespace krv::ui
