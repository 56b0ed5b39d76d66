/*
 * Builds the dashboard screen and shares its width among three panels. The constructor creates the
 * sidebar and the main area, and _panel makes the three panel frames, whose content widgets are
 * left in public members for others to fill. Clicks on the connect and logout buttons go out
 * through the given commands, while status, notice and button texts come in through the setters.
 * PanelFrame lets the mappings panel recompute the width it asks for when the row around it
 * changes.
 */
#include "ui/dashboard.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "ui/accessible_names.h"
#include "ui/fitting_scroll_area.h"
#include "ui/keyboard.h"
#include "ui/theme.h"
#include "ui/widget_helpers.h"
#include "ui/wrapping_button.h"

namespace krv::ui {

// An empty `hover` falls back to the normal colour, so the button does not change under the mouse.
// With a height of 0 neither a minimum height nor padding is written, and a minimum set on the
// widget itself stays in charge, as with conn_btn and its 32 px.
QString button_style(const QString& colour, const QString& hover, int height) {
    QString s = QString(
                    "QPushButton { background: %1; color: white; border-radius: 6px; }"
                    "QPushButton:hover { background: %2; }"
                    "QPushButton:disabled { background: %1; color: #bdbdbd; }")
                    .arg(colour, hover.isEmpty() ? colour : hover);
    // The height is a floor: a text that wraps in a narrow panel takes the lines it needs.
    if (height > 0) s += QString("QPushButton { min-height: %1px; padding: 0 12px; }").arg(height);
    return s;
}

// `text` must be UTF-8, and `parent` owns the returned button.
QPushButton* styled_button(QWidget* parent, const char* text, int height, const QString& colour, const QString& hover) {
    auto* b = new WrappingButton(QString::fromUtf8(text), parent);
    b->setStyleSheet(button_style(colour, hover, height));
    return b;
}

Dashboard::Dashboard(QWidget* parent, const std::string& tiktok_username, const std::string& masked_email,
                     DashboardCommands commands)
    : QWidget(parent), _commands(std::move(commands)) {
    setObjectName("dashboard");
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    sidebar = new QFrame(this);
    sidebar->setObjectName("sidebar");
    sidebar->setFixedWidth(300);
    sidebar->setStyleSheet(QString("#sidebar { background: %1; }").arg(colour::SURFACE));
    main = new QFrame(this);
    main->setObjectName("main");
    main->setStyleSheet("#main { background: #0b0b0b; }");
    root->addWidget(sidebar);
    root->addWidget(main, 1);

    // Sidebar, top to bottom.
    auto* side = new QVBoxLayout(sidebar);
    side->setContentsMargins(0, 0, 0, 0);
    side->setSpacing(0);
    place(side, make_label(sidebar, "YÖNETİM", 18, true), 0, 20, 10, Qt::AlignHCenter);

    u_entry = new QLineEdit(sidebar);
    u_entry->setObjectName("u_entry");
    u_entry->setPlaceholderText("@kullaniciadi");
    u_entry->setAccessibleName(access::USER_NAME);
    u_entry->setMinimumHeight(30);
    u_entry->setText(QString::fromStdString(tiktok_username).trimmed());
    place(side, u_entry, 20, 6, 6);

    status_lbl = make_label(sidebar, "DURUM: BEKLENİYOR", 10, false, "orange");
    status_lbl->setObjectName("status_lbl");
    place(side, status_lbl, 0, 4, 0, Qt::AlignHCenter);

    conn_btn = new QPushButton("BAĞLAN", sidebar);
    conn_btn->setObjectName("conn_btn");
    conn_btn->setMinimumHeight(32);
    // Besides styling the button this stores the first pair of colours, which later calls with
    // empty colours fall back on. It needs conn_btn to exist already.
    set_connect_button("BAĞLAN", "#1f7a1f", "#249324", true);
    connect(conn_btn, &QPushButton::clicked, this, [this] {
        if (_commands.start_connection) _commands.start_connection();
    });
    place(side, conn_btn, 20, 10, 10);

    auto* warning = new QFrame(sidebar);
    warning->setObjectName("warning_box");
    warning->setStyleSheet("#warning_box { background: #241b12; border: 1px solid #6b4b1f; border-radius: 9px; }");
    auto* wl = new QVBoxLayout(warning);
    wl->setContentsMargins(9, 7, 9, 4);
    wl->setSpacing(2);
    wl->addWidget(make_label(warning, "ÖNEMLİ UYARI", 9, true, "#ffb454"));
    auto* warn_text =
        make_label(warning,
                   "KRV VANTRO PC, TikTok API sunucusundan anlık veri çeker. Verilerin gecikmesi veya hiç "
                   "gelmemesi TikTok sunucusundan kaynaklanabilir.",
                   8, false, "#d8c7ad");
    warn_text->setWordWrap(true);
    warn_text->setMaximumWidth(248);
    wl->addWidget(warn_text);
    place(side, warning, 15, 0, 8);

    // Takes up the spare height, which keeps the notice, the account and the logout button at the
    // bottom of the sidebar.
    side->addStretch(1);

    note_lbl = make_label(sidebar, "", 10, false, NOTICE_COLOUR);
    note_lbl->setObjectName("note_lbl");
    note_lbl->setWordWrap(true);
    note_lbl->setMaximumWidth(250);
    place(side, note_lbl, 16, 0, 8);

    mail_lbl = make_label(sidebar, QString::fromStdString(masked_email), 11, false, "gray");
    mail_lbl->setObjectName("mail_lbl");
    place(side, mail_lbl, 0, 4, 4, Qt::AlignHCenter);

    logout_btn = new QPushButton("OTURUMU KAPAT", sidebar);
    logout_btn->setObjectName("logout_btn");
    logout_btn->setStyleSheet(button_style("#333", "#444", 34));
    connect(logout_btn, &QPushButton::clicked, this, [this] {
        if (_commands.logout) _commands.logout();
    });
    place(side, logout_btn, 20, 0, 14);

    // Main area: header and the three panels.
    auto* area = new QVBoxLayout(main);
    area->setContentsMargins(0, 0, 0, 0);
    area->setSpacing(0);
    auto* header = make_label(main, "Genel / Aksiyon / Olay Tetikleme", 20, true);
    place(area, header, 20, 16, 8);
    auto* content = new QWidget(main);
    content->setObjectName("content_frame");
    auto* panels = new QHBoxLayout(content);
    panels->setContentsMargins(20, 10, 20, 10);
    panels->setSpacing(10);
    area->addWidget(content, 1);

    QWidget* general_content = nullptr;
    QWidget* mappings_content = nullptr;
    QWidget* actions_content = nullptr;
    // Each panel gets at least what its content needs while the window allows; the mappings
    // panel asks for up to 520 px and gives way first as the window narrows.
    panels->addWidget(_panel(content, true, &general_content, 0), 1);
    // A panel without scrolling hands back its own frame as the content, so actions_content is the
    // same widget as actions_frame. For the two scrolling panels the content is an inner widget
    // instead.
    actions_frame = _panel(content, false, &actions_content, 0);
    panels->addWidget(actions_frame, 1);
    mappings_scroll = _panel(content, true, &mappings_content, MAPPINGS_REQUESTED_WIDTH);
    mappings_scroll->setObjectName("mappings_scroll");
    // Replaces the Expanding width policy set by _panel. Together with stretch 0 this holds the
    // panel at its size hint, while the two panels with stretch 1 share the rest of the row.
    mappings_scroll->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    panels->addWidget(mappings_scroll, 0);
    general_frame = general_content;
    mappings_frame = mappings_content;
    general_frame->setObjectName("general_frame");
    actions_frame->setObjectName("actions_frame");
    mappings_frame->setObjectName("mappings_frame");
}

namespace {

// A panel frame that asks for what its content asks for or, given a requested width, for what
// the row leaves it once the other panels have what they ask for, between what its content
// needs and that width: its content gives way before the other panels are squeezed.
class PanelFrame final : public QFrame {
public:
    // Only a frame with a requested width watches its parent, which must then be the widget whose
    // layout holds the panels.
    PanelFrame(QWidget* parent, int requested_width) : QFrame(parent), _width(requested_width) {
        if (_width > 0) parent->installEventFilter(this);
    }
    // Only the width is negotiated; the height is the natural one in both cases.
    QSize sizeHint() const override {
        const QSize natural = QFrame::sizeHint();
        return {_width > 0 ? _giving_width() : natural.width(), natural.height()};
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The row's width or another panel's needs changed: ask anew, once per change (asking
        // anew requests another layout pass of the row).
        if (watched == parentWidget() && (event->type() == QEvent::Resize || event->type() == QEvent::LayoutRequest)) {
            const int width = _giving_width();
            if (width != _asked) {
                _asked = width;
                updateGeometry();
            }
        }
        return QFrame::eventFilter(watched, event);
    }

private:
    // Takes the margins, the gaps and the other panels' hints off the row's width. In a row of
    // 1300 with margins of 20 on both sides, two gaps of 10 and neighbours asking for 400 and 350,
    // 490 remain. If the content needs 300 and 520 were requested, the answer is 490; a row of
    // 1000 leaves 190 and gives 300, and a row of 1400 leaves 590 and gives 520.
    int _giving_width() const {
        const int needed = minimumSizeHint().width();
        const QLayout* row = parentWidget()->layout();
        if (!row) return std::max(_width, needed);
        const QMargins margins = row->contentsMargins();
        int room = parentWidget()->width() - margins.left() - margins.right();
        for (int i = 0; i < row->count(); ++i) {
            // This frame has to be left out, because its own sizeHint calls this method and would
            // recurse without end. For the same reason only one panel in a row may have a
            // requested width: two would keep asking each other for their hints.
            const QWidget* panel = row->itemAt(i)->widget();
            if (i > 0) room -= row->spacing();
            if (panel && panel != this && !panel->isHidden()) room -= panel->sizeHint().width();
        }
        // The upper bound is raised to `needed` when the content needs more than the requested
        // width, since std::clamp requires the lower bound not to exceed the upper.
        return std::clamp(room, needed, std::max(_width, needed));
    }

    int _width;
    // The width last asked for. No real width is -1, so the first event from the row always leads
    // to a request.
    int _asked = -1;
};

}  // namespace

// Returns the outer frame, which belongs in the row, and sets `content` to the widget to fill.
// Either way the content has a QVBoxLayout that begins with a single stretch item: widgets
// inserted ahead of it stay at the top, while those added after it are pushed to the bottom.
QFrame* Dashboard::_panel(QWidget* parent, bool scrollable, QWidget** content, int requested_width) {
    auto* frame = new PanelFrame(parent, requested_width);
    frame->setProperty("role", "panel");
    frame->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    auto* layout = new QVBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    if (!scrollable) {
        layout->addStretch(1);
        *content = frame;
        return frame;
    }
    auto* scroll = new FittingScrollArea(frame);
    auto* inner = new QWidget(scroll);
    // By name: a bare rule would strip every button inside the panel of its colour too.
    inner->setObjectName("panelContent");
    inner->setStyleSheet("#panelContent { background: transparent; }");
    auto* v = new QVBoxLayout(inner);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    v->addStretch(1);
    // The scroll area takes ownership of `inner` here, after its layout has been set, so that it
    // can size the widget by that layout.
    scroll->setWidget(inner);
    scroll->viewport()->setAutoFillBackground(false);
    layout->addWidget(scroll);
    *content = inner;
    return frame;
}

// Qt passes a Tab press from the focused control up through its parents, so this one override
// serves the controls of the whole screen. The chain must be put in order before the base class
// uses it to pick the next control.
bool Dashboard::focusNextPrevChild(bool next) {
    // The panels are rebuilt after every change, and a rebuilt panel's controls would come
    // last in the chain.
    order_tab_chain(this);
    return QWidget::focusNextPrevChild(next);
}

// Replaces both the text and the colour of the previous notice; an empty text leaves the line
// blank.
void Dashboard::show_notice(const std::string& text, const std::string& colour) {
    note_lbl->setText(QString::fromStdString(text));
    note_lbl->setStyleSheet(QString("color: %1; background: transparent;").arg(QString::fromStdString(colour)));
}

void Dashboard::set_status(const QString& text, const QString& colour) {
    status_lbl->setText(text);
    status_lbl->setStyleSheet(QString("color: %1; background: transparent;").arg(colour));
}

// Empty colours mean no change: after the constructor's call, passing two empty strings keeps
// #1f7a1f and #249324. Text and enabled state have no such fallback and are always taken from the
// call.
void Dashboard::set_connect_button(const QString& text, const QString& colour, const QString& hover, bool enabled) {
    conn_btn->setText(text);
    if (!colour.isEmpty()) _button_colour = colour;
    if (!hover.isEmpty()) _button_hover = hover;
    conn_btn->setStyleSheet(button_style(_button_colour, _button_hover));
    conn_btn->setEnabled(enabled);
}

}  // namespace krv::ui
