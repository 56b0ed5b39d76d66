/*
 * Handles Tab and Enter for forms and pickers. order_tab_chain() walks the layouts depth first,
 * gathers the controls that accept Tab and links each to the next; collect() and collect_layout()
 * call each other for nested parts. Enter is caught by a filter on the form or by picker_key(),
 * and both ask is_enter().
 */
#include "ui/keyboard.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QPointer>
#include <QScrollArea>
#include <QWidget>
#include <vector>

namespace krv::ui {

namespace {

void collect(QWidget* w, std::vector<QWidget*>& out);

void collect_layout(QLayout* layout, std::vector<QWidget*>& out) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget()) {
            collect(w, out);
        } else if (QLayout* inner = item->layout()) {
            collect_layout(inner, out);
        }
    }
}

void collect(QWidget* w, std::vector<QWidget*>& out) {
    // A separate window has its own Tab chain, and setTabOrder() cannot link controls across
    // windows.
    if (w->isWindow()) return;
    if (w->focusPolicy() & Qt::TabFocus) out.push_back(w);
    if (QLayout* layout = w->layout()) collect_layout(layout, out);
    // A scroll area's content hangs under its viewport, not in a layout, so the layout walk alone
    // would miss it.
    if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget()) collect(area->widget(), out);
}

class EnterSubmits final : public QObject {
public:
    EnterSubmits(QWidget* form, QAbstractButton* button) : QObject(form), _button(button) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && is_enter(static_cast<QKeyEvent*>(event))) {
            if (_button && _button->isEnabled()) _button->click();
            // Enter counts as handled even while the button is disabled or gone, so it travels no
            // further up.
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QPointer<QAbstractButton> _button;
};

}  // namespace

void order_tab_chain(QWidget* root) {
    std::vector<QWidget*> chain;
    if (QLayout* layout = root->layout()) collect_layout(layout, chain);
    for (std::size_t i = 1; i < chain.size(); ++i) QWidget::setTabOrder(chain[i - 1], chain[i]);
}

bool is_enter(const QKeyEvent* event) {
    return event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
}

void submit_on_enter(QWidget* form, QAbstractButton* button) {
    // Entries and check boxes leave Enter to their parents, so it reaches the form.
    form->installEventFilter(new EnterSubmits(form, button));
}

bool picker_key(QWidget* window, const QKeyEvent* event, QAbstractButton* first) {
    if (event->key() == Qt::Key_Escape) {
        window->close();
        return true;
    }
    if (!is_enter(event)) return false;
    auto* focused = qobject_cast<QAbstractButton*>(QApplication::focusWidget());
    // Focus is application-wide: a button focused in another window must not be clicked by this
    // picker's Enter.
    if (focused && focused->window() == window) {
        focused->click();
    } else if (first) {
        first->click();
    }
    return true;
}

}  // namespace krv::ui
