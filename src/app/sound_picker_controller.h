#pragma once
#include "app/picker_windows.h"
#include "sound/sound_library.h"
#include "sound/sound_preview.h"

class QWidget;

namespace krv {

// "Ses Dosyası Seç": the sound files 40 a page, each with "Seç" and a "Dinle" preview.
// Closing the window, by a pick or by its close control, stops the preview.
class SoundPickerController {
public:
    SoundPickerController(QWidget* parent, const sound::SoundLibrary& library, sound::SoundPreview& preview)
        : _parent(parent), _library(library), _preview(preview) {}

    QWidget* open(PickerWindows::OnPick on_pick);

private:
    QWidget* _parent;
    const sound::SoundLibrary& _library;
    sound::SoundPreview& _preview;
};

}  // namespace krv
