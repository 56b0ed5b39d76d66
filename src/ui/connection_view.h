#pragma once
#include <QPointer>
#include <QString>

#include "live/connection_display.h"

class QLabel;
class QPushButton;

namespace krv::ui {

// The dashboard's status label `status_lbl` and connect button `conn_btn` as the live
// connection sees them. Either widget may be destroyed with its screen; then nothing happens.
class QtConnectionView final : public live::ConnectionView {
public:
    QtConnectionView(QLabel* status_lbl, QPushButton* conn_btn);

    void show_connection(const live::ConnectionDisplay& display) override;
    void set_connect_enabled(bool enabled) override;
    std::string status_text() const override;

private:
    void _apply_button_colours();

    QPointer<QLabel> _status;
    QPointer<QPushButton> _button;
    QString _colour;
    QString _hover_colour;
};

}  // namespace krv::ui
