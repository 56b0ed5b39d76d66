/*
 * Asks the user for one existing file through Qt's open dialog, turning the caller's
 * semicolon-separated patterns into Qt's filter syntax and the answer into a filesystem path.
 */
#include "ui/sound_file_dialog.h"

#include <QFileDialog>

#include "core/utf8_path.h"

namespace krv::ui {

std::optional<std::filesystem::path> QtSoundFileDialog::choose_file(const std::string& title,
                                                                    const std::string& filter_label,
                                                                    const std::string& patterns) {
    // "*.wav;*.mp3" -> "Audio (*.wav *.mp3)"
    const QString filter =
        QString::fromStdString(filter_label) + " (" + QString::fromStdString(patterns).replace(';', ' ') + ")";
    const QString file = QFileDialog::getOpenFileName(_parent, QString::fromStdString(title), QString(), filter);
    // Qt returns an empty string when the dialog is cancelled; callers get nullopt for that.
    if (file.isEmpty()) return std::nullopt;
    return path_from_utf8(file.toStdString());
}

}  // namespace krv::ui
