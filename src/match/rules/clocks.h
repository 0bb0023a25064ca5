// The clocks of an online match as numbers: the match clock of a timer match, which ends the
// match at zero and counts time spent in the background against the match, and the turn timer
// that gives the seat on turn TURN_SECONDS before it misses the turn. Offline nothing is timed.
// The caller stops calling these once the match has ended for another reason.
#pragma once

#include "match/rules/match_state.h"

namespace match_rules {

// Away this long (in seconds) and the match is over on the way back.
inline constexpr double AWAY_LIMIT = 20;

struct MatchClockEvents {
    bool ended = false; // the clock reached zero now: the match ends by score
    bool operator==(const MatchClockEvents&) const = default;
};

// A frame of `dt` seconds of an online match while the clock runs. Only a timer match counts
// down; any clock found at zero or below stops at zero and ends the match, once.
MatchClockEvents RunMatchClock(MatchState& state, double dt);

struct AwayEvents {
    bool warned = false;       // back in time: the player is warned and the time away is lost
    bool endedAway = false;    // away AWAY_LIMIT or longer: the match is over for being away
    bool endedByClock = false; // the time away used up the clock: the match ends by score
    bool operator==(const AwayEvents&) const = default;
};

// The app comes back from the background after `away` seconds. Counts only in an online
// timer match.
AwayEvents ReturnFromBackground(MatchState& state, double away);

// The turn timer starts for the seat on turn: from TURN_SECONDS, or with `fromFull` false from
// what a stopped run had left (a run that had nothing left starts full). Online only.
void StartTurnTimer(MatchState& state, bool fromFull);

// The turn timer stops; what it had left stays for a run that continues it.
void StopTurnTimer(MatchState& state);

struct TurnTimerEvents {
    bool ranOut = false; // the run ended now, for `seat`
    int seat = -1;
    // The rest only when that seat is still on turn (a run whose turn has passed misses
    // nothing) and the match is against bots (against real players the game server decides).
    bool lifeLost = false; // the seat lost a life (MissTurn)
    int missed = 0;        // ... its missed turns so far, 1 to LIVES
    bool exited = false;   // ... and it is out of the match now
    bool passTurn = false; // against bots the turn passes, also for a seat with no life to lose
    bool operator==(const TurnTimerEvents&) const = default;
};

// `dt` seconds of the running turn timer.
TurnTimerEvents RunTurnTimer(MatchState& state, double dt);

} // namespace match_rules
