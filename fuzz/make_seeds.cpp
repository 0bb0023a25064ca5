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

// Each seed lands at DIR/target/name. A second run overwrites files of the same name and leaves
// everything else in the directory alone, so a renamed seed leaves its old file behind.
void Write(const fs::path& dir, const std::string& name, const std::string& bytes) {
    // An existing directory is no error here, which lets every call name its target without
    // tracking which call came first. A directory that can't be created throws and ends the run.
    fs::create_directories(dir);
    // Binary mode matters because several seeds mix \r\n, lone \n and raw image bytes, which text
    // mode would alter on platforms that translate line ends. The temporary stream closes at the
    // end of this statement, so the file is complete when the function returns.
    std::ofstream(dir / name, std::ios::binary) << bytes;
}

// Copies by range, not as a C string, so zero bytes inside an encoded image are kept.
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

    // The token holds both an escaped plus (%2B) and a bare one, which query decoders commonly
    // treat differently, and the fragment after # follows the last pair directly.
    Write(root / "query", "launch",
          "ruvi://play?gameId=13&isGameTimer=0&token=a%2Bb+c&playWithBots=0&players=4#x");
    // No scheme or path here, just pairs: a multi-byte UTF-8 escape, a key with an empty value, a
    // key with no equals sign, and an empty pair between the two ampersands.
    Write(root / "query", "bare", "userName=%E2%82%B9+User&empty=&flag&&gameMode=onetoken");

    Write(root / "base64", "text", engine::Base64Encode(std::string_view("{\"message\":\"13\"}")));
    // Padding ends the first line and more data follows the line break, so the decoder meets =
    // before the end of its input.
    Write(root / "base64", "padded", "Zm9vYg==\nZm9v");

    // If encryption fails the seed is an empty file, which is still a valid fuzz input. The seed
    // after it is unencrypted text, for the path where the input was never a ciphertext.
    Write(root / "aes", "message",
          engine::Crypto::Encrypt("{\"message\":\"13\",\"players\":\"4\"}", key).value_or(""));
    Write(root / "aes", "plain", "gameId=13");

    // The value of l is -(2^53 + 1), which a double can't hold: a reader that goes through double
    // gets -9007199254740992 instead. The list mixes an object with a number and a null, and count
    // is a whole number written as 2.0.
    Write(root / "json_record", "slot",
          R"({"_id":"s1","i":4,"l":-9007199254740993,"f":9.5,"d":1e-300,"b":true,)"
          R"("inner":{"name":"A","count":2.0,"tags":["x",1]},"list":[{"name":"B"},3,null]})");
    Write(root / "json_record", "nested", R"([{"a":[{"b":{"c":[1,2,{"d":"\u20b9"}]}}]}])");

    engine::Picture img;
    img.width = 6;
    img.height = 4;
    // Makes 24 opaque pixels, 96 bytes in all. Over i = 0 to 23 red climbs from 0 to 230 and blue
    // falls from 255 to 232, so neither cast wraps. The JPEG calls below read this same buffer, so
    // it must hold exactly width * height * 4 bytes.
    for (int i = 0; i < img.width * img.height; ++i)
        img.rgba.insert(img.rgba.end(),
                        {static_cast<uint8_t>(i * 10), 128, static_cast<uint8_t>(255 - i), 255});
    Write(root / "image", "png", Bytes(engine::EncodePng(img).value_or({})));
    // One pass gives a baseline JPEG and the other a progressive one, since the two take different
    // routes through a decoder.
    for (const int flags : {0, TJFLAG_PROGRESSIVE}) {
        tjhandle tj = tjInitCompress();
        // A null pointer with zero length makes TurboJPEG allocate the output itself, so the
        // buffer must go back through tjFree and not delete or a vector.
        unsigned char* jpeg = nullptr;
        unsigned long length = 0;
        // The pitch is 6 * 4 = 24 bytes with no row padding. With 4:2:0 sampling a coding unit is
        // 16 by 16 pixels, so this picture fills just part of one.
        if (tj && tjCompress2(tj, img.rgba.data(), img.width, img.width * 4, img.height, TJPF_RGBA, &jpeg,
                              &length, TJSAMP_420, 80, flags) == 0)
            Write(root / "image", flags ? "progressive_jpeg" : "jpeg", std::string(jpeg, jpeg + length));
        // Runs whether or not compression succeeded; freeing a null pointer does nothing.
        tjFree(jpeg);
        tjDestroy(tj);
    }

    // Sensitive values appear in three shapes: a quoted string, a bare number, and a word after
    // Bearer outside the JSON.
    Write(root / "log_mask", "frame",
          R"(Received data: {"token":"eyJhbGciOiJIUzI1NiJ9.e30.sig","otp":4321} Bearer TablaRoseBin0869)");
    // The last pair has Token in its name but carries a plain flag, next to pairs whose values are
    // credentials.
    Write(root / "log_mask", "query",
          "ruvi://x?password=hunter2&AuthToken=abcdefghijklmnop isOneToken: False");

    Write(
        root / "socket_frame", "game_start",
        R"({"event":"game-start","roomId":"r1","socketID":["s1","s2"],"playerData":{"player-1":{"userId":"u1",)"
        R"("socketId":"s1","name":"A","score":3,"pawns":[{"position":1,"killingValue":0,"lives":3}]}},)"
        R"("players":2,"gameMode":"Turbo_Timer","prizePool":9.5,"distributedPrizes":[9.5,0],"gameStartedAt":1})");
    // This pawn has no killingValue, unlike the one in the game-start seed, and the frame adds a
    // playerKey beside playerId.
    Write(
        root / "socket_frame", "pawns",
        R"({"event":"pawns-updated","playerId":"s1","playerKey":"player-2","pawns":[{"position":8,"lives":2}]})");
    Write(root / "socket_frame", "turn", R"({"event":"your-turn","message":"go","userId":"s1"})");
    // The pawns list is empty while pawnIndex is 1, so the index has no matching entry.
    Write(root / "socket_frame", "kill",
          R"({"event":"update-kill","playerId":"s2","pawnIndex":1,"pawns":[]})");
    Write(root / "socket_frame", "lobby",
          R"({"event":"matchmaking-cancelled","message":"m","newBalance":1.5})");

    // The list holds one record, then a number and a null where records belong.
    Write(root / "backend_records", "slots",
          R"({"message":"ok","slotes":[{"_id":"s1","poolPrice":90.5,"entryFee":50,"player":2},5,null]})");
    Write(
        root / "backend_records", "config",
        R"({"success":true,"config":{"appName":"Ruvi","maintenance":{"enabled":false},"forceUpdate":{"minVersion":"v1.2"}}})");
    // isAdvancedDice arrives as the number 1, not as a JSON boolean.
    Write(
        root / "backend_records", "profile",
        R"({"_id":"u1","amount":12.5,"isAdvancedDice":1,"personalInfo":{"gender":"Other"},"deposits":[{"amount":1}]})");

    // The backend's router: requests of a head line (METHOD PATH TOKEN [TYPE]), a body, "===".
    Write(root / "backend_router", "tickets",
          "POST /api/v1/communication/tickets/create a\n{\"subject\":\"s\",\"description\":\"d\"}\n===\n"
          "GET /api/v1/communication/tickets/{ticket} a\n\n===\n"
          "POST /api/v1/communication/tickets/{ticket}/messages b\n{\"message\":\"m\"}\n===\n"
          "POST /api/v1/communication/tickets/{ticket}/messages a\n{\"message\":\"\\u20b9 '; --\"}\n===\n"
          "GET /api/v1/communication/tickets a\n===\n"
          "GET /api/v1/communication/tickets/%00 a\n\n===\n"
          "POST /api/v1/communication/tickets/{ticket}%C3%28/messages a\n{\"message\":\"m\"}\n");
    // The second create request repeats amount (10, then 99.999999) and transactionId (T2, then
    // T3), so the outcome depends on how the parser settles duplicate keys.
    Write(root / "backend_router", "money",
          "GET /api/v1/deposit-management/methods/active a\n\n===\n"
          "POST /api/v1/deposit-management/transactions/create a\n"
          "{\"depositMethodId\":\"upi\",\"amount\":100,\"paymentDetails\":{\"transactionId\":\"T1\"}}\n===\n"
          "POST /api/v1/member/withdraw a\n{\"amount\":50,\"methodId\":\"upi\",\"details\":{}}\n===\n"
          "POST /api/v1/deposit-management/transactions/create a\n"
          "{\"depositMethodId\":\"upi\",\"amount\":10,\"amount\":99.999999,"
          "\"paymentDetails\":{\"transactionId\":\"T2\",\"transactionId\":\"T3\"}}\n===\n"
          "GET /api/v1/member/getDepositHistory a\n");
    Write(root / "backend_router", "account",
          "POST /api/v1/member/getprofile a\n{}\n===\n"
          "PUT /api/v1/member/update-profile a\n{\"userName\":\"x\",\"about\":\"y\"}\n===\n"
          "POST /api/v1/member/apply-refer-code b\n{\"referCode\":\"ABC\"}\n===\n"
          "POST /api/v1/member/getleaderboard b\n{\"period\":\"all\"}\n===\n"
          "GET 14 a\n\n===\nGET 12 a\n\n===\nGET 21 -\n\n===\n"
          "POST /api/v1/auth/getSlotes -\n{\"gameMode\":\"Classic\"}\n===\n"
          "POST /api/v1/auth/sendOtp -\n{\"phoneNumber\":\"9876543210\"}\n");
    // The head line ends in \n but the multipart body uses \r\n, as the format requires. The image
    // part is just the eight-byte PNG signature with no chunks. There is no zero byte in the
    // literal, so building the string from a C pointer keeps it whole.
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
        // The seat count must come first. For "2" the result is "2\n", then each frame with its
        // own newline, the last one included.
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
    // The short form names seats by number: "r 0 6" then "p 0 8 1 1 1" is seat 0 rolling 6 and its
    // four pawn positions. After "l 3" the turn passes from seat 1 to seat 2, and seat 3 gets no
    // more lines.
    Write(root / "match_frames", "four_players_short",
          "4\nt 0\nr 0 6\np 0 8 1 1 1\nt 1\nr 1 6\np 1 8 1 1 1\nt 2\nr 2 4\np 2 6 1 1 1\nt 3\nr 3 6\n"
          "p 3 8 2 1 1\nt 0\nr 0 3\np 0 11 1 1 1\nk 2 0 1 1 1 1\nt 1\nr 1 6\np 1 14 1 1 1\nl 3\n"
          "t 2\nr 2 2\np 2 3 1 1 1\nw 1\n");

    // The game server's dispatch: whole matches, every event of the catalogue, bot matches.
    const auto join = [](int p, const std::string& slot, int players) {
        // The leading number says which client sends the event. join(0, "classic-4-10", 4) yields
        // a line starting "0 join-game," with playerNumber 4; gameMode is classic whatever the
        // slot. $me is written literally, for the reader of the seed to replace.
        return std::to_string(p) + R"( join-game,{"slotId":")" + slot + R"(","playerNumber":)" +
               std::to_string(players) + R"(,"gameMode":"classic","userId":"$me"})" + "\n";
    };
    // Emits four lines per player per round, so rounds(2, 40) makes 320. Every player sends the
    // full roll, move and skip sequence without regard to whose turn the server thinks it is, so
    // some events can arrive out of turn.
    const auto rounds = [](int players, int n) {
        std::string s;
        for (int i = 0; i < n; ++i)
            for (int p = 0; p < players; ++p) {
                const std::string P = std::to_string(p);
                s += P + " roll-dice\n" + P +
                     " update-pawns,roomId:$room,playerId:$sock,$move,killingValue:0,diceNum:6,reachedHome:"
                     "0\n" +
                     P + " skip-turn\nt 400\n";
            }
        return s;
    };
    Write(root / "server_dispatch", "one_pawn_match",
          join(0, "onetoken-2-5", 2) + join(1, "onetoken-2-5", 2) +
              "0 confirm-match,{}\n1 confirm-match,{}\n" + rounds(2, 40));
    // All four join before anyone confirms. After the z line, players 0 and 2 come back with
    // rejoin-game while 1 and 3 use join-game with the room, which covers both ways into a running
    // match.
    Write(root / "server_dispatch", "four_players_drop_restart",
          join(0, "classic-4-10", 4) + join(1, "classic-4-10", 4) + join(2, "classic-4-10", 4) +
              join(3, "classic-4-10", 4) + "0 confirm-match,{}\n1 confirm-match,{}\n2 confirm-match,{}\n" +
              "3 confirm-match,{}\n" + rounds(4, 3) + "d 1\nt 20000\no 1\n1 join-game,roomId:$room\n" +
              rounds(4, 3) +
              "z\n0 rejoin-game,{\"userId\":\"$me\"}\n1 join-game,roomId:$room\n2 "
              "rejoin-game,{\"userId\":\"$me\"}\n" +
              "3 join-game,roomId:$room\n3 roll-dice-forced,diceNumber:6\n" + rounds(4, 3) +
              "d 2\nt 31000\n" + rounds(4, 2));
    // Order matters: player 0 joins twice, cancels, and joins again, then a match is called off by
    // player 3 before a second one is confirmed. Player 1 never joins, yet rolls and leaves. The
    // closing lines carry an unknown event, an array in a payload, a key with no value and an
    // empty event name.
    Write(
        root / "server_dispatch", "every_event",
        "0 check-active-game,{\"userId\":\"$me\"}\n0 check-active-game,{\"userId\":\"$u1\"}\n" +
            join(0, "mania-2-10", 2) +
            "0 "
            "join-game,{\"slotId\":\"nope\",\"playerNumber\":2,\"gameMode\":\"classic\",\"userId\":\"$me\"}"
            "\n" +
            join(0, "mania-2-10", 2) + "0 cancel-matchmaking,userId:$me\n" + join(0, "mania-2-10", 2) +
            join(3, "mania-2-10", 2) + "0 confirm-match,{}\n3 cancel-match,{}\n" + join(0, "mania-2-10", 2) +
            join(3, "mania-2-10", 2) + "3 confirm-match,{}\n0 confirm-match,{}\n0 confirm-match,{}\n" +
            "0 roll-dice-forced,diceNumber:6\n3 roll-dice-forced,diceNumber:9\n0 roll-dice\n" +
            "0 "
            "update-pawns,roomId:$room,playerId:$s3,pawnIndex:0,newPosition:7,killingValue:0,diceNum:6,"
            "reachedHome:0\n" +
            "0 update-pawns,roomId:$room,playerId:$sock,$move,killingValue:0,diceNum:6,reachedHome:0\n" +
            "0 update-killpawns,{\"roomId\":\"$room\",\"playerId\":\"$s3\",\"pawnIndex\":0,\"newPosition\":1,"
            "\"killingValue\":0}\n"
            "0 skip-turn,{\"roomId\":\"$room\",\"userId\":\"$sock\"}\n3 skip-turn,{}\n3 skip-turn\n"
            "0 mania-moves-done,score:40\n3 mania-moves-done,score:12\n1 roll-dice\n1 leave-game,userId:$me\n"
            "d 3\nt 5000\no 3\n3 join-game,roomId:$room\n0 leave-game,userId:$sock\n"
            "2 start-bot-game,{\"userId\":\"$me\",\"slotId\":\"classic-2-10\"}\n"
            "2 bot-game-end,{\"userId\":\"$me\",\"slotId\":\"classic-2-10\",\"result\":\"win\"}\n"
            "2 hello,{}\n2 roll-dice,{\"x\":[1,2]}\n2 update-pawns,playerId\n2 ,\nz\n");
    // A win is reported again after it was already sent, player 1 reports one under player 0's id,
    // and player 2 sends a loss followed by a win for the same match. Player 1's own bot match
    // starts before the z line and ends after it.
    Write(root / "server_dispatch", "bot_matches",
          "0 start-bot-game,{\"userId\":\"$me\",\"slotId\":\"onetoken-2-5\"}\nt 5000\n"
          "0 bot-game-end,{\"userId\":\"$me\",\"slotId\":\"onetoken-2-5\",\"result\":\"win\"}\nt 6000\n"
          "1 bot-game-end,{\"userId\":\"$u0\",\"slotId\":\"onetoken-2-5\",\"result\":\"win\"}\n"
          "0 bot-game-end,{\"userId\":\"$me\",\"slotId\":\"onetoken-2-5\",\"result\":\"win\"}\n"
          "0 bot-game-end,{\"userId\":\"$me\",\"slotId\":\"onetoken-2-5\",\"result\":\"win\"}\n"
          "1 start-bot-game,{\"userId\":\"$me\",\"slotId\":\"classic-4-10\"}\nz\nt 50000\n"
          "1 bot-game-end,{\"userId\":\"$me\",\"slotId\":\"classic-4-10\",\"result\":\"win\"}\n"
          "2 start-bot-game,{\"userId\":\"$me\",\"slotId\":\"timer-2-20\"}\n"
          "2 bot-game-end,{\"userId\":\"$me\",\"slotId\":\"timer-2-20\",\"result\":\"lose\"}\n"
          "2 bot-game-end,{\"userId\":\"$me\",\"slotId\":\"timer-2-20\",\"result\":\"win\"}\n");
    // Once a crash: a restart after a counted Mania number lost the queue from the journal.
    Write(root / "server_dispatch", "mania_restart",
          join(0, "mania-2-10", 2) + join(1, "mania-2-10", 2) +
              "1 confirm-match,{}\n0 confirm-match,{}\n0 roll-dice-forced,diceNumber:5\nz\n" +
              "0 rejoin-game,{\"userId\":\"$me\"}\n1 rejoin-game,{\"userId\":\"$me\"}\n" + rounds(2, 3));
    Write(root / "server_dispatch", "timer_match",
          join(0, "timer-2-20", 2) + join(2, "timer-2-20", 2) + "0 confirm-match,{}\n2 confirm-match,{}\n" +
              rounds(2, 4) + "t 120000\nt 120000\nt 120000\nt 120000\nt 120000\n");
    return 0;
}
