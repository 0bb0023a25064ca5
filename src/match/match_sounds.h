// The board's sound effects, played by the app-wide sound player when one is installed (it
// installs itself when it wakes); without one the board is silent.
#pragma once

enum class MatchSound { Dice, Turn, Kill, Pawn, InHome };

class IMatchSounds {
public:
    virtual ~IMatchSounds() = default;

    static IMatchSounds* Current();
    static void Install(IMatchSounds* sounds);
    static void Uninstall(IMatchSounds* sounds);

    virtual void Play(MatchSound sound) = 0;
    virtual void Vibrate() = 0;
};

// Plays `sound` (and vibrates when asked) through the installed player, if any.
void PlayMatchSound(MatchSound sound, bool vibrate = false);
