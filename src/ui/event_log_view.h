#pragma once
#include <QPointer>
#include <QString>
#include <array>

#include "core/event_logs.h"
#include "ui/event_log_block.h"

namespace krv::ui {

// Heading and box height of each of the six logs.
QString event_log_heading(EventLog log);
int event_log_height(EventLog log);
// A new, empty block for the log, for its panel to place.
EventLogBlock* make_event_log_block(EventLog log, QWidget* parent);

// The core's view of the six logs over the blocks the panels built. A block that was
// never attached, or that was destroyed with its panel, swallows appends and clears.
class QtEventLogs final : public EventLogs {
public:
    void attach(EventLog log, EventLogBlock* block) { _blocks[index(log)] = block; }
    EventLogBlock* block(EventLog log) const { return _blocks[index(log)].data(); }

    void append(EventLog log, const std::string& text) override;
    void clear(EventLog log) override;

    // Lines appended between hold() and release() reach each box in one insertion at
    // release(): a pass of the UI task queue may carry hundreds of lines, and laying out and
    // scrolling a box once per line stalled the window under a busy room.
    void hold() { _holding = true; }
    void release();

private:
    static std::size_t index(EventLog log) { return static_cast<std::size_t>(log); }
    std::array<QPointer<EventLogBlock>, 6> _blocks;
    std::array<QString, 6> _held;
    bool _holding = false;
};

}  // namespace krv::ui
