/*
 * Keeps one ranked list in which a seat's index is its place, and answers the questions about
 * seats, scores and prizes from it. Two steps can reorder the list, the server's standing and a
 * forfeit, so they have to run before the places, prizes or entries are read. Money comes from the
 * table of prizes by place until a standing brings amounts by seat, which then take precedence.
 */
#include "match_screen/match_result.h"

#include "match/game_manager.h"

#include <algorithm>
#include <utility>

MatchResult::MatchResult(std::vector<match_rules::Ranked> ranking,
                         const std::array<float, 4>& distributedPrize)
    : ranking_(std::move(ranking)), distributedPrize_(distributedPrize) {}

MatchResult MatchResult::Of(const GameManager* gm) {
    return MatchResult(gm ? gm->Ranking() : std::vector<match_rules::Ranked>{},
                       GameManager::DistributedPrize);
}

int MatchResult::SeatAt(size_t place) const {
    return place < ranking_.size() ? ranking_[place].seat : -1;
}

int MatchResult::PlaceOf(int seat) const {
    for (size_t i = 0; i < ranking_.size(); ++i)
        if (ranking_[i].seat == seat) return static_cast<int>(i);
    return -1;
}

int MatchResult::ScoreOf(int seat) const {
    const int place = PlaceOf(seat);
    return place < 0 ? 0 : ranking_[static_cast<size_t>(place)].score;
}

// Counting starts at 0, so the answer is never below 0 even if the other scores were.
int MatchResult::BestScoreBesides(int seat) const {
    int best = 0;
    for (const match_rules::Ranked& r : ranking_)
        if (r.seat != seat) best = std::max(best, r.score);
    return best;
}

std::vector<float> MatchResult::Prizes() const {
    if (!seatPrizes_) return match_rules::Prizes(ranking_, distributedPrize_);
    std::vector<float> out;
    // The amounts follow the ranking, not the seat numbers: ranked seats 2, 0 with seat prizes
    // {10, 0, 50, 0} give {50, 10}.
    for (const match_rules::Ranked& r : ranking_)
        out.push_back(r.seat >= 0 && r.seat < 4 ? (*seatPrizes_)[static_cast<size_t>(r.seat)] : 0.0f);
    return out;
}

// Each ranked seat survives the merge. With the device's order 0, 1, 2, 3 and the server's 2, 2,
// 7, 0, the repeated 2 and the unranked 7 are skipped, then 1 and 3 follow: 2, 0, 1, 3.
void MatchResult::ApplyServerStanding(const ServerStanding& standing) {
    std::vector<match_rules::Ranked> ordered;
    for (int seat : standing.order) {
        const int place = PlaceOf(seat);
        const bool taken = std::any_of(ordered.begin(), ordered.end(),
                                       [seat](const match_rules::Ranked& r) { return r.seat == seat; });
        if (place >= 0 && !taken) ordered.push_back(ranking_[static_cast<size_t>(place)]);
    }
    for (const match_rules::Ranked& r : ranking_)
        if (std::none_of(ordered.begin(), ordered.end(),
                         [&r](const match_rules::Ranked& o) { return o.seat == r.seat; }))
            ordered.push_back(r);
    ranking_ = std::move(ordered);
    // A standing without prizes leaves the earlier source of amounts in force.
    if (standing.prizes) seatPrizes_ = standing.prizes;
}

Payout MatchResult::PayoutAt(size_t place, float entryFee) const {
    Payout p;
    if (seatPrizes_) {
        const int seat = SeatAt(place);
        p.wonAmount = seat >= 0 && seat < 4 ? (*seatPrizes_)[static_cast<size_t>(seat)] : 0.0f;
        // The server's first place has won, whatever the table pays; every paid place too.
        p.won = p.wonAmount > 0 || place == 0;
        // With a fee of 10, an unpaid first place shows 0 as a win, while an unpaid second place
        // shows 10.
        p.shownAmount = p.wonAmount > 0 ? p.wonAmount : p.won ? 0.0f : entryFee;
        return p;
    }
    p.wonAmount = match_rules::Prize(static_cast<int>(place), distributedPrize_);
    // A table that pays nobody (a free one) still has a winner: first place is told it won.
    const bool paysNobody =
        std::all_of(distributedPrize_.begin(), distributedPrize_.end(), [](float v) { return v <= 0; });
    p.won = p.wonAmount > 0 || (place == 0 && paysNobody);
    p.shownAmount = p.won ? p.wonAmount : entryFee;
    return p;
}

bool MatchResult::MoveToFirst(int seat) {
    const int place = PlaceOf(seat);
    // Covers both an unranked seat (-1) and one already first (0).
    if (place <= 0) return false;
    const auto at = ranking_.begin() + place;
    // Only the range up to the seat turns: 3, 1, 2 with seat 2 moved becomes 2, 3, 1.
    std::rotate(ranking_.begin(), at, at + 1);
    return true;
}

bool MatchResult::PutForfeitWinnerFirst(const GameManager& gm, const std::string& identity) {
    for (const match_rules::Ranked& r : ranking_)
        if (gm.SeatName(r.seat) == identity) return MoveToFirst(r.seat);
    return false;
}

std::vector<std::map<std::string, int>> MatchResult::Entries() const {
    std::vector<std::map<std::string, int>> rows;
    rows.reserve(ranking_.size());
    for (const match_rules::Ranked& r : ranking_)
        rows.push_back({{"highestNumber", r.score}, {"index", r.seat}});
    return rows;
}

int ResultSeatOfDevice() {
    if (!GameManager::onlineMultiPlay) return -1;
    // Tested before the device's own seat is asked for, so a bot match reads seat 0 whatever
    // LocalSeat() would give.
    if (GameManager::playingWithBots) return 0;
    return GameManager::LocalSeat();
}
