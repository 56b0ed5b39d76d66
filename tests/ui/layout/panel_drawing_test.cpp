// After rows come and go and a panel is scrolled with the wheel, the screen shows the same
// pixels as a panel freshly built from the same state at the same scroll position.
#include <QCheckBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "app/mappings_panel_controller.h"
#include "ui/event_log_block.h"
#include "ui/layout/screen_rig.h"

namespace {

using krv::MappingForm;

// Changes the dashboard through its own buttons and compares the result with a second launcher
// that loads the state the first one saved. The helpers settle after each click, which also
// carries out deferred deletions, so rows that were removed are really gone before the next step.
class PanelDrawingTest : public ScreenTest {
protected:
    static QScrollArea* outer_scroll(krv::ui::Dashboard* d) {
        // Looks one level down only, so a scroll area nested deeper in the panel is not returned.
        return d->mappings_scroll->findChild<QScrollArea*>(QString(), Qt::FindDirectChildrenOnly);
    }
    void map(krv::KorvaneLauncher& l, MappingForm form, const char* action, const char* gift = nullptr) {
        auto& m = l.mappings_panel();
        // Without a gift the current gift choice is left alone; the follow and share calls below
        // pass none.
        if (gift) m.set_gift_select_var(gift);
        m.set_action_select_var(form, action);
        m.panel()->map_btn(form)->click();
        settle(100);
    }
    void remove_mapping_row(krv::KorvaneLauncher& l, int row) {
        auto buttons = l.mappings_panel().panel()->findChildren<QPushButton*>("mapping_remove_btn");
        // A failed ASSERT returns from this helper only, which is why it is void; the caller
        // carries on.
        ASSERT_GT(buttons.size(), row);
        buttons[row]->click();
        settle(100);
    }
    void add_action(krv::KorvaneLauncher& l, const char* name) {
        auto* panel = l.actions_ui().panel();
        panel->new_action_name->setText(QString::fromUtf8(name));
        panel->add_action_btn->click();
        settle(100);
    }
    // What a launcher started afresh on the saved state shows for the panel `pick` chooses, at
    // the scroll position `scroll` sets.
    template <class Pick, class Scroll>
    QImage fresh(int width, int height, Pick pick, Scroll scroll) {
        // The scroll comes after the dashboard is up and settled, when its range is known, and the
        // picture is taken last, with the pointer parked as in the picture it is compared with.
        auto launcher = show_dashboard(width, height);
        scroll(*launcher);
        settle();
        park_pointer();
        return on_screen(pick(*launcher));
    }
};

TEST_F(PanelDrawingTest, TheMappingsPanelScrolledAfterAddsAndARemovalDrawsOnlyItsRows) {
    write_state(R"({"actions": [{"id": "a1", "name": "Galaksi", "enabled": true, "keys": "ctrl+1"},
                                {"id": "a2", "name": "Takip", "enabled": true, "keys": "ctrl+2"}]})");
    // Both outlive the block below. The first launcher is destroyed at the end of that block, so
    // the second one is not started beside it at the same place on the screen.
    int outer = 0;
    QImage shown;
    {
        auto launcher = show_dashboard(1280, 780);
        map(*launcher, MappingForm::gift, "Galaksi", "Galaxy (1000)");
        map(*launcher, MappingForm::follow, "Takip");
        map(*launcher, MappingForm::share, "Galaksi");
        // Index 2 is the last of the three rows, counted in the order findChildren gives them; two
        // stay.
        remove_mapping_row(*launcher, 2);
        ASSERT_EQ(launcher->mappings_panel().panel()->findChildren<QPushButton*>("mapping_remove_btn").size(), 2);
        auto* d = launcher->dashboard();
        // Down to the rows, a little back up, then down again.
        wheel(d->mappings_scroll, 8);
        wheel(d->mappings_scroll, -2);
        wheel(d->mappings_scroll, 3);
        outer = outer_scroll(d)->verticalScrollBar()->value();
        // At position 0 the comparison would say nothing about drawing after a scroll.
        ASSERT_GT(outer, 0) << "the wheel did not scroll the panel";
        park_pointer();
        shown = on_screen(d->mappings_scroll);
    }
    // The second launcher takes the recorded position straight from setValue, with no wheel steps,
    // so its panel has no scrolling history that could leave stale pixels.
    const QImage expected = fresh(
        1280, 780, [](krv::KorvaneLauncher& l) { return l.dashboard()->mappings_scroll; },
        [&](krv::KorvaneLauncher& l) { outer_scroll(l.dashboard())->verticalScrollBar()->setValue(outer); });
    keep(shown, "mappings-scrolled-shown.png");
    keep(expected, "mappings-scrolled-fresh.png");
    // A pixel counts when its red, green and blue differences add up to more than 24: 8 + 8 + 8
    // passes, 9 + 8 + 8 counts. Pictures of unequal size count every pixel, so a changed panel
    // size fails here too.
    EXPECT_EQ(differing_pixels(shown, expected), 0) << "scrolled to " << outer;
}

TEST_F(PanelDrawingTest, TheActionListScrolledAfterAddsAndADeletionDrawsOnlyItsRows) {
    write_state(R"({"actions": []})");
    int list = 0;
    QImage shown;
    {
        auto launcher = show_dashboard(1280, 780);
        for (const char* name : {"Bir", "İki", "Üç", "Dört", "Beş"}) add_action(*launcher, name);
        // Deletes from the middle, so the rows below have to move up before another is added at
        // the end.
        launcher->actions_ui().panel()->rows()[1]->delete_btn->click();
        settle(100);
        add_action(*launcher, "Altı");
        auto* panel = launcher->actions_ui().panel();
        // Five adds, one deletion and one more add: 5 - 1 + 1 = 5.
        ASSERT_EQ(panel->rows().size(), 5u);
        wheel(panel->actions_list, 6);
        wheel(panel->actions_list, -1);
        list = panel->actions_list->verticalScrollBar()->value();
        ASSERT_GT(list, 0) << "the wheel did not scroll the list";
        park_pointer();
        // The picture takes in the whole actions frame, while the position recorded above is that
        // of the list.
        shown = on_screen(launcher->dashboard()->actions_frame);
    }
    const QImage expected = fresh(
        1280, 780, [](krv::KorvaneLauncher& l) { return l.dashboard()->actions_frame; },
        [&](krv::KorvaneLauncher& l) { l.actions_ui().panel()->actions_list->verticalScrollBar()->setValue(list); });
    keep(shown, "actions-scrolled-shown.png");
    keep(expected, "actions-scrolled-fresh.png");
    EXPECT_EQ(differing_pixels(shown, expected), 0) << "scrolled to " << list;
}

// Whether all of `w` lies inside what `area` shows.
bool in_sight(QScrollArea* area, QWidget* w) {
    // The row's rectangle in viewport coordinates, so the scroll position is already counted in. A
    // row cut at an edge is not in sight: in a viewport 200 px high, a 50 px row starting at 160
    // reaches past the end. The row must be a descendant of the viewport for mapTo to work.
    const QRect r(w->mapTo(area->viewport(), QPoint(0, 0)), w->size());
    return area->viewport()->rect().contains(r);
}

TEST_F(PanelDrawingTest, ANewMappingRowComesIntoSightAndARemovalKeepsThePanelWhereItWas) {
    write_state(R"({"actions": [{"id": "a1", "name": "Galaksi", "enabled": true, "keys": "ctrl+1"},
                                {"id": "a2", "name": "Takip", "enabled": true, "keys": "ctrl+2"}]})");
    auto launcher = show_dashboard(1280, 780);
    auto* outer = outer_scroll(launcher->dashboard());
    // Starting at the top means the panel itself has to scroll if the new row lies further down.
    ASSERT_EQ(outer->verticalScrollBar()->value(), 0);
    map(*launcher, MappingForm::gift, "Galaksi", "Galaxy (1000)");
    map(*launcher, MappingForm::follow, "Takip");
    map(*launcher, MappingForm::share, "Galaksi");
    auto rows = launcher->mappings_panel().panel()->findChildren<QFrame*>("mapping_row");
    ASSERT_EQ(rows.size(), 3);
    EXPECT_TRUE(in_sight(outer, rows.last())) << "the new row is out of sight";
    auto* bar = outer->verticalScrollBar();
    // Halfway leaves room on both sides, so a jump to the top or the bottom would show.
    bar->setValue(bar->maximum() / 2);
    const int at = bar->value();
    ASSERT_GT(at, 0);

    // Where it was, or as far down as the shorter panel still goes.
    remove_mapping_row(*launcher, 0);
    // With a maximum of 300 the bar stands at 150. If the removal lowers the maximum to 260 it
    // must stay at 150; if to 120, it must stand at 120.
    EXPECT_EQ(bar->value(), std::min(at, bar->maximum()));
    // Needed beside the check above, which would also hold at 0 if the panel had lost its whole
    // scroll range.
    EXPECT_GT(bar->value(), 0);
}

TEST_F(PanelDrawingTest, ANewActionRowComesIntoSightAndADeletionKeepsTheListWhereItWas) {
    write_state(R"({"actions": []})");
    auto launcher = show_dashboard(1280, 780);
    for (const char* name : {"Bir", "İki", "Üç", "Dört", "Beş"}) {
        add_action(*launcher, name);
        auto* panel = launcher->actions_ui().panel();
        // Checked after each add, so it covers rows that fit without scrolling as well as those
        // that need it.
        EXPECT_TRUE(in_sight(panel->actions_list, panel->rows().back())) << name << " is out of sight";
    }
    auto* panel = launcher->actions_ui().panel();
    panel->actions_list->verticalScrollBar()->setValue(panel->actions_list->verticalScrollBar()->maximum() / 2);
    const int at = panel->actions_list->verticalScrollBar()->value();
    ASSERT_GT(at, 0);
    // The first row lies above the scrolled position, so its removal shifts everything in view.
    panel->rows()[0]->delete_btn->click();
    settle(100);
    // The panel and its bar are fetched again after the deletion instead of reusing the earlier
    // pointer.
    auto* bar = launcher->actions_ui().panel()->actions_list->verticalScrollBar();
    EXPECT_EQ(bar->value(), std::min(at, bar->maximum()));
    EXPECT_GT(bar->value(), 0);
}

}  // namespace
