// What the navigator hands a screen it has just shown. The lobby screens sit above the shell,
// so they implement these small interfaces and the navigator finds them on the panel it shows.
#pragma once

#include <string>

#include "backend/backend_records.h"

namespace Ruvi::UI {

class ISlotScreenLink {
public:
    virtual ~ISlotScreenLink() = default;
    virtual void SetGameType(const std::string& gameType) = 0;
};

class IPlayerFindingLink {
public:
    virtual ~IPlayerFindingLink() = default;
    virtual void StartMatchmaking(const std::string& gameType, const Slot& slot) = 0;
};

class IMatchConfirmationLink {
public:
    virtual ~IMatchConfirmationLink() = default;
    virtual void SetupMatch(const std::string& opponentName, float entryFee) = 0;
};

} // namespace Ruvi::UI
