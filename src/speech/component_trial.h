#pragma once
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>

#include "speech/voxora_loader.h"

namespace krv::speech {

// Set in the update folder while a newly installed copy loads for the first time; it holds
// that copy's SHA-256. Found set at a later load, it means the process died loading it.
inline constexpr const char* TRIAL_MARK_FILE = "voxora.trial";
inline constexpr const char* TRIAL_ROLLBACK_NOTICE = "Edge TTS güncellemesi geri alındı: yeni sürüm yüklenemedi.";

enum class TrialOutcome { none, passed, failed };

// A mark left set by a process that died loading a new copy: that copy (by the mark's SHA-256)
// is recorded as failed and put aside (the kept copy goes back, or the copy is removed so the
// shipped one is used). Returns whether this happened.
bool recover_interrupted_trial(const std::filesystem::path& folder, const Log& diagnostics);

// Opens the update folder's copy. A copy not yet tried loads under the mark, which is cleared
// once the load and its version call return; then the kept old copy goes. A new copy that
// does not load is recorded as failed and the kept copy is opened instead. `outcome` says
// whether a trial took place and how it ended.
std::unique_ptr<VoxoraLibrary> open_with_trial(const std::filesystem::path& folder, std::string* why,
                                               TrialOutcome& outcome, const Log& diagnostics);

}  // namespace krv::speech
