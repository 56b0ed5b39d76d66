/*
 * Shows a searchable, paged list of sound names with buttons to pick or preview each one. The
 * window neither searches nor pages by itself: typing and the page buttons only call the handlers,
 * and the owner answers by calling show_page() with the names to display. Row widgets are pooled
 * and reused between pages, so a row stands for a position on the page, not for a particular
 * sound. The names last passed to show_page() decide what a row's buttons and the keyboard act on.
 */
#include "ui/sound_picker_window.h"

#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "ui/accessible_names.h"
#include "ui/keyboard.h"
#include "ui/theme.h"
#include "ui/widget_helpers.h"

namespace krv::ui {

namespace {

constexpr const char* SOUND_PICKER_STYLE = R"(
QFrame#sound_row { background: #1a1a1a; border-radius: 8px; }
QWidget#sound_rows { background: transparent; }
QPushButton#sound_stop { background: #444444; padding: 0; }
QPushButton#sound_stop:hover { background: #555555; }
)";

// Runs a handler from a click; a failure stays inside the picker.
void guarded(const std::function<void()>& fn) {
    try {
        // An empty handler is skipped, so the owner may leave out those it does not need.
        if (fn) fn();
    } catch (...) {
    }
}

QPushButton* fixed_button(const QString& text, const char* name, int width, QWidget* parent) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    b->setFixedWidth(width);
    return b;
}

}  // namespace

SoundPickerWindow::SoundPickerWindow(QWidget* parent, Handlers handlers)
    : QWidget(parent, Qt::Window), _h(std::move(handlers)) {
    setObjectName("sound_picker");
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::ApplicationModal);
    setWindowTitle(QStringLiteral("Ses Dosyası Seç"));
    setStyleSheet(SOUND_PICKER_STYLE);
    resize(760, 680);
    setMinimumSize(650, 600);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* heading = make_label(this, QStringLiteral("Ses Dosyası Seç"), 16, true);
    heading->setAlignment(Qt::AlignHCenter);
    place(column, heading, 0, 12, 8);

    _entry = new QLineEdit(this);
    _entry->setObjectName("sound_search");
    _entry->setPlaceholderText(QStringLiteral("Ara (dosya adı)"));
    _entry->setAccessibleName(access::SEARCH);
    place(column, _entry, 14, 0, 8);
    connect(_entry, &QLineEdit::textChanged, this, [this] { guarded(_h.search_changed); });

    _list = new QScrollArea(this);
    _list->setObjectName("sound_list");
    // Lets the row container follow the width of the scroll area; with the horizontal bar off, a
    // wider container would have its right-hand buttons cut off.
    _list->setWidgetResizable(true);
    _list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    _list->setFrameShape(QFrame::NoFrame);
    column->addWidget(with_margins(_list, 14, 0, 10), 1);
    _rows = new QWidget();
    _rows->setObjectName("sound_rows");
    _rows_layout = new QVBoxLayout(_rows);
    // Rows sit 6 px above and below each: 6 px at the ends, 12 px between two rows.
    _rows_layout->setContentsMargins(0, 6, 0, 6);
    _rows_layout->setSpacing(12);
    // Takes up the spare height so that a short page stays at the top; _make_row() inserts new
    // rows in front of it.
    _rows_layout->addStretch(1);
    _list->setWidget(_rows);

    auto* info = new QWidget(this);
    auto* info_layout = new QHBoxLayout(info);
    info_layout->setContentsMargins(14, 0, 14, 10);
    _count = make_label(info, QString(), 10, false, colour::SECONDARY_TEXT);
    _count->setObjectName("sound_count_lbl");
    auto* stop = fixed_button(QStringLiteral("Sesi Durdur"), "sound_stop", 110, info);
    stop->setFixedHeight(28);
    connect(stop, &QPushButton::clicked, this, [this] { guarded(_h.stop_preview); });
    info_layout->addWidget(_count, 1);
    info_layout->addWidget(stop);
    column->addWidget(info);

    auto* pages = new QWidget(this);
    auto* pages_layout = new QHBoxLayout(pages);
    pages_layout->setContentsMargins(14, 0, 14, 12);
    auto* prev = fixed_button(QStringLiteral("Önceki"), "sound_prev", 100, pages);
    auto* next = fixed_button(QStringLiteral("Sonraki"), "sound_next", 100, pages);
    connect(prev, &QPushButton::clicked, this, [this] { guarded(_h.previous); });
    connect(next, &QPushButton::clicked, this, [this] { guarded(_h.next); });
    pages_layout->addWidget(prev);
    pages_layout->addStretch(1);
    pages_layout->addWidget(next);
    column->addWidget(pages);
}

// Fills the list with one page. The pool grows to the longest page seen and does not shrink: after
// pages of 20 and 7 names it still has 20 rows, of which the first 7 are shown and the other 13
// hidden. An empty list hides all rows.
void SoundPickerWindow::show_page(const QString& counter, const std::vector<std::string>& names) {
    // Stored before the rows are touched, because the click handlers and keyPressEvent() look
    // names up here by row position.
    _names = names;
    const std::size_t pooled = _pool.size();
    while (_pool.size() < _names.size()) _pool.push_back(_make_row(_pool.size()));
    // New rows joined the chain after the page buttons; Tab reaches them in their place.
    if (_pool.size() > pooled) order_tab_chain(this);
    for (std::size_t i = 0; i < _pool.size(); ++i) {
        if (i < _names.size()) {
            const QString text = QString::fromStdString(_names[i]);
            _pool[i].name->setText(text);
            _pool[i].name->setToolTip(text);
        }
        // Surplus rows are hidden, not deleted. They keep their old text, which does no harm since
        // the next page that needs them sets it again.
        _pool[i].frame->setVisible(i < _names.size());
    }
    // The scroll position would otherwise carry over from the previous page, and the new one could
    // open part-way down.
    _list->verticalScrollBar()->setValue(0);
    _count->setText(counter);
}

// Builds one pooled row and connects its buttons. The index is captured for good, so it must be
// the position the row will have in _pool; show_page() ensures this by passing the pool's size
// just before appending.
SoundPickerWindow::Row SoundPickerWindow::_make_row(std::size_t index) {
    auto* row = new QFrame(_rows);
    row->setObjectName("sound_row");
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(10, 8, 8, 8);
    layout->setSpacing(8);
    auto* label = new QLabel(row);
    label->setObjectName("sound_name");
    // A long name is cut at the row's edge rather than widening the window.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    auto* pick = fixed_button(QStringLiteral("Seç"), "sound_pick", 80, row);
    auto* listen = fixed_button(QStringLiteral("Dinle"), "sound_listen", 90, row);
    // The row's name is read at the click: the row shows another name on another page.
    connect(pick, &QPushButton::clicked, this, [this, index] {
        if (index < _names.size()) {
            // Copied because the handler may lead back to show_page(), which overwrites _names
            // while the call is still running.
            const std::string name = _names[index];
            // The lambda itself is not empty, so guarded() does call it; if the pick handler is
            // unset, std::function throws and guarded() swallows that, leaving the click without
            // effect.
            guarded([&] { _h.pick(name); });
        }
    });
    connect(listen, &QPushButton::clicked, this, [this, index] {
        if (index < _names.size()) {
            const std::string name = _names[index];
            guarded([&] { _h.listen(name); });
        }
    });
    layout->addWidget(label, 1);
    layout->addWidget(pick);
    layout->addWidget(listen);
    _rows_layout->insertWidget(_rows_layout->count() - 1, row);
    // The row is owned by its parent widget; the pool keeps plain pointers to the parts that
    // change or are used later.
    return {row, label, pick};
}

void SoundPickerWindow::keyPressEvent(QKeyEvent* event) {
    // The first row's pick button is offered as the default choice. Names being present means
    // show_page() has made at least one row, so front() is valid; an empty page passes null, as
    // the first pooled row may be hidden and out of date.
    if (!picker_key(this, event, _names.empty() ? nullptr : _pool.front().pick)) QWidget::keyPressEvent(event);
}

void SoundPickerWindow::closeEvent(QCloseEvent* event) {
    if (!_closed) {
        // Set before the handler runs, so a close_step that closes the window again does not start
        // itself a second time.
        _closed = true;
        guarded(_h.close_step);
    }
    // Reached even if close_step throws, because guarded() catches it; a failing handler cannot
    // keep the window open.
    event->accept();
}

}  // namespace krv::ui
