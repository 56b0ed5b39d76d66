#pragma once
#include <functional>
#include <string>

#include "ui/screen_card.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace krv::ui {

// The sign-in screen: address, password, "Beni Hatırla" and the sign-in button.
class SigninScreen final : public CardScreen {
    Q_OBJECT
public:
    static constexpr const char* FAILED_TEXT = "Giriş Hatalı!";

    // Blocks for the sign-in; true when it succeeded (the caller signs in and remembers).
    using Attempt = std::function<bool(const std::string& email, const std::string& password, bool remember)>;

    // on_signed_in replaces this screen (the dashboard); nothing here is touched after it.
    SigninScreen(QWidget* parent, Attempt php_login, std::function<void()> on_signed_in);

    // The button's command.
    void attempt();

    QLineEdit* email_entry = nullptr;
    QLineEdit* password_entry = nullptr;
    QCheckBox* remember_chk = nullptr;
    QLabel* error_lbl = nullptr;
    QPushButton* login_btn = nullptr;

private:
    Attempt _php_login;
    std::function<void()> _on_signed_in;
};

}  // namespace krv::ui
