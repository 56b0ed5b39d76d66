/*
 * Filters a picker's choices by typed text and works out which rows to show, in batches or in
 * pages. Typed text and choices go through the same lower-casing, so a plain substring search
 * ignores case. A search rebuilds the filtered list from all names and goes back to the first
 * page; render then works out the page's range in that list.
 */
#include "core/picker_filter.h"

#include <algorithm>

#include "core/text_fold.h"
#include "core/unicode_lower.h"

namespace krv {

std::string picker_filter_text(std::string_view entry_text) {
    return unicode_lower(trim(entry_text));
}

PickerChoices::PickerChoices(std::vector<std::string> texts) : _texts(std::move(texts)) {
    _lowered.reserve(_texts.size());
    for (const auto& t : _texts) _lowered.push_back(unicode_lower(t));
}

std::vector<std::size_t> PickerChoices::matching(std::string_view filter_text) const {
    std::vector<std::size_t> out;
    out.reserve(filter_text.empty() ? _texts.size() : 16);
    for (std::size_t i = 0; i < _lowered.size(); ++i) {
        if (filter_text.empty() || _lowered[i].find(filter_text) != std::string::npos) out.push_back(i);
    }
    return out;
}

std::string PickerTokens::fresh(PickerKind kind) {
    auto& slot = _current[static_cast<std::size_t>(kind)];
    // One counter serves every kind, so tokens differ across kinds too; storing the new one makes
    // that kind's earlier token stale.
    slot = std::to_string(++_issued);
    return slot;
}

bool PickerTokens::is_current(PickerKind kind, const std::string& token) const {
    return !token.empty() && _current[static_cast<std::size_t>(kind)] == token;
}

BatchStep batch_step(std::size_t start, std::size_t total, std::size_t batch_size) {
    BatchStep step;
    step.begin = std::min(start, total);
    // A batch size of 0 counts as 1, so a chain of steps still ends.
    step.end = std::min(total, step.begin + std::max<std::size_t>(batch_size, 1));
    step.more = step.end < total;
    return step;
}

PageView page_view(std::size_t total, long long page_index, std::size_t page_size) {
    PageView v;
    page_size = std::max<std::size_t>(page_size, 1);
    // Rounds up: 81 rows at 40 a page give (81 + 39) / 40 = 3 pages, the last showing [80, 81).
    v.page_count = std::max<std::size_t>(1, (total + page_size - 1) / page_size);
    v.page_index = std::clamp<long long>(page_index, 0, static_cast<long long>(v.page_count) - 1);
    v.begin = std::min(total, static_cast<std::size_t>(v.page_index) * page_size);
    v.end = std::min(total, v.begin + page_size);
    return v;
}

std::string sound_counter_text(std::size_t total, const PageView& page) {
    return "Toplam: " + std::to_string(total) + "  |  Sayfa: " + std::to_string(page.page_index + 1) + "/" +
           std::to_string(page.page_count);
}

SoundPages::SoundPages(std::vector<std::string> names) : _all(std::move(names)), _current(_all.texts()) {}

void SoundPages::search(std::string_view entry_text) {
    _current.clear();
    for (std::size_t i : _all.matching(picker_filter_text(entry_text))) _current.push_back(_all.texts()[i]);
    _page_index = 0;
}

PageView SoundPages::render() {
    PageView v = page_view(_current.size(), _page_index);
    // Kept clamped so that presses past the last page don't pile up: a single previous() then
    // leaves it.
    _page_index = v.page_index;
    return v;
}

}  // namespace krv
