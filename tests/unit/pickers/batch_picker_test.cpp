// The batch-rendered pickers' chains of steps: rows in batches, one step per timer, and
// chains that stop when their token is replaced or their window is gone.
#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "core/batch_picker.h"
#include "platform/keyboard.h"

namespace {

// UI timers run by hand, in the order they were set.
struct StepTimers : krv::UiTimers {
    std::deque<std::function<void()>> due;
    std::vector<int> delays;
    void call_later(int ms, std::function<void()> fn) override {
        delays.push_back(ms);
        due.push_back(std::move(fn));
    }
    bool run_one() {
        if (due.empty()) return false;
        auto fn = std::move(due.front());
        due.pop_front();
        fn();
        return true;
    }
    int run_all() {
        int n = 0;
        while (run_one()) ++n;
        return n;
    }
};

struct RecordingView : krv::BatchPickerView {
    bool open = true;
    std::string text;
    std::vector<std::size_t> rows;
    int clears = 0;
    bool window_open() const override { return open; }
    std::string entry_text() const override { return text; }
    void clear_rows() override {
        rows.clear();
        ++clears;
    }
    void add_row(std::size_t choice) override { rows.push_back(choice); }
};

class BatchPickerTest : public ::testing::Test {
protected:
    krv::PickerTokens tokens;
    StepTimers timers;
    RecordingView view;
    krv::BatchPicker keys{krv::PickerChoices(krv::build_key_combos()), 40, krv::PickerKind::key, tokens, timers, view};

    std::vector<std::string> row_texts() const {
        std::vector<std::string> out;
        for (std::size_t i : view.rows) out.push_back(keys.choices().texts()[i]);
        return out;
    }
};

}  // namespace

TEST_F(BatchPickerTest, FillsTheWholeListFortyRowsPerStep) {
    keys.open();
    ASSERT_TRUE(timers.run_one());  // the first filter run, 1 ms after opening
    EXPECT_TRUE(view.rows.empty());
    std::vector<std::size_t> sizes;
    while (timers.run_one()) sizes.push_back(view.rows.size());
    EXPECT_EQ(sizes, (std::vector<std::size_t>{40, 80, 120, 160, 200, 240, 280, 315}));
    for (std::size_t i = 0; i < view.rows.size(); ++i) ASSERT_EQ(view.rows[i], i);
    for (int ms : timers.delays) EXPECT_EQ(ms, 1);
}

TEST_F(BatchPickerTest, TypingWhileTheListFillsLeavesOnlyTheLatestMatchesOnce) {
    keys.open();
    timers.run_one();
    timers.run_one();  // the first 40 rows of the full list are in
    ASSERT_EQ(view.rows.size(), 40u);
    // Each keystroke runs the filter before the previous chain is done.
    for (const char* typed : {"f", "F1"}) {
        view.text = typed;
        keys.run_filter();
        timers.run_one();
    }
    timers.run_all();  // the stale chains' steps find their token replaced and add nothing
    EXPECT_EQ(row_texts().size(), 20u);
    EXPECT_EQ(row_texts().front(), "f1");
    EXPECT_EQ(row_texts().back(), "win+f12");
    EXPECT_EQ(view.clears, 3);
}

TEST_F(BatchPickerTest, AClosedWindowOrANewerPickerOfTheKindStopsTheChain) {
    keys.open();
    timers.run_one();
    timers.run_one();
    view.open = false;  // the window was closed between two steps
    EXPECT_EQ(timers.run_all(), 1);
    EXPECT_EQ(view.rows.size(), 40u);

    // A second key picker (the edit window's) takes over the shared token.
    RecordingView other_view;
    krv::BatchPicker other{
        krv::PickerChoices(krv::build_key_combos()), 40, krv::PickerKind::key, tokens, timers, other_view};
    view = RecordingView{};
    keys.run_filter();
    timers.run_one();
    other.open();
    timers.run_all();
    EXPECT_EQ(view.rows.size(), 40u);
    EXPECT_EQ(other_view.rows.size(), 315u);

    // A picker gone before its timers fire leaves them harmless.
    {
        RecordingView gone_view;
        krv::BatchPicker gone{krv::PickerChoices({"a"}), 40, krv::PickerKind::action, tokens, timers, gone_view};
        gone.open();
    }
    EXPECT_EQ(timers.run_all(), 1);
}
