// What the board needs from the game-server link. The online layer installs its link here when
// it starts; without one the board takes its "no connection" paths (local rolls, no reports).
#pragma once

#include <string>

class IMatchLink {
public:
    virtual ~IMatchLink() = default;

    // The installed link, or null.
    static IMatchLink* Current();
    static void Install(IMatchLink* link);
    // Removes `link` if it is the installed one.
    static void Uninstall(IMatchLink* link);

    // The connection is open (sends go out).
    virtual bool IsOpen() const = 0;
    // The device's own connection id ("mySocketId"); empty before the server gave one.
    virtual std::string MySocketId() const = 0;

    // The kept data of the last game start, handed back to the link when the board starts.
    virtual bool HasGameStartData() const = 0;
    virtual void ApplySyncData() = 0;
    // In Mania the server draws every seat's queue from the match's committed dice and this
    // link puts the local player's on the board: the board then draws none of its own.
    virtual bool HandsOutManiaQueue() const { return false; }
    // The first resynchronisation after a start, and the safety net that ends it.
    virtual bool HasStartedSyncComplete() const = 0;
    virtual void ForceSyncComplete() = 0;

    // Frames to the server.
    virtual void EmitEvent(const std::string& text) = 0;
    virtual void EmitSkipTurn() = 0;
    virtual void EmitUpdatePawns(const std::string& playerId, int pawnIndex, int newPosition,
                                 int killingValue, int diceNum, bool reachedHome) = 0;
    virtual void EmitUpdateKillPawn(const std::string& playerId, int pawnIndex, int newPosition,
                                    int killingValue) = 0;
    // Leaving the match: the leave message, then a deliberate close with no reconnect.
    virtual void EmitLeaveGame() = 0;
    virtual void CloseSocket() = 0;
};
