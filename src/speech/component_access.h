#pragma once
#include <filesystem>
#include <string>

namespace krv::speech {

// Why the voice component in `folder` must not be loaded: the folder, the library or its
// metadata could be changed by another user (it belongs to someone other than this user or
// the administrator, or the group or anyone may write it), so that loading it would run
// their code. The reason is the engine status line's text; empty when the copy may be
// loaded, when there is no library in the folder, and on Windows (its folders' access is
// set by the installer and the user profile).
std::string component_folder_refusal(const std::filesystem::path& folder);

}  // namespace krv::speech
