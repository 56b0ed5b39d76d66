#pragma once
#include <QPointer>
#include <QWidget>

#include "app/action_picker_controller.h"
#include "app/gift_picker_controller.h"
#include "app/key_picker_controller.h"
#include "app/picker_windows.h"
#include "app/sound_picker_controller.h"
#include "core/picker_filter.h"
#include "ui/gift_pixmaps.h"

namespace krv {

// The program's picker windows: one controller per picker, sharing the render tokens and
// the gift pixmaps. UI thread only.
class LauncherPickers final : public PickerWindows {
public:
    struct Deps {
        QWidget* parent;  // the main window: pickers sit above it and go with it
        UiTimers& timers;
        const GiftCatalogue& catalogue;
        GiftImageCache& gift_images;
        const StateStore& state;
        const sound::SoundLibrary& sounds;
        sound::SoundPreview& preview;
    };

    explicit LauncherPickers(Deps deps);

    void open_gift_picker_window(OnPick on_pick) override { _track(_gift.open(std::move(on_pick))); }
    void open_action_picker_window(OnPick on_pick) override { _track(_action.open(std::move(on_pick))); }
    void open_key_picker_window(OnPick on_pick, bool centred) override {
        _track(_key.open(std::move(on_pick), centred));
    }
    void open_sound_picker_window_for(OnPick on_pick) override { _track(_sound.open(std::move(on_pick))); }

    // The picker window opened last, while it is open (null otherwise).
    QWidget* open_window() const { return _open && _open->isVisible() ? _open.data() : nullptr; }
    const PickerTokens& tokens() const { return _tokens; }
    ui::GiftPixmaps& gift_pixmaps() { return _gift_pixmaps; }

private:
    void _track(QWidget* window) {
        if (window) _open = window;
    }

    PickerTokens _tokens;
    ui::GiftPixmaps _gift_pixmaps;
    GiftPickerController _gift;
    ActionPickerController _action;
    KeyPickerController _key;
    SoundPickerController _sound;
    QPointer<QWidget> _open;
};

}  // namespace krv
