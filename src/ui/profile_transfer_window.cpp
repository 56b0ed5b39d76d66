/*
 * Lays out a modal window with one card for showing the user's own settings code and one for
 * entering somebody else's. It holds no transfer logic: the three buttons forward to the callbacks
 * given at construction. Those callbacks take no arguments and return nothing, so the caller reads
 * and fills the public fields itself and reports the outcome through set_status().
 */
#include "ui/profile_transfer_window.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "ui/accessible_names.h"
#include "ui/widget_helpers.h"

namespace krv::ui {

namespace {

QFrame* make_card(QWidget* parent) {
    auto* card = new QFrame(parent);
    card->setObjectName("profileCard");
    // The id selector limits the background and rounding to the frame itself; a bare declaration
    // would be inherited by the labels, fields and buttons inside the card.
    card->setStyleSheet("#profileCard { background: #151515; border-radius: 10px; }");
    return card;
}

}  // namespace

ProfileTransferWindow::ProfileTransferWindow(QWidget* parent, ProfileTransferCommands commands)
    : QWidget(parent, Qt::Window) {
    setWindowTitle(QString::fromUtf8("Ayar Paylaşımı"));
    // Closing the window deletes it together with its child widgets, so a pointer kept to it or to
    // its public fields must not be used afterwards.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    resize(560, 430);
    // The minimum equals the opening size: the window can grow but not shrink, which keeps room
    // for the fixed-width texts below.
    setMinimumSize(560, 430);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    auto* heading = make_label(this, QString::fromUtf8("AYARLARI PAYLAŞ / KODLA AKTAR"), 17, true);
    heading->setAlignment(Qt::AlignHCenter);
    layout->addWidget(heading);
    auto* explanation = make_label(
        this,
        QString::fromUtf8("Aktarma; Siri, aksiyon, ses ve tüm hediye/beğeni/abone/paylaş/takip eşleştirmelerini "
                          "değiştirir."),
        10, false, "#b8bec8");
    explanation->setAlignment(Qt::AlignHCenter);
    explanation->setWordWrap(true);
    // 520 is the smallest window width, 560, less the two side margins of 20, so the wrapped text
    // fits even at the minimum.
    explanation->setFixedWidth(520);
    layout->addWidget(explanation, 0, Qt::AlignHCenter);

    auto* export_card = make_card(this);
    auto* ex = new QVBoxLayout(export_card);
    ex->addWidget(make_label(export_card, QString::fromUtf8("Kendi ayarlarını paylaş"), 12, true));
    code_field = new QLineEdit(export_card);
    code_field->setReadOnly(true);
    code_field->setAccessibleName(access::PROFILE_CODE);
    ex->addWidget(code_field);
    // Created without a parent; addLayout() below hands it to the card's layout, which then owns
    // it.
    auto* row = new QHBoxLayout();
    export_btn = new QPushButton(QString::fromUtf8("SABİT KODU GÖSTER / AYARLARI GÜNCELLE"), export_card);
    copy_btn = new QPushButton("KOPYALA", export_card);
    copy_btn->setFixedWidth(90);
    row->addWidget(export_btn, 1);
    row->addWidget(copy_btn);
    ex->addLayout(row);
    layout->addWidget(export_card);

    auto* import_card = make_card(this);
    auto* im = new QVBoxLayout(import_card);
    im->addWidget(make_label(import_card, QString::fromUtf8("Başka kullanıcının koduyla ayarları al"), 12, true));
    code_entry = new QLineEdit(import_card);
    code_entry->setPlaceholderText("KRV-XXXX-XXXX-XXXX");
    code_entry->setAccessibleName(access::IMPORT_CODE);
    im->addWidget(code_entry);
    import_btn = new QPushButton("KODLA AYARLARI AL", import_card);
    im->addWidget(import_btn);
    layout->addWidget(import_card);

    status_lbl = make_label(this, QString(), 10, false, "#9aa0a6");
    status_lbl->setWordWrap(true);
    status_lbl->setFixedWidth(510);
    status_lbl->setAlignment(Qt::AlignHCenter);
    layout->addWidget(status_lbl, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    // Each connection keeps its own copy of its callback, so nothing refers to the commands
    // parameter once the constructor returns. An empty callback makes its button do nothing.
    connect(copy_btn, &QPushButton::clicked, this, [c = commands.copy] {
        if (c) c();
    });
    connect(export_btn, &QPushButton::clicked, this, [c = commands.export_profile] {
        if (c) c();
    });
    connect(import_btn, &QPushButton::clicked, this, [c = commands.import_profile] {
        if (c) c();
    });
}

// The text is read as UTF-8. The colour goes unchanged into a style sheet, so it must be written
// in a form Qt style sheets accept, such as "#9aa0a6". The sheet set here replaces the previous
// one, hence the repeated background.
void ProfileTransferWindow::set_status(const std::string& text, const std::string& colour) {
    status_lbl->setText(QString::fromStdString(text));
    status_lbl->setStyleSheet(QString("color: %1; background: transparent;").arg(QString::fromStdString(colour)));
}

}  // namespace krv::ui
