/*
 * Pins down how a viewer is read from events of many shapes, and which viewers each audience
 * setting lets in. The first tables feed whole events to safe_user_info and compare the name, the
 * kept user object and the role flags. Later tests pass user objects and flags straight to the
 * moderator, tag and scope checks, which do not all look at the same sources. The last test drives
 * the scopes through a state store, changing settings step by step, so the order of its statements
 * matters.
 */
#include "live/viewer_info.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <span>

#include "core/clock.h"
#include "state/state_store.h"
#include "value_builders.h"

namespace krv::live {
namespace {

using namespace testing;

// One event and the result expected from it. In these tables user_id is "user" when no usable name
// is found, and has_user_obj is true just for events whose user attribute holds an object; a
// user_info value or a user entry in the event's dict does not count.
struct ViewerCase {
    const char* name;
    Value event;
    std::string user_id;
    bool has_user_obj;
    bool mod;
    bool admin;
};

// The trace puts the row's name into a failure message, and the EXPECT checks let the remaining
// rows run after one fails.
void expect_viewers(std::span<const ViewerCase> cases) {
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ViewerInfo info = safe_user_info(c.event);
        EXPECT_EQ(info.user_id, c.user_id);
        EXPECT_EQ(!info.user_obj.is_null(), c.has_user_obj);
        EXPECT_EQ(info.role_flags.mod, c.mod);
        EXPECT_EQ(info.role_flags.admin, c.admin);
    }
}

TEST(SafeUserInfo, ReadsDisplayIdObjectAndFlagsFromEveryShape) {
    // Name and object can come from different places: with both user_info and user present, the
    // name is "from_info" while the kept object is still the one from user. A numeric uid 7 in a
    // map reads as the text "7", but a numeric user_id on an object is not used. A role needs just
    // one source: moderator true as an attribute outweighs is_moderator false in the dict. Badges
    // count as a text, a list, a map or an object, and items without a label, such as the number 3
    // or an empty map, give no role.
    const ViewerCase cases[] = {
        {"no user data at all", obj({{"comment", txt("selam")}}), "user", false, false, false},
        {"user_info wins over user",
         obj({{"user_info", map({{"unique_id", txt("from_info")}})}, {"user", obj({{"unique_id", txt("from_user")}})}}),
         "from_info", true, false, false},
        {"event map read before its sub-maps",
         obj_with_dict({}, {{"nickname", txt("top")}, {"user", map({{"unique_id", txt("inner")}})}}), "top", false,
         false, false},
        {"map with only uid 7", obj({{"user_info", map({{"uid", num(7)}})}}), "7", false, false, false},
        {"object with only username", obj({{"user", obj({{"username", txt("uname")}})}}), "uname", true, false, false},
        {"map with only username gives nothing", obj({{"user_info", map({{"username", txt("x")}})}}), "user", false,
         false, false},
        {"object has no numeric fallback", obj({{"user", obj({{"user_id", num(55)}})}}), "user", true, false, false},
        {"empty candidates are skipped", obj({{"user", obj({{"unique_id", txt("")}, {"nickname", txt("nick")}})}}),
         "nick", true, false, false},
        {"user_info object with conversion", obj({{"user_info", obj_with_dict({}, {{"displayId", txt("d")}})}}), "d",
         false, false, false},
        {"flags add up over sources",
         obj({{"user", obj_with_dict({{"moderator", yes()}}, {{"is_moderator", no()}, {"unique_id", txt("m")}})}}), "m",
         true, true, false},
        {"isMod counts in maps only", obj({{"user", obj({{"isMod", yes()}, {"unique_id", txt("a")}})}}), "a", true,
         false, false},
        {"is_mod counts on objects", obj({{"user", obj({{"is_mod", yes()}})}}), "user", true, true, false},
        {"admin from a map", obj({{"user_info", map({{"isAdmin", num(1)}})}}), "user", false, false, true},
        {"badge list of texts", obj({{"user", obj({{"badges", list({txt("Moderator"), txt("Top Gifter")})}})}}), "user",
         true, true, false},
        {"badge map holding a map named Admin",
         obj({{"user_info", map({{"badges", map({{"b1", map({{"name", txt("Admin")}})}})}})}}), "user", false, false,
         true},
        {"badge object with badge_type",
         obj({{"user", obj({{"badge_list", obj({{"badge_type", txt("moderator_badge")}})}})}}), "user", true, true,
         false},
        {"Turkish moderator badge", obj({{"user", obj({{"badges", txt("MODERATÖR")}})}}), "user", true, true, false},
        {"badge without a label", obj({{"user", obj({{"badges", list({num(3), map({})})}})}}), "user", true, false,
         false},
    };
    expect_viewers(cases);
}

// Within one map or object, a list's own name order decides (not the order the entries came
// in), and of two entries with the same name only the first is read, even when it is empty.
TEST(SafeUserInfo, NameOrderDecidesAndARepeatedNameReadsItsFirstEntry) {
    // An empty value and a repeated name act together: for unique_id "", unique_id "second" and
    // nickname "n", the first unique_id is read and passed over as empty, the second is not looked
    // at, and the result is "n". The same holds for flags, where a first is_moderator of false
    // hides a later true, yet is_admin is still read by itself.
    const ViewerCase cases[] = {
        {"map: unique_id before an earlier nickname",
         obj({{"user_info", map({{"nickname", txt("n")}, {"unique_id", txt("u")}})}}), "u", false, false, false},
        {"object: username before an earlier nickName",
         obj({{"user", obj({{"nickName", txt("n")}, {"username", txt("un")}})}}), "un", true, false, false},
        {"repeated id: the first, empty, hides the second",
         obj({{"user", obj({{"unique_id", txt("")}, {"unique_id", txt("second")}, {"nickname", txt("n")}})}}), "n",
         true, false, false},
        {"repeated id: the first wins", obj({{"user_info", map({{"uid", txt("a")}, {"uid", txt("b")}})}}), "a", false,
         false, false},
        {"repeated flag: the first, false, hides the second",
         obj({{"user", obj({{"is_moderator", no()}, {"is_moderator", yes()}, {"is_admin", yes()}})}}), "user", true,
         false, true},
        {"badge label: name before an earlier display_name",
         obj({{"user", obj({{"badges", list({map({{"display_name", txt("Moderator")}, {"name", txt("Admin")}})})}})}}),
         "user", true, false, true},
        {"event map: the first user entry, not a map, hides the second",
         obj_with_dict({}, {{"user", txt("x")}, {"user", map({{"unique_id", txt("u")}})}}), "user", false, false,
         false},
    };
    expect_viewers(cases);
    // The moderator check follows the same rule: is_mod reads as 0 from its first entry, so the
    // later 1 has no effect.
    EXPECT_FALSE(user_is_moderator(obj({{"is_mod", num(0)}, {"is_mod", num(1)}})));
}

// This check is narrower than safe_user_info: a Moderator badge gives that function a mod flag but
// does not count here, and a map is turned down even with is_moderator set. A null viewer gives
// false.
TEST(ModeratorTest, LooksAtTheObjectsOwnAttributesOnly) {
    EXPECT_FALSE(user_is_moderator(Value()));
    EXPECT_FALSE(user_is_moderator(obj({{"badges", list({txt("Moderator")})}})));
    EXPECT_FALSE(user_is_moderator(map({{"is_moderator", yes()}})));
    // The two admin names count too, so an administrator passes as a moderator.
    for (const char* attr : {"is_moderator", "is_mod", "moderator", "is_admin", "admin"}) {
        SCOPED_TRACE(attr);
        EXPECT_TRUE(user_is_moderator(obj({{attr, yes()}})));
    }
    EXPECT_FALSE(user_is_moderator(obj({{"isAdmin", yes()}})));  // not one of the five
}

TEST(PrimaryTag, ModFromFlagsOrObject) {
    EXPECT_EQ(get_user_primary_tag(Value()), "");
    EXPECT_EQ(get_user_primary_tag(Value(), RoleFlags{}), "");
    // The second flag alone is enough, and it gives the same "Mod" tag as a moderator attribute on
    // the object.
    EXPECT_EQ(get_user_primary_tag(Value(), RoleFlags{false, true}), "Mod");
    EXPECT_EQ(get_user_primary_tag(obj({{"is_mod", yes()}})), "Mod");
}

// The flags reach only the TTS check; the gift and like check is given just the label and the
// object, so a row can expect different answers from the two.
struct ScopeCase {
    const char* name;
    std::string label;
    Value user_obj;
    std::optional<RoleFlags> flags;
    bool gift_like;
    bool tts;
};

TEST(AudienceScope, GiftLikeFoldLabelTtsComparesExactlyAndHonoursFlags) {
    const Value plain = obj({{"unique_id", txt("v")}});
    const Value admin = obj({{"is_admin", yes()}});
    const Value badge_mod = obj({{"badges", list({txt("Moderator")})}});
    // Take "moderatörler" with a plain viewer: the gift and like check folds it to the moderators'
    // label and refuses, while the TTS check sees some other label and admits since there is a
    // viewer. With no object both refuse, for different reasons. An unknown label such as "Abc"
    // admits a missing viewer for gifts and likes but not for TTS. The badge-only moderator gets
    // in through the flags, which only the TTS check receives.
    const ScopeCase cases[] = {
        {"everyone admits all", "Herkes", Value(), std::nullopt, true, true},
        {"moderators: mod flag, no object", "Moderatörler", Value(), RoleFlags{true, false}, false, true},
        {"moderators: no flags, no object", "Moderatörler", Value(), RoleFlags{}, false, false},
        {"moderators: admin object", "Moderatörler", admin, std::nullopt, true, true},
        {"moderators: plain viewer", "Moderatörler", plain, std::nullopt, false, false},
        {"lower-case label: plain viewer", "moderatörler", plain, std::nullopt, false, true},
        {"lower-case label: no object", "moderatörler", Value(), std::nullopt, false, false},
        {"undotted label folds too", "MODERATORLER", plain, std::nullopt, false, true},
        {"badge-only moderator", "Moderatörler", badge_mod, RoleFlags{true, false}, false, true},
        {"unknown label admits", "Abc", plain, std::nullopt, true, true},
        {"unknown label, no object", "Abc", Value(), std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(gift_or_like_scope_admits(c.label, c.user_obj), c.gift_like);
        EXPECT_EQ(tts_scope_admits(c.label, c.user_obj, c.flags), c.tts);
    }
}

TEST(AudienceScope, ReadsEachScopeFromItsOwnSetting) {
    ManualClock clock;
    StateStore state(std::filesystem::temp_directory_path() / "krv-unused-scope-state.json", clock);
    // One object serves the whole test: each later change to the store has to show in its next
    // answer, without building it again.
    AudienceScopes scopes(state);
    const Value plain = obj({{"unique_id", txt("v")}});
    // No scope has been set yet, and a plain viewer is admitted.
    EXPECT_TRUE(scopes.user_matches_gift_scope(plain));

    state.set_setting("gift_scope", "Moderatörler");
    // Only gift_scope has changed, so the like and TTS answers below must stay as they were.
    EXPECT_FALSE(scopes.user_matches_gift_scope(plain));
    EXPECT_TRUE(scopes.user_matches_like_scope(plain));
    EXPECT_TRUE(scopes.user_matches_tts_scope(plain));

    // Spelled in lower case without the ö on purpose: the like scope folds its label, so this
    // still means moderators. The TTS label is compared exactly and needs the full spelling.
    state.set_setting("like_scope", "moderatorler");
    state.set_setting("tts_scope", "Moderatörler");
    EXPECT_FALSE(scopes.user_matches_like_scope(plain));
    EXPECT_FALSE(scopes.user_matches_tts_scope(plain));
    // The mod flag is enough even with no user object.
    EXPECT_TRUE(scopes.user_matches_tts_scope(Value(), RoleFlags{true, false}));

    // The look-alike keys all hold the moderators' label, which would refuse a null viewer without
    // flags. The check after this block therefore passes only if none of them is read in place of
    // the erased tts_scope.
    state.update([](StateStore::Collections& c) {
        c.settings.erase("tts_scope");
        // Names alike in all but one letter or in length are other settings.
        for (const char* alike : {"tts_scopes", "tts_scop", "tts_scopE", "xts_scope"})
            c.settings[alike] = "Moderatörler";
    });
    EXPECT_TRUE(scopes.user_matches_tts_scope(Value()));  // missing key means everyone
    state.set_setting("tts_scope", nullptr);
    EXPECT_TRUE(scopes.user_matches_tts_scope(Value()));  // so does null
    // A number is neither missing nor null, so it does not fall back to everyone; the null viewer
    // is refused as with an unknown label.
    state.set_setting("tts_scope", 5);
    EXPECT_FALSE(scopes.user_matches_tts_scope(Value()));  // any other label needs a viewer
    // Setting the everyone label by name lifts the earlier limit, so the viewer refused at the
    // start gets in again.
    state.set_setting("gift_scope", "Herkes");
    EXPECT_TRUE(scopes.user_matches_gift_scope(plain));
}

}  // namespace
}  // namespace krv::live
