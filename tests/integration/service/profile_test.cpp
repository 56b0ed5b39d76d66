/*
 * Drives the profile endpoint over HTTP to check how settings are exported under a share code and
 * imported by another account. Requests go through the fixture's profile_request with a session
 * token from session(); call() adds the checks shared by JSON answers, while tests with malformed
 * or huge bodies send raw text. The JSON type keeps member order, so comparing an imported profile
 * with the exported one also detects reordered members.
 */
#include <nlohmann/json.hpp>

#include <regex>

#include "service_fixture.h"

namespace krv::service::testing {
namespace {

using Json = nlohmann::ordered_json;

class ProfileTest : public ServiceTest {
protected:
    // Uses EXPECT rather than ASSERT because a fatal assertion cannot return from a function that
    // gives back a value. A lost connection yields a null Json, and a body that is not JSON makes
    // parse throw, which fails the test.
    Json call(const Json& body, const std::string& token, int expected_status) {
        auto res = profile_request(body.dump(), token);
        EXPECT_TRUE(res);
        if (!res) return Json();
        EXPECT_EQ(res->status, expected_status) << res->body;
        // Comparing at position 0 accepts parameters after the type, such as a charset.
        EXPECT_EQ(res->get_header_value("Content-Type").rfind("application/json", 0), 0u);
        return Json::parse(res->body);
    }
    static Json sample_profile() {
        return Json::parse(R"({"format":"krv-vantro-pc-profile","version":1,
            "actions":[{"id":"a1","name":"Zıpla","keys":"space","sound":"Ses Yok","volume":80}],
            "mappings":[{"type":"Hediye","gift":"gul","action_id":"a1"}],
            "settings":{"tiktok_username":"yayinci","tts_scope":"Herkes"},"sounds":[]})");
    }
};

TEST_F(ProfileTest, ExportGivesAFixedCodeAndImportByThatCodeReturnsTheLatestProfile) {
    std::string owner = session();
    Json profile = sample_profile();
    Json exported = call({{"operation", "export"}, {"profile", profile}}, owner, 200);
    ASSERT_EQ(exported["ok"], true);
    std::string code = exported["code"];
    EXPECT_TRUE(std::regex_match(code, std::regex("KRV(-[A-HJ-NP-Z2-9]{4}){3}"))) << code;

    // The change makes the two exports differ; otherwise the import below could not tell the
    // latest profile from the first one.
    profile["settings"]["tiktok_username"] = "yeni_ad";
    Json again = call({{"operation", "export"}, {"profile", profile}}, owner, 200);
    EXPECT_EQ(again["code"], code) << "one code per account, kept across exports";

    ASSERT_EQ(server->accounts().add("izleyici@example.com", "baska-sifre"), AddResult::added);
    std::string other = session("izleyici@example.com", "baska-sifre");
    Json imported = call({{"operation", "import"}, {"code", "  " + code + " "}}, other, 200);
    EXPECT_EQ(imported["ok"], true);
    EXPECT_EQ(imported["profile"], profile) << "the last export, member order and texts kept";

    // is_transfer_code itself refuses lower case, as its own test shows, yet an import must accept
    // a code typed that way.
    std::string lower = code;
    for (auto& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    EXPECT_EQ(call({{"operation", "import"}, {"code", lower}}, other, 200)["ok"], true);

    Json second_owner = call({{"operation", "export"}, {"profile", sample_profile()}}, other, 200);
    EXPECT_NE(second_owner["code"], code) << "each account has its own code";
}

TEST_F(ProfileTest, WithoutAValidSessionTheAnswerAsksForSignIn) {
    // An empty token makes profile_request send no cookie at all; the other two are sent, one with
    // the length of a real token and one far too short.
    for (const std::string token : {"", "0000000000000000000000000000000000000000000000000000000000000000", "x"}) {
        for (const char* operation : {"export", "import"}) {
            SCOPED_TRACE(std::string(operation) + " with token '" + token + "'");
            // The body carries both a code and a profile, so it suits either operation and the
            // missing session is what decides the answer.
            Json answer = call(
                {{"operation", operation}, {"code", "KRV-AAAA-AAAA-AAAA"}, {"profile", sample_profile()}}, token, 401);
            EXPECT_EQ(answer["ok"], false);
            EXPECT_EQ(answer["status"], "login");
            EXPECT_FALSE(answer["message"].get<std::string>().empty());
        }
    }
}

TEST_F(ProfileTest, BadCodesAndBadRequestsFailWithATurkishMessage) {
    std::string token = session();
    // A code of the right form that nobody owns gives 404, while a wrong symbol, a missing group,
    // a number or no code at all gives 400. The last rows are an unknown operation, a body that is
    // not an object and JSON cut off in the middle.
    struct Case {
        std::string body;
        int http_status;
        const char* status;
    } cases[] = {
        {R"({"operation":"import","code":"KRV-AAAA-BBBB-CCCC"})", 404, "not_found"},  // well formed, unknown
        {R"({"operation":"import","code":"KRV-OOOO-1111-AAAA"})", 400, "invalid_code"},
        {R"({"operation":"import","code":"KRV-AAAA-BBBB"})", 400, "invalid_code"},
        {R"({"operation":"import","code":42})", 400, "invalid_code"},
        {R"({"operation":"import"})", 400, "invalid_code"},
        {R"({"operation":"export"})", 400, "bad_profile"},
        {R"({"operation":"export","profile":[1,2]})", 400, "bad_profile"},
        {R"({"operation":"delete"})", 400, "bad_request"},
        {R"(["export"])", 400, "bad_request"},
        {R"({"operation":"export",)", 400, "bad_request"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        // Sent as raw text, since the truncated body could not be built from a Json value.
        auto res = profile_request(c.body, token);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->status, c.http_status);
        Json answer = Json::parse(res->body);
        EXPECT_EQ(answer["ok"], false);
        EXPECT_EQ(answer["status"], c.status);
        EXPECT_FALSE(answer["message"].get<std::string>().empty());
    }
    EXPECT_EQ(
        Json::parse(profile_request(R"({"operation":"import","code":"KRV-AAAA-BBBB-CCCC"})", token)->body)["message"],
        "Bu paylaşım koduna ait ayar bulunamadı.");
}

TEST_F(ProfileTest, BodiesOverEightMebibytesAreRefusedWithAJsonAnswer) {
    std::string token = session();
    const std::size_t limit = 8388608;
    // A profile padded so that the whole body is exactly at the limit is still taken.
    std::string head = R"({"operation":"export","profile":{"pad":")", tail = R"("}})";
    // The limit counts the whole body, not just the profile: head is 40 bytes and tail 3, so the
    // padding is 8388608 - 43 = 8388565 bytes. The body refused below has one byte more.
    std::string at_limit = head + std::string(limit - head.size() - tail.size(), 'a') + tail;
    ASSERT_EQ(at_limit.size(), limit);
    auto taken = profile_request(at_limit, token);
    ASSERT_TRUE(taken);
    EXPECT_EQ(Json::parse(taken->body)["ok"], true);

    std::string over = head + std::string(limit + 1 - head.size() - tail.size(), 'a') + tail;
    auto refused = profile_request(over, token);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 413);
    Json answer = Json::parse(refused->body);
    EXPECT_EQ(answer["ok"], false);
    EXPECT_FALSE(answer["message"].get<std::string>().empty());
}

}  // namespace
}  // namespace krv::service::testing
