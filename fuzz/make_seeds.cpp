// Writes a few valid inputs per fuzz target, so each run starts from the formats themselves.
//   make_seeds DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <turbojpeg.h>

#include "engine/io/crypto.h"
#include "engine/io/image.h"
#include "engine/io/text_format.h"
#include "match_frames.h"

namespace fs = std::filesystem;

namespace {

void Write(const fs::path& dir, const std::string& name, const std::string& bytes) {
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

std::string Bytes(const std::vector<uint8_t>& v) {
    return std::string(v.begin(), v.end());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_seeds DIR\n");
        return 2;
    }
    const fs::path root = argv[1];
    const std::string key = "TablaRoseBin0869";

    Write(root / "query", "launch",
          "ruvi://play?gameId=13&isGameTimer=0&token=a%2Bb+c&playWithBots=0&players=4#x");
    Write(root / "query", "bare", "userName=%E2%82%B9+User&empty=&flag&&gameMode=onetoken");

    Write(root / "base64", "text", engine::Base64Encode(std::string_view("{\"message\":\"13\"}")));
    Write(root / "base64", "padded", "Zm9vYg==\nZm9v");

    Write(root / "aes", "message",
          engine::Crypto::Encrypt("{\"message\":\"13\",\"players\":\"4\"}", key).value_or(""));
    Write(root / "aes", "plain", "gameId=13");

    Write(root / "json_record", "slot",
          R"({"_id":"s1","i":4,"l":-9007199254740993,"f":9.5,"d":1e-300,"b":true,)"
          R"("inner":{"name":"A","count":2.0,"tags":["x",1]},"list":[{"name":"B"},3,null]})");
    Write(root / "json_record", "nested", R"([{"a":[{"b":{"c":[1,2,{"d":"\u20b9"}]}}]}])");

    engine::Picture img;
    img.width = 6;
    img.height = 4;
    for (int i = 0; i < img.width * img.height; ++i)
        img.rgba.insert(img.rgba.end(),
                        {static_cast<uint8_t>(i * 10), 128, static_cast<uint8_t>(255 - i), 255});
    Write(root / "image", "png", Bytes(engine::EncodePng(img).value_or({})));
    for (const int flags : {0, TJFLAG_PROGRESSIVE}) {
        tjhandle tj = tjInitCompress();
        unsigned char* jpeg = nullptr;
        unsigned long length = 0;
        if (tj && tjCompress2(tj, img.rgba.data(), img.width, img.width * 4, img.height, TJPF_RGBA, &jpeg,
                              &length, TJSAMP_420, 80, flags) == 0)
            Write(root / "image", flags ? "progressive_jpeg" : "jpeg", std::string(jpeg, jpeg + length));
        tjFree(jpeg);
        tjDestroy(tj);
    }

    Write(root / "log_mask", "frame",
          R"(Received data: {"token":"eyJhbGciOiJIUzI1NiJ9.e30.sig","otp":4321} Bearer TablaRoseBin0869)");
    Write(root / "log_mask", "query",
          "ruvi://x?password=hunter2&AuthToken=abcdefghijklmnop isOneToken: False");

    Write(
        root / "socket_frame", "game_start",
        R"({"event":"game-start","roomId":"r1","socketID":["s1","s2"],"playerData":{"player-1":{"userId":"u1",)"
        R"("socketId":"s1","name":"A","score":3,"pawns":[{"position":1,"killingValue":0,"lives":3}]}},)"
        R"("players":2,"gameMode":"Turbo_Timer","prizePool":9.5,"distributedPrizes":[9.5,0],"gameStartedAt":1})");
    Write(
        root / "socket_frame", "pawns",
        R"({"event":"pawns-updated","playerId":"s1","playerKey":"player-2","pawns":[{"position":8,"lives":2}]})");
    Write(root / "socket_frame", "turn", R"({"event":"your-turn","message":"go","userId":"s1"})");
    Write(root / "socket_frame", "kill",
          R"({"event":"update-kill","playerId":"s2","pawnIndex":1,"pawns":[]})");
    Write(root / "socket_frame", "lobby",
          R"({"event":"matchmaking-cancelled","message":"m","newBalance":1.5})");

    Write(root / "backend_records", "slots",
          R"({"message":"ok","slotes":[{"_id":"s1","poolPrice":90.5,"entryFee":50,"player":2},5,null]})");
    Write(
        root / "backend_records", "config",
        R"({"success":true,"config":{"appName":"Ruvi","maintenance":{"enabled":false},"forceUpdate":{"minVersion":"v1.2"}}})");
    Write(
        root / "backend_records", "profile",
        R"({"_id":"u1","amount":12.5,"isAdvancedDice":1,"personalInfo":{"gender":"Other"},"deposits":[{"amount":1}]})");

    // The backend's router: requests of a head line (METHOD PATH TOKEN [TYPE]), a body, "===".
    Write(root / "backend_router", "tickets",
          "POST /api/v1/communication/tickets/create a\n{\"subject\":\"s\",\"description\":\"d\"}\n===\n"
          "GET /api/v1/communication/tickets/{ticket} a\n\n===\n"
          "POST /api/v1/communication/tickets/{ticket}/messages b\n{\"message\":\"m\"}\n===\n"
          "POST /api/v1/communication/tickets/{ticket}/messages a\n{\"message\":\"\\u20b9 '; --\"}\n===\n"
          "GET /api/v1/communication/tickets a\n");
    Write(root / "backend_router", "money",
          "GET /api/v1/deposit-management/methods/active a\n\n===\n"
          "POST /api/v1/deposit-management/transactions/create a\n"
          "{\"depositMethodId\":\"upi\",\"amount\":100,\"paymentDetails\":{\"transactionId\":\"T1\"}}\n===\n"
          "POST /api/v1/member/withdraw a\n{\"amount\":50,\"methodId\":\"upi\",\"details\":{}}\n===\n"
          "GET /api/v1/member/getDepositHistory a\n");
    Write(root / "backend_router", "account",
          "POST /api/v1/member/getprofile a\n{}\n===\n"
          "PUT /api/v1/member/update-profile a\n{\"userName\":\"x\",\"about\":\"y\"}\n===\n"
          "POST /api/v1/member/apply-refer-code b\n{\"referCode\":\"ABC\"}\n===\n"
          "POST /api/v1/member/getleaderboard b\n{\"period\":\"all\"}\n===\n"
          "GET 14 a\n\n===\nGET 12 a\n\n===\nGET 21 -\n\n===\n"
          "POST /api/v1/auth/getSlotes -\n{\"gameMode\":\"Classic\"}\n===\n"
          "POST /api/v1/auth/sendOtp -\n{\"phoneNumber\":\"9876543210\"}\n");
    Write(
        root / "backend_router", "kyc",
        std::string(
            "POST /api/v1/kyc/upload a m\n--XyZ\r\nContent-Disposition: form-data; name=\"idProofImage\"; "
            "filename=\"kyc_proof.png\"\r\nContent-Type: image/png\r\n\r\n\x89PNG\r\n\x1a\n\r\n--XyZ--\r\n"));

    Write(root / "driver_line", "tap", R"({"cmd":"tap","x":540,"y":960})");
    Write(root / "driver_line", "call",
          R"({"cmd":"call","object":"Target","method":"Take","arg":{"a":[1,2]}})");
    Write(root / "driver_line", "logs", R"({"cmd":"logs","from":0})");
    Write(root / "driver_line", "dump", R"({"cmd":"dump","path":"Canvas"})");
    Write(root / "driver_line", "type", R"({"cmd":"type","path":"Canvas/Target","text":"\u20b9 10"})");

    // Frame logs of whole matches, one frame a line after the seat count.
    auto lines = [](const char* seats, const std::vector<std::string>& log) {
        std::string out = std::string(seats) + "\n";
        for (const auto& f : log)
            out += f + "\n";
        return out;
    };
    Write(root / "match_frames", "two_players", lines("2", ruvi_frames::TwoPlayerLog()));
    Write(root / "match_frames", "four_players", lines("4", ruvi_frames::FourPlayerLog()));
    // Turns that run out: the local player's turn, then nothing from the server for a while.
    Write(root / "match_frames", "timeouts",
          "2\n" + ruvi_frames::Turn("me") + "\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n\n" + ruvi_frames::Turn("them") +
              "\n" + ruvi_frames::Roll("them", 6) + "\n");
    // The two-player match in short, and a four-player race with captures.
    Write(root / "match_frames", "two_players_short",
          "2\nt 0\nr 0 6\np 0 8 1 1 1\nt 1\nr 1 3\np 1 4 1 1 1\nt 0\nr 0 6\np 0 14 1 1 1\nt 1\nr 1 6\n"
          "p 1 4 8 1 1\nt 0\nr 0 5\np 0 19 1 1 1\nt 0\nr 0 6\np 0 25 1 1 1\nt 1\nr 1 1\np 1 4 9 1 1\n"
          "t 0\nr 0 5\np 0 30 1 1 1\nk 1 0 1 9 1 1\nt 1\nr 1 6\np 1 1 15 1 1\n\n\nt 0\nr 0 6\n"
          "p 0 36 1 1 1\nw 0\n");
    Write(root / "match_frames", "four_players_short",
          "4\nt 0\nr 0 6\np 0 8 1 1 1\nt 1\nr 1 6\np 1 8 1 1 1\nt 2\nr 2 4\np 2 6 1 1 1\nt 3\nr 3 6\n"
          "p 3 8 2 1 1\nt 0\nr 0 3\np 0 11 1 1 1\nk 2 0 1 1 1 1\nt 1\nr 1 6\np 1 14 1 1 1\nl 3\n"
          "t 2\nr 2 2\np 2 3 1 1 1\nw 1\n");
    return 0;
}
