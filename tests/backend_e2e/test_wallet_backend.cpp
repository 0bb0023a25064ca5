// The app's own REST client against the real backend in this process, over loopback: the
// methods the add-money and withdrawal screens list, a deposit recorded and approved by the
// operator's command (the balance changes once), a withdrawal held from the winnings once the
// identity is verified, and an identity proof sent as the identity-proof screen sends it, with
// the bearer token.
#include "backend/network_manager.h"

#include "admin/admin.h"
#include "backend/routes.h"
#include "backend/wallet_routes.h"
#include "engine/io/image.h"
#include "engine/io/prefs.h"
#include "engine/io/settings.h"
#include "engine/net/http.h"
#include "engine_fixture.h"
#include "http_test_server.h"
#include "net/game_server.h"
#include "store/proof_files.h"
#include "store/sqlite_store.h"
#include "store/wallet.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>

namespace {

using Json = nlohmann::json;
using ruvi_test::PumpUntil;
namespace store = server::store;

// A screen that calls the backend as the wallet screens do, and one that sends a form the
// way the identity-proof screen does.
struct WalletScreenProbe : engine::Component {
    // One probe serves a whole test, so these lists keep growing. A caller notes the counts before
    // a request and waits for them to rise.
    std::vector<std::string> successes, errors;
    engine::HttpResponse upload;
    int uploads = 0;

    int Calls() const { return static_cast<int>(successes.size() + errors.size()); }
    void Get(const std::string& path) {
        StartRoutine(NetworkManager::Instance->GetRequest(path, OnSuccess(), OnError()));
    }
    void Post(const std::string& path, const Json& body) {
        StartRoutine(NetworkManager::Instance->PostRequest(path, body.dump(), OnSuccess(), OnError()));
    }
    // The request is taken by value so that it lives in the coroutine's own frame; a reference to
    // the caller's variable could dangle once the routine is suspended.
    engine::Routine Upload(engine::HttpRequest request) {
        upload = co_await engine::Http::Send(std::move(request));
        // Counted after the response is stored, so whoever waits for the counter to rise finds the
        // whole response in place.
        ++uploads;
    }
    NetworkManager::Callback OnSuccess() {
        return [this](const std::string& body) { successes.push_back(body); };
    }
    NetworkManager::Callback OnError() {
        return [this](const std::string& error) { errors.push_back(error); };
    }
};

// Holds the store, the router, the listener and one signed-in player, Asha. Requests go over
// loopback, while the operator's commands and some checks reach the same store directly, so each
// side sees at once what the other did.
class WalletBackend : public ruvi_test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The member dir is only a path until now; the folder must exist before SQLite can create
        // its file in it.
        std::filesystem::create_directories(dir);
        store = std::make_unique<store::SqliteStore>((dir / "server.sqlite").string());
        context.store = store.get();
        context.dataDir = dir;
        context.log = [](const std::string&) {};
        server::backend::AddBackendRoutes(router, context);
        server::net::ServerOptions options;
        // Port 0 asks the system for a free port; the one returned by Start goes into the URL.
        options.port = 0;
        options.tickMs = 0;
        // These tests talk to the HTTP routes alone, so the listener runs without the game.
        options.serveGame = false;
        options.router = &router;
        options.log = [](const std::string&) {};
        listener = std::make_unique<server::net::GameServer>(*store, options);
        const uint16_t port = listener->Start();
        url = "http://127.0.0.1:" + std::to_string(port);

        engine::Prefs::OpenInMemory();
        engine::Settings s;
        s.backendUrl = url;
        engine::Settings::Install(s);
        auto* nm = eng->CreateObject("NetworkManager")->AddComponent<NetworkManager>();
        asha = store->AddUser("Asha", 0, false);
        // Asha is confirmed as an adult before a test moves money. Should this fail, gtest skips
        // the test body, so the screen pointer, still null at that point, is not used; TearDown
        // runs all the same.
        ASSERT_EQ(server::store::PlayLimits(store->Database()).ConfirmAdult(asha.user.id),
                  server::store::PlayLimitResult::Done);
        nm->SetAuthToken(asha.token);
        screen = eng->CreateObject("WalletScreen")->AddComponent<WalletScreenProbe>();
    }
    void TearDown() override {
        // The order matters: first the engine with the screen and its requests, then the listener,
        // which was built on the store, then the store, and the folder last, when the database in
        // it is closed.
        EngineTest::TearDown();
        listener.reset();
        store.reset();
        engine::Settings::Install(engine::Settings{});
        std::filesystem::remove_all(dir);
    }

    Json GetJson(const std::string& path) {
        // The counts from before the request tell the new reply from older ones. A failed or
        // unanswered request fails the test and gives a null value.
        const size_t successes = screen->successes.size(), errors = screen->errors.size();
        screen->Get(path);
        EXPECT_TRUE(PumpUntil(*eng, [&] { return screen->Calls() > static_cast<int>(successes + errors); }));
        EXPECT_EQ(screen->errors.size(), errors) << screen->errors.back();
        return screen->successes.size() > successes ? Json::parse(screen->successes.back()) : Json();
    }
    // The reply on success; on failure, the "message" of the JSON after the error text's first
    // "{", as the withdrawal screen reads it.
    std::pair<bool, Json> PostJson(const std::string& path, const Json& body) {
        const int before = screen->Calls();
        const size_t successes = screen->successes.size();
        screen->Post(path, body);
        EXPECT_TRUE(PumpUntil(*eng, [&] { return screen->Calls() > before; }));
        // The flag says whether the request succeeded, so a test can expect a refusal without
        // failing.
        if (screen->successes.size() > successes) return {true, Json::parse(screen->successes.back())};
        const std::string& error = screen->errors.back();
        const size_t brace = error.find('{');
        // An error text without any brace comes back as a JSON string, so a test can still print
        // it with dump().
        return {false, brace == std::string::npos ? Json(error) : Json::parse(error.substr(brace))};
    }
    std::string Admin(const std::vector<std::string>& words, int* status) {
        std::ostringstream out, err;
        // Runs the command in this process on the fixture's store and folder. Both output streams
        // are joined, so a test can search for a message without knowing which one carried it.
        server::admin::AdminCall call{*store, dir, out, err};
        *status = server::admin::RunAdmin(words, call);
        return out.str() + err.str();
    }
    // Balances are whole hundredths: 250.50 is 25050. They are read from the store and not through
    // a route, which makes them an independent check on the replies.
    store::Balances Balances() { return store->BalancesOf(asha.user.id).value(); }

    // The random ending gives each fixture a folder of its own, so runs at the same time do not
    // share a database.
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("ruvi-wallet-e2e-" + store::RandomHex(6));
    std::unique_ptr<store::SqliteStore> store;
    server::backend::BackendContext context;
    // Room for a picture of the largest size the wallet takes, Base64 and form included.
    server::backend::Router router{server::backend::RouterLimits{server::backend::MAX_UPLOAD_BODY_BYTES}};
    std::unique_ptr<server::net::GameServer> listener;
    std::string url;
    store::NewUser asha;
    // Created through the engine and not owned here; it must not be used after
    // EngineTest::TearDown.
    WalletScreenProbe* screen = nullptr;
};

TEST_F(WalletBackend, ADepositApprovedByTheOperatorChangesTheBalanceOnce) {
    const Json methods = GetJson("/api/v1/deposit-management/methods/active");
    ASSERT_EQ(methods["success"], true);
    ASSERT_GE(methods["methods"].size(), 1u);
    // A reference into methods, which therefore has to stay alive while upi is used.
    const Json& upi = methods["methods"][0];
    EXPECT_EQ(upi["methodName"], "UPI");
    EXPECT_TRUE(upi["adminAccountDetails"]["upiId"].is_string());

    // The body as the add-money screen writes it: the method's id as received, a float amount.
    const auto [made, reply] = PostJson("/api/v1/deposit-management/transactions/create",
                                        {{"depositMethodId", upi["_id"]},
                                         {"amount", 250.5},
                                         {"paymentDetails", {{"transactionId", "412345678901"}}}});
    ASSERT_TRUE(made) << reply.dump();
    EXPECT_EQ(Balances().deposit, 0); // not before the operator has looked

    int status = -1;
    const std::string pending = Admin({"pending"}, &status);
    EXPECT_EQ(status, 0);
    const std::string id = reply["transaction"]["_id"];
    // The id from the player's reply must appear in the operator's list, since it is what the
    // operator types to approve.
    EXPECT_NE(pending.find(id), std::string::npos) << pending;
    EXPECT_NE(Admin({"deposit", "approve", id}, &status).find("approved: 250.50 credited"),
              std::string::npos);
    EXPECT_EQ(status, 0);
    // Approving again is no error: the status stays 0, the text says that nothing changed, and the
    // balance below is 25050, not 50100.
    EXPECT_NE(Admin({"deposit", "approve", id}, &status).find("nothing changed"), std::string::npos);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Balances().deposit, 25050);

    const Json history = GetJson("/api/v1/member/getDepositHistory");
    ASSERT_EQ(history["deposits"].size(), 1u);
    EXPECT_EQ(history["deposits"][0]["type"], "Deposit");
    // The history gives the amount in whole units again, 250.5 for the stored 25050. The value has
    // an exact binary form, so plain equality works.
    EXPECT_EQ(history["deposits"][0]["amount"], 250.5);
    EXPECT_EQ(history["deposits"][0]["status"], "approved");
    EXPECT_EQ(history["data"].size(), 1u);

    // The same payment reference a second time is refused with a message for the player.
    const auto [again, refusal] = PostJson("/api/v1/deposit-management/transactions/create",
                                           {{"depositMethodId", "upi"},
                                            {"amount", 100},
                                            {"paymentDetails", {{"transactionId", "412345678901"}}}});
    // The smaller amount does not make it a new payment: the reference was used by the approved
    // deposit, and the balance stays as it was.
    EXPECT_FALSE(again);
    EXPECT_EQ(refusal["success"], false);
    EXPECT_EQ(refusal["message"], "This payment reference was already used");
    EXPECT_EQ(Balances().deposit, 25050);
}

TEST_F(WalletBackend, AWithdrawalIsHeldFromTheWinningsAndTheProfileSaysWhyNoSecondOne) {
    // A posting moves money between accounts and its entries add up to zero: 40000 leaves the
    // grants account and enters Asha's winnings, giving her 400.00 to withdraw.
    ASSERT_EQ(store->Post({"grant:won",
                           "grant",
                           {{store::WORLD_GRANTS, -40000}, {store::WinningsAccount(asha.user.id), 40000}},
                           ""}),
              store::MoveResult::Applied);
    const Json methods = GetJson("/api/v1/member/withdraw-methods");
    ASSERT_EQ(methods["success"], true);
    const Json& upi = methods["methods"][0];
    // The name of the detail comes from the method's own description and becomes the key in the
    // request, as a form built from that description would send it.
    const std::string detail = upi["userData"][0]["name"];
    EXPECT_EQ(detail, "upiId");

    // A first withdrawal waits for the identity check; the operator approves the proof.
    const Json body{{"amount", 150}, {"methodId", upi["_id"]}, {"details", {{detail, "asha@okaxis"}}}};
    const auto [unverified, why] = PostJson("/api/v1/member/withdraw", body);
    EXPECT_FALSE(unverified);
    EXPECT_EQ(why["message"], "Verify your identity before your first withdrawal");
    // The refusal came before any money was held.
    EXPECT_EQ(Balances().winnings, 40000);
    // The proof goes straight into the store under a file name, with no picture uploaded; the
    // upload itself has its own test below.
    ASSERT_EQ(store::Wallet(store->Database()).SubmitIdentityProof(asha.user.id, "id.png", "image/png"),
              store::WalletResult::Done);
    int approved = -1;
    Admin({"kyc", "approve", asha.user.id}, &approved);
    ASSERT_EQ(approved, 0);

    const auto [asked, reply] = PostJson("/api/v1/member/withdraw", body);
    ASSERT_TRUE(asked) << reply.dump();
    // The same body now passes, and the amount leaves the winnings on request, before the operator
    // pays: 40000 - 15000 = 25000.
    EXPECT_EQ(Balances().winnings, 25000);
    const Json members = server::backend::WalletProfileMembers(context, asha.user.id);
    EXPECT_EQ(members["withdrawalStatus"]["canWithdraw"], false);

    // The 250.00 left would cover this 100, so the refusal is not for lack of money but because
    // the first withdrawal is still open.
    const auto [second, refusal] =
        PostJson("/api/v1/member/withdraw",
                 {{"amount", 100}, {"methodId", upi["_id"]}, {"details", {{detail, "asha@okaxis"}}}});
    EXPECT_FALSE(second);
    // The player must read the same reason in both places, so the texts are compared with each
    // other and not with a fixed sentence.
    EXPECT_EQ(refusal["message"], members["withdrawalStatus"]["warning"]);
    EXPECT_EQ(Balances().winnings, 25000);

    int status = -1;
    const std::string id = reply["transaction"]["_id"];
    EXPECT_NE(Admin({"withdrawal", "paid", id}, &status).find("150.00 paid out"), std::string::npos);
    // Once paid, a withdrawal can't be rejected: the message about returned money must be absent
    // and the status is 1. Otherwise the player would have both the payment and the 150.00.
    EXPECT_EQ(Admin({"withdrawal", "reject", id}, &status).find("back in the winnings"), std::string::npos);
    EXPECT_EQ(status, 1);
    // Paying changes nothing here, because the amount was already taken when the withdrawal was
    // requested.
    EXPECT_EQ(Balances().winnings, 25000);
    const Json history = GetJson("/api/v1/member/getDepositHistory");
    ASSERT_EQ(history["withdrawals"].size(), 1u);
    EXPECT_EQ(history["withdrawals"][0]["status"], "completed");
}

TEST_F(WalletBackend, AnIdentityProofNeedsTheTokenAndIsKeptWhereNothingServesIt) {
    // Two by two pixels at four bytes each make the 16 bytes.
    engine::Picture placeholder{2, 2, std::vector<uint8_t>(16, 0xff)};
    const auto png = engine::EncodePng(placeholder);
    ASSERT_TRUE(png.ok());
    auto send = [&](const std::string& token) {
        engine::HttpRequest r;
        r.method = "POST";
        r.url = url + "/api/v1/kyc/upload";
        // With an empty token the header is left out altogether, which is the anonymous case
        // below.
        if (!token.empty()) r.headers.push_back({"Authorization", "Bearer " + token});
        r.form.push_back(
            {"idProofImage", std::string(png->begin(), png->end()), "kyc_proof.png", "image/png"});
        const int before = screen->uploads;
        screen->StartRoutine(screen->Upload(r));
        EXPECT_TRUE(PumpUntil(*eng, [&] { return screen->uploads > before; }));
        return screen->upload;
    };
    const engine::HttpResponse anonymous = send("");
    EXPECT_EQ(anonymous.status, 401);
    // The refused upload left no trace: Asha's status is still the one from before any proof.
    EXPECT_EQ(store::Wallet(store->Database()).KycStatusOf(asha.user.id).status, "not_submitted");

    const engine::HttpResponse sent = send(asha.token);
    ASSERT_EQ(sent.status, 200) << sent.body;
    EXPECT_EQ(Json::parse(sent.body)["message"], "KYC Uploaded. Status: Pending");
    const auto proofs = store::Wallet(store->Database()).PendingIdentityProofs();
    ASSERT_EQ(proofs.size(), 1u);
    const auto file = store::IdentityProofFolder(dir) / proofs[0].fileName;
    // The file is as long as the picture that was sent, so the form's own wrapping was not written
    // with it.
    EXPECT_EQ(std::filesystem::file_size(file), png->size());
    // Only the owner may read and write the file, mode 0600. The mask with perms::all leaves the
    // set-id and sticky bits out of the comparison.
    EXPECT_EQ(std::filesystem::status(file).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    EXPECT_EQ(server::backend::WalletProfileMembers(context, asha.user.id)["kycStatus"], "pending");

    const engine::HttpResponse twice = send(asha.token);
    // While one proof waits, another is refused as a conflict, and the first stays in place for
    // the approval that follows.
    EXPECT_EQ(twice.status, 409);
    int status = -1;
    EXPECT_NE(Admin({"kyc", "approve", asha.user.id}, &status).find("is approved"), std::string::npos);
    // The approval shows in the profile at once, because the profile is built from the same store
    // the command wrote to.
    EXPECT_EQ(server::backend::WalletProfileMembers(context, asha.user.id)["isKyc"], true);
}

} // namespace
