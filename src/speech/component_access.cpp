/*
 * Checks owner and write permissions of the component's folder, library and metadata before
 * loading, and returns the first objection found as status text.
 */
#include "speech/component_access.h"

#include "core/utf8_path.h"
#include "speech/component_install.h"
#include "speech/voxora_loader.h"

#if !defined(_WIN32)
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace krv::speech {

namespace fs = std::filesystem;

std::string component_folder_refusal(const fs::path& folder) {
#if defined(_WIN32)
    (void)folder;
    return {};
#else
    const fs::path library = voxora_library_path(folder);
    struct stat st {};
    // stat follows symbolic links, so the type, owner and mode judged here and below are those of
    // the link's target.
    if (::stat(library.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return {};
    for (const fs::path& path : {folder, library, folder / COMPONENT_METADATA_FILE}) {
        if (::stat(path.c_str(), &st) != 0) continue;  // no metadata: the library's own version
        const std::string where = "Edge TTS bileşeni yüklenmedi: " + path_to_utf8(path);
        if (st.st_uid != ::geteuid() && st.st_uid != 0) return where + " başka bir kullanıcıya ait.";
        if ((st.st_mode & (S_IWGRP | S_IWOTH)) != 0) return where + " başka kullanıcılarca değiştirilebilir.";
    }
    return {};
#endif
}

}  // namespace krv::speech
