#include "net/game_server.h"

#include "directory/memory_directory.h"
#include "game/bot_matches.h"
#include "game/claims.h"
#include "game/crash_point.h"
#include "game/matchmaker.h"
#include "game/secure_dice.h"
#include "protocol/frame.h"

#include <boost/asio.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast.hpp>
#include <boost/beast/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <deque>
#include <future>
#include <iostream>
#include <limits>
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

class Connection;

// A room with the strand that serialises its work. The timer is built on that strand, so its
// handler runs there too; `strand` must therefore stay declared before `timer`. Once the host is
// listed, `room` is to be touched on the strand only, since the room has no lock of its own.
struct RoomHost {
    explicit RoomHost(asio::io_context& ioc) : strand(asio::make_strand(ioc)), timer(strand) {}
    Strand strand;
    asio::steady_timer timer;
    std::unique_ptr<game::Room> room;
};

struct GameServer::Impl : std::enable_shared_from_this<GameServer::Impl> {
    Impl(store::Store& s, ServerOptions o)
        : store(s), options(std::move(o)),
          ownDirectory(options.directory ? nullptr : std::make_unique<directory::MemoryDirectory>()),
          directory(options.directory ? *options.directory : *ownDirectory), ioc(options.threads),
          acceptor(asio::make_strand(ioc)), lobbyStrand(asio::make_strand(ioc)), lobbyTimer(lobbyStrand),
          relayStrand(asio::make_strand(ioc)),
          matchmaker(
              store, directory, [] { return "r" + store::RandomHex(6); }, options.confirmLimitMs),
          botMatches(store, [] { return "b" + store::RandomHex(6); }) {
        matchmaker.maintenance = [this] { return Maintenance(); };
        // The other processes show this one's queues to their connections too.
        matchmaker.onCountsChanged = [this](const Json& counts) {
            KeepWaiting(counts);
            directory.Broadcast(
                Json{{"kind", "counts"}, {"from", directory.Process()}, {"counts", counts}}.dump());
        };
        if (!options.clock)
            options.clock = [] {
                return std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::system_clock::now().time_since_epoch())
                    .count();
            };
    }

    store::Store& store;
    ServerOptions options;
    std::unique_ptr<directory::Directory> ownDirectory;
    directory::Directory& directory;
    std::string endpoint; // host:port, once bound
    int64_t lastBeatMs = 0;
    asio::io_context ioc;
    tcp::acceptor acceptor;
    // Doubles as the mark of a running server: Stop returns at once when it is empty.
    std::vector<std::thread> threads;
    // Keeps the threads running while nothing is pending (between connections, during Stop).
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    game::SecureSource dice; // RAND_bytes is safe from any thread
    std::mutex logMutex;

    Strand lobbyStrand;
    asio::steady_timer lobbyTimer;
    // What other processes relay here, handled one at a time in the order it came.
    Strand relayStrand;
    game::Matchmaker matchmaker; // on lobbyStrand
    game::BotMatches botMatches; // on lobbyStrand

    mutable std::mutex directoryMutex;
    // The rooms this process owns, and their users; the shared directory knows every room.
    std::map<std::string, std::shared_ptr<RoomHost>> rooms; // by room id
    std::map<std::string, std::string> roomOfUser;
    std::map<std::string, std::weak_ptr<Connection>> sessions; // by socket id
    // Every connection accepted, HTTP ones included, so that Stop can close them all.
    std::mutex liveMutex;
    std::vector<std::weak_ptr<Connection>> live;
    std::optional<asio::ssl::context> tls;
    // Matchmaking's queue lengths after its last change, for the slot list.
    mutable std::mutex waitingMutex;
    std::map<std::string, int> waiting;
    bool stopping = false;
    // Bots' rooms made by the lobby's work, started once its frames are out.
    std::vector<game::ReadyMatch> botReady;
    std::mutex resumeMutex;
    int64_t lastBarCheckMs = 0;
    int64_t barredSince = 0;                 // seconds: where the next look at bars starts
    std::map<std::string, int64_t> barsSeen; // user -> time of the bar handled
    // Store seconds: where the next look for ended sessions starts; the first look only learns
    // the store's time (no connection of this process is older than that).
    std::optional<int64_t> sessionsEndedSince;
    std::map<std::string, int64_t> sessionsSeen; // token hash -> time of the end handled

    std::string Maintenance() const { return options.maintenance ? options.maintenance() : std::string(); }
    // The rounds of stopped processes refunded, and their rooms resumed here when no live
    // process owns them.
    void RefundOrphanRounds();
    void ResumeOrphanRooms();
    bool ResumeRoom(const store::JournalEntry& e);
    // The room named is journalled and owned by nobody alive: resume it here. True when it runs.
    bool TryResume(const std::string& roomId);
    void CloseBarred();
    // Closes the connections whose token was revoked or expired since the last look.
    void CloseEndedSessions();

    // Lines come from many threads. The lock is held during the callback, so calls to
    // `options.log` never overlap, and a callback that logged through here again would deadlock.
    void Log(const std::string& line) {
        std::lock_guard lock(logMutex);
        if (options.log)
            options.log(line);
        else
            std::cerr << line << std::endl;
    }
    // The time given to rooms and matchmaker. The rate limit and the wait in Stop use the steady
    // clock instead, so a clock supplied by a test does not move them.
    int64_t Now() const { return options.clock(); }

    void Deliver(game::Outbox& out);
    void Accept();
    void OnFrame(const std::shared_ptr<Connection>& s, const std::string& text);
    // A frame whose sender's ids are checked: handled here, or relayed to the process that
    // owns the sender's room (a relayed frame is never relayed on).
    void Dispatch(const game::Player& p, const ClientFrame& f, const std::string& text, bool relayed);
    void SendTo(const std::string& socketId, std::string text);
    void OnClosed(const std::string& socketId, const std::string& userId);
    void Closed(const std::string& socketId, const std::string& userId, bool relayed);
    // The process that handles the player's frames: the owner of the room named in a room
    // join, else of the player's room (a match being confirmed counts), else this one.
    std::string OwnerFor(const game::Player& p, const ClientFrame* f);
    void Relay(const std::string& process, Json message);
    void OnMessage(const std::string& message);
    void OnRelayed(const Json& message);
    void Beat();
    // The queue lengths for the slot list, as the last change (here or elsewhere) left them.
    void KeepWaiting(const Json& counts) {
        std::map<std::string, int> kept;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it->is_number_integer()) kept[it.key()] = it->get<int>();
        std::lock_guard lock(waitingMutex);
        waiting = std::move(kept);
    }
    void StartRoom(std::unique_ptr<game::Room> room, bool announce);
    void RunLobby(std::function<void(game::Outbox&)> work);
    // False when no such room runs (the work is then not done).
    bool RunRoom(const std::string& roomId, std::function<void(game::Room&, game::Outbox&)> work);
    void AfterRoom(RoomHost& host, game::Outbox& out);
    void ArmLobbyTimer();
    void Track(const std::shared_ptr<Connection>& c);
    void ArmRoomTimer(const std::shared_ptr<RoomHost>& host);
    std::string RoomIdOf(const std::string& userId);
};

// What the directory keeps of a connection, whatever carries it (plain TCP or TLS).
class Connection {
public:
    virtual ~Connection() = default;
    // From any thread.
    virtual void Send(std::string text) = 0;
    virtual void Close(websocket::close_code code) = 0;
    // Only once the threads have stopped: closes the socket under whatever is pending.
    virtual void Abort() = 0;

    std::string socketId;
    game::Player player;
    std::string tokenHash; // of the bearer token it was opened with: it closes when the token ends
};

namespace {

using PlainStream = beast::tcp_stream;
using TlsStream = beast::ssl_stream<beast::tcp_stream>;

http::response<http::string_body> JsonError(http::status status, unsigned version,
                                            const std::string& message) {
    const backend::Response r = backend::Response::Error(static_cast<int>(status), message);
    http::response<http::string_body> res(status, version);
    res.set(http::field::content_type, r.contentType);
    res.body() = r.body;
    return res;
}

backend::Request ToBackendRequest(const http::request<http::string_body>& req, const std::string& peer) {
    backend::Request r;
    r.method = std::string(req.method_string());
    const std::string target(req.target());
    const size_t q = target.find('?');
    r.path = target.substr(0, q);
    if (q != std::string::npos) r.query = backend::ParseQuery(std::string_view(target).substr(q + 1));
    for (const auto& field : req) {
        std::string name(field.name_string());
        std::transform(name.begin(), name.end(), name.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        r.headers[name] = std::string(field.value());
    }
    static constexpr std::string_view BEARER = "Bearer ";
    const std::string auth = r.Header("authorization");
    if (auth.size() > BEARER.size() && auth.compare(0, BEARER.size(), BEARER) == 0)
        r.bearerToken = auth.substr(BEARER.size());
    r.body = req.body();
    r.peer = peer;
    return r;
}

} // namespace

// One connection: HTTP requests, answered by the router one after the other, until one asks
// for the WebSocket upgrade at the game path with its bearer token; then WebSocket frames. It
// owns its socket, its read buffer and its write queue, and keeps exactly one write in flight.
template <class Next>
class Session : public Connection, public std::enable_shared_from_this<Session<Next>> {
    static constexpr bool TLS = std::is_same_v<Next, TlsStream>;

public:
    Session(tcp::socket socket, std::shared_ptr<GameServer::Impl> server, asio::ssl::context* tls)
        : stream_(Make(std::move(socket), tls)), server_(std::move(server)) {}

    void Run() {
        asio::dispatch(stream_.get_executor(), [self = this->shared_from_this()] {
            if constexpr (TLS) {
                beast::get_lowest_layer(self->stream_)
                    .expires_after(std::chrono::seconds(self->server_->options.requestTimeoutSeconds));
                self->stream_.async_handshake(asio::ssl::stream_base::server, [self](beast::error_code ec) {
                    if (ec) return; // not a TLS client, or gone
                    self->ReadRequest();
                });
            } else {
                self->ReadRequest();
            }
        });
    }

    void Send(std::string text) override {
        asio::post(
            ws_ ? ws_->get_executor() : stream_.get_executor(),
            [self = this->shared_from_this(), t = std::make_shared<const std::string>(std::move(text))] {
                if (!self->ws_ || self->closed_) return;
                self->queue_.push_back(t);
                if (self->queue_.size() == 1) self->WriteNext();
            });
    }
    void Close(websocket::close_code code) override {
        asio::post(ws_ ? ws_->get_executor() : stream_.get_executor(),
                   [self = this->shared_from_this(), code] {
                       if (!self->ws_ || self->closed_) return;
                       self->closed_ = true;
                       self->ws_->async_close(code, [self](beast::error_code) {});
                   });
    }
    void Abort() override {
        beast::error_code ignored;
        if (ws_)
            beast::get_lowest_layer(*ws_).socket().close(ignored);
        else
            beast::get_lowest_layer(stream_).socket().close(ignored);
    }

private:
    static Next Make(tcp::socket socket, asio::ssl::context* tls) {
        if constexpr (TLS)
            return Next(std::move(socket), *tls);
        else
            return Next(std::move(socket));
    }

    void ReadRequest() {
        parser_.emplace();
        parser_->header_limit(static_cast<std::uint32_t>(server_->options.maxHeaderBytes));
        const auto* router = server_->options.router;
        parser_->body_limit(router ? router->Limits().maxBodyBytes : backend::RouterLimits{}.maxBodyBytes);
        beast::get_lowest_layer(stream_).expires_after(
            std::chrono::seconds(server_->options.requestTimeoutSeconds));
        http::async_read_header(stream_, buffer_, *parser_,
                                [self = this->shared_from_this()](beast::error_code ec, size_t) {
                                    if (ec) return self->OnRead(ec);
                                    self->ReadBody();
                                });
    }

    // A client that waits to be asked for its body ("Expect: 100-continue", as curl does for
    // uploads) is asked once the header has passed the limits.
    void ReadBody() {
        const auto expect = parser_->get()[http::field::expect];
        if (beast::iequals(expect, "100-continue")) {
            auto go = std::make_shared<http::response<http::empty_body>>(http::status::continue_, 11);
            return http::async_write(stream_, *go,
                                     [self = this->shared_from_this(), go](beast::error_code ec, size_t) {
                                         if (ec) return;
                                         self->ReadRest();
                                     });
        }
        ReadRest();
    }
    void ReadRest() {
        http::async_read(
            stream_, buffer_, *parser_,
            [self = this->shared_from_this()](beast::error_code ec, size_t) { self->OnRead(ec); });
    }

    void OnRead(beast::error_code ec) {
        if (ec == http::error::end_of_stream) return Shutdown();
        if (ec == http::error::body_limit)
            return Answer(JsonError(http::status::payload_too_large, 11, "The request body is too large"),
                          false);
        if (ec == http::error::header_limit)
            return Answer(JsonError(http::status::request_header_fields_too_large, 11,
                                    "The request headers are too large"),
                          false);
        if (ec == beast::error::timeout || ec == asio::error::operation_aborted) return Shutdown();
        if (ec == http::error::partial_message) return Shutdown(); // the client left mid-request
        if (ec && ec.category() == http::make_error_code(http::error::bad_target).category())
            return Answer(JsonError(http::status::bad_request, 11, "The request cannot be read"), false);
        if (ec) return; // the connection is gone
        OnRequest();
    }

    // Writes `res` and then reads the next request, or closes when the exchange ends here.
    void Answer(http::response<http::string_body> res, bool keepAlive) {
        res.keep_alive(keepAlive);
        res.prepare_payload();
        auto held = std::make_shared<http::response<http::string_body>>(std::move(res));
        http::async_write(stream_, *held,
                          [self = this->shared_from_this(), held, keepAlive](beast::error_code ec, size_t) {
                              if (ec) return;
                              if (keepAlive)
                                  self->ReadRequest();
                              else
                                  self->Shutdown();
                          });
    }

    // Ends the connection without losing the answer just written: the sending side closes and
    // whatever the client still sends is read and dropped, so that the close cannot reset the
    // connection under an answer the client has not read yet.
    void Shutdown() {
        beast::get_lowest_layer(stream_).expires_after(std::chrono::seconds(2));
        if constexpr (TLS) {
            stream_.async_shutdown([self = this->shared_from_this()](beast::error_code) {
                beast::error_code ignored;
                beast::get_lowest_layer(self->stream_).socket().close(ignored);
            });
        } else {
            beast::error_code ignored;
            stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
            Drain();
        }
    }
    void Drain() {
        if constexpr (!TLS) {
            buffer_.consume(buffer_.size());
            stream_.async_read_some(buffer_.prepare(4096),
                                    [self = this->shared_from_this()](beast::error_code ec, size_t) {
                                        if (!ec) return self->Drain();
                                        beast::error_code ignored;
                                        self->stream_.socket().close(ignored);
                                    });
        }
    }

    void OnRequest() {
        const auto& req = parser_->get();
        const std::string target(req.target());
        const std::string path = target.substr(0, target.find('?'));
        const std::string peer = PeerText();
        if (path == server_->options.path && server_->options.serveGame) return Upgrade(peer);
        if (const auto* router = server_->options.router) {
            const backend::Response r = router->Handle(ToBackendRequest(req, peer));
            http::response<http::string_body> res(static_cast<http::status>(r.status), req.version());
            res.set(http::field::content_type, r.contentType);
            for (const auto& [name, value] : r.headers)
                res.set(name, value);
            res.body() = r.body;
            if (r.status >= 500)
                server_->Log("[Backend] " + peer + " " + std::string(req.method_string()) + " " + path +
                             " -> " + std::to_string(r.status));
            return Answer(std::move(res), req.keep_alive());
        }
        server_->Log("[Server] " + peer + ": refused " + path + " (not found)");
        return Answer(JsonError(http::status::not_found, req.version(), "Not found: " + path),
                      req.keep_alive());
    }

    void Upgrade(const std::string& peer) {
        const auto& req = parser_->get();
        if (!websocket::is_upgrade(req))
            return Answer(
                JsonError(http::status::bad_request, req.version(), "A WebSocket upgrade is expected"),
                false);
        const std::string auth(req[http::field::authorization]);
        static constexpr std::string_view BEARER = "Bearer ";
        std::optional<store::User> user;
        if (auth.size() > BEARER.size() && auth.compare(0, BEARER.size(), BEARER) == 0) {
            user = server_->store.UserByToken(auth.substr(BEARER.size()));
            tokenHash = store::HashToken(auth.substr(BEARER.size()));
        }
        if (!user) {
            server_->Log("[Server] " + peer + ": refused upgrade without a valid token");
            return Answer(JsonError(http::status::unauthorized, req.version(), "unauthorized"), false);
        }
        socketId = "s" + store::RandomHex(8);
        player = game::Player{socketId, user->id, user->name, user->advancedDice};
        beast::get_lowest_layer(stream_).expires_never();
        ws_.emplace(std::move(stream_));
        ws_->set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
        ws_->read_message_max(server_->options.maxFrameBytes);
        ws_->async_accept(req, [self = this->shared_from_this()](beast::error_code ec) {
            if (ec) return;
            self->OnOpen();
        });
    }

    std::string PeerText() {
        beast::error_code ec;
        const auto ep =
            beast::get_lowest_layer(ws_ ? ws_->next_layer() : stream_).socket().remote_endpoint(ec);
        // A peer that has already gone has no remote endpoint; the log then shows "?".
        return ec ? std::string("?") : ep.address().to_string() + ":" + std::to_string(ep.port());
    }

    void OnOpen() {
        {
            std::lock_guard lock(server_->directoryMutex);
            if (server_->stopping) {
                closed_ = true;
                ws_->async_close(websocket::close_code::going_away,
                                 [self = this->shared_from_this()](beast::error_code) {});
                return;
            }
            server_->sessions[socketId] = this->weak_from_this();
        }
        server_->Log("[Server] " + player.userId + " connected as " + socketId);
        server_->directory.Connected(player.userId, socketId, server_->Now());
        open_ = true;
        Send(ServerFrame("player-id", Json{{"id", socketId}}));
        server_->RunLobby([s = socketId, this, self = this->shared_from_this()](game::Outbox& out) {
            server_->matchmaker.Watch(s, out);
        });
        lastRefillMs_ = server_->Now();
        tokens_ = server_->options.burstFrames;
        Read();
    }

    void Read() {
        ws_->async_read(in_, [self = this->shared_from_this()](beast::error_code ec, size_t) {
            if (ec) return self->OnGone(ec);
            std::string text = beast::buffers_to_string(self->in_.data());
            self->in_.consume(self->in_.size());
            if (self->Admit()) self->server_->OnFrame(self, text);
            if (!self->closed_) self->Read();
        });
    }

    // The per-connection rate limit: a token bucket on the server's clock (a clock set back
    // refills nothing).
    bool Admit() {
        const int64_t now = server_->Now();
        const double dt = static_cast<double>(std::max<int64_t>(0, now - lastRefillMs_)) / 1000.0;
        lastRefillMs_ = std::max(lastRefillMs_, now);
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
                             [self = this->shared_from_this()](beast::error_code) {});
        } else if (dropped_ == 1) {
            Send(ServerFrame("error", Json{{"message", "too many frames"}}));
        }
        return false;
    }

    void WriteNext() {
        ws_->text(true);
        ws_->async_write(asio::buffer(*queue_.front()),
                         [self = this->shared_from_this()](beast::error_code ec, size_t) {
                             if (ec) {
                                 self->queue_.clear();
                                 return;
                             }
                             self->queue_.pop_front();
                             if (!self->queue_.empty()) self->WriteNext();
                         });
    }

    void OnGone(beast::error_code ec) {
        // Clearing `open_` makes sure that the lobby and the room hear of this departure once.
        if (!open_) return;
        open_ = false;
        closed_ = true;
        if (ec == websocket::error::message_too_big)
            server_->Log("[Server] " + player.userId + " (" + socketId +
                         ") sent a frame over the size limit");
        server_->OnClosed(socketId, player.userId);
    }

    Next stream_;
    std::optional<websocket::stream<Next>> ws_;
    std::shared_ptr<GameServer::Impl> server_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    beast::flat_buffer in_;
    std::deque<std::shared_ptr<const std::string>> queue_;
    bool open_ = false;
    bool closed_ = false;
    double tokens_ = 0;
    int dropped_ = 0;
    int64_t lastRefillMs_ = 0;
};

void GameServer::Impl::Deliver(game::Outbox& out) {
    for (const std::string& line : out.log)
        Log(line);
    std::vector<std::pair<std::shared_ptr<Connection>, std::string>> sends;
    std::vector<game::Outgoing*> elsewhere;
    {
        std::lock_guard lock(directoryMutex);
        for (game::Outgoing& f : out.frames) {
            const auto it = sessions.find(f.socketId);
            if (it == sessions.end()) {
                elsewhere.push_back(&f);
                continue;
            }
            if (auto s = it->second.lock()) sends.emplace_back(std::move(s), std::move(f.text));
        }
    }
    for (auto& [s, text] : sends)
        s->Send(std::move(text));
    // Frames for players connected to other processes go there in one message per process, in
    // order; a socket that is closed everywhere gets nothing, as here.
    std::map<std::string, Json> relayed;
    for (game::Outgoing* f : elsewhere) {
        const std::string process = directory.ProcessOfSocket(f->socketId);
        if (process.empty() || process == directory.Process()) continue;
        Json& frames = relayed[process];
        if (frames.is_null()) frames = Json::array();
        frames.push_back(Json::array({f->socketId, std::move(f->text)}));
    }
    for (auto& [process, frames] : relayed)
        Relay(process, Json{{"kind", "deliver"}, {"frames", std::move(frames)}});
}

void GameServer::Impl::SendTo(const std::string& socketId, std::string text) {
    game::Outbox out;
    out.Send(socketId, std::move(text));
    Deliver(out);
}

void GameServer::Impl::Relay(const std::string& process, Json message) {
    directory.Send(process, message.dump());
}

std::string GameServer::Impl::OwnerFor(const game::Player& p, const ClientFrame* f) {
    const std::string& self = directory.Process();
    std::string owner;
    if (f && f->event == "join-game" && f->String("roomId")) {
        const std::string roomId = *f->String("roomId");
        {
            std::lock_guard lock(directoryMutex);
            if (rooms.count(roomId)) return self;
        }
        owner = directory.OwnerOf(roomId, Now());
    } else {
        {
            std::lock_guard lock(directoryMutex);
            if (roomOfUser.count(p.userId)) return self;
        }
        owner = directory.OwnerOfUsersRoom(p.userId, Now());
    }
    return owner.empty() ? self : owner;
}

void GameServer::Impl::OnMessage(const std::string& message) {
    Json m = Json::parse(message, nullptr, false);
    if (!m.is_object()) return;
    if (m.value("kind", "") == "deliver") {
        // Straight to the sockets, from the directory's one reader: the order is kept.
        game::Outbox out;
        for (const Json& f : m.value("frames", Json::array()))
            if (f.is_array() && f.size() == 2 && f[0].is_string() && f[1].is_string())
                out.Send(f[0].get<std::string>(), f[1].get<std::string>());
        std::vector<std::pair<std::shared_ptr<Connection>, std::string>> sends;
        {
            std::lock_guard lock(directoryMutex);
            for (game::Outgoing& f : out.frames)
                if (const auto it = sessions.find(f.socketId); it != sessions.end())
                    if (auto s = it->second.lock()) sends.emplace_back(std::move(s), std::move(f.text));
        }
        for (auto& [s, text] : sends)
            s->Send(std::move(text));
        return;
    }
    asio::post(relayStrand, [self = shared_from_this(), m = std::move(m)] { self->OnRelayed(m); });
}

void GameServer::Impl::OnRelayed(const Json& m) {
    const std::string kind = m.value("kind", "");
    try {
        if (kind == "frame") {
            const Json& from = m.at("from");
            game::Player p{from.at("socketId").get<std::string>(), from.at("userId").get<std::string>(),
                           from.at("name").get<std::string>(), from.at("advancedDice").get<bool>(),
                           from.at("home").get<std::string>()};
            if (p.home == directory.Process()) p.home.clear();
            const std::string text = m.at("text").get<std::string>();
            const auto f = protocol::ParseClientFrame(text);
            if (f) Dispatch(p, *f, text, true);
        } else if (kind == "closed") {
            Closed(m.at("socketId").get<std::string>(), m.at("userId").get<std::string>(), true);
        } else if (kind == "counts" && m.value("from", "") != directory.Process()) {
            KeepWaiting(m.at("counts"));
            auto self = shared_from_this();
            RunLobby([self, counts = m.at("counts")](game::Outbox& out) {
                self->matchmaker.ShowCounts(counts, out);
            });
        }
    } catch (const Json::exception& e) {
        Log(std::string("[Server] unreadable message from another process dropped: ") + e.what());
    }
}

void GameServer::Impl::Beat() {
    lastBeatMs = Now();
    directory.Beat(endpoint, lastBeatMs);
    // The rooms are claimed again at every beat: a Redis that restarted (it keeps nothing)
    // learns again who owns them before another process could resume one from the journal.
    std::map<std::string, std::vector<std::string>> usersOfRoom;
    {
        std::lock_guard lock(directoryMutex);
        for (const auto& [id, host] : rooms)
            usersOfRoom[id];
        for (const auto& [user, room] : roomOfUser)
            usersOfRoom[room].push_back(user);
    }
    for (const auto& [room, users] : usersOfRoom)
        if (!directory.Claim(room, users, lastBeatMs))
            Log("[Server] room " + room + " is owned by another live process as well");
    if (!options.serveGame || stopping) return;
    RefundOrphanRounds();
    ResumeOrphanRooms();
}

void GameServer::Impl::RefundOrphanRounds() {
    for (const store::OpenRound& r : store.OpenRounds()) {
        if (directory.ProcessAlive(r.process, Now())) continue;
        const std::vector<std::string> refunded = store.RefundRound(r.roomId, false);
        std::string who;
        for (const std::string& u : refunded)
            who += (who.empty() ? "" : ", ") + u;
        Log("[Server] round " + r.roomId + " of a stopped process refunded" +
            (who.empty() ? "" : " to " + who));
    }
}

bool GameServer::Impl::ResumeRoom(const store::JournalEntry& e) {
    // Two players coming back at once, or a beat meanwhile, resume a room only once.
    std::lock_guard resuming(resumeMutex);
    {
        std::lock_guard lock(directoryMutex);
        if (rooms.count(e.roomId)) return true;
    }
    auto room = game::Room::Restore(e.state, store, dice, Now(), options.timing);
    if (!room) {
        Log("[Server] journal of room " + e.roomId + " cannot be read; dropped");
        store.Forget(e.roomId);
        return false;
    }
    // Processes that share the store resume only the rooms no live process owns.
    if (!directory.Claim(e.roomId, room->People(), Now())) return false;
    Log("[Server] resumed room " + e.roomId);
    StartRoom(std::move(room), false);
    return true;
}

void GameServer::Impl::ResumeOrphanRooms() {
    for (const store::JournalEntry& e : store.Journalled()) {
        {
            std::lock_guard lock(directoryMutex);
            if (rooms.count(e.roomId)) continue;
        }
        if (!directory.OwnerOf(e.roomId, Now()).empty()) continue;
        ResumeRoom(e);
    }
}

bool GameServer::Impl::TryResume(const std::string& roomId) {
    if (!options.serveGame || roomId.empty()) return false;
    {
        std::lock_guard lock(directoryMutex);
        if (rooms.count(roomId)) return true;
    }
    if (!directory.OwnerOf(roomId, Now()).empty()) return false;
    for (const store::JournalEntry& e : store.Journalled())
        if (e.roomId == roomId) return ResumeRoom(e);
    return false;
}

void GameServer::Impl::CloseBarred() {
    lastBarCheckMs = Now();
    std::vector<store::Barred> barred;
    try {
        barred = store.BarredSince(barredSince);
    } catch (const std::exception& e) {
        Log(std::string("[Server] could not look for barred accounts: ") + e.what());
        return;
    }
    for (const store::Barred& b : barred) {
        barredSince = std::max(barredSince, b.at);
        auto [it, fresh] = barsSeen.emplace(b.userId, b.at);
        if (!fresh && it->second == b.at) continue;
        it->second = b.at;
        std::vector<std::shared_ptr<Connection>> open;
        {
            std::lock_guard lock(directoryMutex);
            for (const auto& [id, weak] : sessions)
                if (auto c = weak.lock(); c && c->player.userId == b.userId) open.push_back(c);
        }
        Log("[Server] " + b.userId + " is " + b.status + ": " + std::to_string(open.size()) +
            " connection(s) closed");
        for (const auto& c : open)
            c->Close(websocket::close_code::policy_error);
        auto self = shared_from_this();
        RunRoom(RoomIdOf(b.userId), [self, user = b.userId](game::Room& room, game::Outbox& out) {
            room.Remove(user, self->Now(), out);
        });
    }
}

void GameServer::Impl::CloseEndedSessions() {
    // A look overlaps the one before by a margin, for a revocation whose transaction took its
    // time before committing (or another process's clock a little behind).
    constexpr int64_t MARGIN_SECONDS = 10;
    store::EndedSessions ended;
    try {
        ended = store.SessionsEndedSince(sessionsEndedSince.value_or(std::numeric_limits<int64_t>::max()));
    } catch (const std::exception& e) {
        Log(std::string("[Server] could not look for ended sessions: ") + e.what());
        return;
    }
    std::vector<std::shared_ptr<Connection>> toClose;
    for (const store::EndedSession& e : ended.ended) {
        if (!sessionsSeen.emplace(e.tokenHash, e.at).second) continue;
        std::lock_guard lock(directoryMutex);
        for (const auto& [id, weak] : sessions)
            if (auto c = weak.lock(); c && c->tokenHash == e.tokenHash) toClose.push_back(c);
    }
    sessionsEndedSince = std::max(sessionsEndedSince.value_or(0), ended.until - MARGIN_SECONDS);
    std::erase_if(sessionsSeen, [&](const auto& seen) { return seen.second < *sessionsEndedSince; });
    for (const auto& c : toClose) {
        Log("[Server] " + c->player.userId + " (" + c->socketId + "): session ended, connection closed");
        c->Close(websocket::close_code::policy_error);
    }
}

void GameServer::Impl::RunLobby(std::function<void(game::Outbox&)> work) {
    asio::dispatch(lobbyStrand, [self = shared_from_this(), work = std::move(work)] {
        game::Outbox out;
        work(out);
        std::vector<game::ReadyMatch> ready = self->matchmaker.TakeReady();
        for (game::ReadyMatch& m : self->botReady)
            ready.push_back(std::move(m));
        self->botReady.clear();
        // What led to the rooms goes out before their "game-start".
        self->Deliver(out);
        for (game::ReadyMatch& m : ready) {
            auto room = std::make_unique<game::Room>(m.roomId, m.slot, std::move(m.members), self->store,
                                                     self->dice, self->Now(), self->options.timing);
            // Every match's dice come from a seed it commits to at the start and reveals at the end.
            room->CommitDice(dice_proof::MatchDice());
            self->StartRoom(std::move(room), true);
        }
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
        // The settlement forgot the journal with the prizes; one that failed keeps it, so that
        // the room resumes from before its end.
        host.timer.cancel();
        std::vector<std::string> users;
        {
            std::lock_guard lock(directoryMutex);
            for (const game::Member& m : room.Members()) {
                if (m.bot) continue;
                users.push_back(m.userId);
                const auto it = roomOfUser.find(m.userId);
                if (it != roomOfUser.end() && it->second == room.Id()) roomOfUser.erase(it);
            }
            rooms.erase(room.Id());
        }
        directory.Release(room.Id(), users);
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
        // True means that the room was listed and the work handed to its strand, not that the work
        // has run.
        if (it == rooms.end()) return false;
        host = it->second;
    }
    asio::dispatch(host->strand, [self = shared_from_this(), host, work = std::move(work)] {
        // The room may have ended between the lookup and this moment; the work is then dropped.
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
            if (!m.bot) roomOfUser[m.userId] = id;
        rooms[id] = host;
    }
    asio::dispatch(host->strand, [self = shared_from_this(), host, announce] {
        game::Outbox out;
        if (announce) {
            // Owned here from its first journal on: no other process may resume it meanwhile.
            self->directory.Claim(host->room->Id(), host->room->People(), self->Now());
            host->room->Start(self->Now(), out);
            // The round's fees now belong to a running room: its first journal and the round's
            // start are one transaction. A round refunded meanwhile starts nothing.
            if (!self->store.StartRound({host->room->Id(), host->room->Journal()})) {
                game::Outbox aborted;
                for (const game::Member& m : host->room->Members())
                    if (!m.bot)
                        aborted.Send(m.socketId, ServerFrame("match-aborted",
                                                             Json{{"message", "The match was called off"},
                                                                  {"roomId", host->room->Id()}}));
                aborted.Log("[Server] room " + host->room->Id() + " was refunded before it started");
                std::vector<std::string> users = host->room->People();
                {
                    std::lock_guard lock(self->directoryMutex);
                    for (const std::string& u : users)
                        if (self->roomOfUser[u] == host->room->Id()) self->roomOfUser.erase(u);
                    self->rooms.erase(host->room->Id());
                }
                self->directory.Release(host->room->Id(), users);
                self->Deliver(aborted);
                return;
            }
            host->room->dirty = false;
            game::CrashPoint("room:started");
        }
        self->AfterRoom(*host, out);
        self->ArmRoomTimer(host);
    });
}

void GameServer::Impl::ArmRoomTimer(const std::shared_ptr<RoomHost>& host) {
    // A tick of 0 or less turns the timers off, and time then advances only through
    // GameServer::Tick.
    if (options.tickMs <= 0) return;
    host->timer.expires_after(std::chrono::milliseconds(options.tickMs));
    host->timer.async_wait([self = shared_from_this(), host](beast::error_code ec) {
        // Ends the chain when the timer was cancelled or the match is over. The handler holds the
        // host and the host owns the timer, so not arming it again is what lets both go.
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
        self->RunLobby([self](game::Outbox& out) {
            self->matchmaker.Tick(self->Now(), out);
            if (self->Now() - self->lastBeatMs >= self->options.beatMs) self->Beat();
            if (self->Now() - self->lastBarCheckMs >= self->options.barCheckMs) {
                self->CloseBarred();
                self->CloseEndedSessions();
            }
        });
        self->ArmLobbyTimer();
    });
}

void GameServer::Impl::OnFrame(const std::shared_ptr<Connection>& s, const std::string& text) {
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

    Dispatch(p, f, text, false);
}

void GameServer::Impl::Dispatch(const game::Player& p, const ClientFrame& f, const std::string& text,
                                bool relayed) {
    if (!relayed) {
        if (const std::string owner = OwnerFor(p, &f); owner != directory.Process()) {
            const Json from{{"socketId", p.socketId},
                            {"userId", p.userId},
                            {"name", p.name},
                            {"advancedDice", p.advancedDice},
                            {"home", directory.Process()}};
            return Relay(owner, Json{{"kind", "frame"}, {"from", from}, {"text", text}});
        }
    }
    auto self = shared_from_this();
    auto rejoin = [self, p](game::Room& room, game::Outbox& out) {
        if (!room.Rejoin(p.userId, p.socketId, self->Now(), out))
            out.Send(p.socketId, ServerFrame("no-active-game"));
    };
    // A room join names the room; a rejoin finds the player's own.
    // A room whose process stopped is resumed here when its player comes back first.
    auto usersRoom = [self, p]() {
        std::string id = self->RoomIdOf(p.userId);
        if (id.empty()) {
            id = self->directory.RoomOfUser(p.userId);
            if (!id.empty() && !self->TryResume(id)) id.clear();
        }
        return id;
    };
    if (f.event == "join-game" && f.String("roomId")) {
        const std::string roomId = *f.String("roomId");
        if (!RunRoom(roomId, rejoin) && !(TryResume(roomId) && RunRoom(roomId, rejoin)))
            SendTo(p.socketId, ServerFrame("no-active-game"));
        return;
    }
    if (f.event == "rejoin-game") {
        if (!RunRoom(usersRoom(), rejoin)) SendTo(p.socketId, ServerFrame("no-active-game"));
        return;
    }
    if (f.event == "check-active-game") {
        const bool running = RunRoom(usersRoom(), [p](game::Room& room, game::Outbox& out) {
            out.Send(p.socketId, ServerFrame("rejoin-available", Json{{"slotId", room.Slot().id},
                                                                      {"gameMode", room.Slot().gameMode}}));
        });
        if (!running) SendTo(p.socketId, ServerFrame("no-active-game"));
        return;
    }
    if (f.event == "join-game") {
        const std::string slotId = f.String("slotId").value_or("");
        if (!RoomIdOf(p.userId).empty()) {
            // A running match comes first: the lobby offers it for rejoining.
            return SendTo(p.socketId, ServerFrame("matchmaking-cancelled",
                                                  Json{{"message", "You are already in a match"}}));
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
    if (f.event == "bot-game-end")
        return RunLobby([self, p](game::Outbox& out) { self->botMatches.End(p, out); });
    if (f.event == "start-bot-game") {
        const std::string slotId = f.String("slotId").value_or("");
        auto refuse = [&](const std::string& why) {
            Log("[BotMatch] " + p.userId + " (" + p.socketId + "): " + why);
            SendTo(p.socketId, ServerFrame("bot-game-error", Json{{"message", why}}));
        };
        if (const std::string closed = Maintenance(); !closed.empty()) return refuse(closed);
        if (!RoomIdOf(p.userId).empty()) return refuse("You are already in a match");
        return RunLobby([self, p, slotId](game::Outbox& out) {
            if (self->matchmaker.Waiting(p.userId)) {
                out.Send(p.socketId,
                         ServerFrame("bot-game-error",
                                     Json{{"message", "You are waiting for a match at a table"}}));
                return;
            }
            if (auto m = self->botMatches.Start(p, slotId, self->directory.Process(), self->dice, out))
                self->botReady.push_back(std::move(*m));
        });
    }
    if (game::IsRoomEvent(f.event)) {
        const std::string roomId = RoomIdOf(p.userId);
        if (roomId.empty()) {
            if (f.event == "leave-game") return;
            Log("[Server] " + p.userId + " (" + p.socketId + "): " + f.event + " outside a match refused");
            return SendTo(p.socketId, ServerFrame("error", Json{{"message", f.event + " outside a match"}}));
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
    SendTo(p.socketId, ServerFrame("error", Json{{"message", "unknown event " + f.event}}));
}

void GameServer::Impl::OnClosed(const std::string& socketId, const std::string& userId) {
    {
        std::lock_guard lock(directoryMutex);
        sessions.erase(socketId);
    }
    Log("[Server] " + userId + " (" + socketId + ") disconnected");
    directory.Disconnected(userId, socketId, Now());
    Closed(socketId, userId, false);
}

void GameServer::Impl::Closed(const std::string& socketId, const std::string& userId, bool relayed) {
    if (!relayed) {
        // The owner of the player's room (or of the match it was confirming) learns of the drop.
        const std::string owner = OwnerFor(game::Player{socketId, userId, "", false, ""}, nullptr);
        if (owner != directory.Process())
            Relay(owner, Json{{"kind", "closed"}, {"socketId", socketId}, {"userId", userId}});
    }
    auto self = shared_from_this();
    RunLobby([self, socketId, userId](game::Outbox& out) {
        self->matchmaker.Disconnected(socketId, userId, out);
    });
    RunRoom(RoomIdOf(userId), [self, socketId](game::Room& room, game::Outbox& out) {
        room.Disconnected(socketId, self->Now(), out);
    });
}

void GameServer::Impl::Track(const std::shared_ptr<Connection>& c) {
    std::lock_guard lock(liveMutex);
    // Forget the connections that have ended whenever the list has doubled since the last time.
    if (live.size() >= 64 && (live.size() & (live.size() - 1)) == 0)
        live.erase(std::remove_if(live.begin(), live.end(), [](const auto& w) { return w.expired(); }),
                   live.end());
    live.push_back(c);
}

void GameServer::Impl::Accept() {
    acceptor.async_accept(
        asio::make_strand(ioc), [self = shared_from_this()](beast::error_code ec, tcp::socket sock) {
            if (ec) return; // closed by Stop
            // Frames go out as they are written: two in a row must not wait
            // for the client's delayed acknowledgement.
            beast::error_code ignored;
            sock.set_option(tcp::no_delay(true), ignored);
            std::shared_ptr<Connection> c;
            if (self->tls) {
                auto s = std::make_shared<Session<TlsStream>>(std::move(sock), self, &*self->tls);
                s->Run();
                c = s;
            } else {
                auto s = std::make_shared<Session<PlainStream>>(std::move(sock), self, nullptr);
                s->Run();
                c = s;
            }
            self->Track(c);
            self->Accept();
        });
}

GameServer::GameServer(store::Store& store, ServerOptions options)
    : impl_(std::make_shared<Impl>(store, std::move(options))) {}

// Does nothing more after an explicit Stop, or when the server was never started.
GameServer::~GameServer() {
    Stop();
}

uint16_t GameServer::Start() {
    Impl& s = *impl_;
    if (s.options.tlsCertFile.empty() != s.options.tlsKeyFile.empty())
        throw std::runtime_error("TLS needs both a certificate file and its key file");
    if (!s.options.tlsCertFile.empty()) {
        s.tls.emplace(asio::ssl::context::tls_server);
        s.tls->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2 |
                           asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 |
                           asio::ssl::context::no_tlsv1_1 | asio::ssl::context::single_dh_use);
        s.tls->use_certificate_chain_file(s.options.tlsCertFile);
        s.tls->use_private_key_file(s.options.tlsKeyFile, asio::ssl::context::pem);
    }
    const tcp::endpoint ep(asio::ip::make_address(s.options.host), s.options.port);
    s.acceptor.open(ep.protocol());
    s.acceptor.set_option(asio::socket_base::reuse_address(true));
    s.acceptor.bind(ep);
    s.acceptor.listen(asio::socket_base::max_listen_connections);
    const uint16_t port = s.acceptor.local_endpoint().port();
    // Alive in the directory and listening to the other processes before any room or player
    // can be found here.
    s.endpoint = s.options.host + ":" + std::to_string(port);
    s.Beat();
    s.KeepWaiting(s.matchmaker.Counts());
    s.directory.Listen([weak = std::weak_ptr<Impl>(impl_)](const std::string& message) {
        if (auto self = weak.lock()) self->OnMessage(message);
    });
    // A process that serves only the backend runs no rooms: the game processes resume theirs,
    // and refund the fees of rounds whose process died before their room started.
    s.barredSince = s.Now() / 1000;
    if (s.options.serveGame) {
        s.CloseEndedSessions(); // the first look: from the store's now on
        s.RefundOrphanRounds();
        for (const store::JournalEntry& e : s.store.Journalled())
            if (!s.ResumeRoom(e)) s.Log("[Server] room " + e.roomId + " runs on another process");
    }
    s.Log("listening on " + s.endpoint + (s.tls ? " (TLS)" : ""));
    s.Accept();
    if (s.options.serveGame) s.ArmLobbyTimer();
    s.work.emplace(s.ioc.get_executor());
    for (int i = 0; i < std::max(1, s.options.threads); ++i)
        s.threads.emplace_back([&s] { s.ioc.run(); });
    return port;
}

void GameServer::Tick() {
    auto self = impl_;
    self->RunLobby([self](game::Outbox& out) {
        self->matchmaker.Tick(self->Now(), out);
        self->Beat();
        self->CloseBarred();
        self->CloseEndedSessions();
    });
    std::vector<std::string> ids;
    {
        std::lock_guard lock(self->directoryMutex);
        for (const auto& [id, host] : self->rooms)
            ids.push_back(id);
    }
    for (const std::string& id : ids)
        self->RunRoom(id, [self](game::Room& room, game::Outbox& out) { room.Tick(self->Now(), out); });
}

int GameServer::OnlinePlayers() const {
    return static_cast<int>(impl_->directory.OnlineCount(impl_->Now()));
}

std::map<std::string, int> GameServer::WaitingPerSlot() const {
    std::lock_guard lock(impl_->waitingMutex);
    return impl_->waiting;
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
    // Nothing more from the other processes: what they relay now finds this one gone.
    s.directory.StopListening();
    // Journal every room on its own strand, and wait for all of them.
    std::vector<std::shared_ptr<RoomHost>> hosts;
    std::vector<std::shared_ptr<Connection>> open;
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
            if (host->room && !host->room->Over()) {
                game::Room& room = *host->room;
                if (room.HasBots()) {
                    // Nobody would play the bots while the process is away: the fee goes back.
                    const std::vector<std::string> refunded = s.store.RefundRound(room.Id(), true);
                    game::Outbox out;
                    for (const game::Member& m : room.Members())
                        if (!m.bot)
                            out.Send(
                                m.socketId,
                                ServerFrame("match-aborted",
                                            Json{{"message",
                                                  "The server is restarting. Your entry fee was refunded."},
                                                 {"roomId", room.Id()}}));
                    out.Log("[Server] bot match " + room.Id() + " given up; refunded " +
                            std::to_string(refunded.size()) + " fee(s)");
                    room.Abandon();
                    s.Deliver(out);
                } else {
                    s.store.Journal({room.Id(), room.Journal()});
                }
            }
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
    // A close handshake still under way ends here, and so does every HTTP connection: the peer
    // sees the connection end.
    for (const auto& session : open)
        session->Abort();
    {
        std::lock_guard lock(s.liveMutex);
        for (const auto& weak : s.live)
            if (auto c = weak.lock()) c->Abort();
        s.live.clear();
    }
    // What was still pending now fails at once; running it out drops the handlers, and with
    // them the references they hold to the sessions and to this server.
    s.ioc.restart();
    s.ioc.run_for(std::chrono::milliseconds(s.options.closeWaitMs));
    // Gone at once from the directory, so that another process may resume the journalled rooms.
    s.directory.Retire(s.Now());
}

} // namespace server::net
