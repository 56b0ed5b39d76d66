/*
 * Builds the sign-in form and runs the sign-in when its button is clicked. attempt() passes the
 * entered values to the login callback and waits for its answer on the calling thread, so the
 * window does not respond meanwhile. Success hands control to the second callback; failure leaves
 * the form in place with an error text.
 */
#include "ui/signin_screen.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "ui/accessible_names.h"
#include "ui/keyboard.h"
#include "ui/theme.h"

namespace krv::ui {

namespace {
constexpr int CARD_WIDTH = 420;
constexpr int WARNING_SIDE = 24;

constexpr const char* TIKTOK_SERVICE_WARNING =
    "KRV VANTRO PC, TikTok API sunucusundan anlık veri çeker. Verilerin gecikmesi veya hiç gelmemesi TikTok "
    "sunucusundan kaynaklanabilir.";

}  // namespace

SigninScreen::SigninScreen(QWidget* parent, Attempt php_login, std::function<void()> on_signed_in)
    : CardScreen(parent, CARD_WIDTH, 590, 16),
      _php_login(std::move(php_login)),
      _on_signed_in(std::move(on_signed_in)) {
    setObjectName("signin_screen");
    place(make_label("KORVANE", "Impact", 42, false), 0, 30, 6);
    place(make_label("Vantro Giriş", TEXT_FONT, 16, false, "grey"), 0, 0, 18);

    email_entry = new QLineEdit(card);
    email_entry->setObjectName("email_entry");
    email_entry->setPlaceholderText("E-posta");
    email_entry->setAccessibleName(access::EMAIL);
    email_entry->setFixedWidth(280);
    place(email_entry, 0, 10, 10);

    password_entry = new QLineEdit(card);
    password_entry->setObjectName("password_entry");
    password_entry->setPlaceholderText("Şifre");
    password_entry->setAccessibleName(access::PASSWORD);
    password_entry->setFixedWidth(280);
    // Masks the typed characters on screen only; text() still returns the real password, which
    // attempt() relies on.
    password_entry->setEchoMode(QLineEdit::Password);
    password_entry->setStyleSheet("lineedit-password-character: 42;");  // "*"
    place(password_entry, 0, 10, 10);

    remember_chk = new QCheckBox("Beni Hatırla", card);
    remember_chk->setObjectName("remember_chk");
    remember_chk->setChecked(true);
    place(remember_chk, 0, 0, 10);

    // Created empty and placed now, so the error has its position between the checkbox and the
    // button; attempt() only has to set the text.
    error_lbl = make_label("", TEXT_FONT, font().pointSize(), false, colour::ERROR_TEXT);
    error_lbl->setObjectName("error_lbl");
    place(error_lbl, 0, 0, 0);

    login_btn = new QPushButton("GİRİŞ YAP", card);
    login_btn->setObjectName("login_btn");
    login_btn->setFixedHeight(42);
    login_btn->setFixedWidth(280);
    place(login_btn, 0, 18, 12);
    connect(login_btn, &QPushButton::clicked, this, [this] { attempt(); });
    submit_on_enter(this, login_btn);

    auto* warning = make_label(TIKTOK_SERVICE_WARNING, TEXT_FONT, 9, false, "#f0ad4e");
    warning->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    warning->setWordWrap(true);
    // It fills the card between its sides and wraps at 350 px by its right margin: a label
    // narrower than its row is laid out at one width and drawn at another, and lost its last lines.
    warning->setContentsMargins(0, 0, CARD_WIDTH - 2 * WARNING_SIDE - 350, 0);
    // The row is 420 - 2 * 24 = 372 px wide, so the right margin set above is 22 px and leaves 350
    // for the text. The empty alignment lets the label take the full row instead of being centred
    // at its own width.
    place(warning, WARNING_SIDE, 0, 8, {});
}

void SigninScreen::attempt() {
    // The request blocks this thread; clicks queued meanwhile must not start a second one.
    login_btn->setEnabled(false);
    // A missing callback counts as a failed sign-in, because the && stops before the call. The
    // values go over exactly as typed, without trimming or a check for empty fields.
    const bool ok = _php_login && _php_login(email_entry->text().toStdString(), password_entry->text().toStdString(),
                                             remember_chk->isChecked());
    if (ok) {
        // Must stay the last step on this path: the callback may replace this screen, so members
        // must not be used once it returns. That is also why the button is not enabled again on
        // success.
        if (_on_signed_in) _on_signed_in();
        return;
    }
    login_btn->setEnabled(true);
    // Both entries keep their contents, so the user can correct a typing error and try again.
    error_lbl->setText(FAILED_TEXT);
}

}  // namespace krv::ui
