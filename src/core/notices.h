#pragma once
#include <string>

#include "core/ui_timers.h"

namespace krv {

// The dashboard's notice line as the core sees it.
class NoticeView {
public:
    virtual ~NoticeView() = default;
    virtual void show_notice(const std::string& text, const std::string& colour) = 0;
};

inline constexpr const char* NOTICE_COLOUR = "#9aa0a6";
inline constexpr const char* PERSISTENT_NOTICE_COLOUR = "#ff6b6b";
inline constexpr int NOTICE_CLEAR_MS = 4000;

// Short notices that clear themselves after 4 s unless a newer one came in, and
// persistent ones that stay. UI thread only.
class Notices {
public:
    explicit Notices(UiTimers& timers) : _timers(timers) {}

    // The notice line appears with the dashboard and goes with it; null while absent.
    void attach(NoticeView* view) { _view = view; }
    NoticeView* view() const { return _view; }

    void notify(const std::string& text);
    void set_persistent_notice(const std::string& text, const std::string& colour = PERSISTENT_NOTICE_COLOUR);
    long long generation() const { return _notice_generation; }

private:
    UiTimers& _timers;
    NoticeView* _view = nullptr;
    long long _notice_generation = 0;
};

}  // namespace krv
