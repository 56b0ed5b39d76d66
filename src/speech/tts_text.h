#pragma once
#include <string>
#include <string_view>

namespace krv::speech {

// Deletes every emoji (pictographs, dingbats, flags, miscellaneous symbols) without leaving a
// space, then collapses white space. Variation selectors and joiners stay.
std::string strip_emojis(std::string_view text);

// The text as it is spoken: emoji removed, a few symbols and chat words spelled out
// ("@" -> "et", " gg " -> " ge ge ", ...), "_" and "/" read as spaces, white space collapsed.
std::string prepare_tts_text(std::string_view text);

// True when the text holds at least one Unicode letter or number.
bool tts_text_has_speakable_content(std::string_view text);

// White space runs made single spaces, ends trimmed.
std::string collapse_white_space(std::string_view text);

}  // namespace krv::speech
