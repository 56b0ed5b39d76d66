#pragma once
#include <QFrame>
#include <QWidget>
#include <functional>
#include <string>

#include "core/notices.h"
#include "ui/theme.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace krv::ui {

// What the dashboard's own controls ask of the rest of the program.
struct DashboardCommands {
    std::function<void()> start_connection;
    std::function<void()> logout;
};

// The dashboard screen: the sidebar with the live-room controls and the account, the
// header, and the frames of the three panels (general, actions, mappings), which the
// panels' builders fill. It also is the notice line.
class Dashboard final : public QWidget, public NoticeView {
    Q_OBJECT
public:
    Dashboard(QWidget* parent, const std::string& tiktok_username, const std::string& masked_email,
              DashboardCommands commands);

    void show_notice(const std::string& text, const std::string& colour) override;

    // Connection display: status text and colour, button text, colours and enabled state.
    void set_status(const QString& text, const QString& colour);
    void set_connect_button(const QString& text, const QString& colour, const QString& hover, bool enabled);

    QLineEdit* u_entry = nullptr;
    QLabel* status_lbl = nullptr;
    QPushButton* conn_btn = nullptr;
    QLabel* note_lbl = nullptr;
    QLabel* mail_lbl = nullptr;
    QPushButton* logout_btn = nullptr;
    QFrame* sidebar = nullptr;
    QFrame* main = nullptr;
    // The panels' content widgets, each with a QVBoxLayout the builders add to.
    QWidget* general_frame = nullptr;
    QFrame* actions_frame = nullptr;
    QWidget* mappings_frame = nullptr;
    // The mappings panel's outer (scrolling) frame, whose content is mappings_frame.
    QFrame* mappings_scroll = nullptr;

    static constexpr int MAPPINGS_REQUESTED_WIDTH = 520;

protected:
    // Tab follows the panels' reading order, also after a panel was rebuilt.
    bool focusNextPrevChild(bool next) override;

private:
    QFrame* _panel(QWidget* parent, bool scrollable, QWidget** content, int requested_width);
    DashboardCommands _commands;
    QString _button_colour, _button_hover;
};

// A button's colours in the dashboard's look (normal and hover).
QString button_style(const QString& colour, const QString& hover, int height = 0);
// A push button in that look, in the accent colours unless told otherwise.
QPushButton* styled_button(QWidget* parent, const char* text, int height, const QString& colour = colour::ACCENT,
                           const QString& hover = colour::ACCENT_HOVER);

}  // namespace krv::ui
