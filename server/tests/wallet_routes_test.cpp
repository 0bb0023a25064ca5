// The wallet's routes over real HTTP on 127.0.0.1 (and the identity-proof form through the
// router itself, whose body the test client cannot shape): every wrong body a clear 4xx with a
// message that changes nothing, the replies in the keys the wallet screens read, each player
// seeing only their own money, and the money rules the server keeps whatever the app shows:
// what the operator closed, one deposit per payment reference, an identity before the first
// withdrawal, no money in or out of a suspended account.
#include "backend_fixture.h"
#include "http_client.h"
#include "wallet_ledger_check.h"

#include "backend/routes.h"
#include "backend/wallet_routes.h"
#include "store/proof_files.h"
#include "store/wallet.h"

#include <gtest/gtest.h>

namespace {

using server::backend::Json;
using server::testing::Http;
using server::testing::HttpCall;
using server::testing::HttpReply;
namespace store = server::store;

constexpr const char* CREATE = "/api/v1/deposit-management/transactions/create";
constexpr const char* WITHDRAW = "/api/v1/member/withdraw";
constexpr const char* HISTORY = "/api/v1/member/getDepositHistory";
constexpr const char* KYC = "/api/v1/kyc/upload";

// Takes three bytes at a time as one 24-bit number and writes it as four 6-bit digits, with '='
// for the missing bytes. For the single byte "M" (77), n >> 18 is 19, 'T', and the next digit is
// 16, 'Q', which gives "TQ==".
std::string Base64(const std::string& bytes) {
    static constexpr char A[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < bytes.size(); i += 3) {
        // The cast keeps bytes of 0x80 and above, such as the 0x89 that starts a PNG, from being
        // sign-extended over the other bits.
        uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
        out += A[n >> 18];
        out += A[(n >> 12) & 63];
        out += i + 1 < bytes.size() ? A[(n >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? A[n & 63] : '=';
    }
    return out;
}

// The first bytes of a PNG (signature and header chunk), then anything: what the wallet sniffs.
std::string Png(size_t size = 64) {
    // The length is given because the literal holds zero bytes, and without it the string would
    // end at the first of them: 8 bytes of signature, 8 of chunk length and type, 13 of header
    // data.
    std::string png("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\0\x02\0\0\0\x02\x08\x06\0\0\0", 29);
    // Never shorter than the 29 bytes of header, whatever size is asked for. The default of 64
    // adds 35 bytes of filler, and a size above 29 is met exactly, which the tests of the upload
    // limit rely on.
    png.resize(std::max(size, png.size()), 'x');
    return png;
}

// Works on its own copy, so a case can take a good body and spoil one member of it.
Json Set(Json object, const std::string& key, Json value) {
    object[key] = std::move(value);
    return object;
}

const std::string BOUNDARY = "----ruvi7MA4YWxkTrZu0gW";

// Each tuple is a field name, a file name and the data, which goes in as it is. Every part claims
// to be image/png, so a wrong file can be told only by its bytes.
std::string Form(const std::vector<std::tuple<std::string, std::string, std::string>>& files) {
    std::string body;
    for (const auto& [name, fileName, data] : files)
        body += "--" + BOUNDARY + "\r\nContent-Disposition: form-data; name=\"" + name + "\"; filename=\"" +
                fileName + "\"\r\nContent-Type: image/png\r\n\r\n" + data + "\r\n";
    // The closing delimiter has two more dashes at its end.
    return body + "--" + BOUNDARY + "--\r\n";
}

class WalletRoutes : public server::testing::BackendFixture {
protected:
    void SetUp() override {
        // The base goes first: the lines below use the store it sets up. In this class `store->`
        // is that member, while `store::` is still the namespace, because a name before `::` is
        // looked up among namespaces and types only.
        BackendFixture::SetUp();
        // The two players are opposites: Bob has 100000 that is not winnings, and Asha has no
        // deposit but gets 50000 of winnings below. Amounts in the store are in paise, so hers are
        // ₹500.
        asha = store->AddUser("Asha", 0, false);
        bob = store->AddUser("Bob", 100000, false);
        for (const auto* who : {&asha, &bob})
            ASSERT_EQ(store::PlayLimits(store->Database()).ConfirmAdult(who->user.id),
                      store::PlayLimitResult::Done);
        const store::LedgerMove won{
            "grant:won",
            "grant",
            {{store::WORLD_GRANTS, -50000}, {store::WinningsAccount(asha.user.id), 50000}},
            ""};
        ASSERT_EQ(store->Post(won), store::MoveResult::Applied);
        port = Start("backend");
    }
    // The table's name goes into the SQL as text, so it must be a literal of the test's. COUNT
    // gives one row even for an empty table.
    int64_t Count(const std::string& table) {
        return store->Database().With(
            [&](store::Tx& tx) { return tx.Query("SELECT COUNT(*) FROM " + table).at(0).Int(0); });
    }
    size_t StoredFiles() {
        size_t n = 0;
        // A folder need not exist before a first file is stored, and a directory_iterator on a
        // missing one throws, so it counts as no files.
        for (const auto& folder : {store::IdentityProofFolder(dir), store::PaymentProofFolder(dir)})
            if (std::filesystem::exists(folder))
                n += static_cast<size_t>(std::distance(std::filesystem::directory_iterator(folder), {}));
        return n;
    }
    // The identity-proof upload through the router, as the listener hands it a request.
    server::backend::Response Upload(const std::string& contentType, const std::string& body,
                                     const std::string& token, const server::backend::Router& through) {
        server::backend::Request r;
        r.method = "POST";
        r.path = KYC;
        // The name is in lower case because the request is built by hand here, with no HTTP parser
        // in between.
        r.headers["content-type"] = contentType;
        r.body = body;
        r.bearerToken = token;
        return through.Handle(r);
    }
    // A good deposit body, with the amount in rupees as the app sends it. Inside the class this
    // name hides the store's Deposit, which therefore needs its namespace.
    Json Deposit(const std::string& ref, double amount = 100, const std::string& method = "upi") {
        return Json{
            {"depositMethodId", method}, {"amount", amount}, {"paymentDetails", {{"transactionId", ref}}}};
    }
    // An approved identity proof: what a first withdrawal needs.
    void Verify(const std::string& userId) {
        // Goes straight to the wallet, not through the upload route, so it leaves a proof row but
        // calls on no picture.
        store::Wallet wallet(store->Database());
        ASSERT_EQ(wallet.SubmitIdentityProof(userId, "id.png", "image/png"), store::WalletResult::Done);
        ASSERT_EQ(wallet.ApproveIdentity(userId), store::WalletResult::Done);
    }
    // What a refusal must leave as it was.
    struct Money {
        int64_t deposits, withdrawals, postings;
        store::Balances asha;
        // Coins are not compared. Bob's balances are not either, but a move of his money through
        // the ledger would show in the count of postings.
        bool operator==(const Money& o) const {
            return deposits == o.deposits && withdrawals == o.withdrawals && postings == o.postings &&
                   asha.deposit == o.asha.deposit && asha.winnings == o.asha.winnings;
        }
    };
    Money Now() {
        // Only row counts and Asha's balances are taken, so this tells that something was added or
        // paid, not which row was edited in place.
        return {Count("deposits"), Count("withdrawals"), Count("ledger_postings"),
                store->BalancesOf(asha.user.id).value()};
    }
    Json Profile(const std::string& token) {
        return Http(port, {"POST", "/api/v1/member/getprofile", "{}", token}).Json();
    }
    // The default of ₹150 is 15000 paise, which leaves 35000 of Asha's 50000 winnings when the
    // request is taken.
    static std::string Payout(double amount = 150) {
        return Json{{"amount", amount}, {"methodId", "upi-payout"}, {"details", {{"upiId", "asha@okaxis"}}}}
            .dump();
    }

    store::NewUser asha, bob;
    uint16_t port = 0;
};

TEST_F(WalletRoutes, EveryWrongBodyIsAClear4xxThatChangesNothing) {
    struct Case {
        const char* what;
        const char* path;
        std::string body;
        int status;
        // "asha" and "bob" stand for those players' real tokens, which are known only at run time.
        // Other values are sent as they are: empty for none, or a made-up one.
        std::string token = "asha";
    };
    // Tried as a reference, a method and a UPI ID. Each must be refused as a wrong value, and the
    // count of accounts at the end shows that it never ran.
    const std::string sql = "1'); DELETE FROM accounts; --";
    // Several rows sit right at a limit: ₹501 against winnings of ₹500, ₹99.99 against a minimum
    // of ₹100, and 10.005, which is 1000.5 paise. Bob's row fails although he has the money,
    // because it is not winnings.
    const Case cases[] = {
        {"deposit: not JSON", CREATE, "{\"amount\":", 400},
        {"deposit: an array", CREATE, "[]", 400},
        {"deposit: no method", CREATE, R"({"amount":100,"paymentDetails":{"transactionId":"412345678901"}})",
         400},
        {"deposit: method a number", CREATE, Json{{"depositMethodId", 1}, {"amount", 100}}.dump(), 400},
        {"deposit: amount a text", CREATE, Set(Deposit("412345678901"), "amount", "100").dump(), 400},
        {"deposit: amount true", CREATE,
         R"({"depositMethodId":"upi","amount":true,"paymentDetails":{"transactionId":"412345678901"}})", 400},
        {"deposit: amount negative", CREATE, Deposit("412345678901", -5).dump(), 400},
        {"deposit: amount zero", CREATE, Deposit("412345678901", 0).dump(), 400},
        {"deposit: amount absurd", CREATE, Deposit("412345678901", 1e300).dump(), 400},
        {"deposit: a tenth of a paisa", CREATE, Deposit("412345678901", 10.005).dump(), 400},
        {"deposit: below the minimum", CREATE, Deposit("412345678901", 5).dump(), 400},
        {"deposit: no details", CREATE, R"({"depositMethodId":"upi","amount":100})", 400},
        {"deposit: details a text", CREATE, R"({"depositMethodId":"upi","amount":100,"paymentDetails":"x"})",
         400},
        {"deposit: no reference", CREATE, R"({"depositMethodId":"upi","amount":100,"paymentDetails":{}})",
         400},
        {"deposit: reference too short", CREATE, Deposit("1234").dump(), 400},
        {"deposit: SQL in the reference", CREATE, Deposit(sql).dump(), 400},
        {"deposit: SQL in the method", CREATE, Set(Deposit("412345678901"), "depositMethodId", sql).dump(),
         400},
        {"deposit: proof not Base64", CREATE,
         Json{{"depositMethodId", "upi"},
              {"amount", 100},
              {"paymentDetails", {{"transactionId", "412345678901"}, {"proofImage", "!!!"}}}}
             .dump(),
         400},
        {"deposit: proof not a picture", CREATE,
         Json{{"depositMethodId", "upi"},
              {"amount", 100},
              {"paymentDetails",
               {{"transactionId", "412345678901"}, {"proofImage", Base64("#!/bin/sh\nrm -rf /\n")}}}}
             .dump(),
         415},
        {"deposit: no token", CREATE, Deposit("412345678901").dump(), 401, ""},
        {"deposit: forged token", CREATE, Deposit("412345678901").dump(), 401, std::string(64, 'a')},
        {"withdraw: no amount", WITHDRAW, R"({"methodId":"upi-payout","details":{"upiId":"asha@okaxis"}})",
         400},
        {"withdraw: amount a text", WITHDRAW,
         R"({"amount":"abc","methodId":"upi-payout","details":{"upiId":"asha@okaxis"}})", 400},
        {"withdraw: amount negative", WITHDRAW,
         R"({"amount":-150,"methodId":"upi-payout","details":{"upiId":"asha@okaxis"}})", 400},
        {"withdraw: no method", WITHDRAW, R"({"amount":150,"details":{"upiId":"asha@okaxis"}})", 400},
        {"withdraw: unknown method", WITHDRAW,
         R"({"amount":150,"methodId":"cash","details":{"upiId":"asha@okaxis"}})", 400},
        {"withdraw: no details", WITHDRAW, R"({"amount":150,"methodId":"upi-payout"})", 400},
        {"withdraw: details a list", WITHDRAW,
         R"({"amount":150,"methodId":"upi-payout","details":["asha@okaxis"]})", 400},
        {"withdraw: the wrong detail", WITHDRAW,
         R"({"amount":150,"methodId":"upi-payout","details":{"detail":"asha@okaxis"}})", 400},
        {"withdraw: not a UPI ID", WITHDRAW,
         Json{{"amount", 150}, {"methodId", "upi-payout"}, {"details", {{"upiId", sql}}}}.dump(), 400},
        {"withdraw: bank without IFSC", WITHDRAW,
         R"({"amount":600,"methodId":"bank-payout","details":{"Account number and IFSC":"123456789012"}})",
         400},
        {"withdraw: more than the winnings", WITHDRAW,
         R"({"amount":501,"methodId":"upi-payout","details":{"upiId":"asha@okaxis"}})", 400},
        {"withdraw: below the minimum", WITHDRAW,
         R"({"amount":99.99,"methodId":"upi-payout","details":{"upiId":"asha@okaxis"}})", 400},
        {"withdraw: deposits are not winnings", WITHDRAW,
         R"({"amount":150,"methodId":"upi-payout","details":{"upiId":"bob@okaxis"}})", 400, "bob"},
        {"history: no token", HISTORY, "", 401, ""},
    };
    const int64_t postings = Count("ledger_postings");
    for (const Case& c : cases) {
        const std::string token = c.token == "asha" ? asha.token : c.token == "bob" ? bob.token : c.token;
        // An empty body makes the request a GET without one, which only the history row uses.
        const HttpReply r =
            Http(port, {c.body.empty() ? "GET" : "POST", c.path,
                        c.body.empty() ? std::nullopt : std::optional<std::string>(c.body), token});
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        const Json reply = r.Json();
        // The status alone is not enough: the app needs success false and a text it can show, so
        // each refusal must carry both.
        EXPECT_EQ(reply["success"], false) << c.what;
        EXPECT_TRUE(reply["message"].is_string() && !reply["message"].get<std::string>().empty()) << c.what;
    }
    // Checked once after all the rows, so a single one that got through would show here. The count
    // of postings is compared with the one taken before the loop, as the grants in the set-up
    // already made some.
    EXPECT_EQ(Count("deposits"), 0);
    EXPECT_EQ(Count("withdrawals"), 0);
    EXPECT_EQ(Count("ledger_postings"), postings);
    EXPECT_EQ(store->BalancesOf(asha.user.id)->winnings, 50000);
    EXPECT_EQ(Count("accounts"), 6 + 1); // two players' three accounts and the grants'
    // The refused proof pictures must not have left files behind.
    EXPECT_EQ(StoredFiles(), 0u);
}

TEST_F(WalletRoutes, AnAmountIsReadFromItsDigitsNeverRoundedIntoMoney) {
    // The amount goes into the body as written, so that no writer of ours rounds it first.
    auto deposit = [&](const std::string& amount, const std::string& ref) {
        const std::string body = R"({"depositMethodId":"upi","amount":)" + amount +
                                 R"(,"paymentDetails":{"transactionId":")" + ref + R"("}})";
        return Http(port, {"POST", CREATE, body, asha.token});
    };
    struct Case {
        std::string amount;
        int status;
        store::Minor paise;  // stored when taken
        std::string message; // part of the refusal
    };
    // What counts is the value, not the way it is written: 1.5e2 is ₹150, 2500E-2 is ₹25, and
    // 10.500 passes because its third decimal is zero. 99.999999 must be refused, since rounding
    // would make ₹100 of it.
    const Case cases[] = {
        {"99.999999", 400, 0, "Amounts have at most two decimals"},
        {"10.001", 400, 0, "Amounts have at most two decimals"},
        {"1e-3", 400, 0, "Amounts have at most two decimals"},
        {"100.5000001", 400, 0, "Amounts have at most two decimals"},
        {"-10.5", 400, 0, "above 0"},
        {"0.00", 400, 0, "above 0"},
        {"1e12", 400, 0, "too large"},
        {"100.50", 200, 10050, ""},
        {"1.5e2", 200, 15000, ""},
        {"2500E-2", 200, 2500, ""},
        {"10.500", 200, 1050, ""},
    };
    int n = 0;
    for (const Case& c : cases) {
        // A reference of its own for each row: a repeated one would be refused with 409 and hide
        // what the amount does.
        const std::string ref = "41234567890" + std::to_string(n++);
        const HttpReply r = deposit(c.amount, ref);
        EXPECT_EQ(r.status, c.status) << c.amount << ": " << r.body;
        if (c.status != 200) {
            EXPECT_NE(r.Json().value("message", "").find(c.message), std::string::npos)
                << c.amount << ": " << r.body;
            continue;
        }
        const auto mine = store::Wallet(store->Database()).DepositsOf(asha.user.id);
        // Found by its reference, not by position, so the order in which the wallet lists deposits
        // does not matter.
        const auto made =
            std::find_if(mine.begin(), mine.end(), [&](const auto& d) { return d.reference == ref; });
        ASSERT_NE(made, mine.end()) << c.amount;
        EXPECT_EQ(made->amount, c.paise) << c.amount;
    }
    // The four rows with status 200 and nothing from the refused ones.
    EXPECT_EQ(Count("deposits"), 4);

    // The same for a withdrawal, and an amount named twice is no amount at all: neither ₹10 nor
    // ₹49,999 is asked for.
    const Money before = Now();
    // Starts with a comma, so that the amount can be written in front of it as raw text.
    const std::string payout = R"(,"methodId":"upi-payout","details":{"upiId":"asha@okaxis"}})";
    HttpReply r = Http(port, {"POST", WITHDRAW, R"({"amount":150.999)" + payout, asha.token});
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_EQ(r.Json()["message"], "Amounts have at most two decimals");
    r = Http(port, {"POST", WITHDRAW, R"({"amount":150,"amount":49999)" + payout, asha.token});
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_EQ(r.Json()["message"], "\"amount\" appears twice in the request body");
    // The text given as the amount carries a second member with it, so the body reads
    // "amount":10,"amount":49999. The reference is new, so it cannot be the reason for the
    // refusal.
    r = deposit("10,\"amount\":49999", "512345678901");
    EXPECT_EQ(r.status, 400) << r.body;
    EXPECT_TRUE(Now() == before);
}

TEST_F(WalletRoutes, RepliesCarryTheKeysTheScreensReadAndEachPlayerSeesOnlyTheirOwn) {
    const Json methods =
        Http(port, {"GET", "/api/v1/deposit-management/methods/active", std::nullopt, asha.token}).Json();
    ASSERT_EQ(methods["success"], true);
    const Json& bank = methods["methods"][1];
    EXPECT_EQ(bank["depositLimit"]["min"], 100);
    EXPECT_EQ(bank["adminAccountDetails"]["bankDetails"]["ifscCode"], "DEVB0000001");
    EXPECT_FALSE(bank["adminAccountDetails"].contains("upiId")); // the screen shows the bank lines then
    const Json payouts =
        Http(port, {"GET", "/api/v1/member/withdraw-methods", std::nullopt, asha.token}).Json();
    EXPECT_EQ(payouts["methods"][1]["charge"], 2);
    EXPECT_EQ(payouts["methods"][1]["withdrawalLimit"]["max"], 100000);

    // The proof picture goes inside paymentDetails as Base64, and the one file counted below is
    // what the server made of it.
    Json withProof = Deposit("412345678901", 99.5);
    withProof["paymentDetails"]["proofImage"] = Base64(Png());
    const HttpReply made = Http(port, {"POST", CREATE, withProof.dump(), asha.token});
    ASSERT_EQ(made.status, 200) << made.body;
    EXPECT_EQ(made.Json()["transaction"]["status"], "pending");
    EXPECT_EQ(store::Wallet(store->Database()).PendingDeposits().at(0).proofFile.empty(), false);
    EXPECT_EQ(StoredFiles(), 1u);
    // The same reference in another case and with spaces is the same payment.
    EXPECT_EQ(Http(port, {"POST", CREATE, Deposit(" 412345678901 ").dump(), asha.token}).status, 409);
    // Without this the payout below would be refused with 403, as a first withdrawal by an
    // unverified player.
    Verify(asha.user.id);
    // Asks for all of Asha's ₹500. The account number and the IFSC travel in one text, and the
    // code in small letters is accepted.
    const HttpReply bankPayout = Http(
        port,
        {"POST", WITHDRAW,
         R"({"amount":500,"methodId":"bank-payout","details":{"Account number and IFSC":"123456789012 / sbin0001234"}})",
         asha.token});
    ASSERT_EQ(bankPayout.status, 200) << bankPayout.body;
    // The first payout is still pending, so a second one is a conflict. The answer is 409, not the
    // 400 given for asking more than the winnings, although nothing is left to withdraw either.
    EXPECT_EQ(
        Http(port, {"POST", WITHDRAW,
                    R"({"amount":100,"methodId":"upi-payout","details":{"upiId":"asha@ok"}})", asha.token})
            .status,
        409);

    const Json mine = Http(port, {"GET", HISTORY, std::nullopt, asha.token}).Json();
    ASSERT_EQ(mine["deposits"].size(), 1u);
    ASSERT_EQ(mine["withdrawals"].size(), 1u);
    // Stored as 9950 paise and given back in rupees.
    EXPECT_EQ(mine["deposits"][0]["amount"], 99.5);
    EXPECT_EQ(mine["deposits"][0]["status"], "pending");
    EXPECT_EQ(mine["withdrawals"][0]["type"], "Withdrawal");
    EXPECT_EQ(mine["withdrawals"][0]["amount"], 500);
    // Holds the deposit and the withdrawal together, beside the two separate lists.
    EXPECT_EQ(mine["data"].size(), 2u);
    EXPECT_EQ(mine["deposits"][0]["date"], "2023-11-14T22:13:20Z"); // the fixture's clock
    // Bob has moved nothing through the wallet, so he gets empty lists with success true, and none
    // of Asha's rows.
    const Json theirs = Http(port, {"GET", HISTORY, std::nullopt, bob.token}).Json();
    EXPECT_EQ(theirs["success"], true);
    EXPECT_TRUE(theirs["data"].empty());
    EXPECT_TRUE(theirs["deposits"].empty());

    // With a payout pending, its money has moved from Asha's winnings to the held account, so the
    // postings must still add up to zero and her balances must still match them.
    const LedgerCheck ledger = CheckLedger(store->Database());
    EXPECT_EQ(ledger.sum, 0);
    EXPECT_EQ(ledger.accountsOff, 0);
}

TEST_F(WalletRoutes, AnIdentityProofIsAPictureByItsBytesInOneStrictFormWithTheToken) {
    // A router with room for the largest picture, beside the fixture's.
    server::backend::Router roomy{server::backend::RouterLimits{server::backend::MAX_UPLOAD_BODY_BYTES}};
    // The same routes on the same context, so what is uploaded through this router lands in the
    // fixture's store and folders.
    server::backend::AddBackendRoutes(roomy, context);
    const std::string type = "multipart/form-data; boundary=" + BOUNDARY;
    struct Case {
        const char* what;
        std::string contentType;
        std::string body;
        int status;
    };
    // Each row spoils one thing in a request that is otherwise right. The last is one byte over
    // MAX_PROOF_BYTES, and the upload further down, of exactly that size, is taken, so the two fix
    // the limit from both sides.
    const Case cases[] = {
        {"JSON instead of a form", "application/json", R"({"idProofImage":"x"})", 400},
        {"another boundary", "multipart/form-data; boundary=other", Form({{"idProofImage", "a.png", Png()}}),
         400},
        {"another field", type, Form({{"photo", "a.png", Png()}}), 400},
        {"two files", type, Form({{"idProofImage", "a.png", Png()}, {"idProofImage", "b.png", Png()}}), 400},
        {"an empty file", type, Form({{"idProofImage", "a.png", ""}}), 400},
        {"a script named as a picture", type,
         Form({{"idProofImage", "a.png", "<?php system($_GET['c']); ?>"}}), 415},
        {"a picture too big", type,
         Form({{"idProofImage", "a.png", Png(server::backend::MAX_PROOF_BYTES + 1)}}), 413},
    };
    for (const Case& c : cases) {
        const auto r = Upload(c.contentType, c.body, asha.token, roomy);
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_EQ(Json::parse(r.body)["success"], false) << c.what;
    }
    // A good form without a token, so the missing token is the only reason left to refuse it.
    EXPECT_EQ(Upload(type, Form({{"idProofImage", "a.png", Png()}}), "", roomy).status, 401);
    EXPECT_EQ(Count("identity_proofs"), 0);
    EXPECT_EQ(StoredFiles(), 0u);

    // A path in the client's file name goes nowhere: the file gets a name of the server's.
    const auto sent = Upload(
        type, Form({{"idProofImage", "../../../banners/x.png", Png(server::backend::MAX_PROOF_BYTES)}}),
        asha.token, roomy);
    ASSERT_EQ(sent.status, 200) << sent.body;
    EXPECT_FALSE(std::filesystem::exists(dir / "banners" / "x.png"));
    const auto proof = store::Wallet(store->Database()).PendingIdentityProofs().at(0);
    // The stored name must have the shape the server gives its files, with nothing of
    // "../../../banners/x.png" in it.
    EXPECT_TRUE(store::ProofFiles::IsStoredName(proof.fileName)) << proof.fileName;
    // The whole picture must be on disk, not a part cut off at some buffer or limit.
    EXPECT_EQ(std::filesystem::file_size(store::IdentityProofFolder(dir) / proof.fileName),
              server::backend::MAX_PROOF_BYTES);
    // The upload changes the status of the player whose token it carried; Bob's stays as it was.
    EXPECT_EQ(server::backend::WalletProfileMembers(context, asha.user.id)["kycStatus"], "pending");
    EXPECT_EQ(server::backend::WalletProfileMembers(context, bob.user.id)["kycStatus"], "not_submitted");
    // Nothing serves the private folder.
    EXPECT_EQ(Http(port, {"GET", "/private/identity-proofs/" + proof.fileName}).status, 404);
    // The second path tries to reach the private folder by stepping out of one whose name is in
    // the public part.
    EXPECT_EQ(Http(port, {"GET", "/banners/../private/identity-proofs/" + proof.fileName}).status, 404);
}

TEST_F(WalletRoutes, WhatTheOperatorClosesIsClosedWhileSignInAndReadsGoOn) {
    // Verified beforehand, so that a 403 for a withdrawal comes from the operator's switch and not
    // from the identity rule. The messages checked below tell the two apart as well.
    Verify(asha.user.id);
    struct Case {
        const char* what;
        std::string settings;
        const char* path;
        std::string body;
        int status;
        std::string message;
    };
    // Rows without a text of the operator's must get the default message. The last row sends an
    // empty object, which alone would be a 400: the answer is 403, so the switch is looked at
    // before the body.
    const Case cases[] = {
        {"maintenance: a deposit", R"({"maintenance": {"enabled": true, "message": "Back at 6"}})", CREATE,
         Deposit("512345678901").dump(), 503, "Back at 6"},
        {"maintenance without a message: a deposit", R"({"maintenance": {"enabled": true}})", CREATE,
         Deposit("512345678901").dump(), 503, "Ruvi is down for maintenance. Please try again later."},
        {"withdrawals closed: a withdrawal",
         R"({"withdrawals": {"enabled": false, "warning": "Withdrawals open from 10:00 to 18:00"}})",
         WITHDRAW, Payout(), 403, "Withdrawals open from 10:00 to 18:00"},
        {"withdrawals closed without a warning: a withdrawal", R"({"withdrawals": {"enabled": false}})",
         WITHDRAW, Payout(), 403, "Withdrawals are closed right now. Please try again later."},
        {"withdrawals closed: a withdrawal with a wrong body too",
         R"({"withdrawals": {"enabled": false, "warning": "Closed today"}})", WITHDRAW, "{}", 403,
         "Closed today"},
    };
    const Money before = Now();
    for (const Case& c : cases) {
        // The server is already running, so the new settings have to take effect without a
        // restart.
        WriteSettings(c.settings);
        const HttpReply r = Http(port, {"POST", c.path, c.body, asha.token});
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        EXPECT_EQ(r.Json()["success"], false) << c.what;
        EXPECT_EQ(r.Json()["message"], c.message) << c.what;
        EXPECT_TRUE(Now() == before) << c.what << ": something changed";
        // Sign-in and reads go on; the profile says why withdrawals are closed before the player
        // tries.
        EXPECT_EQ(Http(port, {"POST", "/api/v1/auth/sendOtp", R"({"phoneNumber":"9876543210"})"}).status, 200)
            << c.what;
        for (const char* read :
             {"/api/v1/deposit-management/methods/active", "/api/v1/member/withdraw-methods", HISTORY})
            EXPECT_EQ(Http(port, {"GET", read, std::nullopt, asha.token}).status, 200)
                << c.what << " " << read;
        const Json status = Profile(asha.token)["withdrawalStatus"];
        // Closed withdrawals show in the profile with the same text as the refusal. The
        // maintenance rows leave canWithdraw true, since that switch is a separate one.
        if (std::string(c.path) == WITHDRAW)
            EXPECT_EQ(status, (Json{{"canWithdraw", false}, {"warning", c.message}})) << c.what;
        else
            EXPECT_EQ(status["canWithdraw"], true) << c.what;
        now += 31'000; // past the sign-in code's resend limit
    }

    // Opened again: both go through.
    WriteSettings(R"({"maintenance": {"enabled": false}, "withdrawals": {"enabled": true, "warning": "x"}})");
    // The same reference the maintenance rows were refused with: a refused deposit must not use it
    // up.
    EXPECT_EQ(Http(port, {"POST", CREATE, Deposit("512345678901").dump(), asha.token}).status, 200);
    EXPECT_EQ(Http(port, {"POST", WITHDRAW, Payout(), asha.token}).status, 200);
    // 50000 less the ₹150 payout, which leaves the winnings as soon as it is asked for.
    EXPECT_EQ(store->BalancesOf(asha.user.id)->winnings, 35000);
    const LedgerCheck ledger = CheckLedger(store->Database());
    EXPECT_EQ(ledger.breaches, 0) << ledger;
}

TEST_F(WalletRoutes, APaymentReferenceIsUsedOnceWhateverItsFormMethodOrPlayer) {
    // The one deposit that is taken; the rows below are measured against its reference.
    ASSERT_EQ(Http(port, {"POST", CREATE, Deposit("5254-8045-0039").dump(), asha.token}).status, 200);
    struct Case {
        const char* what;
        std::string body;
        std::string token;
        int status;
    };
    // Hyphens, spaces and leading zeros do not count, so the first rows all come down to
    // 525480450039 and meet the deposit above. "0000-0000" has nothing left after that, and an
    // underscore is no accepted separator, so those are wrong values (400) and not repeats (409).
    const Case cases[] = {
        {"the digits alone", Deposit("525480450039").dump(), asha.token, 409},
        {"a leading zero", Deposit("0525480450039").dump(), asha.token, 409},
        {"spaces", Deposit("5254 8045 0039").dump(), asha.token, 409},
        {"another method", Deposit("525480450039", 200, "bank-transfer").dump(), asha.token, 409},
        {"another player", Deposit("5254-8045-0039").dump(), bob.token, 409},
        {"only zeros", Deposit("0000-0000").dump(), asha.token, 400},
        {"other separators", Deposit("5254_8045_0039").dump(), asha.token, 400},
        {"too long", Deposit(std::string(41, '7')).dump(), asha.token, 400},
    };
    // Taken after the first deposit, so its row is part of what must stay the same.
    const Money before = Now();
    for (const Case& c : cases) {
        const HttpReply r = Http(port, {"POST", CREATE, c.body, c.token});
        EXPECT_EQ(r.status, c.status) << c.what << ": " << r.body;
        if (c.status == 409) {
            EXPECT_EQ(r.Json()["message"], "This payment reference was already used") << c.what;
        }
        EXPECT_FALSE(r.Json()["message"].get<std::string>().empty()) << c.what;
    }
    EXPECT_TRUE(Now() == before);
    // Shown as the player typed it.
    const Json mine = Http(port, {"GET", HISTORY, std::nullopt, asha.token}).Json();
    // The form used for comparing must not replace the one shown: the hyphens are still there.
    EXPECT_EQ(mine["deposits"][0]["description"], "UPI 5254-8045-0039");
}

TEST_F(WalletRoutes, AFirstWithdrawalWaitsForAVerifiedIdentity) {
    // Asha has ₹500 of winnings and the payout asks for ₹150, so the missing identity is the only
    // thing in its way.
    const Money before = Now();
    const HttpReply first = Http(port, {"POST", WITHDRAW, Payout(), asha.token});
    EXPECT_EQ(first.status, 403) << first.body;
    EXPECT_EQ(first.Json()["message"], "Verify your identity before your first withdrawal");
    EXPECT_TRUE(Now() == before);
    Verify(asha.user.id);
    // Exactly the same request as before, now taken: the approval is all that changed between the
    // two.
    const HttpReply verified = Http(port, {"POST", WITHDRAW, Payout(), asha.token});
    EXPECT_EQ(verified.status, 200) << verified.body;
    EXPECT_EQ(store->BalancesOf(asha.user.id)->winnings, 35000);
}

TEST_F(WalletRoutes, ASuspendedAccountThatStillHoldsATokenMovesNoMoney) {
    // Without this the withdrawal could be refused for the identity instead of the suspension.
    Verify(asha.user.id);
    ASSERT_TRUE(accounts->SetStatus(asha.user.id, store::AccountStatus::Suspended, "chargebacks", 1));
    // Suspending drops every token; one issued in the same moment would still reach the routes.
    std::string token;
    // Issued after the suspension, directly in the store. The fixture's clock counts milliseconds
    // and IssueToken is given seconds.
    store->Database().Transact(
        [&](store::Tx& tx) { token = store::SqlStore::IssueToken(tx, asha.user.id, now.load() / 1000); });
    const Money before = Now();
    // The first pair names its type because the second, in bare braces, gives the compiler nothing
    // to deduce one from.
    for (const auto& [path, body] :
         {std::pair<const char*, std::string>{CREATE, Deposit("712345678901").dump()},
          {WITHDRAW, Payout()}}) {
        const HttpReply r = Http(port, {"POST", path, body, token});
        EXPECT_EQ(r.status, 403) << path << ": " << r.body;
        // The player is told why: the message is built from the status and the reason given when
        // the account was suspended.
        EXPECT_EQ(r.Json()["message"],
                  server::backend::BanMessage(store::AccountStatus::Suspended, "chargebacks"))
            << path;
    }
    EXPECT_TRUE(Now() == before);
    EXPECT_EQ(Http(port, {"GET", HISTORY, std::nullopt, token}).status, 200); // reads go on
}

} // namespace
