// The slots of the board's outward interfaces: one installed implementation each.
#include "match/match_link.h"
#include "match/match_screen_link.h"
#include "match/match_sounds.h"

namespace {
// These are plain pointers that nothing here deletes. Each stays null until an Install, and an
// implementation has to be uninstalled before it is destroyed, or Current() would hand out a
// dangling pointer.
IMatchLink* g_link = nullptr;
IMatchScreen* g_screen = nullptr;
IMatchSounds* g_sounds = nullptr;
} // namespace

IMatchLink* IMatchLink::Current() {
    return g_link;
}
void IMatchLink::Install(IMatchLink* link) {
    g_link = link;
}
void IMatchLink::Uninstall(IMatchLink* link) {
    // Only the implementation still in the slot can empty it, so a late Uninstall from one already
    // replaced leaves its successor installed.
    if (g_link == link) g_link = nullptr;
}

IMatchScreen* IMatchScreen::Current() {
    return g_screen;
}
void IMatchScreen::Install(IMatchScreen* screen) {
    g_screen = screen;
}
void IMatchScreen::Uninstall(IMatchScreen* screen) {
    if (g_screen == screen) g_screen = nullptr;
}

IMatchSounds* IMatchSounds::Current() {
    return g_sounds;
}
void IMatchSounds::Install(IMatchSounds* sounds) {
    g_sounds = sounds;
}
void IMatchSounds::Uninstall(IMatchSounds* sounds) {
    if (g_sounds == sounds) g_sounds = nullptr;
}

void PlayMatchSound(MatchSound sound, bool vibrate) {
    if (!g_sounds) return;
    g_sounds->Play(sound);
    if (vibrate) g_sounds->Vibrate();
}
