#pragma once
#include <QObject>
#include <QPointer>
#include <cstddef>
#include <functional>

#include "app/picker_windows.h"
#include "core/batch_picker.h"
#include "ui/picker_window.h"

class QPushButton;

namespace krv {

// When a batch-rendered picker filters: after every change of the entry's text, or after
// every key release in it (the key pickers).
enum class FilterOn { text_change, key_release };

// One opening of a batch-rendered picker: the window, its batch logic and its pick.
// Lives as a child of its window, so it goes when the window goes.
class BatchPickerSession final : public QObject, private BatchPickerView {
public:
    // Adds the row of one choice to the window and returns the button that picks it.
    using RowMaker = std::function<QPushButton*(ui::PickerWindow& window, std::size_t choice)>;

    struct Setup {
        ui::PickerWindowLook look;
        std::size_t batch_size = 40;
        PickerKind kind = PickerKind::action;
        FilterOn filter_on = FilterOn::text_change;
        bool centred = true;
        RowMaker make_row;  // empty: a button alone with the choice's text
    };

    // Opens the window (modal, shown without blocking) and returns it.
    static ui::PickerWindow* open(QWidget* parent, Setup setup, PickerChoices choices, PickerTokens& tokens,
                                  UiTimers& timers, PickerWindows::OnPick on_pick);

private:
    BatchPickerSession(ui::PickerWindow* window, Setup setup, PickerChoices choices, PickerTokens& tokens,
                       UiTimers& timers, PickerWindows::OnPick on_pick);

    bool window_open() const override;
    std::string entry_text() const override;
    void clear_rows() override;
    void add_row(std::size_t choice) override;
    void _pick(std::size_t choice);

    QPointer<ui::PickerWindow> _window;
    RowMaker _make_row;
    PickerWindows::OnPick _on_pick;
    BatchPicker _logic;
    bool _picked = false;
};

}  // namespace krv
