// The name a new account starts with until its player picks one: "Player" and four digits drawn
// at random. Never digits of the phone number: the name is shown to strangers, and the last
// digits of a number are what a caller would need to guess the rest.
#pragma once

#include <string>

namespace server::store {

std::string DefaultPlayerName();

} // namespace server::store
