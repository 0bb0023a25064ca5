// The standing of a finished match as the result panel shows it: the seats in play ranked by
// the one score rule, the place a forfeit gives the player whose opponent left, and what each
// place pays. The panels only show it; nothing here draws.
#pragma once

#include "match/rules/score.h"

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <string>
#include <vector>

class GameManager;

// The game server's word on a finished match: the seats in place order and what each seat won.
// Either part may be missing (an older frame); the device's own count stands in for it.
struct ServerStanding {
    std::vector<int> order;                     // seats, first place first
    std::optional<std::array<float, 4>> prizes; // rupees by seat
};

// What the local player sees at a place: the prize, whether it counts as a win, and the amount
// shown beside the caption (a place that pays nothing shows the entry fee that was lost; first
// place at a table that pays nobody is still a win).
struct Payout {
    float wonAmount = 0;
    bool won = false;
    float shownAmount = 0;
};

class MatchResult {
public:
    MatchResult(std::vector<match_rules::Ranked> ranking, const std::array<float, 4>& distributedPrize);
    // The board as it stands now, paid with the match's prizes by place; empty without a board.
    static MatchResult Of(const GameManager* gm);

    const std::vector<match_rules::Ranked>& Ranking() const { return ranking_; }
    size_t Count() const { return ranking_.size(); }
    // The seat at a place (0 = first), -1 past the last.
    int SeatAt(size_t place) const;
    // The place of a seat, -1 when it is not ranked.
    int PlaceOf(int seat) const;
    int ScoreOf(int seat) const;
    // The best score of the ranked seats other than `seat` (0 when there are none).
    int BestScoreBesides(int seat) const;

    // Prizes go by place, so a seat moved forward takes the prize of its new place.
    std::vector<float> Prizes() const;
    Payout PayoutAt(size_t place, float entryFee) const;

    // The server's standing replaces the device's: its seats in its order first (the seats it
    // does not name follow in the device's order), and its prizes by seat. From then on a place
    // pays what its seat won, and first place reads as a win whatever it won.
    void ApplyServerStanding(const ServerStanding& standing);
    bool PaidByServer() const { return seatPrizes_.has_value(); }

    // Puts a seat first, the others keeping their order; true when it moved.
    bool MoveToFirst(int seat);
    // An opponent left: the first ranked seat whose name is `identity` goes first. True when it
    // moved (it may already have been first).
    bool PutForfeitWinnerFirst(const GameManager& gm, const std::string& identity);

    // Result entries for the table: "highestNumber" the seat's score, "index" the seat.
    std::vector<std::map<std::string, int>> Entries() const;

private:
    std::vector<match_rules::Ranked> ranking_;
    std::array<float, 4> distributedPrize_;
    std::optional<std::array<float, 4>> seatPrizes_;
};

// The seat whose result this device shows as its own: seat 0 against bots, the device's own
// seat against real players; -1 offline or while the device has no seat.
int ResultSeatOfDevice();
