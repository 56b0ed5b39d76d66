/*
 * Checks how a version text becomes three numbers and whether that version is accepted. The
 * component must be present and at least 7.2.8, compared number by number, so 7.10.0 passes.
 */
#include <gtest/gtest.h>

#include "speech/component_version.h"

using krv::speech::VersionTuple;

TEST(ComponentVersion, TupleAndSupportRule) {
    // Missing parts count as 0, so "7.2" is 7.2.0 and too old. A text without digits is refused as
    // 0.0.0, while an empty one is accepted if the component is present. Numbers too large are
    // capped at 999999999.
    struct Case {
        bool present;
        const char* version;
        VersionTuple tuple;
        bool ok;
    } cases[] = {
        {true, "7.2.8", {7, 2, 8}, true},
        {true, "7.2.7", {7, 2, 7}, false},
        {true, "8.0", {8, 0, 0}, true},
        {true, "v7.2.8", {7, 2, 8}, true},
        {true, "7-2-8", {7, 2, 8}, true},
        {true, "version 7.3", {7, 3, 0}, true},
        {true, "7.10.0", {7, 10, 0}, true},
        {true, "7.2", {7, 2, 0}, false},
        {true, "7.2.8-beta.1", {7, 2, 8}, true},
        {true, "6.99.99", {6, 99, 99}, false},
        {true, "abc", {0, 0, 0}, false},
        {true, "", {0, 0, 0}, true},  // present but silent about its version
        {false, "7.2.8", {7, 2, 8}, false},
        {false, "", {0, 0, 0}, false},
        {true, "99999999999999999999.1.1", {999'999'999, 1, 1}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(krv::speech::_version_tuple(c.version), c.tuple) << c.version;
        EXPECT_EQ(krv::speech::voxora_version_is_supported(c.present, c.version), c.ok)
            << c.version << " present=" << c.present;
    }
}
