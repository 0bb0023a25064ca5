// The long-lived managers of the layers above the shell, made by the scene bootstrap in
// whichever scene opens first, and the place where the lobby's navigator is linked in.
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

} // namespace

void InstallLobbyManagers() {
    ConnectLobbyNavigator();
    Ruvi::UI::AddLongLivedManager(
        SocketManager::OBJECT_NAME, [] { return SocketManager::Instance() != nullptr; },
        [] {
            if (auto* e = engine::Engine::Current()) online::EnsureSocketManager(*e);
        });
    Ruvi::UI::AddLongLivedManager(
        "SoundManager", [] { return bool(SoundManager::instance); }, [] { SoundManager::Instance(); });
}

} // namespace scenes
