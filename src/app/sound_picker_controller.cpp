/*
 * Opens the sound picker window and ties its controls to the state of one opening. The window's
 * handlers share that state through a shared_ptr, while the state refers back to the window only
 * weakly. Search and page steps change the pages and then redraw; a pick runs the caller's
 * callback at most once and closes the window. Some handlers capture the controller itself, so it
 * must outlive them.
 */
#include "app/sound_picker_controller.h"

#include <QPointer>
#include <memory>

#include <QLineEdit>

#include "core/picker_filter.h"
#include "ui/popup.h"
#include "ui/sound_picker_window.h"

namespace krv {

namespace {

// What one opening keeps between clicks.
struct SoundPickerSession {
    SoundPages pages;
    PickerWindows::OnPick on_pick;
    QPointer<ui::SoundPickerWindow> window;

    void render() {
        if (!window) return;
        // The page is a half-open range into the current names: begin 40 and end 80 show items 40
        // to 79.
        const PageView page = pages.render();
        const auto& names = pages.current();
        window->show_page(QString::fromStdString(sound_counter_text(names.size(), page)),
                          std::vector<std::string>(names.begin() + static_cast<std::ptrdiff_t>(page.begin),
                                                   names.begin() + static_cast<std::ptrdiff_t>(page.end)));
    }
};

}  // namespace

QWidget* SoundPickerController::open(PickerWindows::OnPick on_pick) {
    auto session = std::make_shared<SoundPickerSession>(
        SoundPickerSession{SoundPages(_library.get_sound_files()), std::move(on_pick), nullptr});
    _preview.stop_sound_preview();

    ui::SoundPickerWindow::Handlers h;
    h.search_changed = [session] {
        if (!session->window) return;
        session->pages.search(session->window->search_entry()->text().toStdString());
        session->render();
    };
    h.previous = [session] {
        session->pages.previous();
        session->render();
    };
    h.next = [session] {
        session->pages.next();
        session->render();
    };
    h.stop_preview = [this] { _preview.stop_sound_preview(); };
    h.listen = [this](const std::string& name) { _preview.play_sound_preview(name); };
    h.pick = [session](const std::string& name) {
        // The choice is written first; the close step then stops the preview.
        if (session->on_pick) {
            // Taken out before the call, so a second click, even one made while the callback runs,
            // finds it empty and only closes the window.
            auto on_pick = std::move(session->on_pick);
            session->on_pick = nullptr;
            try {
                on_pick(name);
            } catch (...) {
            }
        }
        if (session->window) session->window->close_picker();
    };
    h.close_step = [this] { _preview.stop_sound_preview(); };

    auto* window = new ui::SoundPickerWindow(_parent, std::move(h));
    // Set before render(), which draws nothing while the window is null.
    session->window = window;
    session->render();
    ui::center_window(window);
    window->show();
    return window;
}

}  // namespace krv
