#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "core/picker_filter.h"
#include "core/ui_timers.h"

namespace krv {

// The window a batch-rendered picker fills, as its logic sees it.
class BatchPickerView {
public:
    virtual ~BatchPickerView() = default;
    virtual bool window_open() const = 0;
    virtual std::string entry_text() const = 0;
    virtual void clear_rows() = 0;
    // Adds the row of the choice at that position of the picker's choices.
    virtual void add_row(std::size_t choice) = 0;
};

inline constexpr int BATCH_STEP_DELAY_MS = 1;

// One opening of a batch-rendered picker: each filter run replaces the rows, and the
// matching choices are added `batch_size` at a time, one step per UI-loop turn, so the
// window stays responsive while a long list fills. UI thread only.
class BatchPicker {
public:
    BatchPicker(PickerChoices choices, std::size_t batch_size, PickerKind kind, PickerTokens& tokens, UiTimers& timers,
                BatchPickerView& view);

    const PickerChoices& choices() const { return _choices; }
    // Stores a fresh token of its kind and runs the filter 1 ms later.
    void open();
    // Matches the entry's text, stores a fresh token, empties the list and starts the chain.
    void run_filter();

private:
    void _step(const std::string& token, const std::shared_ptr<const std::vector<std::size_t>>& matches,
               std::size_t start);
    // Runs fn later unless this object is gone by then.
    void _later(std::function<void()> fn);

    PickerChoices _choices;
    std::size_t _batch_size;
    PickerKind _kind;
    PickerTokens& _tokens;
    UiTimers& _timers;
    BatchPickerView& _view;
    std::shared_ptr<int> _life = std::make_shared<int>(0);
};

}  // namespace krv
