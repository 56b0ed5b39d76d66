/*
 * Loads a newly installed component copy under a marker file, so that a crash during the load can
 * be recognised by a later process. The mark is written before the load and removed after it; if
 * it is still there, recover_interrupted_trial rejects the copy named in it. A load that fails
 * without a crash ends in the same rejection, and a good one discards the kept copy.
 */
#include "speech/component_trial.h"

#include "core/atomic_file.h"
#include "core/file_bytes.h"
#include "speech/component_history.h"
#include "speech/component_install.h"
#include "speech/component_manifest.h"

namespace krv::speech {

namespace fs = std::filesystem;

namespace {

// The new copy goes (the kept one back, or none) and never comes again.
void reject_new_copy(const fs::path& folder, const std::string& sha256) {
    // Clearing `untried` lets the copy that comes back open without a trial of its own.
    ComponentHistory history = read_component_history(folder);
    history.add_failed(sha256);
    history.untried = false;
    write_component_history(folder, history);
    finish_component_install(folder, false);
}

}  // namespace

bool recover_interrupted_trial(const fs::path& folder, const Log& diagnostics) {
    const fs::path mark = folder / TRIAL_MARK_FILE;
    const auto sha256 = read_file_bytes(mark);
    if (!sha256) return false;
    diagnostics.area("KRV TTS").line("voxora'nın yeni sürümü yüklenirken program kapandı; eski sürüme dönülüyor.");
    reject_new_copy(folder, *sha256);
    std::error_code ec;
    fs::remove(mark, ec);
    // The private copy the dying load was made through is left behind (voxora_loader.cpp).
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        if (entry.path().filename().string().starts_with(".voxora-load-")) fs::remove(entry.path(), ec);
    }
    return true;
}

std::unique_ptr<VoxoraLibrary> open_with_trial(const fs::path& folder, std::string* why, TrialOutcome& outcome,
                                               const Log& diagnostics) {
    outcome = TrialOutcome::none;
    const fs::path library = voxora_library_path(folder);
    std::error_code ec;
    // With no history `untried` is false, so such a folder opens directly and the outcome stays
    // `none`.
    if (!read_component_history(folder).untried || !fs::is_regular_file(library, ec)) {
        return VoxoraLibrary::open(folder, why);
    }
    // Taken before the load, as the mark must already name the copy if the process dies in it.
    const std::string sha256 = sha256_hex(read_file_bytes(library).value_or(std::string()));
    const fs::path mark = folder / TRIAL_MARK_FILE;
    // Without the mark a crash would not be noticed: the copy is then not loaded at all.
    if (!write_file_atomic(mark, sha256)) {
        if (why) *why = "the trial mark cannot be written";
        return nullptr;
    }
    auto loaded = VoxoraLibrary::open(folder, why);
    // The version call runs while the mark is set, so a crash in it counts against the new copy
    // too.
    if (loaded) (void)loaded->reported_version();
    // The process survived, whatever the result; a mark left here would later read as a crash.
    fs::remove(mark, ec);
    if (loaded) {
        outcome = TrialOutcome::passed;
        ComponentHistory history = read_component_history(folder);
        history.untried = false;
        write_component_history(folder, history);
        finish_component_install(folder, true);
        return loaded;
    }
    outcome = TrialOutcome::failed;
    diagnostics.area("KRV TTS").line("voxora'nın yeni sürümü yüklenemedi; eski sürüme dönülüyor.");
    reject_new_copy(folder, sha256);
    // Opens what the rejection left in the folder: the kept copy if there was one.
    return VoxoraLibrary::open(folder, why);
}

}  // namespace krv::speech
