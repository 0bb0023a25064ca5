// The long-lived managers of the layers above the shell, made by the scene bootstrap in
// whichever scene opens first, and the place where the lobby's navigator and what signing out
// closes are linked in.
#include "backend/network_manager.h"
#include "match_screen/sound_manager.h"
#include "online/socket_manager.h"
#include "shell/lobby_scenes.h"
#include "shell/scene_initializer.h"
#include "shell/ui_manager.h"

namespace scenes {

namespace {

// The lobby's navigator takes over the start-up flow's scene changes here.
void ConnectLobbyNavigator() {
    using Ruvi::UI::UIManager;
    Ruvi::UI::ConnectNavigator({
        [] { return static_cast<bool>(UIManager::Instance); },
        [] {
            auto* e = engine::Engine::Current();
            if (e && !UIManager::Instance) e->CreateObject("UIManager")->AddComponent<UIManager>();
        },
        [] {
            if (UIManager* ui = UIManager::Instance.get()) ui->LoadHomeScene();
        },
        [] {
            if (UIManager* ui = UIManager::Instance.get()) ui->LoadLoginScene();
        },
        [] {
            if (UIManager* ui = UIManager::Instance.get()) ui->ShowHome();
        },
    });
}

// Signing out closes the game link for good (nothing reconnects in the player's name: the link
// keeps no token, no room and no table to rejoin) and ends on the sign-in scene.
void ConnectSignOut() {
    NetworkManager::ConnectSignOut({
        [] {
            SocketManager* sm = SocketManager::Instance();
            if (!sm) return;
            sm->isQuitting = true; // as CloseSocket, for a link still connecting too
            sm->CloseConnection();
            sm->token.clear();
            sm->roomId.clear();
            SocketManager::ActiveRejoinSlotId.clear();
        },
        [] { Ruvi::UI::NavigatorLoadLoginScene(); },
    });
}

} // namespace

void InstallLobbyManagers() {
    ConnectLobbyNavigator();
    ConnectSignOut();
    Ruvi::UI::AddLongLivedManager(
        SocketManager::OBJECT_NAME, [] { return SocketManager::Instance() != nullptr; },
        [] {
            if (auto* e = engine::Engine::Current()) online::EnsureSocketManager(*e);
        });
    Ruvi::UI::AddLongLivedManager(
        "SoundManager", [] { return bool(SoundManager::instance); }, [] { SoundManager::Instance(); });
}

} // namespace scenes
