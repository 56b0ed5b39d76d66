#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace krv {

// What a picker filters with: the search entry's text, trimmed at both ends, lower-cased.
std::string picker_filter_text(std::string_view entry_text);

// The choices of one picker with their lower-cased forms, worked out once per opening so
// that each keystroke only searches.
class PickerChoices {
public:
    explicit PickerChoices(std::vector<std::string> texts);

    const std::vector<std::string>& texts() const { return _texts; }
    std::size_t size() const { return _texts.size(); }
    // Positions of the choices whose lower-cased text contains filter_text, in source
    // order; every position for the empty filter.
    std::vector<std::size_t> matching(std::string_view filter_text) const;

private:
    std::vector<std::string> _texts;
    std::vector<std::string> _lowered;
};

// The render tokens of the batch-rendered pickers, one per kind (both key pickers share one).
// A chain of batch steps keeps adding rows only while the token it started with is current.
enum class PickerKind { action, gift, key };

class PickerTokens {
public:
    // Stores and returns a token that differs from every earlier one of that kind.
    std::string fresh(PickerKind kind);
    bool is_current(PickerKind kind, const std::string& token) const;
    const std::string& current(PickerKind kind) const { return _current[static_cast<std::size_t>(kind)]; }

private:
    std::array<std::string, 3> _current;
    std::uint64_t _issued = 0;
};

// One batch step: the positions [begin, end) to add, and whether a next step follows.
struct BatchStep {
    std::size_t begin = 0;
    std::size_t end = 0;
    bool more = false;
};
BatchStep batch_step(std::size_t start, std::size_t total, std::size_t batch_size);

// The paged picker's page: index clamped into range, page count at least 1, and the
// positions [begin, end) of the rows it shows.
inline constexpr std::size_t SOUND_PAGE_SIZE = 40;

struct PageView {
    long long page_index = 0;
    std::size_t page_count = 1;
    std::size_t begin = 0;
    std::size_t end = 0;
};
PageView page_view(std::size_t total, long long page_index, std::size_t page_size = SOUND_PAGE_SIZE);

// "Toplam: {total}  |  Sayfa: {page}/{pages}" with a 1-based page number.
std::string sound_counter_text(std::size_t total, const PageView& page);

// The paged picker's state: the current filtered list and page index.
class SoundPages {
public:
    explicit SoundPages(std::vector<std::string> names);

    // The list becomes the names matching the entry's filter text; back to the first page.
    void search(std::string_view entry_text);
    void previous() { --_page_index; }
    void next() { ++_page_index; }
    // Clamps the page index into range (and keeps it clamped) and returns the page.
    PageView render();
    const std::vector<std::string>& current() const { return _current; }

private:
    PickerChoices _all;
    std::vector<std::string> _current;
    long long _page_index = 0;
};

}  // namespace krv
