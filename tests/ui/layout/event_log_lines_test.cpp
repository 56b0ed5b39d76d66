// Each of the dashboard's six logs, filled a line at a time, shows its first line while all
// lines fit and, once they no longer do, ends at its last line with no blank line below it.
#include <QPlainTextEdit>
#include <QTextBlock>

#include "ui/event_log_view.h"
#include "ui/layout/screen_rig.h"

namespace {

class EventLogLinesTest : public ScreenTest {};

// Where entry `n` (one line) lies in the box's viewport.
QRect entry_rect(QPlainTextEdit* box, int n) {
    return box->cursorRect(QTextCursor(box->document()->findBlockByNumber(n)));
}

TEST_F(EventLogLinesTest, EveryLogShowsItsFirstLineWhileItFitsAndNoBlankLineAfterItsLast) {
    auto launcher = show_dashboard(1280, 780);
    auto* logs = static_cast<krv::ui::QtEventLogs*>(&launcher->event_logs());
    for (const krv::EventLog log : {krv::EventLog::comment, krv::EventLog::gift, krv::EventLog::like,
                                    krv::EventLog::follow, krv::EventLog::sub, krv::EventLog::share}) {
        QPlainTextEdit* box = logs->block(log)->text_box();
        const int height = box->viewport()->height();
        for (int n = 1; n <= 14; ++n) {
            launcher->event_logs().append(log, n == 1 ? "kerem: Galaxy x3" : "ali: Rose x" + std::to_string(n));
            settle(20);
            const QRect first = entry_rect(box, 0);
            const QRect last = entry_rect(box, n - 1);
            const std::string where =
                krv::ui::event_log_heading(log).toStdString() + " with " + std::to_string(n) + " lines";
            EXPECT_TRUE(last.top() >= 0 && last.bottom() < height) << where << ": the last line is out of sight";
            // A line scrolled away above while a whole line's room stays blank below the last.
            if (first.top() < 0) {
                EXPECT_LT(height - 1 - last.bottom(), last.height()) << where << ": the first line is hidden";
            }
        }
    }
}

}  // namespace
