#pragma once
#include <QString>
#include <Qt>
#include <utility>

class QLabel;
class QVBoxLayout;
class QWidget;

namespace krv::ui {

// A label in the text font (or `family`); an empty colour keeps the palette's.
QLabel* make_label(QWidget* parent, const QString& text, int point_size, bool bold, const QString& colour = {},
                   const QString& family = {});

// A transparent holder around w with x margins left and right and y spacing above and below.
QWidget* with_margins(QWidget* w, int x, int above, int below, Qt::Alignment align = {});

// Adds w to a vertical layout with x margins left and right and y spacing above and below.
void place(QVBoxLayout* layout, QWidget* w, int x, int above, int below, Qt::Alignment align = {});

// Runs an optional command (an empty std::function) only when it is set.
template <class F, class... A>
void call(const F& f, A&&... args) {
    if (f) f(std::forward<A>(args)...);
}

}  // namespace krv::ui
