#pragma once
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <functional>
#include <memory>
#include <string>

#include "state/records.h"
#include "triggers/action_tests.h"

class QLabel;

namespace krv::ui {

class ActionRow;

// What a row's buttons ask for; each gets the row's action record.
struct ActionRowCommands {
    std::function<void(const Json&)> toggle_action_enabled;
    std::function<void(const Json&, ActionRow*)> test_action_with_delay;
    std::function<void(const Json&)> stop_action_test;
    std::function<void(const Json&)> open_action_modal;
    std::function<void(const Json&)> delete_action;
};

// One action of the list: its title, its subtitle, the status button, and the test, stop,
// edit and delete buttons.
class ActionRow final : public QFrame {
    Q_OBJECT
public:
    ActionRow(QWidget* parent, Json action, const ActionRowCommands& commands);

    // The row's test and stop buttons as a test run reaches them; calls do nothing once
    // the buttons are destroyed (a panel rebuild).
    std::shared_ptr<ActionTestButtons> test_buttons() const;

    const Json& action() const { return _action; }

    QLabel* title_lbl = nullptr;
    QLabel* subtitle_lbl = nullptr;
    QPushButton* status_btn = nullptr;
    QPushButton* test_btn = nullptr;
    QPushButton* stop_btn = nullptr;
    QPushButton* edit_btn = nullptr;
    QPushButton* delete_btn = nullptr;

private:
    Json _action;
};

// A test run's view of two buttons that may be destroyed while it runs.
class RowTestButtons final : public ActionTestButtons {
public:
    RowTestButtons(QPushButton* test, QPushButton* stop) : _test(test), _stop(stop) {}
    void set_test_button(const std::string& text, bool enabled) override;
    void set_stop_enabled(bool enabled) override;

private:
    QPointer<QPushButton> _test;
    QPointer<QPushButton> _stop;
};

}  // namespace krv::ui
