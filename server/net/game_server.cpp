#include "net/game_server.h"

#include "game/bot_matches.h"
#include "game/claims.h"
#include "game/matchmaker.h"
#include "game/secure_dice.h"
#include "protocol/frame.h"

#include <boost/asio.hpp>
#include <boost/beast.hpp>

#include <chrono>
#include <deque>
#include <future>
#include <iostream>
#include <map>
#include <mutex>
#include <set>
#include <thread>

namespace server::net {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Strand = asio::strand<asio::io_context::executor_type>;
using protocol::ClientFrame;
using protocol::Json;
using protocol::ServerFrame;

class Session;

struct RoomHost {
    explicit RoomHost(asio::io_context& ioc) : strand(asio::make_strand(ioc)), timer(strand) {}
    Strand strand;
    asio::steady_timer timer;
    std::unique_ptr<game::Room> room;
};

struct GameServer::Impl : std::enable_shared_from_this<GameServer::Impl> {
    Impl(store::Store& s, ServerOptions o)
        : store(s), options(std::move(o)), ioc(options.threads), acceptor(asio::make_strand(ioc)),
          lobbyStrand(asio::make_strand(ioc)), lobbyTimer(lobbyStrand),
          matchmaker(
              store, [] { return "r" + store::RandomHex(6); }, options.confirmLimitMs),
          botMatches(store, [] { return store::RandomHex(6); }) {
        if (!options.clock)
            options.clock = [] {
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                    .count();
            };
    }

    store::Store& store;
    ServerOptions options;
    asio::io_context ioc;
    tcp::acceptor acceptor;
    std::vector<std::thread> threads;
    // Keeps the threads running while nothing is pending (between connections, during Stop).
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    game::SecureSource dice; // RAND_bytes is safe from any thread
    std::mutex logMutex;

    Strand lobbyStrand;
    asio::steady_timer lobbyTimer;
    game::Matchmaker matchmaker; // on lobbyStrand
    game::BotMatches botMatches; // on lobbyStrand

    mutable std::mutex directoryMutex;
    std::map<std::string, std::shared_ptr<RoomHost>> rooms; // by room id
    std::map<std::string, std::string> roomOfUser;
    std::map<std::string, std::weak_ptr<Session>> sessions; // by socket id
    bool stopping = false;

    void Log(const std::string& line) {
        std::lock_guard lock(logMutex);
        if (options.log)
            options.log(line);
        else
            std::cerr << line << std::endl;
    }
    int64_t Now() const { return options.clock(); }

    void Deliver(game::Outbox& out);
    void Accept();
    void OnFrame(const std::shared_ptr<Session>& s, const std::string& text);
    void OnClosed(const std::string& socketId, const std::string& userId);
    void StartRoom(std::unique_ptr<game::Room> room, bool announce);
    void RunLobby(std::function<void(game::Outbox&)> work);
    // False when no such room runs (the work is then not done).
    bool RunRoom(const std::string& roomId, std::function<void(game::Room&, game::Outbox&)> work);
    void AfterRoom(RoomHost& host, game::Outbox& out);
    void ArmLobbyTimer();
    void ArmRoomTimer(const std::shared_ptr<RoomHost>& host);
    std::string RoomIdOf(const std::string& userId);
};

// One connection: the HTTP upgrade with its bearer token, then WebSocket frames. It owns its
// socket, its read buffer and its write queue, and keeps exactly one write in flight.
class Session : public std::enable_shared_from_this<Session> {
public:
    Session(tcp::socket socket, std::shared_ptr<GameServer::Impl> server)
        : stream_(std::move(socket)), server_(std::move(server)) {}

    void Run() {
        asio::dispatch(stream_.get_executor(), [self = shared_from_this()] { self->ReadRequest(); });
    }

    // From any thread.
    void Send(std::string text) {
        asio::post(ws_ ? ws_->get_executor() : stream_.get_executor(),
                   [self = shared_from_this(), t = std::make_shared<const std::string>(std::move(text))] {
                       if (!self->ws_ || self->closed_) return;
                       self->queue_.push_back(t);
                       if (self->queue_.size() == 1) self->WriteNext();
                   });
    }
    void Close(websocket::close_code code) {
        asio::post(ws_ ? ws_->get_executor() : stream_.get_executor(), [self = shared_from_this(), code] {
            if (!self->ws_ || self->closed_) return;
            self->closed_ = true;
            self->ws_->async_close(code, [self](beast::error_code) {});
        });
    }

    // Only once the threads have stopped: closes the socket under whatever is pending.
    void Abort() {
        beast::error_code ignored;
        if (ws_)
            beast::get_lowest_layer(*ws_).socket().close(ignored);
        else
            stream_.socket().close(ignored);
    }

    std::string socketId;
    game::Player player;

private:
    void ReadRequest() {
        stream_.expires_after(std::chrono::seconds(10));
        http::async_read(stream_, buffer_, parser_,
                         [self = shared_from_this()](beast::error_code ec, size_t) {
                             if (ec) return;
                             self->OnRequest();
                         });
    }

    void Refuse(http::status status, const std::string& why) {
        auto res = std::make_shared<http::response<http::string_body>>(status, parser_.get().version());
        res->set(http::field::content_type, "text/plain");
        res->set(http::field::connection, "close");
        res->body() = why + "\n";
        res->prepare_payload();
        http::async_write(stream_, *res, [self = shared_from_this(), res](beast::error_code, size_t) {
            beast::error_code ignored;
            self->stream_.socket().shutdown(tcp::socket::shutdown_both, ignored);
        });
    }

    void OnRequest() {
        const auto& req = parser_.get();
        const std::string target(req.target());
        const std::string path = target.substr(0, target.find('?'));
        const std::string peer = PeerText();
        if (path != server_->options.path) {
            server_->Log("[Server] " + peer + ": refused upgrade to " + path + " (not found)");
            return Refuse(http::status::not_found, "not found");
        }
        if (!websocket::is_upgrade(req))
            return Refuse(http::status::bad_request, "a WebSocket upgrade is expected");
        const std::string auth(req[http::field::authorization]);
        static constexpr std::string_view BEARER = "Bearer ";
        std::optional<store::User> user;
        if (auth.size() > BEARER.size() && auth.compare(0, BEARER.size(), BEARER) == 0)
            user = server_->store.UserByToken(auth.substr(BEARER.size()));
        if (!user) {
            server_->Log("[Server] " + peer + ": refused upgrade without a valid token");
            return Refuse(http::status::unauthorized, "unauthorized");
        }
        socketId = "s" + store::RandomHex(8);
        player = game::Player{socketId, user->id, user->name, user->advancedDice};
        stream_.expires_never();
        ws_.emplace(std::move(stream_));
        ws_->set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws_->read_message_max(server_->options.maxFrameBytes);
        ws_->async_accept(req, [self = shared_from_this()](beast::error_code ec) {
            if (ec) return;
            self->OnOpen();
        });
    }

    std::string PeerText() {
        beast::error_code ec;
        const auto ep =
            beast::get_lowest_layer(ws_ ? ws_->next_layer() : stream_).socket().remote_endpoint(ec);
        return ec ? std::string("?") : ep.address().to_string() + ":" + std::to_string(ep.port());
    }

    void OnOpen() {
        {
            std::lock_guard lock(server_->directoryMutex);
            if (server_->stopping) {
                closed_ = true;
                ws_->async_close(websocket::close_code::going_away,
                                 [self = shared_from_this()](beast::error_code) {});
                return;
            }
            server_->sessions[socketId] = weak_from_this();
        }
        server_->Log("[Server] " + player.userId + " connected as " + socketId);
        open_ = true;
        Send(ServerFrame("player-id", Json{{"id", socketId}}));
        server_->RunLobby([s = socketId, this, self = shared_from_this()](game::Outbox& out) {
            server_->matchmaker.Watch(s, out);
        });
        lastRefill_ = std::chrono::steady_clock::now();
        tokens_ = server_->options.burstFrames;
        Read();
    }

    void Read() {
        ws_->async_read(in_, [self = shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return self->OnGone(ec);
            std::string text = beast::buffers_to_string(self->in_.data());
            self->in_.consume(self->in_.size());
            if (self->Admit()) self->server_->OnFrame(self, text);
            if (!self->closed_) self->Read();
        });
    }

    // The per-connection rate limit: a token bucket.
    bool Admit() {
        const auto now = std::chrono::steady_clock::now();
        const double dt = std::chrono::duration<double>(now - lastRefill_).count();
        lastRefill_ = now;
        tokens_ = std::min(server_->options.burstFrames, tokens_ + dt * server_->options.framesPerSecond);
        if (tokens_ >= 1) {
            tokens_ -= 1;
            dropped_ = 0; // a burst that ended is forgiven: only a connection that keeps on is closed
            return true;
        }
        ++dropped_;
        if (dropped_ == 1 || dropped_ % 10 == 0)
            server_->Log("[Server] " + player.userId + " (" + socketId + ") sends too fast: frame dropped (" +
                         std::to_string(dropped_) + ")");
        if (dropped_ >= server_->options.droppedFramesBeforeClose) {
            server_->Log("[Server] " + player.userId + " (" + socketId + ") floods: connection closed");
            closed_ = true;
            ws_->async_close(websocket::close_code::policy_error,
                             [self = shared_from_this()](beast::error_code) {});
        } else if (dropped_ == 1) {
            Send(ServerFrame("error", Json{{"message", "too many frames"}}));
        }
        return false;
    }

    void WriteNext() {
        ws_->text(true);
        ws_->async_write(asio::buffer(*queue_.front()),
                         [self = shared_from_this()](beast::error_code ec, size_t) {
                             if (ec) {
                                 self->queue_.clear();
                                 return;
                             }
                             self->queue_.pop_front();
                             if (!self->queue_.empty()) self->WriteNext();
                         });
    }

    void OnGone(beast::error_code ec) {
        if (!open_) return;
        open_ = false;
        closed_ = true;
        if (ec == websocket::error::message_too_big)
            server_->Log("[Server] " + player.userId + " (" + socketId +
                         ") sent a frame over the size limit");
        server_->OnClosed(socketId, player.userId);
    }

    beast::tcp_stream stream_;
    std::optional<websocket::stream<beast::tcp_stream>> ws_;
    std::shared_ptr<GameServer::Impl> server_;
    beast::flat_buffer buffer_;
    http::request_parser<http::string_body> parser_;
    beast::flat_buffer in_;
    std::deque<std::shared_ptr<const std::string>> queue_;
    bool open_ = false;
    bool closed_ = false;
    double tokens_ = 0;
    int dropped_ = 0;
    std::chrono::steady_clock::time_point lastRefill_;
};

void GameServer::Impl::Deliver(game::Outbox& out) {
    for (const std::string& line : out.log)
        Log(line);
    std::vector<std::pair<std::shared_ptr<Session>, std::string>> sends;
    {
        std::lock_guard lock(directoryMutex);
        for (game::Outgoing& f : out.frames) {
            const auto it = sessions.find(f.socketId);
            if (it == sessions.end()) continue;
            if (auto s = it->second.lock()) sends.emplace_back(std::move(s), std::move(f.text));
        }
    }
    for (auto& [s, text] : sends)
        s->Send(std::move(text));
}

void GameServer::Impl::RunLobby(std::function<void(game::Outbox&)> work) {
    asio::dispatch(lobbyStrand, [self = shared_from_this(), work = std::move(work)] {
        game::Outbox out;
        work(out);
        for (game::ReadyMatch& m : self->matchmaker.TakeReady()) {
            auto room = std::make_unique<game::Room>(m.roomId, m.slot, std::move(m.members), self->store,
                                                     self->dice, self->Now(), self->options.timing);
            // Every match's dice come from a seed it commits to at the start and reveals at the end.
            room->CommitDice(dice_proof::MatchDice());
            self->StartRoom(std::move(room), true);
        }
        self->Deliver(out);
    });
}

std::string GameServer::Impl::RoomIdOf(const std::string& userId) {
    std::lock_guard lock(directoryMutex);
    const auto it = roomOfUser.find(userId);
    return it == roomOfUser.end() ? std::string() : it->second;
}

void GameServer::Impl::AfterRoom(RoomHost& host, game::Outbox& out) {
    game::Room& room = *host.room;
    if (room.Over()) {
        store.Forget(room.Id());
        host.timer.cancel();
        std::lock_guard lock(directoryMutex);
        for (const game::Member& m : room.Members()) {
            const auto it = roomOfUser.find(m.userId);
            if (it != roomOfUser.end() && it->second == room.Id()) roomOfUser.erase(it);
        }
        rooms.erase(room.Id());
    } else if (room.dirty) {
        store.Journal({room.Id(), room.Journal()});
        room.dirty = false;
    }
    Deliver(out);
}

bool GameServer::Impl::RunRoom(const std::string& roomId,
                               std::function<void(game::Room&, game::Outbox&)> work) {
    std::shared_ptr<RoomHost> host;
    {
        std::lock_guard lock(directoryMutex);
        const auto it = rooms.find(roomId);
        if (it == rooms.end()) return false;
        host = it->second;
    }
    asio::dispatch(host->strand, [self = shared_from_this(), host, work = std::move(work)] {
        if (!host->room || host->room->Over()) return;
        game::Outbox out;
        work(*host->room, out);
        self->AfterRoom(*host, out);
    });
    return true;
}

void GameServer::Impl::StartRoom(std::unique_ptr<game::Room> room, bool announce) {
    auto host = std::make_shared<RoomHost>(ioc);
    const std::string id = room->Id();
    // The room is in place before anyone can find its host.
    host->room = std::move(room);
    {
        std::lock_guard lock(directoryMutex);
        for (const game::Member& m : host->room->Members())
            roomOfUser[m.userId] = id;
        rooms[id] = host;
    }
    asio::dispatch(host->strand, [self = shared_from_this(), host, announce] {
        game::Outbox out;
        if (announce) host->room->Start(self->Now(), out);
        self->AfterRoom(*host, out);
        self->ArmRoomTimer(host);
    });
}

void GameServer::Impl::ArmRoomTimer(const std::shared_ptr<RoomHost>& host) {
    if (options.tickMs <= 0) return;
    host->timer.expires_after(std::chrono::milliseconds(options.tickMs));
    host->timer.async_wait([self = shared_from_this(), host](beast::error_code ec) {
        if (ec || !host->room || host->room->Over()) return;
        game::Outbox out;
        host->room->Tick(self->Now(), out);
        self->AfterRoom(*host, out);
        self->ArmRoomTimer(host);
    });
}

void GameServer::Impl::ArmLobbyTimer() {
    if (options.tickMs <= 0) return;
    lobbyTimer.expires_after(std::chrono::milliseconds(options.tickMs));
    lobbyTimer.async_wait([self = shared_from_this()](beast::error_code ec) {
        if (ec) return;
        self->RunLobby([self](game::Outbox& out) { self->matchmaker.Tick(self->Now(), out); });
        self->ArmLobbyTimer();
    });
}

void GameServer::Impl::OnFrame(const std::shared_ptr<Session>& s, const std::string& text) {
    const auto parsed = protocol::ParseClientFrame(text);
    if (!parsed) {
        Log("[Server] " + s->player.userId + " (" + s->socketId + "): malformed frame dropped");
        s->Send(ServerFrame("error", Json{{"message", "malformed frame"}}));
        return;
    }
    const ClientFrame& f = *parsed;
    const game::Player& p = s->player;
    // An id in a frame must be the sender's own: the account for matchmaking and rejoin, the
    // socket for moves.
    if (const auto claim = game::ForeignClaim(f, p)) {
        Log("[Server] " + p.userId + " (" + p.socketId + ") sent " + f.event + " claiming " + claim->key +
            " " + claim->claimed + ": refused");
        return s->Send(
            ServerFrame("error", Json{{"message", f.event + ": " + claim->key + " is not yours"}}));
    }

    auto self = shared_from_this();
    auto rejoin = [self, p](game::Room& room, game::Outbox& out) {
        if (!room.Rejoin(p.userId, p.socketId, self->Now(), out))
            out.Send(p.socketId, ServerFrame("no-active-game"));
    };
    // A room join names the room; a rejoin finds the player's own.
    if (f.event == "join-game" && f.String("roomId")) {
        if (!RunRoom(*f.String("roomId"), rejoin)) s->Send(ServerFrame("no-active-game"));
        return;
    }
    if (f.event == "rejoin-game") {
        if (!RunRoom(RoomIdOf(p.userId), rejoin)) s->Send(ServerFrame("no-active-game"));
        return;
    }
    if (f.event == "check-active-game") {
        const bool running = RunRoom(RoomIdOf(p.userId), [p](game::Room& room, game::Outbox& out) {
            out.Send(p.socketId, ServerFrame("rejoin-available", Json{{"slotId", room.Slot().id},
                                                                      {"gameMode", room.Slot().gameMode}}));
        });
        if (!running) s->Send(ServerFrame("no-active-game"));
        return;
    }
    if (f.event == "join-game") {
        const std::string slotId = f.String("slotId").value_or("");
        if (!RoomIdOf(p.userId).empty()) {
            // A running match comes first: the lobby offers it for rejoining.
            return s->Send(
                ServerFrame("matchmaking-cancelled", Json{{"message", "You are already in a match"}}));
        }
        return RunLobby(
            [self, p, slotId](game::Outbox& out) { self->matchmaker.Join(p, slotId, self->Now(), out); });
    }
    if (f.event == "cancel-matchmaking")
        return RunLobby([self, p](game::Outbox& out) { self->matchmaker.CancelMatchmaking(p, out); });
    if (f.event == "confirm-match")
        return RunLobby([self, p](game::Outbox& out) { self->matchmaker.Confirm(p, out); });
    if (f.event == "cancel-match")
        return RunLobby([self, p](game::Outbox& out) { self->matchmaker.Decline(p, out); });
    if (f.event == "start-bot-game" || f.event == "bot-game-end")
        return RunLobby(
            [self, p, f](game::Outbox& out) { self->botMatches.OnFrame(p, f, self->Now(), out); });
    if (game::IsRoomEvent(f.event)) {
        const std::string roomId = RoomIdOf(p.userId);
        if (roomId.empty()) {
            if (f.event == "leave-game") return;
            Log("[Server] " + p.userId + " (" + p.socketId + "): " + f.event + " outside a match refused");
            return s->Send(ServerFrame("error", Json{{"message", f.event + " outside a match"}}));
        }
        RunRoom(roomId, [self, p, f](game::Room& room, game::Outbox& out) {
            if (room.MemberOfSocket(p.socketId) < 0) {
                out.Log("[Server] " + p.userId + " (" + p.socketId + "): " + f.event +
                        " from a socket that holds no seat refused");
                out.Send(
                    p.socketId,
                    ServerFrame("error", Json{{"message", "this connection holds no seat; rejoin first"}}));
                return;
            }
            room.OnFrame(p.socketId, f, self->Now(), out);
        });
        return;
    }
    Log("[Server] " + p.userId + " (" + p.socketId + "): unknown event " + f.event);
    s->Send(ServerFrame("error", Json{{"message", "unknown event " + f.event}}));
}

void GameServer::Impl::OnClosed(const std::string& socketId, const std::string& userId) {
    {
        std::lock_guard lock(directoryMutex);
        sessions.erase(socketId);
    }
    Log("[Server] " + userId + " (" + socketId + ") disconnected");
    auto self = shared_from_this();
    RunLobby([self, socketId](game::Outbox& out) { self->matchmaker.Disconnected(socketId, out); });
    RunRoom(RoomIdOf(userId), [self, socketId](game::Room& room, game::Outbox& out) {
        room.Disconnected(socketId, self->Now(), out);
    });
}

void GameServer::Impl::Accept() {
    acceptor.async_accept(asio::make_strand(ioc),
                          [self = shared_from_this()](beast::error_code ec, tcp::socket sock) {
                              if (ec) return; // closed by Stop
                              // Frames go out as they are written: two in a row must not wait
                              // for the client's delayed acknowledgement.
                              beast::error_code ignored;
                              sock.set_option(tcp::no_delay(true), ignored);
                              std::make_shared<Session>(std::move(sock), self)->Run();
                              self->Accept();
                          });
}

GameServer::GameServer(store::Store& store, ServerOptions options)
    : impl_(std::make_shared<Impl>(store, std::move(options))) {}

GameServer::~GameServer() {
    Stop();
}

uint16_t GameServer::Start() {
    Impl& s = *impl_;
    for (const store::JournalEntry& e : s.store.Journalled()) {
        auto room = game::Room::Restore(e.state, s.store, s.dice, s.Now(), s.options.timing);
        if (!room) {
            s.Log("[Server] journal of room " + e.roomId + " cannot be read; dropped");
            s.store.Forget(e.roomId);
            continue;
        }
        s.Log("[Server] resumed room " + e.roomId);
        s.StartRoom(std::move(room), false);
    }
    const tcp::endpoint ep(asio::ip::make_address(s.options.host), s.options.port);
    s.acceptor.open(ep.protocol());
    s.acceptor.set_option(asio::socket_base::reuse_address(true));
    s.acceptor.bind(ep);
    s.acceptor.listen(asio::socket_base::max_listen_connections);
    const uint16_t port = s.acceptor.local_endpoint().port();
    s.Log("listening on " + s.options.host + ":" + std::to_string(port));
    s.Accept();
    s.ArmLobbyTimer();
    s.work.emplace(s.ioc.get_executor());
    for (int i = 0; i < std::max(1, s.options.threads); ++i)
        s.threads.emplace_back([&s] { s.ioc.run(); });
    return port;
}

void GameServer::Tick() {
    auto self = impl_;
    self->RunLobby([self](game::Outbox& out) { self->matchmaker.Tick(self->Now(), out); });
    std::vector<std::string> ids;
    {
        std::lock_guard lock(self->directoryMutex);
        for (const auto& [id, host] : self->rooms)
            ids.push_back(id);
    }
    for (const std::string& id : ids)
        self->RunRoom(id, [self](game::Room& room, game::Outbox& out) { room.Tick(self->Now(), out); });
}

size_t GameServer::RoomCount() const {
    std::lock_guard lock(impl_->directoryMutex);
    return impl_->rooms.size();
}

void GameServer::Stop() {
    Impl& s = *impl_;
    if (s.threads.empty()) return;
    {
        std::lock_guard lock(s.directoryMutex);
        if (s.stopping) return;
        s.stopping = true;
    }
    std::promise<void> accepting;
    asio::post(s.acceptor.get_executor(), [&] {
        beast::error_code ec;
        s.acceptor.close(ec);
        accepting.set_value();
    });
    accepting.get_future().wait();
    // Journal every room on its own strand, and wait for all of them.
    std::vector<std::shared_ptr<RoomHost>> hosts;
    std::vector<std::shared_ptr<Session>> open;
    {
        std::lock_guard lock(s.directoryMutex);
        for (const auto& [id, host] : s.rooms)
            hosts.push_back(host);
        for (const auto& [id, weak] : s.sessions)
            if (auto session = weak.lock()) open.push_back(session);
    }
    for (const auto& host : hosts) {
        std::promise<void> done;
        asio::dispatch(host->strand, [&] {
            if (host->room && !host->room->Over()) s.store.Journal({host->room->Id(), host->room->Journal()});
            host->timer.cancel();
            done.set_value();
        });
        done.get_future().wait();
    }
    s.Log("[Server] journalled " + std::to_string(hosts.size()) + " running match(es); closing " +
          std::to_string(open.size()) + " connection(s)");
    for (const auto& session : open)
        session->Close(websocket::close_code::going_away);
    {
        std::promise<void> done;
        asio::post(s.lobbyStrand, [&] {
            s.lobbyTimer.cancel();
            done.set_value();
        });
        done.get_future().wait();
    }
    // Give the close handshakes a moment, then stop whatever is left.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(s.options.closeWaitMs);
    for (;;) {
        {
            std::lock_guard lock(s.directoryMutex);
            if (s.sessions.empty()) break;
        }
        if (std::chrono::steady_clock::now() > deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    s.work.reset();
    s.ioc.stop();
    for (std::thread& t : s.threads)
        t.join();
    s.threads.clear();
    // A close handshake still under way ends here: the peer sees the connection end.
    for (const auto& session : open)
        session->Abort();
    // What was still pending now fails at once; running it out drops the handlers, and with
    // them the references they hold to the sessions and to this server.
    s.ioc.restart();
    s.ioc.run_for(std::chrono::milliseconds(s.options.closeWaitMs));
}

} // namespace server::net
