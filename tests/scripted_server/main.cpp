// ruvi-scripted-server --script FILE [--tls]
// Plays the game server's side of a match from a script (see scripted_game_server.h) on a free
// port of 127.0.0.1, for driver runs of the app. Prints one JSON line when it listens
// ({"port":N,"baseUrl":"..."}, with "certificatePem" under --tls) and one when standard input ends, which
// stops it
// ({"finished":bool,"steps":N,"of":M,"received":[...],"sent":[[SOCKET,FRAME]...],
// "transcript":[...],"http":[[METHOD,TARGET,BODY,STATUS]...]}). Exit status 0 when
// every step ran, 3 when not, 2 for a bad command line or script.
#include "scripted_game_server.h"

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

int main(int argc, char** argv) {
    std::string scriptPath;
    bool tls = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--script" && i + 1 < argc)
            scriptPath = argv[++i];
        else if (a == "--tls")
            tls = true;
        else {
            std::cerr << "usage: ruvi-scripted-server --script FILE [--tls]\n";
            return 2;
        }
    }
    std::ifstream in(scriptPath);
    if (scriptPath.empty() || !in) {
        std::cerr << "ruvi-scripted-server: cannot read the script '" << scriptPath << "'\n";
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    const engine::Json script = engine::Json::parse(text.str(), nullptr, false);
    try {
        ruvi_test::ScriptedGameServer server(script, {tls});
        engine::Json listening{{"port", server.Port()}, {"baseUrl", server.BaseUrl()}};
        if (tls) listening["certificatePem"] = server.CertificatePem(); // for the app's ca-file
        std::cout << listening.dump() << std::endl;
        std::string line;
        while (std::getline(std::cin, line)) {}
        engine::Json http = engine::Json::array();
        for (const auto& r : server.HttpRequests())
            http.push_back({r.method, r.target, r.body, r.status});
        std::cout << engine::Json{{"finished", server.Finished()},
                                  {"steps", server.StepsDone()},
                                  {"of", server.StepCount()},
                                  {"received", server.Received()},
                                  {"sent", server.Sent()},
                                  {"transcript", server.Transcript()},
                                  {"http", http}}
                         .dump()
                  << std::endl;
        return server.Finished() ? 0 : 3;
    } catch (const std::exception& e) {
        std::cerr << "ruvi-scripted-server: " << e.what() << "\n";
        return 2;
    }
}
