#pragma once
#include <QFrame>
#include <QString>

class QLabel;
class QVBoxLayout;

namespace krv::ui {

// A full-window screen holding one rounded card of a fixed size in its centre. The screen
// fills its parent (the main window's empty screen).
class CardScreen : public QWidget {
    Q_OBJECT
public:
    CardScreen(QWidget* parent, int width, int height, int radius);
    QFrame* card = nullptr;

protected:
    // Adds w to the card with `side` pixels left and right and the given space above/below.
    void place(QWidget* w, int side, int above, int below, Qt::Alignment align = Qt::AlignHCenter);
    QLabel* make_label(const QString& text, const QString& family, int point_size, bool bold,
                       const QString& colour = {});

private:
    QVBoxLayout* _column = nullptr;
};

}  // namespace krv::ui
