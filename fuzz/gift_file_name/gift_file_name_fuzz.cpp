// A gift image's file name ("Name-Coins-Id.png"), as a user's own folder may hold any name.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "triggers/gift_catalogue.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string name(reinterpret_cast<const char*>(data), size);
    (void)krv::normalize_gift_name(name);
    const auto entry = krv::parse_gift_file_name(name);
    if (!entry) return 0;
    if (entry->img != name) std::abort();
    (void)krv::normalize_gift_name(entry->display);
    return 0;
}
