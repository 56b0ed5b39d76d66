#pragma once
// The event logs as lines in a list, for tests of the parts that write them.
#include <string>
#include <vector>

#include "core/event_logs.h"

namespace krv::testing {

struct LogLine {
    EventLog log;
    std::string text;
    bool operator==(const LogLine&) const = default;
};

class RecordingLogs final : public EventLogs {
public:
    void append(EventLog log, const std::string& text) override { lines.push_back({log, text}); }
    void clear(EventLog log) override { cleared.push_back(log); }
    std::vector<std::string> texts(EventLog log) const {
        std::vector<std::string> out;
        for (const auto& l : lines)
            if (l.log == log) out.push_back(l.text);
        return out;
    }
    std::vector<LogLine> lines;
    std::vector<EventLog> cleared;
};

}  // namespace krv::testing
