// The backend as ruvi-server runs it, in-process: a store in a temporary directory (SQLite, or
// another database where a suite overrides OpenStore), the operator settings file there, every
// route area, and the listener (backend and game on one port, or either alone) on 127.0.0.1.
// The log is captured; the clock is the test's, the store's included.
#pragma once

#include "backend/routes.h"
#include "net/game_server.h"
#include "store/sql_accounts.h"
#include "store/sqlite_store.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <vector>

namespace server::testing {

class BackendFixture : public ::testing::Test {
protected:
    void SetUp() override {
        dir = std::filesystem::temp_directory_path() / ("ruvi-backend-" + store::RandomHex(6));
        std::filesystem::create_directories(dir / "banners");
        store = OpenStore();
        settings = std::make_unique<backend::SettingsFile>(dir / "backend.json",
                                                           [this](const std::string& l) { Write(l); });
        accounts = std::make_unique<store::SqlAccounts>(store->Database());
        sms = std::make_unique<backend::LogSmsSender>([this](const std::string& l) { Write(l); });
        context.store = store.get();
        context.accounts = accounts.get();
        context.sms = sms.get();
        context.settings = settings.get();
        context.dataDir = dir;
        context.clock = [this] { return now.load(); };
        context.log = [this](const std::string& l) { Write(l); };
        context.presence.onlinePlayers = [this] { return game ? game->OnlinePlayers() : 0; };
        context.presence.activeGames = [this] { return game ? static_cast<int>(game->RoomCount()) : 0; };
        context.presence.waitingPerSlot = [this] {
            return game ? game->WaitingPerSlot() : std::map<std::string, int>{};
        };
        backend::AddBackendRoutes(router, context);
    }
    // The store the backend runs on, on the test's clock.
    virtual std::unique_ptr<store::SqlStore> OpenStore() {
        return std::make_unique<store::SqliteStore>((dir / "server.sqlite").string(), StoreClock());
    }
    std::function<int64_t()> StoreClock() {
        return [this] { return now.load() / 1000; };
    }
    void TearDown() override {
        game.reset();
        accounts.reset();
        store.reset();
        std::filesystem::remove_all(dir);
    }

    // role: "all", "backend" or "game", as ruvi-server's --role.
    uint16_t Start(const std::string& role = "all", net::ServerOptions o = {}) {
        o.port = 0;
        o.tickMs = 0;
        o.closeWaitMs = 100;
        o.clock = [this] { return now.load(); };
        o.log = [this](const std::string& l) { Write(l); };
        o.serveGame = role != "backend";
        o.router = role == "game" ? nullptr : &router;
        game = std::make_unique<net::GameServer>(*store, o);
        const uint16_t port = game->Start();
        context.SetListenerUrl(std::string(o.tlsCertFile.empty() ? "http" : "https") +
                               "://127.0.0.1:" + std::to_string(port));
        return port;
    }

    void WriteSettings(const std::string& json) {
        // A fresh file each time, so that its change time moves even within one clock tick.
        const auto tmp = dir / "backend.json.new";
        std::ofstream(tmp) << json;
        std::filesystem::rename(tmp, dir / "backend.json");
        std::filesystem::last_write_time(dir / "backend.json",
                                         std::filesystem::file_time_type::clock::now() +
                                             std::chrono::seconds(++settingsGeneration));
    }

    void Write(const std::string& line) {
        std::lock_guard lock(logMutex);
        log.push_back(line);
    }
    std::vector<std::string> Log() {
        std::lock_guard lock(logMutex);
        return log;
    }
    bool Logged(const std::string& part) {
        for (const auto& l : Log())
            if (l.find(part) != std::string::npos) return true;
        return false;
    }

    std::filesystem::path dir;
    std::unique_ptr<store::SqlStore> store;
    std::unique_ptr<store::SqlAccounts> accounts;
    std::unique_ptr<backend::LogSmsSender> sms;
    std::unique_ptr<backend::SettingsFile> settings;
    backend::BackendContext context;
    backend::Router router;
    std::unique_ptr<net::GameServer> game;
    std::atomic<int64_t> now{1'700'000'000'000};
    int settingsGeneration = 0;
    std::mutex logMutex;
    std::vector<std::string> log;
};

} // namespace server::testing
