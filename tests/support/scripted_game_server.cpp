/*
 * Plays the server's side of a match over a WsTestServer. The constructor loads the script into
 * tables and then gives the wire Greet, OnFrame and OnHttp, which it calls on its own thread.
 * Greet ties a connection to a player's socket id. A text frame then gets a fixed reply, or passes
 * through Echo and the player's inbox to Advance, which runs steps until one has to wait. Replies,
 * echoes and steps send through SendToSockets, where Track updates the kept match. One mutex
 * guards the state that changes during play.
 */
#include "scripted_game_server.h"

#include "ws_test_server.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>

namespace ruvi_test {

using engine::Json;

namespace {

struct User {
    std::string token, userId, socketId;
};

struct HttpEntry {
    std::string method, path;
    int status = 200;
    std::string reply;
    int times = -1; // answers left; -1 for every request
};

// One flat record for every kind of step; fields a kind has no use for stay empty. Load fills it
// by position, so the field order matters there.
struct Step {
    enum class Kind { Await, Send, Snapshot, Drop, Restart } kind;
    std::vector<std::string> events; // await
    std::string who;                 // await, snapshot, drop: a socket id
    std::vector<std::string> to;     // send: socket ids, empty for all
    std::string frame;               // send
};

// Without a comma find gives npos and the whole text is the event. "update-pawns,playerId:a" gives
// "update-pawns".
std::string EventOf(const std::string& text) {
    return text.substr(0, text.find(','));
}

std::string TextOf(const Json& frame) {
    return frame.is_string() ? frame.get<std::string>() : frame.dump();
}

// "event,key:value,key:value" into its members; numbers stay text.
std::map<std::string, std::string> Pairs(const std::string& text) {
    std::map<std::string, std::string> out;
    // For "update-pawns,playerId:a,pawnIndex:2" the commas are at 12 and 23, so the first pair is
    // the 10 characters "playerId:a". The last pair runs to the end of the text.
    size_t at = text.find(',');
    while (at != std::string::npos) {
        const size_t next = text.find(',', at + 1);
        const std::string pair =
            text.substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1);
        const size_t colon = pair.find(':');
        // Only the first colon splits, so a value may hold more of them. A part without a colon is
        // skipped, and a repeated key keeps its last value.
        if (colon != std::string::npos) out[pair.substr(0, colon)] = pair.substr(colon + 1);
        at = next;
    }
    return out;
}

std::optional<Json> JsonPayload(const std::string& text) {
    const size_t comma = text.find(',');
    if (comma == std::string::npos) return std::nullopt;
    // Parsing without exceptions turns bad text into a discarded value, so a malformed payload
    // ends as nullopt instead of a throw on the server thread.
    Json j = Json::parse(text.substr(comma + 1), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return std::nullopt;
    return j;
}

std::string Need(const Json& node, const char* key, const char* where) {
    if (!node.contains(key) || !node[key].is_string())
        throw std::invalid_argument(std::string(where) + " needs the string \"" + key + "\"");
    return node[key].get<std::string>();
}

// Takes one name or a list of them and leaves out entries that are not strings. For the "to" of a
// send step an empty result means everyone.
std::vector<std::string> Names(const Json& node) {
    if (node.is_string()) return {node.get<std::string>()};
    std::vector<std::string> out;
    if (node.is_array())
        for (const Json& n : node)
            if (n.is_string()) out.push_back(n.get<std::string>());
    return out;
}

} // namespace

// Load fills users, replies and steps before a handler is installed and nothing changes them
// later, so they can be read without the mutex. The fields below the mutex, the counts in http and
// the httpSeen list change under it.
struct ScriptedGameServer::Impl {
    WsTestServer wire;
    std::vector<User> users;
    std::vector<std::pair<std::string, std::string>> replies; // event, frame
    std::vector<Step> steps;
    std::vector<HttpEntry> http;
    std::vector<HttpSeen> httpSeen;

    mutable std::mutex mutex;
    size_t next = 0;
    std::vector<std::string> transcript;
    std::vector<std::pair<std::string, std::string>> sent; // socket id, frame
    std::map<std::string, int> connectionOf;               // socket id -> newest connection
    std::map<std::string, std::deque<std::string>> inbox;  // socket id -> frames no step took yet
    Json match;                                            // the last start, kept up to date

    explicit Impl(WsTestServer::Options o) : wire(std::move(o)) {}

    const User* UserOfToken(const std::string& token) const {
        for (const auto& u : users)
            if (u.token == token) return &u;
        return nullptr;
    }
    // connectionOf holds only a player's newest connection. If "a" came on connection 1 and again
    // on 3, a late frame from 1 finds no socket here and OnFrame merely logs it.
    std::string SocketOf(int connection) const {
        for (const auto& [socket, c] : connectionOf)
            if (c == connection) return socket;
        return {};
    }

    // Called with the mutex held; sends go through the wire's queue.
    void SendToSockets(const std::vector<std::string>& to, const std::string& text) {
        const std::string event = EventOf(text);
        std::string shown = text;
        if (const auto j = Json::parse(text, nullptr, false); j.is_object() && j.contains("event"))
            shown = j["event"].is_string() ? j["event"].get<std::string>() : text;
        // Done before the loop, so the match follows the script even when nobody is connected. The
        // transcript and the sent list get an entry only for a connection still open.
        Track(text);
        for (const auto& [socket, connection] : connectionOf) {
            if (!to.empty() && std::find(to.begin(), to.end(), socket) == to.end()) continue;
            // The wire answers this at once on its own thread but makes another thread wait for
            // it. With the mutex held that wait could last for ever, so frames for connected
            // players must be sent from the wire's thread.
            if (!wire.IsConnectionOpen(connection)) continue;
            transcript.push_back("-> " + socket + " " + shown);
            sent.push_back({socket, text});
            wire.SendTo(connection, text);
        }
    }

    std::vector<std::string> Others(const std::string& socket) const {
        std::vector<std::string> out;
        for (const auto& u : users)
            if (u.socketId != socket) out.push_back(u.socketId);
        return out;
    }

    // Keeps the match up to date with what is sent.
    void Track(const std::string& text) {
        const Json j = Json::parse(text, nullptr, false);
        if (!j.is_object() || !j.contains("event") || !j["event"].is_string()) return;
        const std::string event = j["event"];
        if (event == "game-start" || event == "game-rejoin") {
            match = j;
            return;
        }
        if ((event != "pawns-updated" && event != "update-kill") || !match.is_object()) return;
        if (!j.contains("playerId") || !j["playerId"].is_string() || !j.contains("pawns")) return;
        for (auto& [key, player] : match["playerData"].items())
            if (player.value("socketId", "") == j["playerId"].get<std::string>())
                player["pawns"] = j["pawns"];
    }

    // The pointer leads into match, so it must not be used after a SendToSockets call, where Track
    // may replace what it points to.
    Json* PlayerOf(const std::string& socket) {
        if (!match.is_object() || !match.contains("playerData")) return nullptr;
        for (auto& [key, player] : match["playerData"].items())
            if (player.value("socketId", "") == socket) return &player;
        return nullptr;
    }

    // A client's proposed move or capture, echoed as the server would confirm it.
    void Echo(const std::string& socket, const std::string& text) {
        const std::string event = EventOf(text);
        if (event == "update-pawns") {
            // With "update-pawns,playerId:a,pawnIndex:1,newPosition:9,killingValue:0" pawn 1 of
            // player a gets position 9, and everyone, the sender included, receives the whole
            // pawns array. The player is the one the frame names, whoever sent it.
            auto pairs = Pairs(text);
            Json* player = PlayerOf(pairs["playerId"]);
            if (!player) return;
            const int index = std::stoi(pairs["pawnIndex"]);
            // A copy is changed, not the match: the match takes the new position when Track sees
            // the frame sent below, so it holds what was sent.
            Json pawns = (*player)["pawns"];
            if (index < 0 || index >= static_cast<int>(pawns.size())) return;
            pawns[static_cast<size_t>(index)]["position"] = std::stoi(pairs["newPosition"]);
            pawns[static_cast<size_t>(index)]["killingValue"] = std::stoi(pairs["killingValue"]);
            SendToSockets(
                {},
                Json{{"event", "pawns-updated"}, {"playerId", pairs["playerId"]}, {"pawns", pawns}}.dump());
        } else if (event == "update-killpawns") {
            // A capture carries JSON after the event, and its playerId is the victim's. A missing
            // pawnIndex becomes -1 and fails the range check; a missing newPosition becomes 1 and
            // a missing killingValue 0.
            const auto payload = JsonPayload(text);
            if (!payload || !payload->contains("playerId") || !(*payload)["playerId"].is_string()) return;
            const std::string victim = (*payload)["playerId"];
            Json* player = PlayerOf(victim);
            const int index = payload->value("pawnIndex", -1);
            if (!player || index < 0 || index >= static_cast<int>((*player)["pawns"].size())) return;
            Json pawns = (*player)["pawns"];
            pawns[static_cast<size_t>(index)]["position"] = payload->value("newPosition", 1);
            pawns[static_cast<size_t>(index)]["killingValue"] = payload->value("killingValue", 0);
            SendToSockets(
                Others(socket),
                Json{{"event", "update-kill"}, {"playerId", victim}, {"pawnIndex", index}, {"pawns", pawns}}
                    .dump());
        }
    }

    // Runs the steps that can run now (mutex held).
    void Advance() {
        // Goes on until a step has to wait or none is left. For the turn ["a", 4] one call sends
        // "your-turn" and stops at the await; the "roll-dice" of a lets the next call send
        // "dice-roll" and stop again.
        while (next < steps.size()) {
            const Step& s = steps[next];
            switch (s.kind) {
            case Step::Kind::Await: {
                // The whole queue is searched, so a frame that came before its step is still
                // found, and frames of other events keep their place. Without a match the step
                // stays current and is tried again at the next frame.
                auto& queue = inbox[s.who];
                const auto it = std::find_if(queue.begin(), queue.end(), [&](const std::string& f) {
                    return std::find(s.events.begin(), s.events.end(), EventOf(f)) != s.events.end();
                });
                if (it == queue.end()) return;
                queue.erase(it);
                break;
            }
            case Step::Kind::Send:
                SendToSockets(s.to, s.frame);
                break;
            case Step::Kind::Snapshot: {
                if (!match.is_object()) throw std::logic_error("a snapshot before any start");
                Json rejoin = match;
                rejoin["event"] = "game-rejoin";
                SendToSockets({s.who}, rejoin.dump());
                break;
            }
            case Step::Kind::Drop:
                transcript.push_back("drop " + s.who);
                // The drop waits in the connection's queue behind frames already sent to it. The
                // entry in connectionOf stays until the player connects again.
                if (connectionOf.count(s.who)) wire.DropConnection(connectionOf[s.who]);
                break;
            case Step::Kind::Restart:
                transcript.push_back("restart");
                // Only the connections go; the match, the inboxes and the place in the script
                // stay, so play continues when the players return.
                for (const auto& [socket, connection] : connectionOf)
                    wire.DropConnection(connection);
                break;
            }
            ++next;
        }
    }

    void OnFrame(int connection, const std::string& text) {
        std::lock_guard lock(mutex);
        const std::string socket = SocketOf(connection);
        const std::string event = EventOf(text);
        transcript.push_back("<- " + (socket.empty() ? "?" : socket) + " " + event);
        if (socket.empty()) return;
        // The first reply for the event wins and the frame ends here: it is not echoed and no
        // await will see it.
        for (const auto& [on, frame] : replies)
            if (on == event) {
                SendToSockets({socket}, frame);
                return;
            }
        // The echo comes before Advance, so players get "pawns-updated" ahead of what the awaited
        // move sets off, such as the next "your-turn".
        Echo(socket, text);
        inbox[socket].push_back(text);
        Advance();
    }

    WsHttpReply OnHttp(const WsHttpRequest& req) {
        const std::string path = req.target.substr(0, req.target.find('?'));
        std::lock_guard lock(mutex);
        WsHttpReply reply{404, R"({"success":false,"message":"Not found"})", "application/json"};
        // With "times" 2 the count goes 2, 1, 0, and the third request passes on to a later entry
        // or keeps the 404. An entry at -1 is never counted down.
        for (HttpEntry& e : http) {
            if (e.method != req.method || e.path != path || e.times == 0) continue;
            if (e.times > 0) --e.times;
            reply.status = e.status;
            reply.body = e.reply;
            break;
        }
        transcript.push_back("<- http " + req.method + " " + path + " " + std::to_string(reply.status));
        httpSeen.push_back({req.method, req.target, req.body, reply.status});
        return reply;
    }

    std::vector<std::string> Greet(const WsUpgrade& up) {
        std::string token;
        // Header names come in whatever case the client writes. The length test goes first because
        // std::equal reads as many characters from the literal as the name has.
        for (const auto& [name, value] : up.headers)
            if (name.size() == 13 && std::equal(name.begin(), name.end(), "authorization",
                                                [](char a, char b) { return std::tolower(a) == b; }))
                if (value.rfind("Bearer ", 0) == 0) token = value.substr(7);
        std::lock_guard lock(mutex);
        const User* user = UserOfToken(token);
        // The upgrade has already been answered, so an unknown client stays connected without a
        // greeting; its frames are logged under "?" and go no further.
        if (!user) {
            transcript.push_back("unknown token on connection " + std::to_string(up.connection));
            return {};
        }
        connectionOf[user->socketId] = up.connection;
        inbox[user->socketId].clear(); // a new connection starts afresh
        transcript.push_back("connect " + user->socketId);
        return {Json{{"event", "player-id"}, {"id", user->socketId}}.dump()};
    }

    void Load(const Json& script) {
        if (!script.is_object()) throw std::invalid_argument("a script is a JSON object");
        for (const Json& u : script.value("users", Json::array()))
            users.push_back(
                {Need(u, "token", "a user"), Need(u, "userId", "a user"), Need(u, "socketId", "a user")});
        if (users.empty()) throw std::invalid_argument("a script needs users");
        for (const Json& r : script.value("replies", Json::array()))
            replies.emplace_back(Need(r, "on", "a reply"), TextOf(r.at("send")));
        for (const Json& h : script.value("http", Json::array())) {
            HttpEntry e;
            e.method = Need(h, "method", "an http entry");
            e.path = Need(h, "path", "an http entry");
            if (h.contains("status")) {
                if (!h["status"].is_number_integer() || h["status"] < 100 || h["status"] > 599)
                    throw std::invalid_argument("an http status is a whole number from 100 to 599");
                e.status = h["status"];
            }
            e.reply = h.contains("reply") ? TextOf(h["reply"]) : "{}";
            if (h.contains("times")) {
                if (!h["times"].is_number_integer() || h["times"] < 1)
                    throw std::invalid_argument("an http entry's \"times\" is a whole number above 0");
                e.times = h["times"];
            }
            http.push_back(std::move(e));
        }
        for (const Json& s : script.value("steps", Json::array())) {
            if (s.contains("await")) {
                steps.push_back({Step::Kind::Await, Names(s["await"]), Need(s, "from", "an await"), {}, {}});
            } else if (s.contains("send")) {
                steps.push_back(
                    {Step::Kind::Send,
                     {},
                     {},
                     s.contains("to") && s["to"] != "all" ? Names(s["to"]) : std::vector<std::string>{},
                     TextOf(s["send"])});
            } else if (s.contains("snapshot")) {
                steps.push_back({Step::Kind::Snapshot, {}, Need(s, "snapshot", "a snapshot"), {}, {}});
            } else if (s.contains("drop")) {
                steps.push_back({Step::Kind::Drop, {}, Need(s, "drop", "a drop"), {}, {}});
            } else if (s.contains("restart")) {
                steps.push_back({Step::Kind::Restart, {}, {}, {}, {}});
            } else if (s.contains("turns") && s["turns"].is_array()) {
                // A turn's types are checked before its steps are added, so the conversions below
                // meet the values they expect.
                for (const Json& t : s["turns"]) {
                    if (!t.is_array() || t.size() < 2 || t.size() > 3 || !t[0].is_string() ||
                        !t[1].is_number_integer() || (t.size() == 3 && !t[2].is_number_integer()))
                        throw std::invalid_argument("a turn is [SOCKET, DIE] or [SOCKET, DIE, COUNTER]");
                    const std::string who = t[0];
                    const int die = t[1];
                    Json roll{{"event", "dice-roll"}, {"playerId", who}, {"diceNumber", die}};
                    if (t.size() == 3) roll["diceCounter"] = t[2];
                    steps.push_back(
                        {Step::Kind::Send,
                         {},
                         {},
                         {},
                         Json{{"event", "your-turn"}, {"message", "turn"}, {"userId", who}}.dump()});
                    steps.push_back({Step::Kind::Await, {"roll-dice"}, who, {}, {}});
                    steps.push_back({Step::Kind::Send, {}, {}, {}, roll.dump()});
                    steps.push_back({Step::Kind::Await, {"update-pawns", "skip-turn"}, who, {}, {}});
                }
            } else {
                throw std::invalid_argument("a step that does nothing: " + s.dump());
            }
        }
    }
};

ScriptedGameServer::ScriptedGameServer(const Json& script) : ScriptedGameServer(script, Options{}) {}

// The wire accepts connections as soon as it is built, but a caller can ask for its port only
// after this constructor, when script and handlers are in place.
ScriptedGameServer::ScriptedGameServer(const Json& script, Options options)
    : impl_(std::make_unique<Impl>(WsTestServer::Options{options.tls, {}})) {
    impl_->Load(script);
    Impl* m = impl_.get();
    m->wire.SetGreeter([m](const WsUpgrade& up) { return m->Greet(up); });
    m->wire.SetConnectionListener(
        [m](int connection, const std::string& text) { m->OnFrame(connection, text); });
    // Without an http table no responder is set, and the wire then treats a plain request as an
    // upgrade attempt, which fails.
    if (!m->http.empty()) m->wire.SetHttpResponder([m](const WsHttpRequest& req) { return m->OnHttp(req); });
    // No player is connected yet, so holding the mutex here leads to no wait on the wire's thread.
    // A send that opens a script reaches nobody and still counts as done.
    std::lock_guard lock(m->mutex);
    m->Advance(); // steps that need nobody, such as nothing at all
}

ScriptedGameServer::~ScriptedGameServer() = default;

int ScriptedGameServer::Port() const {
    return impl_->wire.Port();
}
std::string ScriptedGameServer::BaseUrl() const {
    return impl_->wire.BaseUrl();
}
const std::string& ScriptedGameServer::CertificatePem() const {
    return impl_->wire.CertificatePem();
}
size_t ScriptedGameServer::StepsDone() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->next;
}
// The steps are fixed after Load, so no lock is needed.
size_t ScriptedGameServer::StepCount() const {
    return impl_->steps.size();
}
bool ScriptedGameServer::Finished() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->next == impl_->steps.size();
}
std::vector<std::string> ScriptedGameServer::Transcript() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->transcript;
}
std::vector<std::pair<std::string, std::string>> ScriptedGameServer::Sent() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->sent;
}
std::vector<std::string> ScriptedGameServer::Received() const {
    return impl_->wire.Texts();
}
std::vector<ScriptedGameServer::HttpSeen> ScriptedGameServer::HttpRequests() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->httpSeen;
}

} // namespace ruvi_test
