/*
 * Table tests for the text helpers around sign-in and requests: masking and normalising e-mail
 * addresses, deciding which URLs may be used, comparing origins, joining addresses and encoding
 * form fields. They keep no state between calls, so the cases are independent. url_refusal answers
 * with a text, and an empty one means the URL is allowed.
 */
#include <gtest/gtest.h>

#include "net/account_signin.h"
#include "net/email_mask.h"
#include "net/url_policy.h"

namespace krv::net {
namespace {

TEST(MaskEmail, Table) {
    // From three characters on, the first and last remain around three stars, whatever the length;
    // one or two characters are kept whole before the stars. Text without exactly one at sign
    // comes back unchanged.
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"abcde@mail.com", "a***e@mail.com"},
        {"abc@x.org", "a***c@x.org"},
        {"ab@x.org", "ab***@x.org"},
        {"a@x.org", "a***@x.org"},
        {"@x.org", "***@x.org"},
        {"ğüşıö@x.org", "ğ***ö@x.org"},  // characters, not bytes
        {"no-at-sign", "no-at-sign"},
        {"a@b@c.com", "a@b@c.com"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(mask_email(c.in), c.out) << c.in;
}

TEST(NormalizeEmail, TrimsAndLowerCases) {
    EXPECT_EQ(normalize_email("  User.Name@Example.COM \t"), "user.name@example.com");
    EXPECT_EQ(normalize_email("ÇAĞRI@X.COM"), "çağri@x.com");
    EXPECT_EQ(normalize_email("   "), "");
}

TEST(UrlPolicy, PlainHttpOnlyToLoopback) {
    const struct {
        const char* url;
        bool allowed;
    } cases[] = {
        {"https://example.com/", true},
        {"HTTPS://Example.com/a?b=c", true},
        {"http://127.0.0.1:8765/", true},
        {"http://127.12.0.9/", true},
        {"http://localhost:1/x", true},
        {"http://[::1]:80/", true},
        {"http://example.com/", false},
        {"http://128.0.0.1/", false},
        {"http://127.0.0.1.example.com/", false},
        {"http://localhost.example.com/", false},
        {"ftp://127.0.0.1/", false},
        {"file:///etc/passwd", false},
        {"example.com", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(url_refusal(c.url).empty(), c.allowed) << c.url << ": " << url_refusal(c.url);
}

TEST(UrlPolicy, SameOriginIsSchemeHostAndPort) {
    // A missing port counts as the scheme's default, so https matches :443. Names are not
    // resolved, which keeps localhost apart from 127.0.0.1. Whatever precedes an at sign is user
    // information, so the host is the part after it. Text that is not an address matches nothing,
    // not even itself.
    const struct {
        const char* a;
        const char* b;
        bool same;
    } cases[] = {
        {"https://svc.example/ajax/result.php", "https://SVC.example:443/other?x=1", true},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8080/b", true},
        {"http://127.0.0.1:8080/a", "http://127.0.0.1:8081/a", false},
        {"http://127.0.0.1:8080/a", "http://localhost:8080/a", false},
        {"https://svc.example/", "http://svc.example/", false},
        {"https://svc.example/", "https://svc.example.evil/", false},
        {"https://svc.example/", "https://svc.example@evil.example/", false},
        {"https://svc.example/", "not an address", false},
        {"", "", false},
    };
    for (const auto& c : cases) EXPECT_EQ(same_origin(c.a, c.b), c.same) << c.a << " vs " << c.b;
}

TEST(JoinUrl, OneSlashBetween) {
    EXPECT_EQ(join_url("http://h:1", "/ajax/result.php"), "http://h:1/ajax/result.php");
    EXPECT_EQ(join_url("http://h:1/", "/"), "http://h:1/");
    EXPECT_EQ(join_url("https://h/base//", "x"), "https://h/base/x");
}

TEST(FormEncode, EscapesReservedAndKeepsOrder) {
    // A space becomes a plus, so a real plus must be written as %2B to survive decoding.
    EXPECT_EQ(form_encode({{"email", "a+b@x.com"}, {"password", "p&ss= wörd"}, {"ipi", "127.0.0.1"}}),
              "email=a%2Bb%40x.com&password=p%26ss%3D+w%C3%B6rd&ipi=127.0.0.1");
}

}  // namespace
}  // namespace krv::net
