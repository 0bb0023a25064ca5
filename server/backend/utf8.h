// UTF-8 as the backend reads what clients send: decoded strictly (no overlong forms, no
// surrogates, nothing past U+10FFFF, no cut-off sequences), so that a text either is one
// sequence of code points or is refused whole.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace server::backend {

// The code points of `text`, or nothing when it is not valid UTF-8.
std::optional<std::u32string> DecodeUtf8(std::string_view text);
std::string EncodeUtf8(std::u32string_view codePoints);

} // namespace server::backend
