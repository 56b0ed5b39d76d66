/*
 * Builds one column of chat-reading controls and turns their changes into calls to the handlers
 * given at construction. The constructor lays the rows out from top to bottom, fills them from the
 * initial values and connects the filled controls last, so the filling itself calls no handler;
 * the test console comes from _build_console on the way. Switches, scope and sliders pass their
 * new value to their handler, while saving the list, testing the voice and running the rule test
 * pass nothing. Texts come back through the setters and the test log methods; no reading or filter
 * rule is applied here.
 */
#include "ui/chat_reading_box.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSizePolicy>
#include <QSlider>
#include <QVBoxLayout>

#include "ui/accessible_names.h"
#include "ui/dashboard.h"
#include "ui/event_log_block.h"
#include "ui/theme.h"
#include "ui/widget_helpers.h"
#include "ui/wrapping_button.h"

namespace krv::ui {

namespace {

constexpr const char* HINT = "#9aa0a6";

// Wrapped text no wider than `width`, at its alignment inside a row of its own: a row hands the
// label the width it really gets, so the label asks for the height of its lines at that width
// (a column would ask at the column's full width and cut the lines beyond the first).
QWidget* wrapped(QWidget* parent, const QString& text, int point_size, const QString& colour, int width,
                 Qt::Alignment align, bool bold = false) {
    auto* row = new QWidget(parent);
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    auto* l = make_label(row, text, point_size, bold, colour);
    l->setWordWrap(true);
    // With QWIDGETSIZE_MAX there is no cap: the label fills the row and `align` only moves the
    // lines inside it.
    l->setMaximumWidth(width);
    l->setAlignment(align);
    l->setMinimumWidth(0);
    // The label has stretch 1 and the spacers stretch 0, so the label grows first and the spacers
    // share only what it cannot take. A centred label with a width of 310 in a row of 410 gets 310
    // and leaves 50 free on each side; a left-aligned one gets a single spacer after it and leaves
    // 100 there.
    if (align & (Qt::AlignHCenter | Qt::AlignRight)) h->addStretch();
    h->addWidget(l, 1);
    if (align & (Qt::AlignHCenter | Qt::AlignLeft)) h->addStretch();
    return row;
}

// A narrow panel breaks a long option text into lines; the whole text is also the tool tip.
template <class Button>
Button* option(QWidget* parent, const QString& text) {
    // The wrapping class stays inside this helper: callers hold a plain Button pointer and connect
    // to the signals of the Qt class.
    auto* b = new Wrapping<Button>(text, parent);
    b->setToolTip(text);
    return b;
}

QSlider* slider(QWidget* parent, int low, int high, int value) {
    auto* s = new QSlider(Qt::Horizontal, parent);
    s->setRange(low, high);
    // A stored value outside the range lands on the nearer end, so a volume of 130 in the range 0
    // to 100 starts at 100. `low` must not be greater than `high`, which std::clamp requires.
    s->setValue(std::clamp(value, low, high));
    return s;
}

// The label starts empty. Moving a slider does not write to it from here; its text arrives through
// set_slider_labels.
QLabel* value_label(QWidget* parent) {
    auto* l = new QLabel(parent);
    l->setFont(QFont(value_font_family(), 9));
    l->setStyleSheet(QString("color: %1; background: transparent;").arg(HINT));
    return l;
}

// The fixed height makes a growing log scroll inside its box instead of pushing the rows below it
// down, and lines wrap at the box's width.
QPlainTextEdit* log_box(QWidget* parent, int height) {
    auto* box = new QPlainTextEdit(parent);
    box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    box->setReadOnly(true);
    box->setFixedHeight(height);
    box->setFont(QFont(value_font_family(), 9));
    return box;
}

// The test entry's Enter runs the chat test and goes no further.
class EnterFilter final : public QObject {
public:
    EnterFilter(QObject* parent, std::function<void()> on_enter) : QObject(parent), _on_enter(std::move(on_enter)) {}
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so both
            // have to be tested.
            if (key == Qt::Key_Return || key == Qt::Key_Enter) {
                if (_on_enter) _on_enter();
                // Returning true ends the event here: neither the entry nor the widgets around it
                // see the key, even when no handler is set.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> _on_enter;
};

}  // namespace

// Controls get their initial state before the connects at the end. Keep that order: toggled and
// valueChanged also fire when code changes a control, so connecting earlier would send the stored
// settings straight back to the handlers as if the user had changed them.
ChatReadingBox::ChatReadingBox(QWidget* parent, const ChatReadingInitial& initial, ChatReadingCommands commands)
    : QFrame(parent), _commands(std::move(commands)) {
    setObjectName("chatReadingBox");
    // The rule is tied to the object name because a style sheet also reaches child widgets; a rule
    // without a selector would give the labels and buttons inside the same background and rounded
    // corners.
    setStyleSheet("#chatReadingBox { background: #0f0f0f; border-radius: 10px; }");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    const auto left = Qt::AlignLeft;

    place(column, make_label(this, "SİRİ YORUM OKUMA", 11, true, "gray"), 0, 8, 4, Qt::AlignHCenter);
    place(column,
          wrapped(this, "Tik açıkken yalnız yeni yorumları okur. Tiki kaldırınca konuşma anında kesilir.", 10, HINT,
                  310, Qt::AlignHCenter),
          10, 0, 6);
    tts_enable_chk = option<QCheckBox>(this, "Aktif Et");
    tts_enable_chk->setChecked(initial.enabled);
    place(column, tts_enable_chk, 0, 4, 4, Qt::AlignHCenter);
    tts_status_lbl = make_label(this, "", 10, true);
    place(column, tts_status_lbl, 0, 0, 6, Qt::AlignHCenter);

    place(column, make_label(this, "Siri Okuma Kapsamı", 10, false, "gray"), 0, 6, 0, Qt::AlignHCenter);
    _scope_group = new QButtonGroup(this);
    // The button text doubles as the scope's value: it is compared with initial.scope here, passed
    // to on_scope and returned by scope(). Changing a text therefore changes the value too, and a
    // stored scope with the old text would no longer select its button.
    for (const char* text : {"Herkes", "Moderatörler"}) {
        auto* radio = option<QRadioButton>(this, text);
        // If initial.scope equals neither text, both buttons start unchecked and scope() returns
        // an empty string until one is chosen.
        radio->setChecked(initial.scope == text);
        _scope_group->addButton(radio);
        tts_scope_radios.push_back(radio);
        place(column, radio, 10, 2, 2);
    }
    tts_read_username_chk = option<QCheckBox>(this, "Kullanıcı adını da oku");
    tts_read_username_chk->setChecked(initial.read_username);
    place(column, tts_read_username_chk, 10, 4, 2);
    tts_spam_chk = option<QCheckBox>(this, "Spam Filtresi (aynı mesaj yayında 3 kez okunur)");
    tts_spam_chk->setChecked(initial.spam_filter);
    place(column, tts_spam_chk, 10, 4, 2);
    tts_profanity_chk = option<QCheckBox>(this, "Küfür Filtresi (bulunursa TTS okumasın)");
    tts_profanity_chk->setChecked(initial.profanity_filter);
    place(column, tts_profanity_chk, 10, 5, 2);

    place(column, wrapped(this, "Küfür Listesi / Prompt (satır veya virgülle ayır)", 10, "gray", QWIDGETSIZE_MAX, left),
          10, 3, 2);
    tts_blocked_terms_box = new QPlainTextEdit(this);
    tts_blocked_terms_box->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    tts_blocked_terms_box->setFixedHeight(95);
    tts_blocked_terms_box->setAccessibleName(access::BLOCKED_TERMS);
    tts_blocked_terms_box->setTabChangesFocus(true);  // Tab leaves the list like any other control
    QStringList terms;
    for (const auto& t : initial.blocked_terms) terms << QString::fromStdString(t);
    // One term per line, in the order given. Editing the box calls no handler; the text counts
    // only once the save button is pressed.
    tts_blocked_terms_box->setPlainText(terms.join('\n'));
    place(column, tts_blocked_terms_box, 10, 0, 4);
    save_terms_btn = new WrappingButton(QStringLiteral("KÜFÜR LİSTESİNİ KAYDET"), this);
    save_terms_btn->setMinimumHeight(28);  // more when its text wraps
    place(column, save_terms_btn, 10, 0, 8);

    place(column, make_label(this, "TTS Motoru", 10, false, "gray"), 0, 4, 0, Qt::AlignHCenter);
    place(column, wrapped(this, "Türkçe Otomatik - Edge", 12, "#2ecc71", QWIDGETSIZE_MAX, left, true), 10, 2, 2);
    place(column, make_label(this, "Ses: Emel Neural (Sabit)", 9, false, HINT), 10, 0, 4, left);
    tts_engine_status_lbl = make_label(this, "", 9, true);
    tts_engine_status_lbl->setWordWrap(true);
    tts_engine_status_lbl->setMinimumWidth(0);
    place(column, tts_engine_status_lbl, 10, 0, 4);
    tts_voice_test_btn = new WrappingButton(QStringLiteral("TÜRKÇE SESİ TEST ET"), this);
    tts_voice_test_btn->setMinimumHeight(28);  // more when its text wraps
    place(column, tts_voice_test_btn, 10, 0, 8);
    // Built at this point because the rows stand in the order they are placed: the console comes
    // after the voice test and before the sliders.
    place(column, _build_console(), 10, 2, 10);

    place(column, make_label(this, "Ses Seviyesi", 10, false, "gray"), 0, 4, 0, Qt::AlignHCenter);
    tts_volume = slider(this, 0, 100, initial.volume);
    tts_volume->setAccessibleName(access::VOLUME);
    place(column, tts_volume, 10, 2, 6);
    place(column, make_label(this, "Konuşma Hızı", 10, false, "gray"), 0, 2, 0, Qt::AlignHCenter);
    // Zero is the middle of the range, for the rate as for the pitch below, and the handlers get
    // the signed slider position as it is.
    tts_rate_slider = slider(this, -50, 50, initial.rate);
    tts_rate_slider->setAccessibleName(access::RATE);
    place(column, tts_rate_slider, 10, 2, 2);
    tts_rate_value_lbl = value_label(this);
    place(column, tts_rate_value_lbl, 10, 0, 6, left);
    place(column, wrapped(this, "Ses Kalınlığı / İnceliği (Pitch)", 10, "gray", QWIDGETSIZE_MAX, Qt::AlignHCenter), 10,
          2, 0);
    tts_pitch_slider = slider(this, -50, 50, initial.pitch);
    tts_pitch_slider->setAccessibleName(access::PITCH);
    place(column, tts_pitch_slider, 10, 2, 2);
    tts_pitch_value_lbl = value_label(this);
    place(column, tts_pitch_value_lbl, 10, 0, 3, left);
    place(column,
          wrapped(this, "Ayar değişikliği mevcut cümleyi bozmaz; bir sonraki okunan yorumda uygulanır.", 9, "#777", 260,
                  left),
          10, 0, 8);

    // Every control applies its change at once; the list box only through its button.
    connect(tts_enable_chk, &QCheckBox::toggled, this, [this](bool on) { call(_commands.on_enabled, on); });
    // buttonClicked fires for clicks but not when code calls setChecked, so selecting a radio
    // button from code does not reach on_scope. The switches and sliders differ: changing them
    // from code does call their handlers.
    connect(_scope_group, &QButtonGroup::buttonClicked, this,
            [this](QAbstractButton* b) { call(_commands.on_scope, b->text().toStdString()); });
    connect(tts_read_username_chk, &QCheckBox::toggled, this,
            [this](bool on) { call(_commands.on_read_username, on); });
    connect(tts_spam_chk, &QCheckBox::toggled, this, [this](bool on) { call(_commands.on_spam_filter, on); });
    connect(tts_profanity_chk, &QCheckBox::toggled, this, [this](bool on) { call(_commands.on_profanity_filter, on); });
    // The handler gets no text, so whoever supplies it has to read tts_blocked_terms_box itself.
    connect(save_terms_btn, &QPushButton::clicked, this, [this] { call(_commands.save_blocked_terms); });
    connect(tts_voice_test_btn, &QPushButton::clicked, this, [this] { call(_commands.test_voice); });
    // valueChanged fires for the steps of a drag as well as at its end, so the slider handlers can
    // be called many times in quick succession.
    connect(tts_volume, &QSlider::valueChanged, this, [this](int v) { call(_commands.on_volume, v); });
    connect(tts_rate_slider, &QSlider::valueChanged, this, [this](int v) { call(_commands.on_rate, v); });
    connect(tts_pitch_slider, &QSlider::valueChanged, this, [this](int v) { call(_commands.on_pitch, v); });
}

// Creates the console frame and sets the console's public members, which stay null until this has
// run. Its two buttons are connected here and not in the constructor's block, as they have no
// initial state that could trigger a handler.
QWidget* ChatReadingBox::_build_console() {
    auto* console = new QFrame(this);
    console->setObjectName("ttsTestConsole");
    // Bound to the name for the same reason as the outer box: QLabel is a QFrame too, and a
    // general rule would draw this border around the labels inside.
    console->setStyleSheet("#ttsTestConsole { background: #151515; border: 1px solid #303030; border-radius: 8px; }");
    auto* column = new QVBoxLayout(console);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The console's two headings break into lines in a narrow panel: at the window's minimum
    // width the general panel has no room for them on one line.
    place(column, wrapped(console, "CHAT / SİRİ KURAL TESTİ", 10, "#69b7ff", QWIDGETSIZE_MAX, Qt::AlignLeft, true), 9,
          8, 2);
    place(column,
          wrapped(console, "Canlı yorumla aynı kapsam, spam ve küfür kurallarını uygular.", 9, "#9098a3", 285,
                  Qt::AlignLeft),
          9, 0, 5);

    auto* entry_row = new QWidget(console);
    auto* entry_layout = new QHBoxLayout(entry_row);
    entry_layout->setContentsMargins(0, 0, 0, 0);
    entry_layout->setSpacing(5);
    tts_test_entry = new QLineEdit(entry_row);
    tts_test_entry->setPlaceholderText("Test yorumunu yazın...");
    tts_test_entry->setAccessibleName(access::TEST_COMMENT);
    tts_test_entry->setMinimumWidth(40);
    // The filter is a child of the entry, so it is deleted together with it. Enter and the button
    // beside the entry lead to the same command.
    tts_test_entry->installEventFilter(new EnterFilter(tts_test_entry, [this] { call(_commands.run_chat_test); }));
    tts_chat_test_btn = new QPushButton("▶ OKUT", entry_row);
    tts_chat_test_btn->setFixedWidth(76);
    entry_layout->addWidget(tts_test_entry, 1);
    entry_layout->addWidget(tts_chat_test_btn);
    place(column, entry_row, 9, 0, 5);

    // No signal is connected to this box; its state matters only when the test reads it, together
    // with the text of the entry.
    tts_test_moderator_chk = option<QCheckBox>(console, "Moderatör yorumu olarak test et");
    place(column, tts_test_moderator_chk, 9, 0, 5);

    auto* log_row = new QWidget(console);
    auto* log_layout = new QHBoxLayout(log_row);
    log_layout->setContentsMargins(0, 0, 0, 0);
    auto* results = make_label(log_row, "TEST SONUÇLARI", 9, true, "#9098a3");
    results->setWordWrap(true);
    log_layout->addWidget(results, 1);
    clear_test_log_btn = new QPushButton("Temizle", log_row);
    clear_test_log_btn->setFixedHeight(22);  // as wide as its text needs
    clear_test_log_btn->setStyleSheet(button_style("#3c3c3c", "#4b4b4b"));
    log_layout->addWidget(clear_test_log_btn);
    place(column, log_row, 9, 0, 3);
    tts_test_log = log_box(console, 90);
    tts_test_log->setAccessibleName(access::TEST_RESULTS);
    place(column, tts_test_log, 9, 0, 9);

    connect(tts_chat_test_btn, &QPushButton::clicked, this, [this] { call(_commands.run_chat_test); });
    // Clearing is handled inside the box and calls none of the commands.
    connect(clear_test_log_btn, &QPushButton::clicked, this, [this] { clear_test_log(); });
    return console;
}

// setStyleSheet replaces the label's earlier sheet as a whole, so the transparent background is
// given again with the new colour. `colour` goes into the sheet unchanged and must be in a form
// that Qt style sheets accept, such as #2ecc71.
void ChatReadingBox::set_status(const std::string& text, const std::string& colour) {
    tts_status_lbl->setText(QString::fromStdString(text));
    tts_status_lbl->setStyleSheet(QString("color: %1; background: transparent;").arg(QString::fromStdString(colour)));
}

void ChatReadingBox::set_engine_status(const std::string& text, const std::string& colour) {
    tts_engine_status_lbl->setText(QString::fromStdString(text));
    tts_engine_status_lbl->setStyleSheet(
        QString("color: %1; background: transparent;").arg(QString::fromStdString(colour)));
}

// Takes finished texts, so the wording and the units of both values are decided by the caller.
// Both labels are written on each call, even when only one slider has moved.
void ChatReadingBox::set_slider_labels(const std::string& rate, const std::string& pitch) {
    tts_rate_value_lbl->setText(QString::fromStdString(rate));
    tts_pitch_value_lbl->setText(QString::fromStdString(pitch));
}

void ChatReadingBox::append_test_log(const std::string& line) {
    append_log_text(tts_test_log, line);
}

void ChatReadingBox::clear_test_log() {
    clear_log_text(tts_test_log);
}

// Reads the choice from the buttons on each call, so no second copy of it has to be kept in step.
std::string ChatReadingBox::scope() const {
    auto* chosen = _scope_group->checkedButton();
    return chosen ? chosen->text().toStdString() : std::string();
}

}  // namespace krv::ui
