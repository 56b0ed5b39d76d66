/*
 * Drives the sign-in form with a scripted answer in place of a real sign-in. The button, the Enter
 * key or a direct attempt() passes the e-mail, password and remember choice to the callback; false
 * leaves the form filled in with an error, and true calls the second callback, which the tests
 * count. Attempts records the last arguments and the number of calls, and its answer can be
 * switched between two tries.
 */
#include "ui/signin_screen.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "support/keyboard_access.h"

namespace krv::ui {
namespace {

struct Attempts {
    bool answer = false;
    int calls = 0;
    std::string email, password;
    bool remember = false;
    // The function refers to this object, so Attempts must outlive the screen's last attempt.
    // Reading answer at call time lets a test change the outcome after the screen is built.
    SigninScreen::Attempt fn() {
        return [this](const std::string& e, const std::string& p, bool r) {
            ++calls;
            email = e;
            password = p;
            remember = r;
            return answer;
        };
    }
};

TEST(SigninScreen, BuiltWithItsTextsAndSizes) {
    QWidget window;
    Attempts attempts;
    auto* screen = new SigninScreen(&window, attempts.fn(), [] {});
    EXPECT_EQ(screen->card->size(), QSize(420, 590));
    EXPECT_EQ(screen->email_entry->placeholderText(), "E-posta");
    EXPECT_EQ(screen->password_entry->placeholderText(), "Şifre");
    EXPECT_EQ(screen->email_entry->width(), 280);
    EXPECT_EQ(screen->remember_chk->text(), "Beni Hatırla");
    EXPECT_TRUE(screen->remember_chk->isChecked());
    EXPECT_EQ(screen->error_lbl->text(), "");
    EXPECT_EQ(screen->login_btn->text(), "GİRİŞ YAP");
    EXPECT_EQ(screen->login_btn->height(), 42);
    QStringList texts;
    for (auto* l : screen->findChildren<QLabel*>()) texts << l->text();
    EXPECT_TRUE(texts.contains("KORVANE"));
    EXPECT_TRUE(texts.contains("Vantro Giriş"));
    EXPECT_TRUE(
        texts.contains(QString::fromUtf8("KRV VANTRO PC, TikTok API sunucusundan anlık veri çeker. Verilerin "
                                         "gecikmesi veya hiç gelmemesi TikTok sunucusundan kaynaklanabilir.")));

    // The entry masks what is shown, not what is stored: gizli has five letters, so five stars
    // appear while text() still returns the word.
    screen->password_entry->setText("gizli");
    EXPECT_EQ(screen->password_entry->text(), "gizli");
    EXPECT_EQ(screen->password_entry->displayText(), "*****");
}

TEST(SigninScreen, FailedAttemptSaysSoAndKeepsTheEntries) {
    QWidget window;
    Attempts attempts;
    int signed_in = 0;
    auto* screen = new SigninScreen(&window, attempts.fn(), [&] { ++signed_in; });
    screen->email_entry->setText("  Ali@X.com ");
    screen->password_entry->setText("yanlış");
    screen->remember_chk->setChecked(false);
    screen->login_btn->click();

    EXPECT_EQ(attempts.calls, 1);
    EXPECT_EQ(attempts.email, "  Ali@X.com ");  // trimming and lower-casing are the sign-in's
    EXPECT_EQ(attempts.password, "yanlış");
    EXPECT_FALSE(attempts.remember);
    EXPECT_EQ(signed_in, 0);
    EXPECT_EQ(screen->error_lbl->text(), "Giriş Hatalı!");
    EXPECT_TRUE(screen->error_lbl->styleSheet().contains("#ff6b6b"));
    EXPECT_EQ(screen->email_entry->text(), "  Ali@X.com ");
    EXPECT_EQ(screen->password_entry->text(), "yanlış");
    EXPECT_TRUE(screen->login_btn->isEnabled());
}

TEST(SigninScreen, SuccessfulAttemptHandsOver) {
    QWidget window;
    Attempts attempts;
    attempts.answer = true;
    int signed_in = 0;
    auto* screen = new SigninScreen(&window, attempts.fn(), [&] { ++signed_in; });
    screen->email_entry->setText("ali@x.com");
    screen->password_entry->setText("doğru");
    screen->attempt();
    EXPECT_EQ(signed_in, 1);
    // remember starts as false in Attempts and the box is not touched, so true here comes from its
    // ticked default.
    EXPECT_TRUE(attempts.remember);
    EXPECT_EQ(screen->error_lbl->text(), "");
}

TEST(SigninScreen, TheKeyboardAloneFillsTheFormAndEnterSignsInFromAnyOfItsControls) {
    using krv::testing::press_key;
    QWidget window;
    window.resize(500, 650);
    Attempts attempts;
    int signed_in = 0;
    auto* screen = new SigninScreen(&window, attempts.fn(), [&] { ++signed_in; });
    ASSERT_TRUE(krv::testing::make_active(&window));
    // Four tabs visit the three other controls and come back to the e-mail entry, so nothing else
    // takes part in the cycle.
    EXPECT_EQ(krv::testing::tab_names(screen->email_entry, 4),
              (QStringList{"E-posta", "Şifre", "Beni Hatırla", "GİRİŞ YAP", "E-posta"}));

    screen->email_entry->setText("ali@x.com");
    screen->password_entry->setText("yanlış");
    // Qt reports the main key as Key_Return and the keypad key as Key_Enter, so both are covered.
    const std::pair<QWidget*, int> presses[] = {{screen->email_entry, Qt::Key_Return},
                                                {screen->password_entry, Qt::Key_Enter},
                                                {screen->remember_chk, Qt::Key_Return},
                                                {screen->login_btn, Qt::Key_Return}};
    int calls = 0;
    for (const auto& [control, key] : presses) {
        // Clearing the label first means that the message checked below was set by this key press
        // and not by the one before.
        screen->error_lbl->clear();
        press_key(control, key);
        // An exact count also catches a press handled twice, for example by the entry and again by
        // a default button.
        EXPECT_EQ(attempts.calls, ++calls) << control->objectName().toStdString();
        EXPECT_EQ(screen->error_lbl->text(), "Giriş Hatalı!");
    }
    EXPECT_EQ(attempts.password, "yanlış");

    attempts.answer = true;
    press_key(screen->password_entry, Qt::Key_Return);
    EXPECT_EQ(signed_in, 1);
}

}  // namespace
}  // namespace krv::ui
