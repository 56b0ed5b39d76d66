/*
 * Fills a picker's rows in a chain of short timer steps. Opening or refiltering takes a fresh
 * token, and each step carries the token of the run that queued it. A step whose token is no
 * longer current adds nothing and queues nothing, so an older chain ends by itself.
 */
#include "core/batch_picker.h"

namespace krv {

BatchPicker::BatchPicker(PickerChoices choices, std::size_t batch_size, PickerKind kind, PickerTokens& tokens,
                         UiTimers& timers, BatchPickerView& view)
    : _choices(std::move(choices)),
      _batch_size(batch_size),
      _kind(kind),
      _tokens(tokens),
      _timers(timers),
      _view(view) {}

void BatchPicker::_later(std::function<void()> fn) {
    // The callback holds only a weak reference to _life, so it can outlive the picker and then
    // skips fn, whose captured `this` would dangle.
    _timers.call_later(BATCH_STEP_DELAY_MS, [life = std::weak_ptr<int>(_life), fn = std::move(fn)] {
        if (!life.expired()) fn();
    });
}

void BatchPicker::open() {
    _tokens.fresh(_kind);
    _later([this] { run_filter(); });
}

void BatchPicker::run_filter() {
    if (!_view.window_open()) return;
    // Shared by the steps of the chain, so the match list is not copied for each batch.
    auto matches =
        std::make_shared<const std::vector<std::size_t>>(_choices.matching(picker_filter_text(_view.entry_text())));
    std::string token = _tokens.fresh(_kind);
    _view.clear_rows();
    _later([this, token, matches] { _step(token, matches, 0); });
}

void BatchPicker::_step(const std::string& token, const std::shared_ptr<const std::vector<std::size_t>>& matches,
                        std::size_t start) {
    if (!_tokens.is_current(_kind, token) || !_view.window_open()) return;
    const BatchStep step = batch_step(start, matches->size(), _batch_size);
    for (std::size_t i = step.begin; i < step.end; ++i) _view.add_row((*matches)[i]);
    if (step.more) _later([this, token, matches, next = step.end] { _step(token, matches, next); });
}

}  // namespace krv
