/*
 * Runs one table of version pairs through two rules and expects a separate answer from each. The
 * rules agree wherever both versions can be read. They part when a non-empty minimum cannot be
 * read and differs from the current version: the first rule then stays false and the second turns
 * true.
 */
#include "shell/version_check.h"

#include <gtest/gtest.h>

#include "case_name.h"

namespace {

struct VersionCase {
    std::string name;
    std::string current, minimum;
    bool below;    // the start-up rule
    bool required; // the sign-in rule
};
RUVI_CASE_PRINTS_NAME(VersionCase)

class VersionCheck : public ::testing::TestWithParam<VersionCase> {};

TEST_P(VersionCheck, BothRulesAgreeWithTheDottedOrder) {
    const VersionCase& c = GetParam();
    EXPECT_EQ(Ruvi::UI::IsVersionBelow(c.current, c.minimum), c.below);
    EXPECT_EQ(Ruvi::UI::IsUpdateRequired(c.current, c.minimum), c.required);
}

// 1.10.0 is not below 1.9.9 because 10 and 9 are compared as numbers, where plain text order would
// put it lower. Two to four parts are readable here, and 1.2 ranks under 1.2.0 although no shared
// part differs.
INSTANTIATE_TEST_SUITE_P(Versions, VersionCheck,
                         ::testing::Values(VersionCase{"ShorterIsLower", "1.0", "v1.0.1", true, true},
                                           VersionCase{"MissingPartIsLower", "1.2", "1.2.0", true, true},
                                           VersionCase{"EqualAfterPrefix", "v2.3.4", "2.3.4", false, false},
                                           VersionCase{"NumbersNotText", "1.10.0", "1.9.9", false, false},
                                           VersionCase{"FourParts", "1.2.3.4", "1.2.3.5", true, true},
                                           VersionCase{"OnePartUnreadable", "1.0.0", "2", false, true},
                                           VersionCase{"SuffixUnreadable", "1.0.0", "2.0-beta", false, true},
                                           VersionCase{"FivePartsUnreadable", "1.0.0", "1.0.0.0.1", false,
                                                       true},
                                           VersionCase{"UnreadableButEqual", "beta", "beta", false, false},
                                           VersionCase{"NoMinimum", "1.0.0", "", false, false},
                                           VersionCase{"EmptyPart", "1.0.0", "1..2", false, true},
                                           VersionCase{"Higher", "3.0", "2.9.9.9", false, false}),
                         CaseName());

} // namespace
