#include "match/rules/mania.h"

namespace match_rules {

namespace {

bool ValidSeat(int seat) {
    return seat >= 0 && seat < SEATS;
}

// The counting shared by queued and chosen numbers: a six or a bonus number is free and uses
// the bonus up; anything else costs a move.
ManiaTake Count(ManiaQueue& q, int number) {
    ManiaTake take;
    take.number = number;
    q.used.push_back(number);
    if (number == 6 || q.nextIsBonus) {
        take.bonus = q.nextIsBonus;
        q.nextIsBonus = false;
    } else {
        --q.movesRemaining;
        take.counted = true;
    }
    take.lastMove = q.movesRemaining <= 0;
    return take;
}

} // namespace

bool StartManiaQueue(MatchState& state, int seat, RandomSource& source) {
    if (!state.mode.mania || !state.InPlay(seat)) return false;
    ManiaQueue& q = state.maniaQueue[seat];
    q = ManiaQueue{};
    q.numbers.reserve(MANIA_QUEUE_LENGTH);
    for (int i = 0; i < MANIA_QUEUE_LENGTH; ++i)
        q.numbers.push_back(RollDie(source));
    return true;
}

int PeekManiaNumber(const MatchState& state, int seat) {
    if (!ValidSeat(seat)) return -1;
    const ManiaQueue& q = state.maniaQueue[seat];
    return q.next >= 0 && q.next < static_cast<int>(q.numbers.size()) ? q.numbers[static_cast<size_t>(q.next)]
                                                                      : -1;
}

ManiaTake TakeManiaNumber(MatchState& state, int seat) {
    ManiaTake take;
    if (!ValidSeat(seat)) return take;
    ManiaQueue& q = state.maniaQueue[seat];
    if (q.movesRemaining <= 0) {
        take.noMovesLeft = true;
        return take;
    }
    const int number = PeekManiaNumber(state, seat);
    if (number < 0) {
        take.queueDry = true;
        return take;
    }
    ++q.next;
    return Count(q, number);
}

ManiaTake CountChosenNumber(MatchState& state, int seat, int number) {
    ManiaTake take;
    if (!ValidSeat(seat) || number < 1 || number > 6) return take;
    ManiaQueue& q = state.maniaQueue[seat];
    // A budget never goes below zero: a pick after the last counted move takes nothing.
    if (q.movesRemaining <= 0) {
        take.noMovesLeft = true;
        return take;
    }
    return Count(q, number);
}

void MarkManiaBonus(MatchState& state, int seat) {
    if (state.mode.mania && ValidSeat(seat)) state.maniaQueue[seat].nextIsBonus = true;
}

} // namespace match_rules
