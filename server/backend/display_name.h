// The name a player shows to opponents and on the leaderboard. It must show as what it is:
// 1 to 30 characters once the spaces around it are trimmed, and none of the characters that
// draw nothing or change how the text around them is drawn (controls, bidirectional overrides
// and other format characters, zero-width and filler characters, private-use characters).
#pragma once

#include <string>
#include <string_view>

namespace server::backend {

inline constexpr size_t MAX_DISPLAY_NAME = 30;

enum class NameProblem {
    None,
    NotUtf8,
    Empty,      // nothing but spaces
    TooLong,    // over MAX_DISPLAY_NAME characters
    Unshowable, // a character of the kinds above
};

struct DisplayName {
    std::string text; // trimmed; valid when `problem` is None
    NameProblem problem = NameProblem::None;
};

DisplayName ReadDisplayName(std::string_view typed);

} // namespace server::backend
