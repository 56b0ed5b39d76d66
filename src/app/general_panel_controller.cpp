#include "app/general_panel_controller.h"

#include <QLabel>
#include <QVBoxLayout>

#include "ui/event_log_block.h"
#include "ui/layout_clear.h"
#include "ui/widget_helpers.h"

namespace krv {

void GeneralPanelController::build(QWidget* panel) {
    auto* layout = qobject_cast<QVBoxLayout*>(panel->layout());
    // Everything but the trailing stretch is the previous build.
    ui::clear_layout(layout, 1);
    auto* title = ui::make_label(panel, "GENEL", 16, true);
    title->setContentsMargins(0, 14, 0, 6);
    title->setAlignment(Qt::AlignHCenter);
    layout->insertWidget(layout->count() - 1, title);
    _p.chat_reading.build(panel, layout);
    // The comment log closes the general panel.
    auto* comments = new ui::EventLogBlock("ANLIK CHAT YORUM TAKİBİ", 140, panel);
    layout->insertWidget(layout->count() - 1, comments);
    _p.logs.attach(EventLog::comment, comments);
}

}  // namespace krv
