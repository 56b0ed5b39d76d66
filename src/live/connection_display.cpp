/*
 * Turns a connection situation into the texts, colours and enabled flag the dashboard should show.
 * It is a pure lookup: nothing is stored or drawn here, and the caller passes the result on to a
 * view.
 */
#include "live/connection_display.h"

namespace krv::live {

namespace {
constexpr const char* ORANGE = "orange";
constexpr const char* CONNECT_GREEN = "#1f7a1f";
constexpr const char* CONNECT_GREEN_HOVER = "#249324";
}  // namespace

ConnectionDisplay connection_display(ConnectionSituation situation) {
    switch (situation) {
        case ConnectionSituation::connecting:
            // Absent colours keep the button as the previous situation painted it, so after a
            // failure it stays green but disabled.
            return {"DURUM: BAĞLANILIYOR...", ORANGE, "BAĞLANILIYOR...", std::nullopt, std::nullopt, false};
        case ConnectionSituation::connected:
            return {"DURUM: BAĞLANDI", "#2ecc71", "BAĞLANTIYI DURDUR", "#a63d3d", "#b94747", true};
        case ConnectionSituation::failed:
            return {"DURUM: BAŞARISIZ", "#ff6b6b", "BAĞLAN", CONNECT_GREEN, CONNECT_GREEN_HOVER, true};
        case ConnectionSituation::stopped:
            return {"DURUM: DURDURULDU", ORANGE, "BAĞLAN", CONNECT_GREEN, CONNECT_GREEN_HOVER, true};
        case ConnectionSituation::no_internet:
            return {"DURUM: İNTERNET YOK", "#ff5c5c", "İNTERNET GEREKLİ", "#7a2d2d", std::nullopt, false};
        case ConnectionSituation::waiting:
            break;
    }
    // The waiting case ends here, so a value outside the enum also gets a usable display.
    return {"DURUM: BEKLENİYOR", ORANGE, "BAĞLAN", CONNECT_GREEN, CONNECT_GREEN_HOVER, true};
}

}  // namespace krv::live
