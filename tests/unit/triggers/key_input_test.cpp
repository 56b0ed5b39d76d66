/*
 * Checks how a key combination written as text becomes key presses, and which key names and
 * combinations are on offer. A recording keyboard stands in for the real one and the wait is
 * passed in as a function, so the order of events can be compared without pressing or sleeping.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <set>

#include "platform/keyboard.h"
#include "platform/keyboard_recording.h"

namespace krv {
namespace {

std::vector<std::string> press(const std::string& text, RecordingKeyboard& kb) {
    // The wait is logged among the key events, which shows where it falls. to_string gives
    // 0.100000, cut here to 0.1.
    simulate_keys_blocking(kb, text, [&](double s) { kb.add_event("wait:" + std::to_string(s).substr(0, 3)); });
    return kb.events();
}

TEST(SimulateKeys, PressesModifiersThenMainKeyAndReleasesInReverse) {
    using V = std::vector<std::string>;
    // Empty parts between plus signs are dropped and blanks trimmed, so ctrl++a acts as ctrl+a.
    // Letter case reaches the keyboard as written.
    const std::pair<const char*, V> cases[] = {
        {"a", {"down:a", "wait:0.1", "up:a"}},
        {"ctrl+shift+s", {"down:ctrl", "down:shift", "down:s", "wait:0.1", "up:s", "up:shift", "up:ctrl"}},
        {"alt + f4", {"down:alt", "down:f4", "wait:0.1", "up:f4", "up:alt"}},
        {"ctrl++a", {"down:ctrl", "down:a", "wait:0.1", "up:a", "up:ctrl"}},
        {"Ctrl+A", {"down:Ctrl", "down:A", "wait:0.1", "up:A", "up:Ctrl"}},
        {"+++", {}},
        {"", {}},
        {" + ", {}},
    };
    for (const auto& [text, want] : cases) {
        RecordingKeyboard kb;
        EXPECT_EQ(press(text, kb), want) << '"' << text << '"';
    }
}

TEST(SimulateKeys, RejectedKeyEndsTheCallAndReleasesHeldKeys) {
    RecordingKeyboard kb;
    kb.reject = {"bogus"};
    // The rejected key was never down, so it gets no up event.
    EXPECT_FALSE(simulate_keys_blocking(kb, "ctrl+shift+bogus", [](double) {}));
    EXPECT_EQ(kb.events(), (std::vector<std::string>{"down:ctrl", "down:shift", "up:shift", "up:ctrl"}));

    RecordingKeyboard absent;
    absent.is_available = false;
    // Having no simulator counts as success, with no press and no wait.
    EXPECT_TRUE(simulate_keys_blocking(absent, "ctrl+a", [](double) { FAIL() << "no wait without a simulator"; }));
    EXPECT_TRUE(absent.events().empty());
}

TEST(KeyVocabulary, OfferedNamesInAnyCaseAndNothingElse) {
    for (const auto& combo : build_key_combos()) {
        for (const auto& name : split_key_combo(combo)) {
            std::string upper = name;
            for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            EXPECT_EQ(key_vocabulary_name(name), name);
            EXPECT_EQ(key_vocabulary_name(upper), name) << upper;
        }
    }
    const std::pair<const char*, const char*> cases[] = {
        {"PageUp", "pageup"},
        {"cTrL", "ctrl"},
        {"F12", "f12"},
        // Names the X server or Windows would know, but no picker offers.
        {"XF86Sleep", ""},
        {"XF86PowerOff", ""},
        {"Return", ""},
        {"escape", ""},
        {"f13", ""},
        {"f0", ""},
        {"f01", ""},
        {"Super_L", ""},
        {"comma", ""},
        // Not one name: blanks, a whole combination, nothing, look-alike letters.
        {" a", ""},
        {"ctrl+a", ""},
        {"", ""},
        {"\xE2\x84\xAA", ""} /* Kelvin sign */,
        {"\xC4\xB0", ""} /* İ */,
    };
    // Unicode case folding would turn the Kelvin sign into a plain k, so its empty result shows
    // that such letters are not folded.
    for (const auto& [name, want] : cases) EXPECT_EQ(key_vocabulary_name(name), want) << '"' << name << '"';
}

TEST(BuildKeyCombos, OffersBaseKeysThenEachModifier) {
    auto combos = build_key_combos();
    // 315 is 63 base keys times five: plain, ctrl, alt, shift, win. Each group repeats the base
    // order, so win+9 is at 252 + 62 = 314.
    ASSERT_EQ(combos.size(), 315u);
    EXPECT_EQ(combos[0], "enter");
    EXPECT_EQ(combos[14], "delete");
    EXPECT_EQ(combos[15], "f1");
    EXPECT_EQ(combos[62], "9");
    EXPECT_EQ(combos[63], "ctrl+enter");
    EXPECT_EQ(combos[126], "alt+enter");
    EXPECT_EQ(combos[189], "shift+enter");
    EXPECT_EQ(combos[252], "win+enter");
    EXPECT_EQ(combos.back(), "win+9");
    EXPECT_EQ(std::set<std::string>(combos.begin(), combos.end()).size(), 315u);
}

}  // namespace
}  // namespace krv
