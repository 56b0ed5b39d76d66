#pragma once
#include <QScrollArea>

namespace krv::ui {

// A vertically scrolling area that asks its layout for the width its content needs (plus
// the vertical scroll bar), so a row of panels shares the width by what each one holds and
// none needs a sideways scroll bar or cuts its content at the right.
class FittingScrollArea final : public QScrollArea {
public:
    explicit FittingScrollArea(QWidget* parent);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int _around_content() const;
};

}  // namespace krv::ui
