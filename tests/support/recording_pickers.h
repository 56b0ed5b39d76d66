#pragma once
// The picker windows as a recorder: which pickers were opened, and a pick in the last one.
#include <string>
#include <utility>
#include <vector>

#include "app/picker_windows.h"

namespace krv::testing {

class RecordingPickers final : public PickerWindows {
public:
    void open_gift_picker_window(OnPick on_pick) override { _open("gift", std::move(on_pick)); }
    void open_action_picker_window(OnPick on_pick) override { _open("action", std::move(on_pick)); }
    void open_key_picker_window(OnPick on_pick, bool centred) override {
        _open(centred ? "key centred" : "key", std::move(on_pick));
    }
    void open_sound_picker_window_for(OnPick on_pick) override { _open("sound", std::move(on_pick)); }
    // The last picker opened picks this.
    void pick(const std::string& choice) { last(choice); }

    std::vector<std::string> opened;
    OnPick last;

private:
    void _open(const std::string& kind, OnPick on_pick) {
        opened.push_back(kind);
        last = std::move(on_pick);
    }
};

}  // namespace krv::testing
