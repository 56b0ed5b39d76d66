/*
 * Turns chat text into what the voice reads, decoding code points where single characters matter
 * and working on UTF-8 bytes where literal replacement is enough. Preparation drops emoji first,
 * then applies the table of symbols and chat words, and collapses white space last because the
 * replacements bring in spaces of their own. The speakable test is separate and judges whatever
 * text it is handed.
 */
#include "speech/tts_text.h"

#include <array>
#include <utility>

#include "core/text_fold.h"

namespace krv::speech {

namespace {

bool is_emoji(char32_t cp) {
    // Regional indicators, U+1F300..U+1FAFF minus the ornamental dingbats U+1F650..U+1F67F,
    // and U+2600..U+27BF. The enclosed ideographic supplement U+1F200..U+1F2FF stays.
    if (cp >= 0x2600 && cp <= 0x27BF) return true;
    if (cp >= 0x1F1E0 && cp <= 0x1F1FF) return true;
    if (cp >= 0x1F300 && cp <= 0x1F64F) return true;
    if (cp >= 0x1F680 && cp <= 0x1FAFF) return true;
    return false;
}

// Replaces every non-overlapping occurrence, scanning left to right.
void replace_all(std::string& text, std::string_view from, std::string_view to) {
    std::string out;
    std::size_t pos = 0;
    bool changed = false;
    while (true) {
        std::size_t hit = text.find(from, pos);
        if (hit == std::string::npos) break;
        changed = true;
        out.append(text, pos, hit - pos);
        out.append(to);
        pos = hit + from.size();
    }
    if (!changed) return;
    out.append(text, pos, std::string::npos);
    text = std::move(out);
}

// Applied from top to bottom, which matters: "@dm" first becomes " et dm ", and only then does "
// dm " have the spaces it needs to match and turn into " direkt mesaj ".
constexpr std::array<std::pair<std::string_view, std::string_view>, 9> SPOKEN_REPLACEMENTS = {{
    {"@", " et "},
    {"&", " ve "},
    {"+", " artı "},
    {"%", " yüzde "},
    {" dm ", " direkt mesaj "},
    {" dc ", " discord "},
    {" lol ", " lol "},
    {" gg ", " ge ge "},
    {" tiktok ", " TikTok "},
}};

}  // namespace

std::string collapse_white_space(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    bool pending_space = false;
    for (char32_t cp : utf8_decode(text)) {
        if (is_unicode_space(cp)) {
            // A space is written only before a later visible character, so leading and trailing
            // white space never reaches the output.
            pending_space = !out.empty();
            continue;
        }
        if (pending_space) out.push_back(' ');
        pending_space = false;
        utf8_append(out, cp);
    }
    return out;
}

std::string strip_emojis(std::string_view text) {
    if (text.empty()) return {};
    std::string kept;
    kept.reserve(text.size());
    for (char32_t cp : utf8_decode(text)) {
        if (!is_emoji(cp)) utf8_append(kept, cp);
    }
    return collapse_white_space(kept);
}

std::string prepare_tts_text(std::string_view text) {
    // The padding lets a word at either end match the entries with spaces: "gg" becomes " gg " and
    // then " ge ge ".
    std::string t = " " + strip_emojis(text) + " ";
    for (const auto& [from, to] : SPOKEN_REPLACEMENTS) replace_all(t, from, to);
    for (char& c : t) {
        if (c == '_' || c == '/') c = ' ';
    }
    return collapse_white_space(t);
}

bool tts_text_has_speakable_content(std::string_view text) {
    for (char32_t cp : utf8_decode(text)) {
        if (is_letter_or_number(cp)) return true;
    }
    return false;
}

}  // namespace krv::speech
