// App versions as the backend's configuration names them ("v1.2.0", "1.0"): read as two to four
// dotted numbers after any leading non-digits, and compared left to right, a missing number
// counting lower than any present one (1.2 is lower than 1.2.0).
#pragma once

#include <optional>
#include <string_view>
#include <vector>

namespace Ruvi::UI {

// The numbers of a version text, or nothing when it cannot be read.
std::optional<std::vector<long long>> ReadVersion(std::string_view text);
// -1, 0 or 1 as `a` is lower than, equal to or higher than `b`; nothing when either is unreadable.
std::optional<int> CompareVersions(std::string_view a, std::string_view b);

// The start-up and home rule: an unreadable version counts as up to date.
bool IsVersionBelow(std::string_view current, std::string_view minimum);
// The sign-in screen's rule: no minimum asks for nothing; unreadable texts ask for an update
// exactly when they differ.
bool IsUpdateRequired(std::string_view current, std::string_view minimum);

} // namespace Ruvi::UI
