/* The neural voice client component: a C interface, so that the program can load any
 * build of it at run time and replace it without rebuilding itself. */
#ifndef VOXORA_VOXORA_H
#define VOXORA_VOXORA_H

#include <stddef.h>

#if defined(_WIN32)
#define VOXORA_API __declspec(dllexport)
#else
#define VOXORA_API __attribute__((visibility("default")))
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* The component's own version, e.g. "7.2.8". The text is static. */
VOXORA_API const char* voxora_version(void);

/* Synthesizes `text` (UTF-8) with the voice ("tr-TR-EmelNeural"), rate ("+0%"), pitch ("+0Hz")
 * and volume ("+0%") and writes the MP3 to `mp3_path` (UTF-8), replacing its content. Blocks until the
 * file is written or the call fails. The connection time-out bounds name resolution, connecting
 * and both handshakes; the receive time-out bounds every wait for the service's next message.
 * The whole call ends within the two time-outs plus a quarter of a second per character of the
 * text ("TimeoutError" past that), and takes at most 16 MiB of audio ("AudioLimitExceeded" past
 * that: a final failure, asking again would only repeat it).
 *
 * Returns 0 on success. On failure returns non-zero and writes a kind name (e.g.
 * "WSServerHandshakeError") and a message (e.g. "Invalid response status 403") into the
 * caller's buffers, NUL-terminated and cut to their sizes; either buffer may be NULL. */
VOXORA_API int voxora_synthesize_to_file(const char* text, const char* voice, const char* rate, const char* pitch,
                                         const char* volume, double connect_timeout_s, double receive_timeout_s,
                                         const char* mp3_path, char* error_kind, size_t error_kind_size,
                                         char* error_message, size_t error_message_size);

/* Optional (a program must also load a component without it): ends every synthesis under
 * way at once; each fails with the kind "Cancelled". Calls made afterwards run normally. Safe
 * from any thread. */
VOXORA_API void voxora_cancel(void);

#ifdef __cplusplus
}
#endif

#endif
