/*
 * Opens the gift picker over the catalogue's entries. The constructor collects the display texts
 * once, in catalogue order, and each open() gives a copy of them to a new BatchPickerSession,
 * which filters them and reports the picked text.
 */
#include "app/gift_picker_controller.h"

#include "app/batch_picker_session.h"

namespace krv {

namespace {

std::vector<std::string> display_texts(const GiftCatalogue& catalogue) {
    std::vector<std::string> texts;
    texts.reserve(catalogue.gift_entries().size());
    for (const auto& e : catalogue.gift_entries()) texts.push_back(e.display);
    return texts;
}

}  // namespace

GiftPickerController::GiftPickerController(QWidget* parent, const GiftCatalogue& catalogue, ui::GiftPixmaps& pixmaps,
                                           PickerTokens& tokens, UiTimers& timers)
    : _parent(parent),
      _catalogue(catalogue),
      _pixmaps(pixmaps),
      _tokens(tokens),
      _timers(timers),
      _choices(display_texts(catalogue)) {}

QWidget* GiftPickerController::open(PickerWindows::OnPick on_pick) {
    // With an empty catalogue on_pick is dropped without being called.
    if (_catalogue.gift_entries().empty()) return nullptr;
    // The row maker captures this and is used while the window is open, so the controller must
    // outlive the window.
    BatchPickerSession::Setup setup{
        .look = {.object_name = "gift_picker",
                 .title = QStringLiteral("Hediye Seç"),
                 .heading = QStringLiteral("Hediye Seç"),
                 .placeholder = QStringLiteral("Hediye ara..."),
                 .size = {520, 620},
                 .minimum = {480, 560}},
        .batch_size = BATCH_SIZE,
        .kind = PickerKind::gift,
        .filter_on = FilterOn::text_change,
        .centred = true,
        .make_row =
            [this](ui::PickerWindow& window, std::size_t choice) {
                // The texts were collected in catalogue order, so choice 5 is also entry 5 here;
                // reordering either list would pair texts with wrong images.
                const GiftEntry& entry = _catalogue.gift_entries()[choice];
                return window.add_image_row(_pixmaps.pixmap(entry.img, IMAGE_SIZE, IMAGE_SIZE),
                                            QString::fromStdString(entry.display));
            },
    };
    return BatchPickerSession::open(_parent, std::move(setup), _choices, _tokens, _timers, std::move(on_pick));
}

}  // namespace krv
