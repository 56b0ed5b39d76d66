#pragma once
#include <QPointer>
#include <QWidget>

#include "sound/sound_ui.h"

namespace krv::ui {

// The sound import's file-open dialog: one file-type entry ("Audio (*.wav *.mp3)").
class QtSoundFileDialog final : public sound::SoundFileDialog {
public:
    explicit QtSoundFileDialog(QWidget* parent) : _parent(parent) {}
    std::optional<std::filesystem::path> choose_file(const std::string& title, const std::string& filter_label,
                                                     const std::string& patterns) override;

private:
    QPointer<QWidget> _parent;
};

}  // namespace krv::ui
