// The records the backend's replies are mapped onto. Each field is named after its JSON key;
// a key the reply lacks leaves the field empty (false, 0, empty text or list, absent record),
// a key of the wrong type counts as absent (with a warning), and unknown keys are ignored.
// Map a reply with engine::ReadRecord<T>(text), which fails only on text that is not a JSON
// object; WriteJson gives the members back in the order listed here.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/io/json.h"

// ---- App configuration ("/api/v1/app/app-config")

struct MaintenanceInfo {
    bool enabled = false;
    std::optional<std::string> message; // absent: the maintenance panel keeps its own text
};

struct UpdateInfo {
    bool enabled = false;
    std::string minVersion;
    std::string updateUrl;
};

struct AppConfig {
    std::string appUrl;
    std::string supportEmail;
    std::string appName;
    std::string appSubtitle;
    std::optional<MaintenanceInfo> maintenance;
    std::optional<UpdateInfo> forceUpdate;
};

struct AppConfigResponse {
    bool success = false;
    std::optional<AppConfig> config;
};

// ---- Online statistics ("/api/v1/app/online-stats")

struct AppStats {
    int32_t onlinePlayers = 0;
    int32_t activeGames = 0;
    std::string totalDownloads;
    int32_t winnersToday = 0;
};

struct AppStatsResponse {
    bool success = false;
    std::optional<AppStats> stats;
};

// ---- Banners ("/api/v1/banner/active")

struct Banner {
    std::string _id;
    std::string title;
    std::string imageUrl;
    std::string link;
    std::string type;
    bool isActive = false;
};

struct BannerListResponse {
    bool success = false;
    std::vector<Banner> banners;
};

// ---- Slots ("/api/v1/auth/getSlotes")

struct Slot {
    std::string _id;
    float poolPrice = 0;
    float entryFee = 0;
    int32_t player = 0;
    int32_t currentPlayers = 0;
    std::string text;
    int32_t waitTime = 0;
    int32_t gameTime = 0;
    std::string gameId;
    std::string gameMode;
    std::string nextStartTime;
};

struct SlotListResponse {
    std::string message;
    std::vector<Slot> slotes;
};

// Lists differ when their lengths differ or, position by position, the id, entry fee, pool,
// table size or title differ; live player counts do not count.
bool SlotListsDiffer(const std::vector<Slot>& a, const std::vector<Slot>& b);

// ---- Sign-in ("/api/v1/auth/verifyOtp", "/api/v1/auth/google/authenticate")

struct LoginResponse {
    std::string message;
    std::string token;
};

// ---- Profile ("/api/v1/member/getprofile": the user object at the top level)

struct PersonalInfo {
    std::string firstName;
    std::string lastName;
    std::string gender;
};

struct User {
    std::string _id;
    std::string userName;
    std::string phoneNumber;
    std::string email;
    std::string dob;
    std::string location;
    std::string profile;
    std::string about;
    float amount = 0;
    float depositAmount = 0;
    float coins = 0;
    int32_t totalPlayGame = 0;
    int32_t totalWinGame = 0;
    std::string refferCode;
    std::string refferBy;
    int32_t refCount = 0;
    std::string kycStatus;
    bool isKyc = false;
    bool isVerified = false;
    bool googleLinked = false;
    bool mobileLinked = false;
    int32_t followersCount = 0;
    int32_t followingCount = 0;
    int32_t friendsCount = 0;
    bool isSocialMode = false;
    int32_t isAdvancedDice = 0; // a number, 1 or 0
    std::string message;
    std::optional<PersonalInfo> personalInfo;
};

// ---- Wallet shapes ("/api/v1/member/getDepositHistory")

struct Transaction {
    std::string _id;
    std::string id;
    std::string type;
    float amount = 0;
    std::string status;
    std::string date;
    std::string description;
};

struct Wallet {
    float balance = 0;
    float demoBalance = 0;
    std::string currency;
    std::vector<Transaction> transactions;
};

struct TransactionHistoryResponse {
    bool success = false;
    std::vector<Transaction> deposits;
    std::vector<Transaction> withdrawals;
};

// ---- Join records (for the JOIN_GAME constant, which nothing calls)

struct JoinGameRequest {
    std::string slotId;
    std::string gameType;
};

struct JoinGameResponse {
    std::string message;
    std::string roomId;
    std::string gameId;
    bool matchFound = false;
    std::string opponentName;
    std::string opponentId;
};

// ---- Mapping (found by argument-dependent lookup from engine::ReadRecord and JsonRecord::Records)

void ReadJson(const engine::JsonRecord& from, MaintenanceInfo& out);
void ReadJson(const engine::JsonRecord& from, UpdateInfo& out);
void ReadJson(const engine::JsonRecord& from, AppConfig& out);
void ReadJson(const engine::JsonRecord& from, AppConfigResponse& out);
void ReadJson(const engine::JsonRecord& from, AppStats& out);
void ReadJson(const engine::JsonRecord& from, AppStatsResponse& out);
void ReadJson(const engine::JsonRecord& from, Banner& out);
void ReadJson(const engine::JsonRecord& from, BannerListResponse& out);
void ReadJson(const engine::JsonRecord& from, Slot& out);
void ReadJson(const engine::JsonRecord& from, SlotListResponse& out);
void ReadJson(const engine::JsonRecord& from, LoginResponse& out);
void ReadJson(const engine::JsonRecord& from, PersonalInfo& out);
void ReadJson(const engine::JsonRecord& from, User& out);
void ReadJson(const engine::JsonRecord& from, Transaction& out);
void ReadJson(const engine::JsonRecord& from, Wallet& out);
void ReadJson(const engine::JsonRecord& from, TransactionHistoryResponse& out);
void ReadJson(const engine::JsonRecord& from, JoinGameRequest& out);
void ReadJson(const engine::JsonRecord& from, JoinGameResponse& out);
engine::OrderedJson WriteJson(const MaintenanceInfo& record);
engine::OrderedJson WriteJson(const UpdateInfo& record);
engine::OrderedJson WriteJson(const AppConfig& record);
engine::OrderedJson WriteJson(const AppConfigResponse& record);
engine::OrderedJson WriteJson(const AppStats& record);
engine::OrderedJson WriteJson(const AppStatsResponse& record);
engine::OrderedJson WriteJson(const Banner& record);
engine::OrderedJson WriteJson(const BannerListResponse& record);
engine::OrderedJson WriteJson(const Slot& record);
engine::OrderedJson WriteJson(const SlotListResponse& record);
engine::OrderedJson WriteJson(const LoginResponse& record);
engine::OrderedJson WriteJson(const PersonalInfo& record);
engine::OrderedJson WriteJson(const User& record);
engine::OrderedJson WriteJson(const Transaction& record);
engine::OrderedJson WriteJson(const Wallet& record);
engine::OrderedJson WriteJson(const TransactionHistoryResponse& record);
engine::OrderedJson WriteJson(const JoinGameRequest& record);
engine::OrderedJson WriteJson(const JoinGameResponse& record);
