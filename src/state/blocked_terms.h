#pragma once
#include <array>
#include <string_view>

namespace krv {

// The chat-reading filter's default blocked terms, in their order.
inline constexpr std::array<std::string_view, 53> DEFAULT_TTS_BLOCKED_TERMS = {
    "amk", "aq", "mk", "amina koyayim", "amina koyim", "amina koyayım", "amına koyayım", "amına koyim",
    "siktir", "siktir git", "sik", "sikerim", "sikeyim", "sikiyim", "yarrak", "yarak", "göt", "got",
    "götveren", "gotveren", "piç", "pic", "orospu", "orospu çocuğu", "orospu cocugu", "oç", "oc",
    "pezevenk", "kahpe", "ibne", "puşt", "pust", "gavat", "yavşak", "yavsak", "şerefsiz", "serefsiz",
    "kaltak", "dangalak", "gerizekalı", "gerizekali", "salak", "aptal", "mal", "ananı sikerim",
    "anani sikerim", "bacını sikerim", "bacini sikerim", "siktim", "sokarım", "sokarim", "sokayım",
    "sokayim"};

}  // namespace krv
