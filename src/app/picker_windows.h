#pragma once
#include <functional>
#include <string>

namespace krv {

// The picker windows as the panels see them. Each call opens one modal picker window;
// a pick hands the chosen text to on_pick (UI thread) and closes the window, while closing
// the window by its close control calls nothing. The panels decide where the choice goes
// (a selector value, an entry, a display text), so the pickers know no panel.
class PickerWindows {
public:
    using OnPick = std::function<void(const std::string&)>;

    virtual ~PickerWindows() = default;

    // The gift catalogue's display texts; does nothing when the catalogue is empty.
    virtual void open_gift_picker_window(OnPick on_pick) = 0;
    // The names offered by get_action_names (enabled actions in list order).
    virtual void open_action_picker_window(OnPick on_pick) = 0;
    // The 315 key combinations. The new-action form's picker is placed by the window
    // manager (centred false); the edit window's is centred.
    virtual void open_key_picker_window(OnPick on_pick, bool centred) = 0;
    // The paged sound picker over get_sound_files, with "Dinle" previews.
    virtual void open_sound_picker_window_for(OnPick on_pick) = 0;
};

}  // namespace krv
