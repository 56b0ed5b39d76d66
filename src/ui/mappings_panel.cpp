/*
 * Builds the panel once, from top to bottom, and afterwards changes only what its widgets show.
 * Clicks leave through the command callbacks; data comes back through the setters and
 * add_mapping_row(), so no mapping is stored here. The constructor fills the widget pointers, and
 * the setters use them without a check. Mapping rows and the empty-list notice share one layout
 * that ends in a stretch, and new items go in before that stretch.
 */
#include "ui/mappings_panel.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/accessible_names.h"
#include "ui/dashboard.h"
#include "ui/event_log_view.h"
#include "ui/fitting_scroll_area.h"
#include "ui/theme.h"
#include "ui/widget_helpers.h"
#include "ui/wrapping_button.h"

namespace krv::ui {

namespace {

// Side of the square image labels. A QLabel does not scale its pixmap by default, so a larger
// image would be cut off.
constexpr int PREVIEW_SIZE = 28;
constexpr const char* SELECTOR_STYLE = "QPushButton { text-align: left; padding: 6px 10px; }";

QWidget* transparent(QWidget* parent) {
    auto* w = new QWidget(parent);
    return w;
}

QLabel* card_label(QWidget* parent, const char* text) {
    return make_label(parent, QString::fromUtf8(text), 10, false);
}

QPushButton* map_button(QWidget* parent, int height) {
    auto* b = new QPushButton(QStringLiteral("EŞLEŞTİR"), parent);
    b->setFixedHeight(height);
    return b;
}

}  // namespace

MappingsPanel::MappingsPanel(QWidget* parent, MappingsPanelCommands commands)
    : QWidget(parent), _commands(std::move(commands)) {
    setObjectName("mappings_panel");
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    title_lbl = make_label(this, QStringLiteral("OLAY -> AKSİYON"), 16, true);
    title_lbl->setAlignment(Qt::AlignHCenter);
    title_lbl->setWordWrap(true);  // the panel that gives way first breaks its title rather than cutting it
    place(column, title_lbl, 0, 14, 6);

    // The card grid: one stretching column, one card per row.
    auto* grid = transparent(this);
    auto* cards = new QVBoxLayout(grid);
    cards->setContentsMargins(14, 8, 14, 6);
    cards->setSpacing(0);
    const std::pair<MappingForm, const char*> forms[] = {
        {MappingForm::gift, "Hediye -> Aksiyon"},  {MappingForm::like, "Beğeni (>=100)"},
        {MappingForm::follow, "Takip -> Aksiyon"}, {MappingForm::sub, "Abone -> Aksiyon"},
        {MappingForm::share, "Paylaş -> Aksiyon"},
    };
    for (const auto& [form, title] : forms) {
        // The gift card asks for 6 below and each later card for 6 above, which gives 12 between
        // gift and like and 6 between the others.
        const bool first = form == MappingForm::gift;
        place(cards, _card(form, QString::fromUtf8(title)), 0, first ? 0 : 6, first ? 6 : 0);
    }
    column->addWidget(grid);

    // The mapping list: its own scrolling area of the default size, growing with the panel.
    mappings_list = new FittingScrollArea(this);
    mappings_list->setObjectName("mappings_list");
    mappings_list->setMinimumHeight(200);
    auto* rows = transparent(mappings_list);
    rows->setObjectName("mappings_rows");
    _rows = new QVBoxLayout(rows);
    _rows->setContentsMargins(0, 0, 0, 0);
    _rows->setSpacing(0);
    // This stretch keeps the rows at the top and must stay the last item, because rows go in at
    // count() - 1: with three rows the count is 4 and the next row gets index 3. Without it the
    // first row would be appended and the second would land at index 0, before the first. Code
    // that empties the layout has to leave this item in.
    _rows->addStretch(1);
    mappings_list->setWidget(rows);
    mappings_list->viewport()->setAutoFillBackground(false);
    auto* list_holder = with_margins(mappings_list, 14, 0, 12);
    column->addWidget(list_holder, 1);

    // The five event-kind logs, each starting empty.
    const std::array<std::tuple<EventLog, int, int>, 5> logs = {{
        {EventLog::gift, 6, 8},
        {EventLog::like, 2, 8},
        {EventLog::follow, 2, 8},
        {EventLog::sub, 2, 12},
        {EventLog::share, 2, 12},
    }};
    // The position in this table is the slot that log_block() reads, so a change of order here
    // needs the same change there.
    for (std::size_t i = 0; i < logs.size(); ++i) {
        const auto& [log, above, below] = logs[i];
        _logs[i] = make_event_log_block(log, this);
        place(column, _logs[i], 0, above, below);
    }
}

QPushButton* MappingsPanel::_selector_button(QWidget* parent) {
    auto* b = new WrappingButton(parent);
    b->setStyleSheet(SELECTOR_STYLE);
    return b;
}

// Builds one form's card and files its two buttons under the form's index. The gift card also sets
// the preview and gift selector fields, and the like card sets the minimum entry, so each form is
// built exactly once.
QWidget* MappingsPanel::_card(MappingForm form, const QString& title) {
    auto* card = new QFrame(this);
    card->setObjectName("mapping_card");
    // Style sheets reach child widgets too; the object name in the selector keeps the border and
    // background off the labels and frames inside.
    card->setStyleSheet("#mapping_card { background: #121212; border: 1px solid #2a2a2a; border-radius: 10px; }");
    auto* v = new QVBoxLayout(card);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* header = new QFrame(card);
    header->setObjectName("card_header");
    header->setStyleSheet("#card_header { background: #1a1a1a; border-radius: 8px; }");
    auto* hv = new QVBoxLayout(header);
    hv->setContentsMargins(10, 6, 10, 6);
    auto* title_text = make_label(header, title, 12, true);
    title_text->setWordWrap(true);  // a narrow panel breaks the card's title rather than cutting it
    hv->addWidget(title_text);
    place(v, header, 8, 8, 6);

    // Created before the gift selector and the minimum entry that stand above it, so Qt's default
    // Tab order, which follows creation, differs from the order on the card.
    auto* action_btn = _selector_button(card);
    _action_btns[index(form)] = action_btn;
    connect(action_btn, &QPushButton::clicked, this, [this, form] {
        // Calling an empty std::function throws, so a command that was not set makes the click do
        // nothing.
        if (_commands.open_action_picker) _commands.open_action_picker(form);
    });
    QPushButton* map = nullptr;

    if (form == MappingForm::gift) {
        place(v, card_label(card, "Hediye"), 10, 6, 2, Qt::AlignLeft);
        auto* row = transparent(card);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(10, 0, 10, 8);
        h->setSpacing(6);
        gift_select_img = new QLabel(row);
        gift_select_img->setObjectName("gift_select_img");
        gift_select_img->setFixedSize(PREVIEW_SIZE, PREVIEW_SIZE);
        gift_select_btn = _selector_button(row);
        gift_select_btn->setObjectName("gift_select_btn");
        connect(gift_select_btn, &QPushButton::clicked, this, [this] {
            if (_commands.open_gift_dropdown) _commands.open_gift_dropdown();
        });
        h->addWidget(gift_select_img);
        h->addWidget(gift_select_btn, 1);
        v->addWidget(row);
        place(v, card_label(card, "Aksiyon"), 10, 4, 2, Qt::AlignLeft);
        place(v, action_btn, 10, 0, 8);
        map = map_button(card, 34);
        connect(map, &QPushButton::clicked, this, [this] {
            if (_commands.add_mapping_gift) _commands.add_mapping_gift();
        });
    } else {
        if (form == MappingForm::like) {
            place(v, card_label(card, "Min Beğeni"), 10, 0, 2, Qt::AlignLeft);
            like_min_entry = new QLineEdit(card);
            like_min_entry->setObjectName("like_min_entry");
            like_min_entry->setAccessibleName(access::LIKE_MINIMUM);
            place(v, like_min_entry, 10, 0, 6);
        }
        place(v, card_label(card, "Aksiyon"), 10, 4, 2, Qt::AlignLeft);
        place(v, action_btn, 10, 0, 8);
        map = map_button(card, 32);
        connect(map, &QPushButton::clicked, this, [this, form] {
            if (_commands.add_mapping_simple) _commands.add_mapping_simple(form);
        });
    }
    _map_btns[index(form)] = map;
    place(v, map, 10, 2, 10);
    return card;
}

void MappingsPanel::set_gift_choice(const QString& display, bool enabled) {
    gift_select_btn->setText(display);
    gift_select_btn->setEnabled(enabled);
}

// With a null image the label ends up empty but keeps its fixed size, so the selector beside it
// does not move.
void MappingsPanel::set_gift_preview(const QPixmap& image) {
    gift_select_img->setPixmap(image);
    if (image.isNull()) gift_select_img->clear();
}

void MappingsPanel::set_action_choice(MappingForm form, const QString& name) {
    _action_btns[index(form)]->setText(name);
}

void MappingsPanel::set_action_selectors_enabled(bool enabled) {
    // No slot is null here, because the constructor builds a card for all five forms.
    for (auto* b : _action_btns) b->setEnabled(enabled);
}

// The notice is an ordinary item among the rows and add_mapping_row() does not take it out, so the
// list has to be emptied before rows follow it.
void MappingsPanel::show_no_mappings() {
    auto* empty = make_label(this, QStringLiteral("Henüz eşleştirme yok."), 10, false, "gray");
    empty->setObjectName("no_mappings_lbl");
    empty->setAlignment(Qt::AlignHCenter);
    _rows->insertWidget(_rows->count() - 1, with_margins(empty, 0, 10, 10));
}

void MappingsPanel::add_mapping_row(const QString& text, const QPixmap& image, std::function<void()> on_delete) {
    auto* row = new QFrame(this);
    row->setObjectName("mapping_row");
    row->setStyleSheet(QString("#mapping_row { background: %1; border-radius: 10px; }").arg(colour::ROW));
    auto* v = new QVBoxLayout(row);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* line = transparent(row);
    auto* h = new QHBoxLayout(line);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    // Without an image no label is made, so the text starts at the row's left edge instead of
    // after a blank square.
    if (!image.isNull()) {
        auto* img = new QLabel(line);
        img->setObjectName("mapping_row_img");
        img->setFixedSize(PREVIEW_SIZE, PREVIEW_SIZE);
        img->setPixmap(image);
        h->addWidget(img);
    }
    auto* label = make_label(line, text, 12, true);
    label->setObjectName("mapping_row_lbl");
    label->setWordWrap(true);  // a narrow panel breaks the row's text rather than cutting it
    h->addWidget(label, 1);
    place(v, line, 10, 6, 6);

    auto* remove = new QPushButton(QStringLiteral("KALDIR"), row);
    remove->setObjectName("mapping_remove_btn");
    remove->setFixedWidth(80);
    remove->setStyleSheet(button_style(colour::DANGER, "#b94747"));
    // The callback lives in the connection, as long as the button does. If it rebuilds the list,
    // this row must be deleted later rather than at once, as clear_layout() does, because the
    // button is still sending its click.
    connect(remove, &QPushButton::clicked, this, [on_delete = std::move(on_delete)] {
        if (on_delete) on_delete();
    });
    place(v, remove, 10, 0, 8, Qt::AlignRight);
    _rows->insertWidget(_rows->count() - 1, with_margins(row, 0, 6, 6));
}

void MappingsPanel::show_last_row() {
    // The search goes through the margin holders around the rows. Children are found in the order
    // they were added, so the last match is the newest row.
    const auto rows = mappings_list->widget()->findChildren<QFrame*>("mapping_row");
    if (rows.isEmpty()) return;
    mappings_list->ensureWidgetVisible(rows.last());
    // Runs after the list has scrolled, since the row's place in the outer area depends on that.
    // Only the nearest enclosing scroll area is moved; with none, the loop just ends.
    for (QWidget* p = parentWidget(); p; p = p->parentWidget()) {
        if (auto* outer = qobject_cast<QScrollArea*>(p)) {
            outer->ensureWidgetVisible(rows.last());
            return;
        }
    }
}

// The slots follow the table in the constructor. The comment log has no block in this panel and
// gives null, so callers have to check.
EventLogBlock* MappingsPanel::log_block(EventLog log) const {
    switch (log) {
        case EventLog::gift:
            return _logs[0];
        case EventLog::like:
            return _logs[1];
        case EventLog::follow:
            return _logs[2];
        case EventLog::sub:
            return _logs[3];
        case EventLog::share:
            return _logs[4];
        case EventLog::comment:
            break;
    }
    return nullptr;
}

}  // namespace krv::ui
