// What the board asks of the match screen: the loading panel, toasts, labels and the ends of a
// match. The match screen installs itself here when its object wakes and leaves when it goes;
// without one the board plays on and shows nothing of these.
#pragma once

#include <string>

class IMatchScreen {
public:
    virtual ~IMatchScreen() = default;

    static IMatchScreen* Current();
    static void Install(IMatchScreen* screen);
    static void Uninstall(IMatchScreen* screen);

    virtual void HideLoadingPanel() = 0;
    // A short on-board message for `seconds`.
    virtual void DialogueMaker(const std::string& text, float seconds) = 0;
    virtual void UpdateTurnsCount() = 0;

    // The ends of a match.
    virtual void GameOver(const std::string& message) = 0;
    virtual void ManiaGameOverByScore() = 0;
    virtual void SkipGameOver() = 0;
    virtual void ComeBackTimeGameOver() = 0;
    virtual void BackgroundGameWarning() = 0;
    virtual void GameOverTakeToLeaderBoard() = 0;
};
