#pragma once
// The notice line as a recorder, and a harness with the manual clock, timers and UI task queue that drive the
// notices under test.
#include <sstream>
#include <string>
#include <vector>

#include "core/notices.h"
#include "core/scheduler.h"
#include "core/ui_task_queue.h"
#include "core/ui_timers.h"

namespace krv::testing {

// What the line shows now (empty once cleared), and every text it showed, in order.
struct RecordingNoticeLine : NoticeView {
    std::string text, colour;
    std::vector<std::string> shown, colours;
    void show_notice(const std::string& t, const std::string& c) override {
        text = t;
        colour = c;
        if (t.empty()) return;
        shown.push_back(t);
        colours.push_back(c);
    }
};

struct NoticeHarness {
    ManualClock clock;
    ManualScheduler scheduler{clock};
    std::ostringstream diag;
    UiTaskQueue queue{diag};
    SchedulerUiTimers timers{scheduler, queue};
    Notices notices{timers};
    RecordingNoticeLine line;

    // Lets `s` seconds pass, then runs what the timers posted.
    void advance(double s) {
        scheduler.advance(s);
        queue.drain_pass();
    }
};

}  // namespace krv::testing
