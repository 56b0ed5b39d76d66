/*
 * Checks when sessions end and what the database keeps of them, using the fixture's manual clock
 * and a second connection to the service's database file. A session counts as ended when the
 * profile endpoint answers with the login status.
 */
#include "service/tokens.h"
#include "service_fixture.h"

namespace krv::service::testing {
namespace {

using SessionTest = ServiceTest;

// The fixture's sessions end after 1 h idle or 4 h in all.
TEST_F(SessionTest, SessionsEndAfterIdleTimeOrTheirWholeLifetime) {
    // Four gaps of 3000 s stay under the idle limit and add up to 12000 s; 2399 more makes 14399,
    // just inside the 14400 s lifetime, and 2400 reaches it. Reaching a limit exactly already ends
    // the session.
    struct Case {
        const char* name;
        std::vector<double> uses_after;  // seconds since the previous use, each followed by a request
        bool valid_at_end;
    } cases[] = {
        {"used within the idle time", {3599}, true},
        {"idle time reached", {3600}, false},
        {"kept busy until just before the end", {3000, 3000, 3000, 3000, 2399}, true},
        {"kept busy past the absolute end", {3000, 3000, 3000, 3000, 2400}, false},
    };
    const std::string probe = R"({"operation":"import","code":"KRV-AAAA-AAAA-AAAA"})";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string token = session();
        ASSERT_FALSE(token.empty());
        bool valid = true;
        for (double step : c.uses_after) {
            clock.advance(step);
            auto res = profile_request(probe, token);
            ASSERT_TRUE(res);
            // Each probe is also a use that restarts the idle time. The code need not exist, since
            // any status other than login shows a live session.
            valid = res->body.find(R"("status":"login")") == std::string::npos;
        }
        EXPECT_EQ(valid, c.valid_at_end);
        if (!valid) {
            clock.advance(-1e6);  // an ended session stays ended, whatever the clock says later
            EXPECT_NE(profile_request(probe, token)->body.find(R"("status":"login")"), std::string::npos);
            // The cases share one clock, so the step back is undone before the next sign-in.
            clock.advance(1e6);
        }
    }
}

TEST_F(SessionTest, TheDatabaseKeepsOnlyTheTokensDigest) {
    std::string token = session();
    ASSERT_FALSE(token.empty());
    Database db((dir.path / "service.db").string());
    auto guard = db.lock();
    Statement rows(db, "SELECT token_hash FROM sessions");
    std::vector<std::string> stored;
    while (rows.step()) stored.push_back(rows.column_text(0));
    // SetUp signs nobody in, so exactly one row is expected; a raw token or a second session would
    // break the equality.
    EXPECT_EQ(stored, std::vector<std::string>{token_digest(token)});
}

}  // namespace
}  // namespace krv::service::testing
