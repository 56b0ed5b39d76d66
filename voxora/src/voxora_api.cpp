/*
 * Exposes speech synthesis to C callers: text goes in, an MP3 file comes out, and the result is a
 * status code plus two caller-owned text buffers. The synthesis call turns its C strings into one
 * parameter struct, hands that on, and translates whatever is thrown into a kind and a message.
 */
#include <cstring>
#include <exception>
#include <new>
#include <string>

#include "exchange.h"
#include "failure.h"
#include "synthesis.h"
#include "voxora/voxora.h"

#ifndef VOXORA_VERSION
#error "VOXORA_VERSION must come from the build"
#endif

namespace {

// Cuts to fit and always terminates: "hello" with size 4 becomes "hel" plus the null. A null or
// zero-sized buffer is skipped, so callers may decline either output.
void copy_out(const std::string& text, char* buffer, size_t size) {
    if (!buffer || size == 0) return;
    const size_t n = std::min(text.size(), size - 1);
    std::memcpy(buffer, text.data(), n);
    buffer[n] = '\0';
}

// Building a std::string from a null pointer is undefined, so null becomes empty here.
std::string or_empty(const char* s) {
    return s ? std::string(s) : std::string();
}

}  // namespace

extern "C" VOXORA_API const char* voxora_version(void) {
    return VOXORA_VERSION;
}

extern "C" VOXORA_API void voxora_cancel(void) {
    voxora::cancel_all();
}

// No exception may cross the C boundary: every failure becomes a kind and a message.
extern "C" VOXORA_API int voxora_synthesize_to_file(const char* text, const char* voice, const char* rate,
                                                    const char* pitch, const char* volume, double connect_timeout_s,
                                                    double receive_timeout_s, const char* mp3_path, char* error_kind,
                                                    size_t error_kind_size, char* error_message,
                                                    size_t error_message_size) {
    std::string kind;
    std::string message;
    try {
        // Initialised by position, so the order must match the struct's fields. The string copies
        // can throw, hence inside the try.
        voxora::SynthesisParams params{or_empty(text),   or_empty(voice),   or_empty(rate),    or_empty(pitch),
                                       or_empty(volume), connect_timeout_s, receive_timeout_s, or_empty(mp3_path)};
        voxora::synthesize_to_file(params);
        // Clears text left from an earlier failure in reused buffers.
        copy_out("", error_kind, error_kind_size);
        copy_out("", error_message, error_message_size);
        return 0;
    } catch (const voxora::Failure& f) {
        kind = f.kind();
        message = f.what();
    } catch (const std::bad_alloc&) {
        // Must precede the std::exception handler, which would otherwise catch this derived type.
        kind = voxora::KIND_GENERAL;
        message = "out of memory";
    } catch (const std::exception& e) {
        kind = voxora::KIND_GENERAL;
        message = e.what();
    } catch (...) {
        kind = voxora::KIND_GENERAL;
        message = "unknown failure";
    }
    try {
        copy_out(kind, error_kind, error_kind_size);
        copy_out(message, error_message, error_message_size);
    } catch (...) {
    }
    return 1;
}
