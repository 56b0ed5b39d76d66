#include <gtest/gtest.h>

#include <string>

#include "core/loopback_host.h"
#include "core/unicode_lower.h"

// Where plain ws:// and http:// may go: a host as a URL's parser hands it over, so IPv6 comes
// bare or in brackets.
TEST(LoopbackHost, AcceptsLoopbackAndNothingElse) {
    struct Case {
        const char* host;
        bool loopback;
    } cases[] = {
        {"localhost", true},
        {"LocalHost", true},
        {"127.0.0.1", true},
        {"127.255.255.254", true},
        {"[127.0.0.1]", true},
        {"::1", true},
        {"[::1]", true},
        {"[0:0:0:0:0:0:0:1]", true},
        {"0000::0001", true},
        {"::0.0.0.1", true},  // the last 32 bits as a dotted quad
        {"", false},
        {"[]", false},
        {"localhost.example", false},
        {"126.0.0.1", false},
        {"128.0.0.1", false},
        {"127.1", false},
        {"127.0.0.01", false},  // leading zero: read as octal by some parsers
        {"127.0.0.256", false},
        {"127.0.0.1.", false},
        {"::", false},
        {"[::2]", false},
        {"[::1", false},
        {"::1]", false},
        {"::1%lo", false},
        {"::ffff:127.0.0.1", false},  // mapped IPv4 is not the IPv6 loopback
        {"1::1", false},
        {":::1", false},
        {"::1::", false},
        {"0:0:0:0:0:0:0:0:1", false},
        {"0:0:0:0:0:0:0::1", false},  // "::" standing for no group
        {"00000::1", false},
        {"::1:", false},
        {"example.com", false},
    };
    for (const auto& c : cases) EXPECT_EQ(krv::is_loopback_host(c.host), c.loopback) << c.host;
}

TEST(UnicodeLower, LowersEveryCharacterByTheDefaultMapping) {
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"Key F5", "key f5"},
        {"ŞELALE Çiçek", "şelale çiçek"},
        {"IĞDIR", "iğdir"},  // not the Turkish dotless ı
        {"Ελληνικά", "ελληνικά"},
        {"a\xff"
         "b",
         "a\xEF\xBF\xBD"
         "b"},                     // an invalid byte
        {"\xC3", "\xEF\xBF\xBD"},  // a cut sequence
    };
    for (const auto& c : cases) EXPECT_EQ(krv::unicode_lower(c.in), c.out) << c.in;
}
