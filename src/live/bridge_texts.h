#pragma once
// What the live bridge's starter says and the bridge's own conventions, shared by its
// POSIX and Windows halves.
namespace krv::live::bridge {

inline constexpr const char* PREFIX = "[KRV BRIDGE] ";
inline constexpr const char* NODE_MISSING =
    "Bağlantı hatası: Node.js bulunamadı (canlı yayın için Node.js 20 veya üstü gerekli).";
inline constexpr const char* NODE_TOO_OLD = "Bağlantı hatası: Node.js sürümü eski (20 veya üstü gerekli).";
inline constexpr const char* BRIDGE_MISSING =
    "Bağlantı hatası: canlı yayın köprüsü bulunamadı, programı yeniden kurun.";
inline constexpr const char* BRIDGE_INCOMPLETE = "Bağlantı hatası: canlı yayın köprüsünün kurulumu eksik.";
inline constexpr const char* BRIDGE_FAILED = "Bağlantı hatası: canlı yayın köprüsü başlatılamadı.";
// The bridge's exit codes for a missing npm package and a Node.js that is too old.
inline constexpr int EXIT_SETUP_MISSING = 3;
inline constexpr int EXIT_NODE_TOO_OLD = 4;

inline constexpr const char* TOKEN_VARIABLE = "KRV_BRIDGE_TOKEN";

}  // namespace krv::live::bridge
