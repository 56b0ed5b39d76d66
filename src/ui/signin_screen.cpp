#include "ui/signin_screen.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/theme.h"

namespace krv::ui {

namespace {

constexpr const char* TIKTOK_SERVICE_WARNING =
    "KRV VANTRO PC, TikTok API sunucusundan anlık veri çeker. Verilerin gecikmesi veya hiç gelmemesi TikTok "
    "sunucusundan kaynaklanabilir.";

}  // namespace

SigninScreen::SigninScreen(QWidget* parent, Attempt php_login, std::function<void()> on_signed_in)
    : CardScreen(parent, 420, 590, 16), _php_login(std::move(php_login)), _on_signed_in(std::move(on_signed_in)) {
    setObjectName("signin_screen");
    place(make_label("KORVANE", "Impact", 42, false), 0, 30, 6);
    place(make_label("Vantro Giriş", TEXT_FONT, 16, false, "grey"), 0, 0, 18);

    email_entry = new QLineEdit(card);
    email_entry->setObjectName("email_entry");
    email_entry->setPlaceholderText("E-posta");
    email_entry->setFixedWidth(280);
    place(email_entry, 0, 10, 10);

    password_entry = new QLineEdit(card);
    password_entry->setObjectName("password_entry");
    password_entry->setPlaceholderText("Şifre");
    password_entry->setFixedWidth(280);
    password_entry->setEchoMode(QLineEdit::Password);
    password_entry->setStyleSheet("lineedit-password-character: 42;");  // "*"
    place(password_entry, 0, 10, 10);

    remember_chk = new QCheckBox("Beni Hatırla", card);
    remember_chk->setObjectName("remember_chk");
    remember_chk->setChecked(true);
    place(remember_chk, 0, 0, 10);

    error_lbl = make_label("", TEXT_FONT, font().pointSize(), false, colour::ERROR_TEXT);
    error_lbl->setObjectName("error_lbl");
    place(error_lbl, 0, 0, 0);

    login_btn = new QPushButton("GİRİŞ YAP", card);
    login_btn->setObjectName("login_btn");
    login_btn->setFixedHeight(42);
    login_btn->setFixedWidth(280);
    place(login_btn, 0, 18, 12);
    connect(login_btn, &QPushButton::clicked, this, [this] { attempt(); });

    auto* warning = make_label(TIKTOK_SERVICE_WARNING, TEXT_FONT, 9, false, "#f0ad4e");
    warning->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    warning->setWordWrap(true);
    warning->setMaximumWidth(350);
    place(warning, 24, 0, 8, Qt::AlignLeft);
}

void SigninScreen::attempt() {
    // The request blocks this thread; clicks queued meanwhile must not start a second one.
    login_btn->setEnabled(false);
    const bool ok = _php_login && _php_login(email_entry->text().toStdString(), password_entry->text().toStdString(),
                                             remember_chk->isChecked());
    if (ok) {
        if (_on_signed_in) _on_signed_in();
        return;
    }
    login_btn->setEnabled(true);
    error_lbl->setText(FAILED_TEXT);
}

}  // namespace krv::ui
