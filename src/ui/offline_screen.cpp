/*
 * Builds the card shown while there is no connection and keeps its button and status line in step
 * with the probe. A click first calls set_checking(), which blocks further clicks, and then the
 * stored retry callback. The result does not come back through that callback, which returns
 * nothing: set_not_found() has to be called to make the button usable again.
 */
#include "ui/offline_screen.h"

#include <QLabel>
#include <QPushButton>

#include "ui/theme.h"

namespace krv::ui {

namespace {

constexpr int WIDTH = 560;
constexpr int SIDE = 28;

// A centred label fills the card between its sides and wraps its text at `width` in the
// middle: a label narrower than its row is laid out at one width and drawn at another, and
// lost its last lines.
void wrap_at(QLabel* label, int width) {
    // The card's inner row is 560 - 2 * 28 = 504 px, so wrapping at 470 gives an inset of 17 px on
    // each side, and 450 gives 27.
    const int inset = (WIDTH - 2 * SIDE - width) / 2;
    label->setContentsMargins(inset, 0, inset, 0);
}

}  // namespace

OfflineScreen::OfflineScreen(QWidget* parent, std::function<void()> retry_internet_now)
    : CardScreen(parent, WIDTH, 390, 18), _retry(std::move(retry_internet_now)) {
    setObjectName("offline_screen");
    place(make_label(TITLE, TEXT_FONT, 25, true, NOT_FOUND_COLOUR), 0, 42, 12);

    auto* message =
        make_label("KORVANE VANTRO OFFLINE ÇALIŞMAZ.\nSistemin çalışması için aktif internet bağlantısı zorunludur.",
                   TEXT_FONT, 15, true);
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    wrap_at(message, 470);
    place(message, SIDE, 4, 14, {});

    auto* hint =
        make_label("İnternet bağlantısı geri geldiğinde sistem otomatik olarak tekrar kullanılabilir hale gelir.",
                   TEXT_FONT, font().pointSize(), false, colour::SECONDARY_TEXT);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    wrap_at(hint, 450);
    place(hint, SIDE, 0, 18, {});

    offline_retry_btn = new QPushButton(RETRY_TEXT, card);
    offline_retry_btn->setObjectName("offline_retry_btn");
    offline_retry_btn->setFixedSize(220, 42);
    place(offline_retry_btn, 0, 4, 8);
    connect(offline_retry_btn, &QPushButton::clicked, this, [this] {
        // Goes before the callback: a retry that reports failure at once through set_not_found()
        // would otherwise have its result overwritten and leave the button disabled.
        set_checking();
        if (_retry) _retry();
    });

    offline_status_lbl = make_label(WAITING_TEXT, TEXT_FONT, font().pointSize(), false, "#ff9f43");
    offline_status_lbl->setObjectName("offline_status_lbl");
    place(offline_status_lbl, 0, 4, 24);
}

void OfflineScreen::set_checking() {
    offline_retry_btn->setText(CHECKING_TEXT);
    offline_retry_btn->setEnabled(false);
}

void OfflineScreen::set_not_found() {
    offline_retry_btn->setText(RETRY_TEXT);
    offline_retry_btn->setEnabled(true);
    offline_status_lbl->setText(NOT_FOUND_TEXT);
    // setStyleSheet replaces the label's whole sheet, so the transparent background is stated
    // again with the new colour.
    offline_status_lbl->setStyleSheet(QString("color: %1; background: transparent;").arg(NOT_FOUND_COLOUR));
}

}  // namespace krv::ui
