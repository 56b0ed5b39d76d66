// The gift, action and key pickers as a user drives them.
#include <QKeyEvent>
#include <QLabel>
#include <QScreen>

#include "core/geometry.h"
#include "pickers_fixture.h"

namespace {

// Works out the expected rows from the catalogue itself, in its order, by the rule the search
// should follow: the needle anywhere in the display text, whatever its case.
QStringList gift_displays_matching(const krv::GiftCatalogue& catalogue, const QString& needle) {
    QStringList out;
    for (const auto& e : catalogue.gift_entries()) {
        const QString d = QString::fromStdString(e.display);
        if (d.contains(needle, Qt::CaseInsensitive)) out << d;
    }
    return out;
}

}  // namespace

// Typing restarts the list while an earlier batch run is still going. Rows left over from that run
// would show up as duplicates or as gifts that don't match, so the settled rows are compared as a
// whole, order included.
TEST_F(PickersTest, GiftSearchTypedWhileTheListFillsLeavesEachMatchingGiftOnce) {
    ASSERT_EQ(catalogue.gift_entries().size(), 155u);
    std::vector<std::string> picked;
    pickers.open_gift_picker_window([&](const std::string& t) { picked.push_back(t); });
    QWidget* picker = find_open_picker("gift_picker");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), "Hediye Seç");
    EXPECT_EQ(picker->size(), QSize(520, 620));
    EXPECT_EQ(picker->minimumSize(), QSize(480, 560));
    EXPECT_TRUE(picker->isWindow());
    EXPECT_EQ(picker->windowModality(), Qt::ApplicationModal);
    auto* entry = picker->findChild<QLineEdit*>("picker_search");
    EXPECT_EQ(entry->placeholderText(), "Hediye ara...");

    // The full list starts filling; the user types "ROSE" a key at a time, faster than it fills.
    ASSERT_TRUE(wait_for([&] { return !picker_rows(picker).isEmpty(); }, 5));
    // Proves that the fill is still under way; with all 155 rows present, the typing would not
    // overlap it.
    EXPECT_LT(picker_rows(picker).size(), 155);
    for (const char* key : {"R", "O", "S", "E"}) {
        type_into(entry, key);
        // A short run of the event loop, so that batches can arrive between two keys.
        pump(1);
    }
    const QStringList expected = gift_displays_matching(catalogue, "rose");
    // With a single match, neither the order nor a partial list would be tested.
    ASSERT_GE(expected.size(), 2);
    EXPECT_TRUE(expected.contains("Rose (1)"));
    EXPECT_EQ(settled_rows(picker), expected);

    // Every shown row has its 20 x 20 image.
    const auto images = picker->findChildren<QLabel*>("picker_row_image");
    ASSERT_EQ(images.size(), expected.size());
    EXPECT_EQ(images.front()->pixmap().size(), QSize(20, 20));

    // QPointer turns null when the widget is deleted, so the window can still be asked about after
    // the pick.
    QPointer<QWidget> window = picker;
    ASSERT_TRUE(click_picker_row(picker, "Rose (1)"));
    EXPECT_EQ(picked, (std::vector<std::string>{"Rose (1)"}));
    EXPECT_TRUE(gone(window));
}

TEST_F(PickersTest, GiftPickerListsTheWholeCatalogueAndItsCloseControlPicksNothing) {
    bool picked = false;
    pickers.open_gift_picker_window([&](const std::string&) { picked = true; });
    QWidget* picker = find_open_picker("gift_picker");
    ASSERT_NE(picker, nullptr);
    QStringList all;
    for (const auto& e : catalogue.gift_entries()) all << QString::fromStdString(e.display);
    EXPECT_EQ(settled_rows(picker), all);

    QPointer<QWidget> window = picker;
    picker->close();
    EXPECT_TRUE(gone(window));
    EXPECT_FALSE(picked);
    // After the close the pickers no longer report an open window.
    EXPECT_EQ(pickers.open_window(), nullptr);
}

TEST_F(PickersTest, KeyPickerFiltersOnEveryKeyReleaseWithoutRegardToCase) {
    std::vector<std::string> picked;
    pickers.open_key_picker_window([&](const std::string& t) { picked.push_back(t); }, false);
    QWidget* picker = find_open_picker("key_picker");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), "Tuş Kombinasyonu Seç");
    EXPECT_EQ(picker->size(), QSize(460, 560));
    EXPECT_EQ(settled_rows(picker).size(), 315);
    auto* entry = picker->findChild<QLineEdit*>("picker_search");

    type_into(entry, "CTRL+A");
    EXPECT_EQ(settled_rows(picker), QStringList{"ctrl+a"});

    // A text set without a key does not filter; the release of a key that changes nothing does.
    entry->setText("f1");
    EXPECT_EQ(settled_rows(picker), QStringList{"ctrl+a"});
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QApplication::sendEvent(entry, &release);
    // The needle may stand anywhere: f1, f10, f11 and f12 match bare and with each of ctrl, alt,
    // shift and win, which makes 4 x 5 = 20 rows.
    EXPECT_EQ(settled_rows(picker),
              (QStringList{"f1",        "f10",       "f11",     "f12",     "ctrl+f1", "ctrl+f10", "ctrl+f11",
                           "ctrl+f12",  "alt+f1",    "alt+f10", "alt+f11", "alt+f12", "shift+f1", "shift+f10",
                           "shift+f11", "shift+f12", "win+f1",  "win+f10", "win+f11", "win+f12"}));

    ASSERT_TRUE(click_picker_row(picker, "alt+f11"));
    EXPECT_EQ(picked, (std::vector<std::string>{"alt+f11"}));
}

// Two key pickers are open at once, each with its own callback. A pick in one must leave the
// other's target alone, whichever was opened last.
TEST_F(PickersTest, TheEditWindowsKeyPickerOpensCentredAndEachPickWritesOnlyItsOwnTarget) {
    std::string form_keys = "ctrl+1", edit_keys = "alt+2";
    pickers.open_key_picker_window([&](const std::string& t) { form_keys = t; }, false);
    QWidget* form_picker = find_open_picker("key_picker");
    pickers.open_key_picker_window([&](const std::string& t) { edit_keys = t; }, true);
    QWidget* edit_picker = nullptr;
    // Both windows have the name key_picker, so the second is found by leaving out the first.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (w->objectName() == "key_picker" && w->isVisible() && w != form_picker) edit_picker = w;
    }
    ASSERT_NE(edit_picker, nullptr);
    const QRect screen = edit_picker->screen()->geometry();
    const krv::Point centre = krv::center_position(460, 560, screen.width(), screen.height());
    // center_position() is given only sizes, so its result is relative to the screen's corner; the
    // screen's own offset is added for a desktop with several screens.
    EXPECT_EQ(edit_picker->pos(), QPoint(screen.x() + centre.x, screen.y() + centre.y));

    // The newer picker took the shared token: the older one's list stops filling.
    EXPECT_EQ(settled_rows(edit_picker).size(), 315);
    // Checked after the newer list has settled at 315: by then the older one would have filled as
    // well if its run were still live.
    EXPECT_LT(picker_rows(form_picker).size(), 315);

    ASSERT_TRUE(click_picker_row(edit_picker, "space"));
    EXPECT_EQ(edit_keys, "space");
    EXPECT_EQ(form_keys, "ctrl+1");
    // Typing in the older picker runs its filter with a fresh token, so its list fills again.
    type_into(form_picker->findChild<QLineEdit*>("picker_search"), "TAB");
    EXPECT_EQ(settled_rows(form_picker), (QStringList{"tab", "ctrl+tab", "alt+tab", "shift+tab", "win+tab"}));
    ASSERT_TRUE(click_picker_row(form_picker, "tab"));
    EXPECT_EQ(form_keys, "tab");
    EXPECT_EQ(edit_keys, "space");
}

TEST_F(PickersTest, ActionPickerOffersTheEnabledActionsInListOrder) {
    std::string chosen;
    pickers.open_action_picker_window([&](const std::string& t) { chosen = t; });
    QWidget* picker = find_open_picker("action_picker");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker->windowTitle(), "Aksiyon Seç");
    EXPECT_EQ(picker->size(), QSize(420, 520));
    // With no enabled action the list holds one placeholder row instead of being empty.
    EXPECT_EQ(settled_rows(picker), QStringList{"Aksiyon Yok"});
    // Closed first, so that only the new picker is open when the name is looked up again.
    picker->close();

    state.update([](krv::StateStore::Collections& c) {
        // The disabled action is left out, the others keep their order, and the one without a name
        // is offered as "Aksiyon".
        c.actions = krv::Json::parse(R"([{"id": "1", "name": "Zıpla", "enabled": true},
                                         {"id": "2", "name": "Kapalı", "enabled": false},
                                         {"id": "3", "name": "IŞIK AÇ", "enabled": true},
                                         {"id": "4", "enabled": true}])");
    });
    pickers.open_action_picker_window([&](const std::string& t) { chosen = t; });
    picker = find_open_picker("action_picker");
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(settled_rows(picker), (QStringList{"Zıpla", "IŞIK AÇ", "Aksiyon"}));
    // The default lower-case mapping: "IŞIK AÇ" reads "işik aç", so "ışık" is not in it.
    auto* entry = picker->findChild<QLineEdit*>("picker_search");
    type_into(entry, "ışık");
    EXPECT_EQ(settled_rows(picker), QStringList{});
    entry->clear();
    type_into(entry, "IşIK");
    EXPECT_EQ(settled_rows(picker), QStringList{"IŞIK AÇ"});
    ASSERT_TRUE(click_picker_row(picker, "IŞIK AÇ"));
    EXPECT_EQ(chosen, "IŞIK AÇ");
}
