#pragma once
#include "app/picker_windows.h"
#include "core/picker_filter.h"
#include "core/ui_timers.h"
#include "triggers/gift_catalogue.h"
#include "ui/gift_pixmaps.h"

class QWidget;

namespace krv {

// "Hediye Seç": the catalogue's entries by display text, each row with its 20 x 20 image.
class GiftPickerController {
public:
    static constexpr std::size_t BATCH_SIZE = 30;
    static constexpr int IMAGE_SIZE = 20;

    GiftPickerController(QWidget* parent, const GiftCatalogue& catalogue, ui::GiftPixmaps& pixmaps,
                         PickerTokens& tokens, UiTimers& timers);

    // The window, or null when the catalogue is empty.
    QWidget* open(PickerWindows::OnPick on_pick);

private:
    QWidget* _parent;
    const GiftCatalogue& _catalogue;
    ui::GiftPixmaps& _pixmaps;
    PickerTokens& _tokens;
    UiTimers& _timers;
    PickerChoices _choices;  // the catalogue never changes after start-up
};

}  // namespace krv
