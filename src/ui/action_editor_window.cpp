/*
 * Builds the dialog that edits one action. The constructor copies the record's fields into the
 * controls, and from then on a control reports to the outside only through ActionEditorCommands;
 * nothing here writes back to the record. The edited values stay in the public widgets and in the
 * sound selection, to be read while the window is open. Closing runs through done(), which reports
 * first and then lets the dialog go.
 */
#include "ui/action_editor_window.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include "core/text_fold.h"
#include "state/record_types.h"
#include "ui/accessible_names.h"
#include "ui/dashboard.h"
#include "ui/theme.h"
#include "ui/widget_helpers.h"

namespace krv::ui {

namespace {

// A numeric volume loses its fraction, so 72.9 gives 72; a null or a string gives 80. The range is
// not checked here: the slider clamps it, so a stored 150 shows as 100.
int initial_volume(const Action& action) {
    const Json& v = action.sound_volume;
    return v.is_number() ? static_cast<int>(v.get<double>()) : 80;
}

}  // namespace

// The parsed record lives only as long as this constructor, so the widgets take copies of its
// fields. The button handlers read _commands through this at the time of the click.
ActionEditorWindow::ActionEditorWindow(QWidget* parent, const Json& action, ActionEditorCommands commands)
    : QDialog(parent), _commands(std::move(commands)) {
    const Action record = Action::from_json(action);
    setObjectName("action_editor");
    setWindowTitle("Aksiyon Düzenle");
    setWindowModality(Qt::ApplicationModal);
    setAttribute(Qt::WA_DeleteOnClose);
    resize(520, 640);
    setMinimumSize(520, 640);
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    place(v, make_label(this, "Aksiyon Bilgileri", 16, true), 0, 14, 10, Qt::AlignHCenter);
    name_entry = new QLineEdit(this);
    name_entry->setObjectName("edit_name_entry");
    name_entry->setPlaceholderText("Aksiyon Adı");
    name_entry->setAccessibleName(access::ACTION_NAME);
    name_entry->setFixedWidth(320);
    name_entry->setText(QString::fromStdString(record.name));
    place(v, name_entry, 0, 6, 6, Qt::AlignHCenter);

    auto* cards = new QWidget(this);
    auto* c = new QVBoxLayout(cards);
    c->setContentsMargins(16, 6, 16, 6);
    c->setSpacing(0);

    // Key card.
    QWidget* key_card = _card(cards, "Tuş Simülasyonu", &keys_chk, &keys_section);
    // The cast holds because _card gives its section a QVBoxLayout; another layout type there
    // would make this null.
    auto* ks = qobject_cast<QVBoxLayout*>(keys_section->layout());
    keys_entry = new QLineEdit(keys_section);
    keys_entry->setObjectName("edit_keys_entry");
    keys_entry->setPlaceholderText("Tuşlar (örn: ctrl+1)");
    keys_entry->setAccessibleName(access::KEYS);
    keys_entry->setFixedWidth(360);
    const std::string& keys = record.keys;
    keys_entry->setText(QString::fromStdString(keys));
    place(ks, keys_entry, 0, 6, 6, Qt::AlignLeft);
    key_pick_btn = styled_button(keys_section, "Tuş Seç", 28);
    connect(key_pick_btn, &QPushButton::clicked, this, [this] { call(_commands.open_key_picker); });
    place(ks, key_pick_btn, 0, 0, 6);
    c->addWidget(key_card);

    // Sound card.
    QWidget* sound_card = _card(cards, "Ses Çalma", &sound_chk, &sound_section);
    auto* ss = qobject_cast<QVBoxLayout*>(sound_section->layout());
    place(ss, make_label(sound_section, "Ses Dosyası", 10, false), 0, 8, 2, Qt::AlignLeft);
    sound_btn = styled_button(sound_section, "", 0);
    sound_btn->setObjectName("edit_sound_btn");
    // Added to the existing sheet, since setStyleSheet replaces the whole text and would drop the
    // button's other styling.
    sound_btn->setStyleSheet(sound_btn->styleSheet() + "QPushButton { text-align: left; }");
    connect(sound_btn, &QPushButton::clicked, this, [this] { call(_commands.open_sound_picker); });
    place(ss, sound_btn, 0, 4, 4);
    auto* row = new QWidget(sound_section);
    auto* rl = new QHBoxLayout(row);
    rl->setContentsMargins(0, 0, 0, 0);
    rl->setSpacing(4);
    add_sound_btn = styled_button(row, "Ses Dosyası Ekle", 28);
    listen_btn = styled_button(row, "Dinle", 28);
    listen_btn->setFixedWidth(90);
    rl->addWidget(add_sound_btn, 1);
    rl->addWidget(listen_btn);
    connect(add_sound_btn, &QPushButton::clicked, this, [this] { call(_commands.add_sound_file); });
    connect(listen_btn, &QPushButton::clicked, this, [this] { call(_commands.play_sound_preview); });
    place(ss, row, 0, 2, 4);
    place(ss, make_label(sound_section, "Ses Seviyesi", 10, false, "gray"), 0, 6, 0, Qt::AlignLeft);
    volume_slider = new QSlider(Qt::Horizontal, sound_section);
    volume_slider->setObjectName("edit_volume_slider");
    // The range comes before the value: a QSlider clamps to the range in force, 0 to 99 by
    // default, so a stored 100 would end up as 99.
    volume_slider->setRange(0, 100);
    volume_slider->setAccessibleName(access::VOLUME);
    volume_slider->setValue(initial_volume(record));  // before the handler: the initial value calls nothing
    connect(volume_slider, &QSlider::valueChanged, this, [this](int value) {
        if (_commands.on_action_volume_change) _commands.on_action_volume_change(value);
    });
    place(ss, volume_slider, 20, 2, 8);
    c->addWidget(sound_card);
    c->addStretch(1);
    v->addWidget(cards, 1);

    // Needs sound_btn, whose text it sets, and has to come before the sound check box, which is
    // ticked from the selection stored here.
    set_sound_choice(record.sound);
    // A card starts ticked only if the record uses it. Keys that trim to nothing count as none,
    // and so does a sound that is empty or NO_SOUND.
    keys_chk->setChecked(!trim(keys).empty());
    sound_chk->setChecked(!_sound_selection.empty() && _sound_selection != NO_SOUND);
    // Set directly this once, as the connections below react only to later changes of the boxes.
    keys_section->setVisible(keys_chk->isChecked());
    sound_section->setVisible(sound_chk->isChecked());
    // Unticking a box hides its section but clears nothing, so the keys or the sound are still
    // there when it is ticked again.
    connect(keys_chk, &QCheckBox::toggled, keys_section, &QWidget::setVisible);
    connect(sound_chk, &QCheckBox::toggled, sound_section, &QWidget::setVisible);

    save_btn = styled_button(this, "KAYDET", 38);
    save_btn->setObjectName("edit_save_btn");
    save_btn->setDefault(true);  // Enter in the name or key entry saves
    connect(save_btn, &QPushButton::clicked, this, [this] { call(_commands.save); });
    place(v, save_btn, 16, 0, 14);
}

// Builds a header with title and check box over an empty section, and hands both back through the
// pointers, which must not be null. The caller adds the returned wrapper to its layout, not the
// card inside it, and connects the box to the section itself.
QWidget* ActionEditorWindow::_card(QWidget* parent, const char* title, QCheckBox** check, QWidget** section) {
    auto* card = new QFrame(parent);
    card->setObjectName("editor_card");
    // The #editor_card selector limits the border to the card; a rule without a selector would
    // reach its child widgets too.
    card->setStyleSheet("#editor_card { background: #121212; border: 1px solid #2a2a2a; border-radius: 10px; }");
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto* header = new QFrame(card);
    header->setObjectName("editor_card_header");
    header->setStyleSheet("#editor_card_header { background: #1a1a1a; border-radius: 8px; }");
    auto* h = new QHBoxLayout(header);
    h->setContentsMargins(10, 6, 10, 6);
    h->addWidget(make_label(header, title, 12, true));
    h->addStretch(1);
    *check = new QCheckBox(header);
    (*check)->setAccessibleName(QString::fromUtf8(title));  // it shows no text: the card's title names it
    h->addWidget(*check);
    place(v, header, 8, 8, 6);
    *section = new QWidget(card);
    auto* s = new QVBoxLayout(*section);
    s->setContentsMargins(12, 0, 12, 10);
    s->setSpacing(0);
    v->addWidget(*section);
    return with_margins(card, 0, 0, 10);
}

// Keeps the selection and the button's text equal. It calls no command and leaves the sound check
// box as it is.
void ActionEditorWindow::set_sound_choice(const std::string& name) {
    _sound_selection = name;
    sound_btn->setText(QString::fromStdString(name));
}

// on_close runs first, while the window and its widgets still exist. QDialog::done then hides the
// window, and WA_DeleteOnClose has it deleted.
void ActionEditorWindow::done(int result) {
    call(_commands.on_close);
    QDialog::done(result);
}

}  // namespace krv::ui
