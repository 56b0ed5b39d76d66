#pragma once
#include <filesystem>
#include <memory>
#include <ostream>
#include <shared_mutex>
#include <string>
#include <vector>

#include "core/log.h"
#include "speech/synthesizer.h"

namespace krv::speech {

// The component's library file inside a folder ("libvoxora.so", "voxora.dll", "libvoxora.dylib").
std::filesystem::path voxora_library_path(const std::filesystem::path& folder);

// One loaded copy of the neural voice client component: its library handle and C functions.
class VoxoraLibrary {
public:
    // Loads the component from `folder`; null when it is missing or cannot be loaded (the reason
    // goes to `why`, empty when the file is simply not there).
    static std::unique_ptr<VoxoraLibrary> open(const std::filesystem::path& folder, std::string* why = nullptr);
    ~VoxoraLibrary();
    VoxoraLibrary(const VoxoraLibrary&) = delete;
    VoxoraLibrary& operator=(const VoxoraLibrary&) = delete;

    const std::filesystem::path& folder() const { return _folder; }
    // What the component says about itself; empty when it says nothing.
    std::string reported_version() const;
    // The version of the installation metadata ("voxora.json" beside the library), or the
    // reported one when the metadata cannot be read.
    std::string installed_version() const;

    SynthesisResult synthesize(const std::string& text, const std::string& voice, const std::string& rate,
                               const std::string& pitch, const std::string& volume,
                               const std::filesystem::path& mp3_path, double connect_timeout_s,
                               double receive_timeout_s) const;

    // Ends the syntheses under way at once (they fail); false when this copy cannot, which
    // an older component may not: its calls then end at their own time-outs.
    bool cancel() const;

private:
    using VersionFn = const char* (*)();
    using SynthesizeFn = int (*)(const char*, const char*, const char*, const char*, const char*, double, double,
                                 const char*, char*, std::size_t, char*, std::size_t);
    using CancelFn = void (*)();
    VoxoraLibrary(std::filesystem::path folder, void* handle, VersionFn version, SynthesizeFn synthesize,
                  CancelFn cancel);

    std::filesystem::path _folder;
    void* _handle;
    VersionFn _version;
    SynthesizeFn _synthesize;
    CancelFn _cancel;  // optional
};

// The synthesizer of the speech engine. Of the copies found in the given folders it loads the
// one of the highest supported version (an equal version: the earlier folder), so an older
// copy in the app-data folder never wins over a newer one shipped with the program.
// `reload` swaps in a newly installed copy; swapping and synthesizing exclude each other.
// The folder updates are installed into (`update_folder`, one of the folders) loads a newly
// installed copy under a trial mark first (component_trial.h).
class VoxoraComponent : public Synthesizer {
public:
    VoxoraComponent(std::vector<std::filesystem::path> folders, Log diagnostics,
                    std::filesystem::path update_folder = {});

    // Unloads the current copy and loads again from the folders; returns present().
    bool reload();
    // Ends the synthesis under way, if the loaded copy can (a stop of speech, program end).
    void cancel() override;
    const std::vector<std::filesystem::path>& folders() const { return _folders; }

    bool present() const override;
    // The installed version text; empty when the component is missing.
    std::string version_text() const;
    // What the loaded copy says about itself; empty when none is loaded.
    std::string reported_version() const;
    // Present and of a version speech may use.
    bool supported() const;
    // The folder the loaded copy came from; empty when none is loaded.
    std::filesystem::path loaded_folder() const;
    // What the engine status line says about the loading instead of its usual text: a new
    // copy that had to be put aside, or a copy refused because other users could change it;
    // empty when there is nothing to say.
    std::string load_notice() const;

    SynthesisResult synthesize(const std::string& text, const std::string& voice, const std::string& rate,
                               const std::string& pitch, const std::string& volume,
                               const std::filesystem::path& mp3_path, double connect_timeout_s,
                               double receive_timeout_s) override;

private:
    std::vector<std::filesystem::path> _folders;
    Log _diagnostics;
    std::filesystem::path _update_folder;
    std::string _rollback_notice;  // kept until a new copy passes its trial
    std::string _refusal_notice;   // a copy refused at the last load
    mutable std::shared_mutex _mutex;
    std::unique_ptr<VoxoraLibrary> _library;
};

}  // namespace krv::speech
