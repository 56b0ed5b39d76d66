#pragma once
#include "app/picker_windows.h"

namespace krv {

// Opens no window; stands in where no picker windows are wired in yet.
class NoPickerWindows final : public PickerWindows {
public:
    void open_gift_picker_window(OnPick) override {}
    void open_action_picker_window(OnPick) override {}
    void open_key_picker_window(OnPick, bool) override {}
    void open_sound_picker_window_for(OnPick) override {}
};

}  // namespace krv
