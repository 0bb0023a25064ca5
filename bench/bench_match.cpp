// Whole seeded matches on the virtual clock, every seat played by the bot rules (the local seat
// through the input path), one line per match: turns, moves, captures and the winner are a
// signature of the rules; cpu_ms is the cost. With --dice N it draws N rolls per seat through
// the game's roll functions and prints how often each face came up.
#include "autoplay.h"
#include "engine/core/audio.h"
#include "engine/core/engine.h"
#include "engine/core/random.h"
#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "match/game_manager.h"
#include "match/player_piece.h"
#include "match/rolling_dice.h"
#include "match/rules/score.h"
#include "scenes/scenes.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Plays a fixed table of seeded matches, or counts dice faces when asked, and prints the results
// as text. Both paths build their board through NewBoard and let 5.1 seconds pass before using it.
// Each has its own engine on a virtual clock, and GameManager's static settings are reset for
// every board. The main function prepares the log, preferences and sound once, before any engine
// exists.
double CpuMs() {
    timespec t{};
    // This clock counts CPU time for the whole process, not wall time: 2 s and 500,000,000 ns give
    // 2500.
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// Settings go in before the load. The mode string is applied last, so whatever it sets stands over
// the player count and time above it.
void NewBoard(engine::Engine& eng, const char* mode, int players) {
    GameManager::ResetSettings();
    GameManager::onlineMultiPlay = true;
    GameManager::playingWithBots = true;
    GameManager::GameType = players;
    GameManager::GameTime = 2;
    GameManager::ApplyModeString(mode);
    eng.LoadSceneNow("OnlineGameScene");
}

void PlayMatch(const char* mode, uint64_t seed, int players) {
    // Seeded before the engine and board are made, so draws during the build also follow the seed.
    engine::Random::Seed(seed);
    engine::Log::ClearCaptured();
    // Taken before the board is built, so cpu_ms includes the build and the opening seconds as
    // well as the play.
    const double start = CpuMs();
    engine::Engine eng(std::make_unique<engine::VirtualClock>());
    scenes::RegisterAll(eng);
    NewBoard(eng, mode, players);
    eng.Step(5.1);
    GameManager* gm = GameManager::gm.get();
    // Tally at the start of play, subtracted when printing: 3 turns before and 90 after are
    // reported as 87.
    const match_rules::MatchState::Tally before = gm ? gm->state.tally : match_rules::MatchState::Tally{};
    const auto r = ruvi_test::PlayLocalSeatUntilTheEnd(eng, 6 * 3600, 1.0 / 30);
    const double cpu = CpuMs() - start;
    // Everything but the cost is read from the rules' state of the match.
    gm = GameManager::gm.get();
    // The pointer is fetched again after the play, since the board may no longer be there.
    if (!gm) {
        std::printf("match mode=%s seed=%llu: the board is gone\n", mode,
                    static_cast<unsigned long long>(seed));
        return;
    }
    const match_rules::MatchState& s = gm->state;
    const std::vector<match_rules::Ranked> ranking = gm->Ranking();
    std::string scores;
    // Only seats in play are listed, in seat order: scores of 40 and 25 print as 40/25.
    for (int seat = 0; seat < match_rules::SEATS; ++seat)
        if (s.InPlay(seat)) {
            if (!scores.empty()) scores += '/';
            scores += std::to_string(match_rules::Score(s, seat));
        }
    std::printf("match mode=%s seed=%llu seats=%d turns=%d moves=%d captures=%d winner=%d scores=%s "
                "cpu_ms=%.1f%s\n",
                mode, static_cast<unsigned long long>(seed), players, s.tally.turns - before.turns,
                s.tally.moves - before.moves, s.tally.captures - before.captures,
                ranking.empty() ? -1 : ranking.front().seat, scores.c_str(), cpu,
                r.ended ? "" : " (no result)");
    // Pushes the line out at once, so finished matches can be seen even when the output goes to a
    // pipe.
    std::fflush(stdout);
}

void DrawDice(long long n) {
    engine::Random::Seed(7);
    engine::Engine eng(std::make_unique<engine::VirtualClock>());
    scenes::RegisterAll(eng);
    NewBoard(eng, "classic", 4);
    eng.Step(5.1);
    GameManager* gm = GameManager::gm.get();
    for (int seat = 0; seat < 4; ++seat) {
        // Seven slots let a face from 1 to 6 be its own index.
        std::array<long long, 7> faces{};
        std::vector<PlayerPiece*> pawns;
        if (const PieceArray* pieces = gm->GetPiecesForTurn(seat))
            for (auto& p : *pieces)
                if (p) pawns.push_back(p.get());
        // No frame is stepped between rolls. Seat 0 uses the plain draw, and the other seats pass
        // their pawns to the bot's draw.
        for (long long i = 0; i < n; ++i) {
            const int face = seat == 0 ? RollingDice::DrawNumber() : RollingDice::GetSmartBotDice(pawns);
            ++faces[static_cast<size_t>(face)];
            // Runs at roll 0 and every 65,536 rolls after it, so captured log text does not pile
            // up over a long run.
            if ((i & 0xffff) == 0) engine::Log::ClearCaptured();
        }
        std::printf("dice seat=%d 1=%lld 2=%lld 3=%lld 4=%lld 5=%lld 6=%lld\n", seat, faces[1], faces[2],
                    faces[3], faces[4], faces[5], faces[6]);
    }
}

} // namespace

int main(int argc, char** argv) {
    engine::Log::SetEcho(false);
    engine::Prefs::OpenInMemory();
    engine::SilentAudio::InstallNew();
    for (int i = 1; i < argc; ++i) {
        // Needs a number after it; as the last argument it is ignored and the matches run. Text
        // that is not a number reads as 0 and prints zero counts.
        if (std::strcmp(argv[i], "--dice") == 0 && i + 1 < argc) {
            DrawDice(std::atoll(argv[i + 1]));
            return 0;
        }
    }
    struct Match {
        const char* mode;
        uint64_t seed;
        int players;
    };
    for (const Match& m : {Match{"classic", 1, 4}, Match{"classic", 2, 2}, Match{"onetoken", 3, 4},
                           Match{"mania", 4, 4}, Match{"timer", 5, 4}})
        PlayMatch(m.mode, m.seed, m.players);
    return 0;
}
