/*
 * Applies an already checked profile to the running program and chooses the status text that
 * reports the result. The actions go into the store twice: once with the other collections, and
 * again after the sound installation has rewritten the sound names inside the profile. Saving
 * comes last, so the stored state holds the final names.
 */
#include "net/profile_import.h"
#include "state/setting_keys.h"

namespace krv::net {

ProfileStatus export_done_status(std::size_t omitted_count) {
    if (omitted_count > 0) {
        return {"Kod hazır; " + std::to_string(omitted_count) + " büyük özel ses boyut sınırı nedeniyle eklenmedi.",
                PROFILE_COLOUR_WARNING};
    }
    return {PROFILE_EXPORTED, PROFILE_COLOUR_SUCCESS};
}

AppliedImport apply_profile_import(CleanProfile profile, ProfileImportPorts& ports) {
    AppliedImport applied;
    // An exception from the stop call is swallowed, so the import goes on regardless.
    try {
        if (ports.stop_all_runtime) ports.stop_all_runtime();
    } catch (...) {
    }
    ports.state.update([&](StateStore::Collections& c) {
        c.actions = profile.actions;
        c.mappings = profile.mappings;
        // Must run before the merge below: when the local list wins, it removes the incoming one,
        // and the loop then has nothing to overwrite it with.
        applied.terms = apply_profile_blocked_terms_policy(profile.settings, c.settings);
        for (const auto& [key, value] : profile.settings.items()) c.settings[key] = value;
        c.settings[setting_key::TTS_ENABLED] = false;
    });
    if (ports.clear_deleted_action_ids) ports.clear_deleted_action_ids();
    // The installation points the actions at the names their sounds now have; the stored
    // list is the profile's, so it takes those names too.
    applied.sounds = install_profile_sounds(profile, ports.sounds);
    ports.state.update([&](StateStore::Collections& c) { c.actions = profile.actions; });
    ports.state.save_state();

    const auto user = profile.settings.find(setting_key::TIKTOK_USERNAME);
    if (user != profile.settings.end() && user->is_string()) applied.tiktok_username = user->get<std::string>();
    // Missing sounds outrank the news about the terms list, since only one status is shown.
    if (applied.sounds.missing > 0) {
        applied.status = {PROFILE_IMPORTED_MISSING_SOUNDS, PROFILE_COLOUR_WARNING};
    } else if (applied.terms == BlockedTermsPolicy::imported) {
        applied.status = {PROFILE_IMPORTED_TERMS, PROFILE_COLOUR_SUCCESS};
    } else if (applied.terms == BlockedTermsPolicy::kept) {
        applied.status = {PROFILE_IMPORTED_KEPT_TERMS, PROFILE_COLOUR_SUCCESS};
    } else {
        applied.status = {PROFILE_IMPORTED, PROFILE_COLOUR_SUCCESS};
    }
    return applied;
}

}  // namespace krv::net
