// The game-server link's part played in a board test: it answers what the board asks and keeps
// every frame the board sent, in order.
#pragma once

#include "board_fixture.h"
#include "match/match_link.h"

#include <string>
#include <vector>

namespace ruvi_test {

// Plays the link's part and keeps what the board sent.
struct RecordingLink : IMatchLink {
    std::string own = "me";
    bool open = false;
    bool startData = true;
    bool syncComplete = false;
    int syncApplied = 0;
    std::vector<std::string> events;
    struct Pawns {
        std::string playerId;
        int pawnIndex, newPosition, killingValue, diceNum;
        bool reachedHome;
    };
    std::vector<Pawns> pawns;

    bool IsOpen() const override { return open; }
    std::string MySocketId() const override { return own; }
    bool HasGameStartData() const override { return startData; }
    void ApplySyncData() override { ++syncApplied; }
    bool HasStartedSyncComplete() const override { return syncComplete; }
    void ForceSyncComplete() override { syncComplete = true; }
    void EmitEvent(const std::string& text) override { events.push_back(text); }
    void EmitSkipTurn() override { events.push_back("skip-turn"); }
    void EmitUpdatePawns(const std::string& id, int index, int position, int killing, int dice,
                         bool home) override {
        pawns.push_back({id, index, position, killing, dice, home});
    }
    void EmitUpdateKillPawn(const std::string&, int, int, int) override {
        events.push_back("update-killpawns");
    }
    void EmitLeaveGame() override { events.push_back("leave-game"); }
    void CloseSocket() override { events.push_back("close"); }
};

// A two-seat match against a real player: the device is "me" on seat 0, "them" on seat 2.
class OnlineBoard : public BoardTest {
public:
    void SetUp() override {
        BoardTest::SetUp();
        GameManager::playingWithBots = false;
        GameManager::GameType = 2;
        GameManager::playerIds = {"me", "", "them", ""};
        GameManager::playerNames = {"Asha", "", "Ravi", ""};
        IMatchLink::Install(&link);
    }
    void TearDown() override {
        IMatchLink::Uninstall(&link);
        BoardTest::TearDown();
    }
    RecordingLink link;
};

} // namespace ruvi_test
