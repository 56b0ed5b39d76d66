/*
 * Sends each log's text to its block on screen, or gathers it while a hold is on. append() chooses
 * by the holding flag, and release() drops the flag and passes on what each log gathered as one
 * insertion. Blocks are reached through guarded pointers, so text for a log without a live block
 * is dropped.
 */
#include "ui/event_log_view.h"

#include <utility>

namespace krv::ui {

QString event_log_heading(EventLog log) {
    switch (log) {
        case EventLog::comment:
            return QStringLiteral("ANLIK CHAT YORUM TAKİBİ");
        case EventLog::gift:
            return QStringLiteral("ANLIK CANLI HEDİYELER");
        case EventLog::like:
            return QStringLiteral("ANLIK BEĞENİLER");
        case EventLog::follow:
            return QStringLiteral("ANLIK TAKİPLER");
        case EventLog::sub:
            return QStringLiteral("ANLIK ABONELER");
        case EventLog::share:
            break;
    }
    return QStringLiteral("ANLIK PAYLAŞIMLAR");
}

int event_log_height(EventLog log) {
    return log == EventLog::comment ? 140 : 120;
}

EventLogBlock* make_event_log_block(EventLog log, QWidget* parent) {
    return new EventLogBlock(event_log_heading(log), event_log_height(log), parent);
}

void QtEventLogs::append(EventLog log, const std::string& text) {
    if (_holding) {
        // Each held entry brings its own line feed, as append_lines() expects: "a" then "b" are
        // held as "a\nb\n".
        _held[index(log)] += QString::fromStdString(text) + QLatin1Char('\n');
    } else if (auto* b = block(log)) {
        b->append_line(text);
    }
}

void QtEventLogs::clear(EventLog log) {
    _held[index(log)].clear();  // held lines came before the clear
    if (auto* b = block(log)) b->clear_log();
}

void QtEventLogs::release() {
    _holding = false;
    for (std::size_t i = 0; i < _held.size(); ++i) {
        if (_held[i].isEmpty()) continue;
        // Emptied before the block is checked, so undeliverable lines do not wait for the next
        // release.
        const QString lines = std::exchange(_held[i], QString());
        if (auto* b = _blocks[i].data()) b->append_lines(lines);
    }
}

}  // namespace krv::ui
