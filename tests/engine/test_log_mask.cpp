// The mask over network addresses: whatever a deployment names its query parameters, their
// values never reach a log line in clear.
#include <gtest/gtest.h>

#include "engine/io/log.h"

using engine::MaskSecrets;

TEST(LogMask, EveryQueryValueAndPasswordOfANetworkUrlIsMasked) {
    struct Case {
        const char* line;
        const char* masked;
    };
    const Case cases[] = {
        {"[GameServer] Establishing connection for real-time play: "
         "ws://api.example.com/ludo-velmor-game?auth=abcdefghijklmnop&key=k3y&jwt=eyJhbGciOiJIUzI1NiJ9&sig=",
         "[GameServer] Establishing connection for real-time play: "
         "ws://api.example.com/ludo-velmor-game?auth=abcd…&key=…&jwt=eyJh…&sig="},
        {"GET HTTPS://user:hunter2@api.example.com:8443/api/v1/app?region=in#top done",
         "GET HTTPS://user:…@api.example.com:8443/api/v1/app?region=…#top done"},
        {R"({"url":"wss://h/p?sig=0123456789abcdef","next":1})", R"({"url":"wss://h/p?sig=0123…","next":1})"},
        {"http://127.0.0.1:3000/api/v1/member/getprofile", "http://127.0.0.1:3000/api/v1/member/getprofile"},
        {"http://h/?flag&x=1", "http://h/?flag&x=…"},
        {"Not connecting to ws://h/?sig=abc/ludo-velmor-game: plain ws (see http://h/?k=v).",
         "Not connecting to ws://h/?sig=abc/…: plain ws (see http://h/?k=…)."},
        // Other links keep the named-secret rule: a launch URL shows its game id.
        {"ruvi://play?gameId=13&token=abcdefghijklmnop", "ruvi://play?gameId=13&token=abcd…"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MaskSecrets(c.line, {}), c.masked) << c.line;
}
