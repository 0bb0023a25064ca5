// The board's log lines are written from patterns with numbered holes ("{0}", "{1}"), so the
// lines read exactly as they are quoted for operators: truth values as True/False, positions as
// "(x.xx, y.yy, z.zz)".
#pragma once

#include "engine/core/math.h"

#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace match_log {

std::string Text(bool v);
std::string Text(int v);
std::string Text(float v);
std::string Text(engine::Vec3 v);
std::string Text(engine::Vec2 v);
inline std::string Text(const std::string& v) {
    return v;
}
inline std::string Text(std::string_view v) {
    return std::string(v);
}
inline std::string Text(const char* v) {
    return v;
}
template <class T>
requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, int>) std::string Text(T v) {
    return std::to_string(v);
}

std::string Fill(std::string_view pattern, const std::vector<std::string>& values);

template <class... Args>
std::string Format(std::string_view pattern, const Args&... args) {
    return Fill(pattern, {Text(args)...});
}

} // namespace match_log
