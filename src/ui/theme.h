#pragma once
#include <QString>

class QApplication;

namespace krv::ui {

// Colours by role; every widget takes its colours from here or from the style sheet.
namespace colour {
inline constexpr const char* WINDOW = "#242424";
inline constexpr const char* SURFACE = "#2b2b2b";
inline constexpr const char* PANEL = "#101010";
inline constexpr const char* ROW = "#171717";
inline constexpr const char* ACCENT = "#1f6aa5";
inline constexpr const char* ACCENT_HOVER = "#144870";
inline constexpr const char* ENABLE = "#167a3e";
inline constexpr const char* DANGER = "#a63d3d";
inline constexpr const char* SECONDARY_TEXT = "#9aa0a6";
inline constexpr const char* TEXT = "#dce4ee";
inline constexpr const char* ERROR_TEXT = "#ff6b6b";
inline constexpr const char* BORDER = "#3a3a3a";
}  // namespace colour

inline constexpr const char* TEXT_FONT = "Arial";
inline constexpr const char* VALUE_FONT = "Consolas";

// Fusion style, the dark palette and the style sheet; set once before the main window exists.
void apply_theme(QApplication& app);
// The monospace family for value labels (Consolas where installed, else the system's).
QString value_font_family();

}  // namespace krv::ui
