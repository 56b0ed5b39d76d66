// A signed-looking release of the voice component that takes the loading process down: it
// aborts while the library initialises (VOXORA_CRASH_ON_LOAD) or when asked for its version.
#include <voxora/voxora.h>

#include <cstdlib>

#if defined(VOXORA_CRASH_ON_LOAD)
namespace {
[[maybe_unused]] const int crash_on_load = (std::abort(), 0);
}
#endif

extern "C" {

VOXORA_API const char* voxora_version(void) {
    std::abort();
}

VOXORA_API int voxora_synthesize_to_file(const char*, const char*, const char*, const char*, const char*, double,
                                         double, const char*, char*, size_t, char*, size_t) {
    std::abort();
}

}  // extern "C"
