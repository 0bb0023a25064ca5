// Server frame sequences on a live online board: a fresh engine with the board scene starts a
// match from a fixed "game-start", then every line of the input goes through the link as one
// frame, with a little virtual time between frames. Whatever the frames, nothing crashes, the
// frame loop keeps stepping, and the rules state stays one the rules could have reached (the
// run aborts otherwise, so the fuzzer keeps the input).
//   Input: an optional first line "2" or "4" (seats in play, 2 when missing), then one frame
//   a line; an empty line lets a second pass before the next frame (turn timers run out). Lines
//   past the bounds below are left out. A line that is not a JSON object is a frame in short,
//   so that mutations change what the server says rather than break its JSON (the reader has a
//   fuzzer of its own): a letter, the player (0-3, an index into the start's socket ids; any
//   other number is nobody's) and numbers:
//     t P         your-turn           r P N        dice-roll of N
//     p P a b..   pawns-updated       k P I a b..  update-kill of pawn I
//     w P         win                 l P          player-left
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/core/audio.h"
#include "engine/core/engine.h"
#include "engine/io/log.h"
#include "engine/io/prefs.h"
#include "engine/io/random.h"
#include "engine/io/settings.h"
#include "match/game_manager.h"
#include "match/player_piece.h"
#include "match/rules/match_state.h"
#include "match_frames.h"
#include "online/socket_manager.h"
#include "scenes/scenes.h"

namespace {

constexpr double BETWEEN_FRAMES = 0.2;
// Bounds on one input's virtual time, so that a run is a match and not a day of frames.
constexpr int MAX_FRAMES = 160;
constexpr int MAX_IDLE_SECONDS = 40;

void Fail(const char* what, std::string_view frame) {
    std::fprintf(stderr, "fuzz_match_frames: %s after frame: %.*s\n", what, static_cast<int>(frame.size()),
                 frame.data());
    std::abort();
}

// Steps time and checks what must hold after it.
void StepAndCheck(engine::Engine& eng, double seconds, std::string_view frame) {
    const uint64_t before = eng.time().frameCount;
    eng.Step(seconds);
    if (eng.time().frameCount <= before) Fail("the frame loop stopped", frame);
    if (GameManager::gm && !match_rules::IsReachable(GameManager::gm->state))
        Fail("the rules state is unreachable", frame);
}

// The frame a short line stands for, or "" when it stands for none.
std::string Expand(std::string_view line, bool four) {
    const char kind = line[0];
    std::vector<int> n;
    for (size_t i = 1; i < line.size();) {
        if (line[i] == ' ') {
            ++i;
            continue;
        }
        int v = 0;
        const auto [end, ec] = std::from_chars(line.data() + i, line.data() + line.size(), v);
        if (ec != std::errc()) return "";
        n.push_back(v);
        i = static_cast<size_t>(end - line.data());
    }
    if (n.empty()) return "";
    static const std::string TWO[] = {"me", "them"}, FOUR[] = {"me", "b", "c", "d"};
    const int seats = four ? 4 : 2;
    const std::string id = n[0] >= 0 && n[0] < seats ? (four ? FOUR : TWO)[n[0]] : "ghost";
    const std::vector<int> rest(n.begin() + 1, n.end());
    switch (kind) {
    case 't':
        return ruvi_frames::Turn(id);
    case 'r':
        return rest.empty() ? "" : ruvi_frames::Roll(id, rest[0]);
    case 'p':
        return ruvi_frames::Pawns(id, rest);
    case 'k':
        return rest.empty() ? ""
                            : ruvi_frames::Kill(id, rest[0], std::vector<int>(rest.begin() + 1, rest.end()));
    case 'w':
        return ruvi_frames::Win(id);
    case 'l':
        return R"({"event":"player-left","message":"left","playerId":")" + id + R"("})";
    default:
        return "";
    }
}

void Setup() {
    engine::Log::SetEcho(false);
    engine::Prefs::OpenInMemory();
    engine::Settings settings;
    // Nothing of a match may reach a real host: the backend and the game server are a closed port.
    settings.backendUrl = "http://127.0.0.1:9";
    settings.serverFallbackHost = "127.0.0.1";
    engine::Settings::Install(settings);
    engine::SilentAudio::InstallNew();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = (Setup(), true);
    (void)ready;
    std::string_view input(reinterpret_cast<const char*>(data), size);
    bool four = false;
    if (input.starts_with("4\n") || input.starts_with("2\n")) {
        four = input[0] == '4';
        input.remove_prefix(2);
    }

    engine::Random::Seed(7);
    engine::Prefs::SetString("PlayerId", "u-me");
    GameManager::ResetSettings();
    PlayerPiece::lastMovingTurnIndex = -1;
    PlayerPiece::isServerMoveInProgress = false;
    SocketManager::ResetShared();
    {
        auto eng = std::make_unique<engine::Engine>();
        scenes::RegisterAll(*eng);
        if (!eng->LoadSceneNow("OnlineGameScene")) Fail("no board scene", "");
        SocketManager* sm = online::EnsureSocketManager(*eng);
        sm->mySocketId = "me";
        sm->ReceiveFrame(ruvi_frames::GameStart(four), online::FramePath::Connection);
        // The board reloads, takes the snapshot and runs its loading fill.
        StepAndCheck(*eng, 5.05, "game-start");
        if (!GameManager::gm || !GameManager::gm->hasStarted) Fail("the match did not start", "game-start");

        int frames = 0, idle = 0;
        while (!input.empty() && frames < MAX_FRAMES) {
            const size_t end = input.find('\n');
            const std::string_view frame = input.substr(0, end);
            input.remove_prefix(end == std::string_view::npos ? input.size() : end + 1);
            if (frame.empty()) {
                if (++idle > MAX_IDLE_SECONDS) continue;
                StepAndCheck(*eng, 1.0, "(a second)");
                continue;
            }
            ++frames;
            const std::string text = frame[0] == '{' ? std::string(frame) : Expand(frame, four);
            if (text.empty()) continue;
            sm->ReceiveFrame(text, online::FramePath::Connection);
            StepAndCheck(*eng, BETWEEN_FRAMES, frame);
        }
        StepAndCheck(*eng, 2.0, "(the end)");
    }
    SocketManager::ResetShared();
    GameManager::ResetSettings();
    engine::Log::ClearCaptured();
    return 0;
}
