/*
 * Checks the generators and form checks for share codes and session tokens directly, with no
 * server or database.
 */
#include <gtest/gtest.h>

#include <regex>
#include <set>

#include "service/tokens.h"

namespace krv::service {
namespace {

TEST(TransferCodeTest, CodesAreWellFormedAndUseEveryOneOfTheThirtyTwoSymbols) {
    std::set<char> seen;
    std::set<std::string> codes;
    for (int i = 0; i < 2000; ++i) {
        std::string code = make_transfer_code();
        ASSERT_TRUE(std::regex_match(code, std::regex("KRV(-[A-HJ-NP-Z2-9]{4}){3}"))) << code;
        ASSERT_TRUE(is_transfer_code(code));
        // Skips "KRV-", whose letters would otherwise count as seen without being drawn. 2000
        // codes of 12 symbols give 24000 draws, about 750 for each of 32 symbols, so a missing one
        // points to the generator and not to chance.
        for (char c : code.substr(4))
            if (c != '-') seen.insert(c);
        codes.insert(code);
    }
    EXPECT_EQ(seen.size(), 32u);
    EXPECT_EQ(codes.size(), 2000u);
}

// Each refused row but the empty one differs from the valid code in one respect, such as length,
// an excluded symbol, case, separator or prefix.
TEST(TransferCodeTest, FormCheck) {
    struct Case {
        const char* text;
        bool ok;
    } cases[] = {
        {"KRV-ABCD-EFGH-2345", true},
        {"KRV-ABCD-EFGH-234", false},
        {"KRV-ABCD-EFGH-23456", false},
        {"KRV-ABCD-EFGO-2345", false},
        {"KRV-ABCD-EFGI-2345", false},
        {"KRV-ABCD-EFGH-2341", false},
        {"KRV-ABCD-EFGH-2340", false},
        {"krv-abcd-efgh-2345", false},
        {"KRV-ABCD_EFGH-2345", false},
        {"XRV-ABCD-EFGH-2345", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(is_transfer_code(c.text), c.ok) << c.text;
}

TEST(SessionTokenTest, TokensAre256RandomBitsAndTheirDigestIsSha256) {
    std::string a = make_session_token(), b = make_session_token();
    EXPECT_TRUE(std::regex_match(a, std::regex("[0-9a-f]{64}")));
    EXPECT_NE(a, b);
    // A known digest pins both the algorithm and the lower-case hex form in which session rows are
    // stored and compared.
    EXPECT_EQ(token_digest("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace krv::service
