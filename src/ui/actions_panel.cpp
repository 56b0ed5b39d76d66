/*
 * Builds the actions panel from top to bottom in one layout, so the order of the calls is the
 * order on the screen. The form's values live in the public widgets and in sound_select_var, and
 * the controls report through ActionsPanelCommands. The panel neither creates nor changes an
 * action itself. The list is filled once, during construction, and later changes to the actions do
 * not reach it.
 */
#include "ui/actions_panel.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>

#include "ui/accessible_names.h"
#include "ui/dashboard.h"
#include "ui/fitting_scroll_area.h"
#include "ui/theme.h"
#include "ui/widget_helpers.h"

namespace krv::ui {

// The commands are moved into the member before any control is built, and the handlers read them
// through this when they fire. The actions are needed only during construction, as each row takes
// its own copy of its record.
ActionsPanel::ActionsPanel(QWidget* parent, const Json& actions, ActionsPanelCommands commands)
    : QWidget(parent), _commands(std::move(commands)) {
    setObjectName("actions_panel");
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    actions_title_lbl = make_label(this, "AKSİYONLAR", 16, true);
    actions_title_lbl->setObjectName("actions_title_lbl");
    place(v, actions_title_lbl, 0, 14, 6, Qt::AlignHCenter);

    profile_transfer_btn = styled_button(this, "AYARLARI PAYLAŞ / KODLA AKTAR", 32, "#5a3ea6", "#6b4dc2");
    profile_transfer_btn->setObjectName("profile_transfer_btn");
    connect(profile_transfer_btn, &QPushButton::clicked, this, [this] { call(_commands.open_profile_transfer_modal); });
    place(v, profile_transfer_btn, 14, 0, 6);

    auto* all_row = new QWidget(this);
    auto* h = new QHBoxLayout(all_row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(8);  // 4 px on each side of the gap
    enable_all_btn = styled_button(all_row, "TÜMÜNÜ AKTİF ET", 30, colour::ENABLE, "#1b9450");
    disable_all_btn = styled_button(all_row, "TÜMÜNÜ DEVRE DIŞI", 30, "#595959", "#707070");
    // Equal stretch splits the row evenly between the two buttons. The padding is appended because
    // setStyleSheet replaces the whole sheet, which would lose the colours.
    for (auto* b : {enable_all_btn, disable_all_btn}) {
        b->setStyleSheet(b->styleSheet() + "QPushButton { padding: 0 4px; }");
        h->addWidget(b, 1);
    }
    // Both buttons use one command and differ only in the flag. The command is tested first, since
    // calling an empty std::function throws.
    connect(enable_all_btn, &QPushButton::clicked, this, [this] {
        if (_commands.set_all_actions_enabled) _commands.set_all_actions_enabled(true);
    });
    connect(disable_all_btn, &QPushButton::clicked, this, [this] {
        if (_commands.set_all_actions_enabled) _commands.set_all_actions_enabled(false);
    });
    place(v, all_row, 14, 0, 6);

    _build_form(v);
    _build_list(v, actions);
}

// Builds the form with both check boxes unticked but neither section hidden. The owner has to call
// show_sections once after construction for the sections to match the boxes.
void ActionsPanel::_build_form(QVBoxLayout* layout) {
    new_action_form = new QFrame(this);
    new_action_form->setObjectName("new_action_form");
    new_action_form->setStyleSheet("#new_action_form { background: #0f0f0f; border-radius: 10px; }");
    auto* f = new QVBoxLayout(new_action_form);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(0);

    new_action_name = new QLineEdit(new_action_form);
    new_action_name->setObjectName("new_action_name");
    new_action_name->setPlaceholderText("Aksiyon Adı");
    new_action_name->setAccessibleName(access::ACTION_NAME);
    place(f, new_action_name, 10, 10, 6);

    keys_toggle = new QCheckBox("Tuş Simülasyonu", new_action_form);
    keys_toggle->setObjectName("keys_toggle");
    place(f, keys_toggle, 10, 0, 4, Qt::AlignLeft);

    keys_frame = new QWidget(new_action_form);
    keys_frame->setObjectName("keys_frame");
    auto* k = new QVBoxLayout(keys_frame);
    k->setContentsMargins(10, 0, 10, 6);
    k->setSpacing(0);
    new_action_keys = new QLineEdit(keys_frame);
    new_action_keys->setObjectName("new_action_keys");
    new_action_keys->setPlaceholderText("Tuşlar (örn: ctrl+1)");
    new_action_keys->setAccessibleName(access::KEYS);
    place(k, new_action_keys, 0, 0, 6);
    key_list_label = make_label(keys_frame, "Tuş Kombinasyonu", 10, false, "gray");
    place(k, key_list_label, 0, 0, 2, Qt::AlignLeft);
    key_combo_btn = styled_button(keys_frame, "Tuş Seç", 28);
    key_combo_btn->setObjectName("key_combo_btn");
    connect(key_combo_btn, &QPushButton::clicked, this, [this] { call(_commands.open_key_picker_window); });
    place(k, key_combo_btn, 0, 0, 8);
    f->addWidget(keys_frame);

    sound_toggle = new QCheckBox("Ses Çalma", new_action_form);
    sound_toggle->setObjectName("sound_toggle");
    place(f, sound_toggle, 10, 0, 8, Qt::AlignLeft);

    sound_frame = new QWidget(new_action_form);
    sound_frame->setObjectName("sound_frame");
    auto* s = new QVBoxLayout(sound_frame);
    s->setContentsMargins(10, 0, 10, 8);
    s->setSpacing(0);
    new_action_sound_lbl = make_label(sound_frame, "Ses Dosyası", 10, false);
    place(s, new_action_sound_lbl, 0, 0, 2, Qt::AlignLeft);
    // Starts with the same NO_SOUND as sound_select_var, so the text and the selection agree
    // before the first pick.
    new_action_sound_btn = styled_button(sound_frame, NO_SOUND, 0);
    new_action_sound_btn->setObjectName("new_action_sound_btn");
    new_action_sound_btn->setStyleSheet(new_action_sound_btn->styleSheet() + "QPushButton { text-align: left; }");
    connect(new_action_sound_btn, &QPushButton::clicked, this, [this] { call(_commands.open_sound_picker_window); });
    place(s, new_action_sound_btn, 0, 0, 6);
    sound_file_actions = new QWidget(sound_frame);
    auto* row = new QHBoxLayout(sound_file_actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    add_sound_btn = styled_button(sound_file_actions, "Ses Dosyası Ekle", 28);
    add_sound_btn->setObjectName("add_sound_btn");
    listen_sound_btn = styled_button(sound_file_actions, "Dinle", 28);
    listen_sound_btn->setObjectName("listen_sound_btn");
    listen_sound_btn->setFixedWidth(90);
    row->addWidget(add_sound_btn, 1);
    row->addWidget(listen_sound_btn);
    connect(add_sound_btn, &QPushButton::clicked, this, [this] { call(_commands.add_sound_file); });
    connect(listen_sound_btn, &QPushButton::clicked, this, [this] { call(_commands.play_sound_preview); });
    place(s, sound_file_actions, 0, 0, 8);
    new_action_volume_lbl = make_label(sound_frame, "Ses Seviyesi", 10, false, "gray");
    place(s, new_action_volume_lbl, 0, 0, 2, Qt::AlignLeft);
    new_action_volume = new QSlider(Qt::Horizontal, sound_frame);
    new_action_volume->setObjectName("new_action_volume");
    new_action_volume->setRange(0, 100);
    new_action_volume->setAccessibleName(access::VOLUME);
    // Set after the range, so that it is clamped to 0 to 100, and before the handler is connected,
    // so that it calls no command. The action editor falls back to the same 80 for a record
    // without a numeric volume.
    new_action_volume->setValue(80);
    connect(new_action_volume, &QSlider::valueChanged, this, [this](int value) {
        if (_commands.on_action_volume_change) _commands.on_action_volume_change(value);
    });
    place(s, new_action_volume, 0, 0, 8);
    f->addWidget(sound_frame);

    // Both boxes call one command without saying which changed or how. Its handler can read
    // use_keys_var() and use_sound_var() and pass the two on: with only the keys box ticked, that
    // is show_sections(true, false).
    connect(keys_toggle, &QCheckBox::toggled, this, [this] { call(_commands.toggle_action_fields); });
    connect(sound_toggle, &QCheckBox::toggled, this, [this] { call(_commands.toggle_action_fields); });

    add_action_btn = styled_button(new_action_form, "AKSİYON EKLE", 34);
    add_action_btn->setObjectName("add_action_btn");
    connect(add_action_btn, &QPushButton::clicked, this, [this] { call(_commands.add_action_from_form); });
    place(f, add_action_btn, 10, 6, 10);

    place(layout, new_action_form, 14, 4, 10);
}

// Fills a scroll area with one row per record, or with a single label when the JSON is not an
// array or is empty. The rows get their handlers from _commands.rows, so _commands must be set
// before this runs.
void ActionsPanel::_build_list(QVBoxLayout* layout, const Json& actions) {
    actions_list = new FittingScrollArea(this);
    actions_list->setObjectName("actions_list");
    // Neither the viewport nor the content widget paints a background, so what lies behind the
    // list shows through.
    actions_list->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget(actions_list);
    inner->setObjectName("actionsListContent");
    inner->setStyleSheet("#actionsListContent { background: transparent; }");
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    if (!actions.is_array() || actions.empty()) {
        auto* none = make_label(inner, "Henüz aksiyon yok.", 10, false, "gray");
        none->setObjectName("no_actions_lbl");
        place(v, none, 0, 10, 10, Qt::AlignHCenter);
    } else {
        for (const Json& a : actions) {
            // An entry that is not an object gets no row, so rows() can be shorter than the array:
            // an object, a null and an object give two rows.
            if (!a.is_object()) continue;
            auto* r = new ActionRow(inner, a, _commands.rows);
            // _rows only points at the rows; inner owns them as their Qt parent, so the pointers
            // are good only as long as the list's content exists.
            _rows.push_back(r);
            place(v, r, 0, 6, 6);
        }
    }
    // Takes up the height left over, which keeps a few rows together at the top instead of spread
    // over the area.
    v->addStretch(1);
    // Called once the content has its layout, as QScrollArea requires. The scroll area now owns
    // inner.
    actions_list->setWidget(inner);
    auto* holder = with_margins(actions_list, 14, 0, 12);
    // The stretch of 1 gives the list the panel's spare height, so it grows with the window while
    // the form keeps its size.
    layout->addWidget(holder, 1);
}

// Changes only the text on the button. The selection is sound_select_var, set separately through
// set_sound_choice, so a shortened name on the button never replaces the full one.
void ActionsPanel::set_button_text(const std::string& text) {
    new_action_sound_btn->setText(QString::fromStdString(text));
}

// Reads the check box itself, so there is no second copy of the state to keep in step.
bool ActionsPanel::use_keys_var() const {
    return keys_toggle->isChecked();
}

bool ActionsPanel::use_sound_var() const {
    return sound_toggle->isChecked();
}

// Changes visibility only: the boxes stay as they are, and the text, sound and volume of a hidden
// section are kept.
void ActionsPanel::show_sections(bool keys, bool sound) {
    keys_frame->setVisible(keys);
    sound_frame->setVisible(sound);
}

}  // namespace krv::ui
