#pragma once
// The names assistive technology reads for controls that show no text of their own (entries,
// sliders, text boxes, unlabelled check boxes). Controls with a visible text are read by it.

namespace krv::ui::access {

inline constexpr const char* USER_NAME = "Canlı yayın kullanıcı adı";
inline constexpr const char* SEARCH = "Ara";
inline constexpr const char* VOLUME = "Ses seviyesi";
inline constexpr const char* RATE = "Konuşma hızı";
inline constexpr const char* PITCH = "Ses tonu";
inline constexpr const char* ACTION_NAME = "Aksiyon adı";
inline constexpr const char* LIKE_MINIMUM = "Minimum beğeni";
inline constexpr const char* KEYS = "Tuşlar";
inline constexpr const char* TEST_COMMENT = "Test yorumu";
inline constexpr const char* BLOCKED_TERMS = "Küfür listesi";
inline constexpr const char* TEST_RESULTS = "Test sonuçları";
inline constexpr const char* EMAIL = "E-posta";
inline constexpr const char* PASSWORD = "Şifre";
inline constexpr const char* PROFILE_CODE = "Profil kodu";
inline constexpr const char* IMPORT_CODE = "Aktarılacak profil kodu";

}  // namespace krv::ui::access
