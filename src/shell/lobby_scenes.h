// Where the start-up flow and the sign-in screen change scene. The lobby's navigator owns
// scene changes once it is connected (ConnectNavigator); until then the scenes load directly,
// as the start-up flow does without a navigator.
#pragma once

#include <functional>

namespace Ruvi::UI {

inline constexpr const char* LOGIN_SCENE = "PelmoAuth";
inline constexpr const char* HOME_SCENE = "PelmoHome";

// What the start-up code asks of the navigator. An empty member falls back to the direct form.
struct NavigatorCalls {
    std::function<bool()> exists;    // is a navigator alive?
    std::function<void()> create;    // make one (the bootstrap and the go-home step)
    std::function<void()> loadHome;  // its LoadHomeScene()
    std::function<void()> loadLogin; // its LoadLoginScene()
    std::function<void()> showHome;  // its ShowHome()
};

// Replaces the calls; the scenes layer makes this call where the navigator is linked in.
void ConnectNavigator(NavigatorCalls calls);

// True once ConnectNavigator has been given the navigator's calls.
bool NavigatorConnected();
bool NavigatorExists();
// True when a navigator exists afterwards.
bool CreateNavigator();
void NavigatorLoadHomeScene();
void NavigatorLoadLoginScene();
void NavigatorShowHome();

} // namespace Ruvi::UI
