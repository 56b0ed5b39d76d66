#pragma once
#include <atomic>
#include <memory>
#include <string>

#include "core/notices.h"
#include "core/ui_timers.h"
#include "state/state_store.h"
#include "triggers/action_state.h"
#include "triggers/action_worker.h"

namespace krv {

inline constexpr int ACTION_TEST_COUNTDOWN_S = 5;
inline constexpr const char* ACTION_TEST_BUTTON_TEXT = "TEST ÇALIŞTIR";
inline constexpr const char* ACTION_TEST_RUNNING_TEXT = "ÇALIŞIYOR...";
inline constexpr const char* ACTION_TEST_DISABLED_NOTICE = "Bu aksiyon devre dışı. Test için önce aktifleştirin.";
inline constexpr const char* ACTION_TEST_OFFLINE_NOTICE = "TEST ÇALIŞMAZ — Aktif internet bağlantısı gereklidir.";
inline constexpr const char* ACTION_TEST_BUSY_NOTICE = "Zaten bir aksiyon testi bekliyor.";
inline constexpr const char* ACTION_TEST_LOST_INTERNET_NOTICE = "TEST İPTAL — İnternet bağlantısı kesildi.";
inline constexpr const char* ACTION_TEST_UNAVAILABLE_MESSAGE = "TEST İPTAL — Aksiyon kullanılamıyor.";
inline constexpr const char* ACTION_TEST_STOPPED_NOTICE = "Aksiyon testi durduruldu.";

// The test and stop buttons of the row that started a test. A panel rebuild destroys them
// while the test goes on, so an implementation ignores calls once its buttons are gone.
class ActionTestButtons {
public:
    virtual ~ActionTestButtons() = default;
    virtual void set_test_button(const std::string& text, bool enabled) = 0;
    virtual void set_stop_enabled(bool enabled) = 0;
};

// Test runs of an action: a visible five-second countdown, then one run through the action
// queue as a test item. One test at a time. Everything runs on the UI thread; the worker
// reads the test fields.
class ActionTests {
public:
    struct Deps {
        ActionTestState& fields;
        const StateStore& state;
        ActionWorker& worker;
        UiTimers& timers;
        Notices& notices;
        const std::atomic<bool>& app_closing;
        const std::atomic<bool>& internet_online;
    };

    explicit ActionTests(Deps deps) : _p(deps) {}

    // The command of "TEST ÇALIŞTIR"; each refusal is a notice.
    void test_action_with_delay(const Json& action, std::shared_ptr<ActionTestButtons> buttons);
    // Stops the test under way; with an action (not null), only when it is the one under test.
    void stop_action_test(const Json& action = Json());
    // Ends a test normally (the worker's completion, or a countdown that gives up). Ignored
    // when the generation or the action no longer match.
    void _finish_action_test(long long generation, const std::string& action_id, const std::string& message = "");

    // The internet was lost. A test still counting down gives up at its next step (with its
    // own notice); one whose run was queued or running is over now: the offline stop cleared
    // the queue and cut its sound, so its completion must not be reported as a success.
    void on_internet_lost();
    // Shut-down: no test is under way any more.
    void on_app_close() { _p.fields._action_test_active = false; }

    bool test_active() const { return _p.fields._action_test_active.load(); }
    std::string action_under_test() const { return _p.fields._action_test_action_id.get(); }

private:
    void _countdown_step(long long generation, int remaining);
    void _reset_buttons();

    Deps _p;
    std::shared_ptr<ActionTestButtons> _buttons;
    std::string _action_name;
    bool _run_queued = false;  // the countdown reached 0 and put the run on the queue
};

}  // namespace krv
