// The REST backend's router with every route area, over a fresh in-memory SQLite store per
// input. An input is a few requests, each a head line and a body:
//   METHOD PATH TOKEN [TYPE]\n BODY \n===\n
// PATH may hold {ticket} (the last ticket id a reply named) and {user} (the second player's
// id); TOKEN is "a" or "b" (the two players' tokens), "-" (none) or any other text (sent as
// it is); TYPE "m" sends the body as multipart/form-data with boundary "XyZ".
// Whatever comes: no crash, every reply is JSON (pictures aside) with a real status, every
// error is {"success": false, "message": "..."}, and the ledger still balances. Besides, the
// readers every route shares are checked alone on what the input holds:
// - each path segment through the {name} decoding: what it lets through is valid UTF-8 (by
//   nlohmann's own check) without NUL, what it refuses is broken, not UTF-8 or holds NUL, and
//   a ticket path with a refused id is 404 whatever the store (so no text PostgreSQL refuses
//   ever reaches it);
// - each body through the strict JSON reader against nlohmann's parser: the same value when
//   both read it, and a refusal of what nlohmann reads only for a member named twice.
#include "backend/router.h"
#include "backend/routes.h"
#include "backend/sms.h"
#include "store/ledger_check.h"
#include "store/sql_accounts.h"
#include "store/sqlite_store.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

namespace {

using server::backend::Json;

[[noreturn]] void Broken(const std::string& why, const std::string& detail) {
    std::fprintf(stderr, "invariant broken: %s\n%s\n", why.c_str(), detail.substr(0, 2000).c_str());
    std::abort();
}

// Every path of the catalogue, with the ticket paths' parameter.
const char* const PATHS[] = {
    "/api/v1/auth/sendOtp",
    "/api/v1/auth/verifyOtp",
    "/api/v1/auth/google/authenticate",
    "/api/v1/auth/getSlotes",
    "/api/v1/member/getprofile",
    "/api/v1/member/update-profile",
    "/api/v1/member/apply-refer-code",
    "/api/v1/member/assign-cashier",
    "/api/v1/member/withdraw-methods",
    "/api/v1/member/withdraw",
    "/api/v1/member/getDepositHistory",
    "/api/v1/member/getGameHistoryDetails",
    "/api/v1/member/getWinHis",
    "/api/v1/member/getleaderboard",
    "/api/v1/member/getAllTournaments",
    "/api/v1/deposit-management/methods/active",
    "/api/v1/deposit-management/transactions/create",
    "/api/v1/kyc/upload",
    "/api/v1/banner/active",
    "/api/v1/app/online-stats",
    "/api/v1/app/app-config",
    "/api/v1/referralSystem/getReferralStats",
    "/api/v1/communication/tickets",
    "/api/v1/communication/tickets/create",
    "/api/v1/communication/tickets/{ticket}",
    "/api/v1/communication/tickets/{ticket}/messages",
};

void Replace(std::string& text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// The ledger as the store's own check has it (store/ledger_check.h): every invariant holds.
void CheckLedger(server::store::SqlStore& store) {
    const server::store::LedgerAudit audit = server::store::AuditLedger(store.Database());
    for (const server::store::LedgerInvariant* invariant : audit.All()) {
        if (invariant->breaches == 0) continue;
        std::string examples;
        for (const std::string& e : invariant->examples)
            examples += e + "\n";
        Broken("the ledger: " + invariant->name, examples);
    }
}

void CheckReply(const server::backend::Request& request, const server::backend::Response& r) {
    const std::string what = request.method + " " + request.path + "\n" + r.body;
    if (r.status < 200 || r.status > 599) Broken("status " + std::to_string(r.status), what);
    if (r.contentType != "application/json") {
        if (r.status >= 400) Broken("an error that is not JSON", what);
        return; // a banner picture
    }
    const Json j = Json::parse(r.body, nullptr, false);
    if (j.is_discarded()) Broken("a reply that is not JSON", what);
    if (r.status >= 400) {
        if (!j.is_object() || j.value("success", true) != false)
            Broken("an error without \"success\": false", what);
        const auto m = j.find("message");
        if (m == j.end() || !m->is_string() || m->get<std::string>().empty())
            Broken("an error without a message", what);
    }
}

// Valid UTF-8 by nlohmann's writer, which refuses anything else: a check that is not ours.
bool IsUtf8(const std::string& text) {
    try {
        (void)Json(text).dump();
        return true;
    } catch (const Json::exception&) {
        return false;
    }
}

// The {name} decoding alone, on one segment. True when it lets the segment through.
bool CheckParameter(std::string_view segment) {
    const auto decoded = server::backend::DecodePathParameter(segment);
    const auto plain = server::backend::PercentDecode(segment, false);
    const std::string what = std::string(segment);
    if (decoded) {
        if (!plain || *plain != *decoded) Broken("a parameter decoded otherwise than its escapes say", what);
        if (decoded->find('\0') != std::string::npos) Broken("a parameter with NUL let through", what);
        if (!IsUtf8(*decoded)) Broken("a parameter that is not UTF-8 let through", what);
        return true;
    }
    if (plain && plain->find('\0') == std::string::npos && IsUtf8(*plain))
        Broken("a good parameter refused", what);
    return false;
}

// The strict body reader against nlohmann's own parser.
void CheckBodyReader(const std::string& body) {
    const server::backend::JsonRead strict = server::backend::ReadJson(body);
    const Json loose = Json::parse(body, nullptr, false);
    if (strict.error.empty()) {
        if (loose.is_discarded()) Broken("a body read that nlohmann refuses", body);
        if (strict.value != loose) Broken("a body read otherwise than nlohmann reads it", body);
    } else if (!loose.is_discarded() && strict.error.find("appears twice") == std::string::npos) {
        Broken("a body nlohmann reads refused for another reason than a name twice: " + strict.error, body);
    }
}

struct Parsed {
    std::string method, path, token, type, body;
};

std::vector<Parsed> Requests(std::string_view input) {
    std::vector<Parsed> out;
    while (!input.empty() && out.size() < 16) {
        const size_t end = input.find("\n===\n");
        std::string_view chunk = input.substr(0, end);
        input = end == std::string_view::npos ? std::string_view() : input.substr(end + 5);
        const size_t nl = chunk.find('\n');
        std::string_view head = chunk.substr(0, nl);
        Parsed p;
        p.body = nl == std::string_view::npos ? "" : std::string(chunk.substr(nl + 1));
        std::vector<std::string> words;
        size_t at = 0;
        while (at <= head.size() && words.size() < 4) {
            const size_t sp = std::min(head.find(' ', at), head.size());
            words.emplace_back(head.substr(at, sp - at));
            at = sp + 1;
        }
        words.resize(4);
        p.method = words[0];
        p.path = words[1];
        p.token = words[2];
        p.type = words[3];
        out.push_back(std::move(p));
    }
    return out;
}

const std::filesystem::path& DataDir() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::temp_directory_path() / ("ruvi-fuzz-router-" + std::to_string(::getpid()));
        std::filesystem::create_directories(d / "banners");
        std::atexit([] { std::filesystem::remove_all(DataDir()); });
        return d;
    }();
    return dir;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    int64_t now = 1'780'000'000'000;
    server::store::SqliteStore store(":memory:", [&now] { return now / 1000; });
    server::backend::SettingsFile settings(DataDir() / "backend.json", [](const std::string&) {});
    server::store::SqlAccounts accounts(store.Database());
    server::backend::LogSmsSender sms([](const std::string&) {});
    server::backend::BackendContext ctx;
    ctx.store = &store;
    ctx.accounts = &accounts;
    ctx.sms = &sms;
    ctx.settings = &settings;
    ctx.dataDir = DataDir();
    ctx.SetListenerUrl("http://127.0.0.1:3000");
    ctx.clock = [&now] { return now; };
    ctx.log = [](const std::string&) {};
    server::backend::Router router;
    server::backend::AddBackendRoutes(router, ctx);

    const auto a = store.AddUser("Asha", 50'000, false);
    const auto b = store.AddUser("Bilal", 0, false);
    std::string ticket = "tk0000000000000000";

    for (Parsed& p : Requests(input)) {
        server::backend::Request request;
        request.method = p.method;
        // A path by number names the catalogue's; anything else goes as written.
        if (!p.path.empty() && p.path.size() <= 2 && std::isdigit(static_cast<unsigned char>(p.path[0])))
            p.path = PATHS[std::atoi(p.path.c_str()) % std::size(PATHS)];
        Replace(p.path, "{ticket}", ticket);
        Replace(p.path, "{user}", b.user.id);
        const size_t q = p.path.find('?');
        request.path = p.path.substr(0, q);
        if (q != std::string::npos) request.query = server::backend::ParseQuery(p.path.substr(q + 1));
        request.bearerToken = p.token == "a"   ? a.token
                              : p.token == "b" ? b.token
                              : p.token == "-" ? ""
                                               : p.token;
        if (!request.bearerToken.empty()) request.headers["authorization"] = "Bearer " + request.bearerToken;
        request.headers["content-type"] =
            p.type == "m" ? "multipart/form-data; boundary=XyZ" : std::string("application/json");
        request.body = std::move(p.body);
        request.peer = "127.0.0.1:1";

        // A ticket path whose id the decoding refuses is 404, on any store.
        const auto segments = server::backend::PathSegments(request.path);
        for (const std::string& segment : segments)
            CheckParameter(segment);
        const bool ticketPath = segments.size() >= 5 && segments.size() <= 6 && segments[0] == "api" &&
                                segments[1] == "v1" && segments[2] == "communication" &&
                                segments[3] == "tickets" &&
                                (segments.size() == 5 || segments[5] == "messages");
        const bool badTicketId = ticketPath && !server::backend::DecodePathParameter(segments[4]);
        if (request.headers["content-type"] == "application/json") CheckBodyReader(request.body);

        const server::backend::Response r = router.Handle(request);
        CheckReply(request, r);
        if (badTicketId && r.status != 404)
            Broken("a ticket id the decoding refuses answered otherwise than 404",
                   request.path + "\n" + r.body);
        const Json j = Json::parse(r.body, nullptr, false);
        if (j.is_object() && j.contains("data") && j["data"].is_object()) {
            const auto id = j["data"].find("ticketId");
            if (id != j["data"].end() && id->is_string()) ticket = id->get<std::string>();
        }
        CheckLedger(store);
        now += 61'000; // past per-minute limits now and then
    }
    return 0;
}
