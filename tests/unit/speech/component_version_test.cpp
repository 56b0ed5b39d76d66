#include <gtest/gtest.h>

#include "speech/component_version.h"

TEST(ComponentVersion, SupportedFromSevenTwoEight) {
    struct Case {
        bool present;
        const char* version;
        bool ok;
    } cases[] = {
        {false, "7.2.8", false}, {true, "", true},     {true, "7.2.8", true},  {true, "7.2.7", false},
        {true, "7.10.0", true},  {true, "8", true},    {true, "7.2", false},   {true, "7.2.8-beta", true},
        {true, "abc", false},    {true, "6.99.99", false},
    };
    for (const auto& c : cases) EXPECT_EQ(krv::speech::voxora_version_is_supported(c.present, c.version), c.ok) << c.version;
}
