#pragma once
#include <functional>
#include <string>

#include "net/profile_payload.h"
#include "net/profile_sounds.h"
#include "state/state_store.h"

namespace krv::net {

inline constexpr const char* PROFILE_COLOUR_WORKING = "#4aa3ff";
inline constexpr const char* PROFILE_COLOUR_SUCCESS = "#32d06d";
inline constexpr const char* PROFILE_COLOUR_WARNING = "#e0a84c";
inline constexpr const char* PROFILE_COLOUR_FAILURE = "#ff6b6b";

inline constexpr const char* PROFILE_COPIED = "Paylaşım kodu kopyalandı.";
inline constexpr const char* PROFILE_EXPORTING = "Ayar kodu oluşturuluyor...";
inline constexpr const char* PROFILE_EXPORTED = "Kod hazır. Yalnız güvendiğiniz kullanıcıyla paylaşın.";
inline constexpr const char* PROFILE_BAD_CODE = "Paylaşım kodu biçimi geçersiz.";
inline constexpr const char* PROFILE_IMPORTING = "Ayar kodu doğrulanıyor...";
inline constexpr const char* PROFILE_IMPORTED_MISSING_SOUNDS =
    "Ayarlar alındı. Bulunamayan özel sesler 'Ses Yok' yapıldı; dahili ve taşınan sesler otomatik seçildi.";
inline constexpr const char* PROFILE_IMPORTED_TERMS = "Tüm ayarlar ve daha kapsamlı küfür listesi başarıyla aktarıldı.";
inline constexpr const char* PROFILE_IMPORTED_KEPT_TERMS =
    "Tüm ayarlar aktarıldı; daha kapsamlı olan mevcut küfür listeniz korundu.";
inline constexpr const char* PROFILE_IMPORTED = "Tüm ayarlar başarıyla aktarıldı.";

struct ProfileStatus {
    std::string text;
    std::string colour;
};

// The status line after an export that produced a code.
ProfileStatus export_done_status(std::size_t omitted_count);

// What applying an import needs from the rest of the program.
struct ProfileImportPorts {
    StateStore& state;
    std::function<void()> stop_all_runtime;
    std::function<void()> clear_deleted_action_ids;
    ProfileSoundFolders sounds;
};

struct AppliedImport {
    ProfileStatus status;
    std::string tiktok_username;  // the imported user name ("" when none)
    InstallResult sounds;
    BlockedTermsPolicy terms = BlockedTermsPolicy::none;
};

// Applies a clean profile (UI thread): stops the runtime, replaces the actions and mappings
// and merges the settings under the state lock, installs the sounds, saves.
AppliedImport apply_profile_import(CleanProfile profile, ProfileImportPorts& ports);

}  // namespace krv::net
