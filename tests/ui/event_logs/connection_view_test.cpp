/*
 * Drives a QtConnectionView over a real label and button and reads the result back from those
 * widgets. The displays it is given come from live::connection_display, so the table of situations
 * and the view are checked together. One test runs a single view through the situations in a fixed
 * order, where each step starts from the look the step before it left. The other changes the
 * button behind the view's back, then deletes both widgets and keeps calling the view.
 */
#include "ui/connection_view.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>

namespace krv::ui {
namespace {

using live::ConnectionSituation;

TEST(QtConnectionView, ShowsEachSituationOfTheTable) {
    QLabel status_lbl("DURUM: BEKLENİYOR");
    QPushButton conn_btn("BAĞLAN");
    QtConnectionView view(&status_lbl, &conn_btn);

    const struct {
        ConnectionSituation situation;
        const char* status;
        const char* status_colour;
        const char* button;
        // Null here or in hover skips the sheet check. The first row needs that, since no colours
        // have been given yet; the later connecting row expects the #a63d3d of the connected row
        // before it.
        const char* colour;  // the button colours the table gives, in effect afterwards
        const char* hover;
        bool enabled;
    } cases[] = {
        {ConnectionSituation::connecting, "DURUM: BAĞLANILIYOR...", "orange", "BAĞLANILIYOR...", nullptr, nullptr,
         false},
        {ConnectionSituation::connected, "DURUM: BAĞLANDI", "#2ecc71", "BAĞLANTIYI DURDUR", "#a63d3d", "#b94747", true},
        {ConnectionSituation::connecting, "DURUM: BAĞLANILIYOR...", "orange", "BAĞLANILIYOR...", "#a63d3d", "#b94747",
         false},  // colours unchanged from before
        {ConnectionSituation::failed, "DURUM: BAŞARISIZ", "#ff6b6b", "BAĞLAN", "#1f7a1f", "#249324", true},
        {ConnectionSituation::stopped, "DURUM: DURDURULDU", "orange", "BAĞLAN", "#1f7a1f", "#249324", true},
        {ConnectionSituation::no_internet, "DURUM: İNTERNET YOK", "#ff5c5c", "İNTERNET GEREKLİ", "#7a2d2d", "#249324",
         false},
        {ConnectionSituation::waiting, "DURUM: BEKLENİYOR", "orange", "BAĞLAN", "#1f7a1f", "#249324", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.status);
        view.show_connection(live::connection_display(c.situation));
        EXPECT_EQ(status_lbl.text().toStdString(), c.status);
        EXPECT_EQ(view.status_text(), c.status);
        EXPECT_TRUE(status_lbl.styleSheet().contains(c.status_colour));
        EXPECT_EQ(conn_btn.text().toStdString(), c.button);
        EXPECT_EQ(conn_btn.isEnabled(), c.enabled);
        const QString sheet = conn_btn.styleSheet();
        if (c.colour) {
            // The whole rule is matched, spacing included, so a hover colour cannot pass for the
            // normal one.
            EXPECT_TRUE(sheet.contains(QStringLiteral("QPushButton { background-color: %1; }").arg(c.colour)))
                << sheet.toStdString();
        }
        if (c.hover) {
            EXPECT_TRUE(sheet.contains(QStringLiteral("QPushButton:hover { background-color: %1; }").arg(c.hover)))
                << sheet.toStdString();
        }
    }
}

TEST(QtConnectionView, ReEnablingKeepsTextAndColoursAndMissingWidgetsAreIgnored) {
    // On the heap, because the test deletes both widgets while the view still exists.
    auto* status_lbl = new QLabel("DURUM: BEKLENİYOR");
    auto* conn_btn = new QPushButton("BAĞLAN");
    QtConnectionView view(status_lbl, conn_btn);
    view.show_connection(live::connection_display(ConnectionSituation::connected));
    // Disabled directly, not through the view, so the call below has a real change to make.
    conn_btn->setEnabled(false);
    const QString sheet = conn_btn->styleSheet();
    view.set_connect_enabled(true);
    EXPECT_TRUE(conn_btn->isEnabled());
    EXPECT_EQ(conn_btn->text(), "BAĞLANTIYI DURDUR");
    EXPECT_EQ(conn_btn->styleSheet(), sheet);

    delete status_lbl;  // the dashboard went away
    delete conn_btn;
    view.show_connection(live::connection_display(ConnectionSituation::failed));
    view.set_connect_enabled(false);
    // With the label gone the text reads as empty, not as the last status shown, "DURUM:
    // BAĞLANDI".
    EXPECT_EQ(view.status_text(), "");
}

}  // namespace
}  // namespace krv::ui
