/*
 * Finds, loads and calls the voice component, a shared library reached through C functions looked
 * up by name. VoxoraLibrary owns one loaded copy and unloads it when destroyed; VoxoraComponent
 * goes through its folders in order and keeps the best copy. A reload holds the mutex exclusively
 * while synthesis, cancel and the queries share it, so a copy is not unloaded in the middle of a
 * call. The outcome of a synthesis comes from the return code and two text buffers handed to the
 * component.
 */
#include "speech/voxora_loader.h"

#include "core/file_bytes.h"
#include "core/json_read.h"
#include "core/utf8_path.h"
#include "speech/component_access.h"
#include "speech/component_trial.h"
#include "speech/component_version.h"

#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <set>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

namespace krv::speech {
namespace {

constexpr std::size_t KIND_BUFFER = 128;
constexpr std::size_t MESSAGE_BUFFER = 1024;

#if defined(_WIN32)
void* load_library(const std::filesystem::path& file, std::string& error) {
    // With this flag Windows looks for the libraries the component itself needs in the component's
    // folder instead of starting at the program's folder.
    HMODULE h = LoadLibraryExW(file.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!h) error = "LoadLibrary failed with code " + std::to_string(GetLastError());
    return reinterpret_cast<void*>(h);
}
void* find_symbol(void* handle, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(reinterpret_cast<HMODULE>(handle), name));
}
void unload_library(void* handle) {
    FreeLibrary(reinterpret_cast<HMODULE>(handle));
}
#else
void* load_library(const std::filesystem::path& file, std::string& error) {
    // RTLD_NOW makes an unresolved function fail here, with a reason to report, rather than at the
    // first call. RTLD_LOCAL keeps the component's symbols from being used by libraries loaded
    // later.
    void* h = dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        const char* e = dlerror();
        error = e ? e : "dlopen failed";
    }
    return h;
}
void* find_symbol(void* handle, const char* name) {
    return dlsym(handle, name);
}
void unload_library(void* handle) {
    dlclose(handle);
}
#endif

// The runtime hands back a library it still holds when asked for the same path again (a C++
// library is often never unloaded), which would keep an updated copy from being used. A path
// loaded before in this process is therefore loaded through a fresh copy beside it; empty
// when none is needed or none can be made.
std::filesystem::path fresh_name_for(const std::filesystem::path& file) {
#if defined(_WIN32)
    (void)file;
    return {};  // a loaded library cannot be replaced there in the first place
#else
    static std::mutex mutex;
    static std::set<std::string> loaded;
    {
        std::lock_guard lock(mutex);
        // The path is made absolute and normalized so that two spellings of one file count as the
        // same. It is recorded on the first request, before loading is tried, so even a failed
        // first load makes the next one go through a copy.
        if (loaded.insert(std::filesystem::absolute(file).lexically_normal().string()).second) return {};
    }
    static constexpr char HEX[] = "0123456789abcdef";
    std::random_device random;
    std::string name = ".voxora-load-";
    for (int i = 0; i < 16; ++i) name.push_back(HEX[random() % 16]);
    std::filesystem::path fresh_name = name;
    fresh_name += file.extension();
    const std::filesystem::path fresh = file.parent_path() / fresh_name;
    std::error_code ec;
    // Without an overwrite option the copy fails if the name is taken, and that, like any other
    // copy error, gives the empty path that sends the caller to the original file.
    std::filesystem::copy_file(file, fresh, ec);
    return ec ? std::filesystem::path() : fresh;
#endif
}

// A missing file, broken JSON, a document that is not an object and a version that is not a string
// all give the empty string, on which installed_version() falls back to the reported version.
std::string metadata_version(const std::filesystem::path& folder) {
    const auto text = krv::read_file_bytes(folder / "voxora.json");
    if (!text) return {};
    const auto parsed = krv::parse_json_limited(*text);
    if (!parsed || !parsed->is_object()) return {};
    const nlohmann::json& doc = *parsed;
    const auto it = doc.find("version");
    return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

std::filesystem::path voxora_library_path(const std::filesystem::path& folder) {
#if defined(_WIN32)
    return folder / "voxora.dll";
#elif defined(__APPLE__)
    return folder / "libvoxora.dylib";
#else
    return folder / "libvoxora.so";
#endif
}

VoxoraLibrary::VoxoraLibrary(std::filesystem::path folder, void* handle, VersionFn version, SynthesizeFn synthesize,
                             CancelFn cancel)
    : _folder(std::move(folder)), _handle(handle), _version(version), _synthesize(synthesize), _cancel(cancel) {}

// The stored function pointers lead into the library, so none of them may be called after this.
VoxoraLibrary::~VoxoraLibrary() {
    unload_library(_handle);
}

std::unique_ptr<VoxoraLibrary> VoxoraLibrary::open(const std::filesystem::path& folder, std::string* why) {
    std::string reason;
    std::unique_ptr<VoxoraLibrary> result;
    const auto file = voxora_library_path(folder);
    std::error_code ec;
    // The error_code form returns false instead of throwing. The reason then stays empty, and
    // reload() logs nothing for a folder that simply has no component.
    if (std::filesystem::is_regular_file(file, ec)) {
        const std::filesystem::path fresh = fresh_name_for(file);
        void* handle = load_library(fresh.empty() ? file : fresh, reason);
        if (!fresh.empty()) {
            std::filesystem::remove(fresh, ec);  // the loaded copy stays mapped
            // If the copy does not load, the original path is the second try, even though the
            // runtime may then hand back the library it already holds.
            if (!handle) handle = load_library(file, reason);
        }
        if (handle) {
            auto version = reinterpret_cast<VersionFn>(find_symbol(handle, "voxora_version"));
            auto synthesize = reinterpret_cast<SynthesizeFn>(find_symbol(handle, "voxora_synthesize_to_file"));
            auto cancel = reinterpret_cast<CancelFn>(find_symbol(handle, "voxora_cancel"));
            // Cancel may be missing, the other two may not. On refusal the handle is released here
            // because no VoxoraLibrary has taken it over yet.
            if (version && synthesize) {
                result.reset(new VoxoraLibrary(folder, handle, version, synthesize, cancel));
            } else {
                reason = "the component lacks its functions";
                unload_library(handle);
            }
        }
    }
    // After a successful second try this still carries the text of the first failure, so the
    // returned pointer, not the reason, tells whether opening worked.
    if (why) *why = reason;
    return result;
}

std::string VoxoraLibrary::reported_version() const {
    const char* v = _version();
    return v ? std::string(v) : std::string();
}

bool VoxoraLibrary::cancel() const {
    if (!_cancel) return false;
    _cancel();
    return true;
}

// Reads the metadata file on every call, so the answer follows the file on disk and not the moment
// of loading.
std::string VoxoraLibrary::installed_version() const {
    std::string v = metadata_version(_folder);
    return v.empty() ? reported_version() : v;
}

SynthesisResult VoxoraLibrary::synthesize(const std::string& text, const std::string& voice, const std::string& rate,
                                          const std::string& pitch, const std::string& volume,
                                          const std::filesystem::path& mp3_path, double connect_timeout_s,
                                          double receive_timeout_s) const {
    // Zero-filled so that both read as empty strings when the component fails without writing to
    // them.
    char kind[KIND_BUFFER] = {};
    char message[MESSAGE_BUFFER] = {};
    // The component takes its file name as UTF-8 on every platform.
    const std::string path = path_to_utf8(mp3_path);
    const int rc =
        _synthesize(text.c_str(), voice.c_str(), rate.c_str(), pitch.c_str(), volume.c_str(), connect_timeout_s,
                    receive_timeout_s, path.c_str(), kind, sizeof kind, message, sizeof message);
    if (rc == 0) return {true, {}, {}};
    return {false, kind[0] ? std::string(kind) : std::string("VoxoraException"), message};
}

VoxoraComponent::VoxoraComponent(std::vector<std::filesystem::path> folders, Log diagnostics,
                                 std::filesystem::path update_folder)
    : _folders(std::move(folders)), _diagnostics(std::move(diagnostics)), _update_folder(std::move(update_folder)) {
    // The members, mutex included, are already built when the constructor body runs, so the first
    // load can happen here.
    reload();
}

bool VoxoraComponent::reload() {
    // Waits for a synthesis under way, since synthesize() holds the shared lock for its whole
    // blocking call.
    std::unique_lock lock(_mutex);
    // The old copy goes first, so that a replaced file at the same path is really loaded anew.
    _library.reset();
    std::unique_ptr<VoxoraLibrary> best;
    bool best_ok = false;
    VersionTuple best_version{};
    _refusal_notice.clear();
    for (const auto& folder : _folders) {
        // A copy others could change is not touched at all.
        if (const std::string refusal = component_folder_refusal(folder); !refusal.empty()) {
            _diagnostics.area("KRV TTS").line(refusal);
            // Each refusal is logged, but the notice keeps the first one of this load.
            if (_refusal_notice.empty()) _refusal_notice = refusal;
            continue;
        }
        std::string why;
        std::unique_ptr<VoxoraLibrary> candidate;
        // Recovery runs before the folder is opened. Its notice can be cleared again in the same
        // round if the trial passes; an outcome of none leaves the notice as it was.
        if (!_update_folder.empty() && folder == _update_folder) {
            if (recover_interrupted_trial(folder, _diagnostics)) _rollback_notice = TRIAL_ROLLBACK_NOTICE;
            TrialOutcome trial = TrialOutcome::none;
            candidate = open_with_trial(folder, &why, trial, _diagnostics);
            if (trial == TrialOutcome::failed) _rollback_notice = TRIAL_ROLLBACK_NOTICE;
            if (trial == TrialOutcome::passed) _rollback_notice.clear();
        } else {
            candidate = VoxoraLibrary::open(folder, &why);
        }
        if (!candidate) {
            if (!why.empty()) _diagnostics.area("KRV TTS").line("voxora yüklenemedi: " + why);
            continue;
        }
        const std::string version = candidate->installed_version();
        const bool ok = voxora_version_is_supported(true, version);
        const VersionTuple tuple = _version_tuple(version);
        // Support outranks the number: with a supported 1.4 held, an unsupported 2.0 fails both
        // tests and is dropped. The strict comparison keeps the earlier folder on a tie. The first
        // copy is taken even when unsupported, so present() can be true while supported() is
        // false.
        if (!best || (ok && !best_ok) || (ok == best_ok && tuple > best_version)) {
            // The move unloads the previous best; a candidate that loses is unloaded at the end of
            // its round.
            best = std::move(candidate);
            best_ok = ok;
            best_version = tuple;
        }
    }
    _library = std::move(best);
    return _library != nullptr;
}

void VoxoraComponent::cancel() {
    // Shared on purpose: an exclusive lock would wait for the very synthesis this call is meant to
    // end.
    std::shared_lock lock(_mutex);
    if (_library) _library->cancel();
}

bool VoxoraComponent::present() const {
    std::shared_lock lock(_mutex);
    return _library != nullptr;
}

std::string VoxoraComponent::version_text() const {
    std::shared_lock lock(_mutex);
    return _library ? _library->installed_version() : std::string();
}

std::string VoxoraComponent::reported_version() const {
    std::shared_lock lock(_mutex);
    return _library ? _library->reported_version() : std::string();
}

bool VoxoraComponent::supported() const {
    std::shared_lock lock(_mutex);
    return voxora_version_is_supported(_library != nullptr, _library ? _library->installed_version() : std::string());
}

std::string VoxoraComponent::load_notice() const {
    std::shared_lock lock(_mutex);
    // A rollback notice hides a refusal notice when both are set.
    return _rollback_notice.empty() ? _refusal_notice : _rollback_notice;
}

std::filesystem::path VoxoraComponent::loaded_folder() const {
    std::shared_lock lock(_mutex);
    return _library ? _library->folder() : std::filesystem::path();
}

SynthesisResult VoxoraComponent::synthesize(const std::string& text, const std::string& voice, const std::string& rate,
                                            const std::string& pitch, const std::string& volume,
                                            const std::filesystem::path& mp3_path, double connect_timeout_s,
                                            double receive_timeout_s) {
    std::shared_lock lock(_mutex);
    if (!_library) return {false, "ComponentMissing", "voxora is not present"};
    // The interface promises not to throw, so a standard exception raised while preparing or
    // making the call becomes a failed result.
    try {
        return _library->synthesize(text, voice, rate, pitch, volume, mp3_path, connect_timeout_s, receive_timeout_s);
    } catch (const std::exception& e) {
        return {false, "VoxoraException", e.what()};
    }
}

}  // namespace krv::speech
