#include "directory/redis_directory.h"

#include <hiredis/hiredis.h>

#include <chrono>
#include <random>
#include <stdexcept>
#include <sys/socket.h>

namespace server::directory {

// The keys, all after the prefix P:
//   q:SLOT        list of queue entries (JSON)          qroom:SLOT  the slot's next room id
//   qslot, qentry hashes user -> slot, user -> entry   slots       set of slots with a queue
//   rooms         hash room -> owning process          userroom    hash user -> room
//   procs         sorted set process -> alive until    endpoints   hash process -> host:port
//   online        sorted set user -> alive until       conns:USER  hash socket -> alive until
//   sockproc      hash socket -> process
// and the channels to:PROCESS (one process) and all (every process).
// Every script takes the prefix as its first argument and no KEYS: a single Redis, not a cluster.
struct RedisDirectory::Script {
    const char* text;
};

namespace {

constexpr RedisDirectory::Script JOIN{R"lua(
local p, slot, user, entry, fresh = ARGV[1], ARGV[2], ARGV[3], ARGV[4], ARGV[5]
local old = redis.call('HGET', p .. 'qslot', user)
if old then redis.call('LREM', p .. 'q:' .. old, 1, redis.call('HGET', p .. 'qentry', user)) end
redis.call('RPUSH', p .. 'q:' .. slot, entry)
redis.call('HSET', p .. 'qslot', user, slot)
redis.call('HSET', p .. 'qentry', user, entry)
redis.call('SADD', p .. 'slots', slot)
redis.call('SET', p .. 'qroom:' .. slot, fresh, 'NX')
return {redis.call('GET', p .. 'qroom:' .. slot), redis.call('LLEN', p .. 'q:' .. slot)}
)lua"};

constexpr RedisDirectory::Script LEAVE{R"lua(
local p, user, socket = ARGV[1], ARGV[2], ARGV[3]
local slot = redis.call('HGET', p .. 'qslot', user)
if not slot then return 0 end
local e = redis.call('HGET', p .. 'qentry', user)
if socket ~= '' and cjson.decode(e).socketId ~= socket then return 0 end
redis.call('LREM', p .. 'q:' .. slot, 1, e)
redis.call('HDEL', p .. 'qslot', user)
redis.call('HDEL', p .. 'qentry', user)
return 1
)lua"};

constexpr RedisDirectory::Script TAKE{R"lua(
local p, slot, n, fresh, now, me = ARGV[1], ARGV[2], tonumber(ARGV[3]), ARGV[4], tonumber(ARGV[5]), ARGV[6]
local q = p .. 'q:' .. slot
local live = {}
for _, e in ipairs(redis.call('LRANGE', q, 0, -1)) do
  local d = cjson.decode(e)
  local ok = d.process == me
  if not ok then
    local alive = redis.call('ZSCORE', p .. 'procs', d.process)
    ok = alive and tonumber(alive) > now
  end
  if ok then
    live[#live + 1] = {e, d.userId}
  else
    redis.call('LREM', q, 1, e)
    if redis.call('HGET', p .. 'qentry', d.userId) == e then
      redis.call('HDEL', p .. 'qslot', d.userId)
      redis.call('HDEL', p .. 'qentry', d.userId)
    end
  end
end
if n <= 0 or #live < n then return {} end
local room = redis.call('GET', p .. 'qroom:' .. slot) or fresh
redis.call('SET', p .. 'qroom:' .. slot, fresh)
redis.call('HSET', p .. 'rooms', room, me)
local out = {room}
for i = 1, n do
  local e, user = live[i][1], live[i][2]
  redis.call('LREM', q, 1, e)
  redis.call('HDEL', p .. 'qslot', user)
  redis.call('HDEL', p .. 'qentry', user)
  redis.call('HSET', p .. 'userroom', user, room)
  out[#out + 1] = e
end
return out
)lua"};

constexpr RedisDirectory::Script WAITING{R"lua(
local p = ARGV[1]
local out = {}
for _, s in ipairs(redis.call('SMEMBERS', p .. 'slots')) do
  out[#out + 1] = s
  out[#out + 1] = redis.call('LLEN', p .. 'q:' .. s)
end
return out
)lua"};

constexpr RedisDirectory::Script CLAIM{R"lua(
local p, room, me, now = ARGV[1], ARGV[2], ARGV[3], tonumber(ARGV[4])
local owner = redis.call('HGET', p .. 'rooms', room)
if owner and owner ~= me then
  local alive = redis.call('ZSCORE', p .. 'procs', owner)
  if alive and tonumber(alive) > now then return 0 end
end
redis.call('HSET', p .. 'rooms', room, me)
for i = 5, #ARGV do redis.call('HSET', p .. 'userroom', ARGV[i], room) end
return 1
)lua"};

constexpr RedisDirectory::Script RELEASE{R"lua(
local p, room, me = ARGV[1], ARGV[2], ARGV[3]
if redis.call('HGET', p .. 'rooms', room) == me then redis.call('HDEL', p .. 'rooms', room) end
for i = 4, #ARGV do
  if redis.call('HGET', p .. 'userroom', ARGV[i]) == room then redis.call('HDEL', p .. 'userroom', ARGV[i]) end
end
return 1
)lua"};

constexpr RedisDirectory::Script OWNER{R"lua(
local p, room, me, now = ARGV[1], ARGV[2], ARGV[3], tonumber(ARGV[4])
local owner = redis.call('HGET', p .. 'rooms', room)
if not owner then return '' end
if owner == me then return owner end
local alive = redis.call('ZSCORE', p .. 'procs', owner)
if alive and tonumber(alive) > now then return owner end
return ''
)lua"};

constexpr RedisDirectory::Script USER_OWNER{R"lua(
local p, user, me, now = ARGV[1], ARGV[2], ARGV[3], tonumber(ARGV[4])
local room = redis.call('HGET', p .. 'userroom', user)
if not room then return '' end
local owner = redis.call('HGET', p .. 'rooms', room)
if not owner then return '' end
if owner == me then return owner end
local alive = redis.call('ZSCORE', p .. 'procs', owner)
if alive and tonumber(alive) > now then return owner end
return ''
)lua"};

constexpr RedisDirectory::Script CONNECT{R"lua(
local p, user, socket, me, alive, keep = ARGV[1], ARGV[2], ARGV[3], ARGV[4], ARGV[5], ARGV[6]
redis.call('HSET', p .. 'conns:' .. user, socket, alive)
redis.call('PEXPIRE', p .. 'conns:' .. user, keep)
redis.call('ZADD', p .. 'online', 'GT', alive, user)
redis.call('HSET', p .. 'sockproc', socket, me)
return 1
)lua"};

// The user stays online while another of its connections is alive, until that one's end.
constexpr RedisDirectory::Script DISCONNECT{R"lua(
local p, user, socket, now = ARGV[1], ARGV[2], ARGV[3], tonumber(ARGV[4])
local key = p .. 'conns:' .. user
redis.call('HDEL', key, socket)
redis.call('HDEL', p .. 'sockproc', socket)
local best, bestText = nil, nil
for _, v in ipairs(redis.call('HVALS', key)) do
  local t = tonumber(v)
  if t > now and (not best or t > best) then best, bestText = t, v end
end
if best then
  redis.call('ZADD', p .. 'online', bestText, user)
else
  redis.call('ZREM', p .. 'online', user)
  redis.call('DEL', key)
end
return 1
)lua"};

constexpr RedisDirectory::Script BEAT{R"lua(
local p, me, alive, endpoint, keep = ARGV[1], ARGV[2], ARGV[3], ARGV[4], ARGV[5]
redis.call('ZADD', p .. 'procs', alive, me)
redis.call('HSET', p .. 'endpoints', me, endpoint)
for i = 6, #ARGV, 2 do
  local key = p .. 'conns:' .. ARGV[i]
  redis.call('HSET', key, ARGV[i + 1], alive)
  redis.call('PEXPIRE', key, keep)
  redis.call('ZADD', p .. 'online', 'GT', alive, ARGV[i])
end
return 1
)lua"};

constexpr RedisDirectory::Script COUNT{R"lua(
local p, now = ARGV[1], ARGV[2]
redis.call('ZREMRANGEBYSCORE', p .. 'online', '-inf', now)
return redis.call('ZCARD', p .. 'online')
)lua"};

std::string NewProcessId() {
    std::random_device rd;
    static constexpr char HEX[] = "0123456789abcdef";
    std::string id = "p";
    for (int i = 0; i < 12; ++i)
        id += HEX[rd() % 16];
    return id;
}

} // namespace

struct RedisDirectory::Reply {
    std::unique_ptr<redisReply, void (*)(void*)> r{nullptr, freeReplyObject};
    bool Ok() const { return r && r->type != REDIS_REPLY_ERROR; }
    std::string Error() const {
        if (!r) return "no reply";
        return r->type == REDIS_REPLY_ERROR ? std::string(r->str, r->len) : std::string();
    }
    static std::string Text(const redisReply* e) {
        return e && (e->type == REDIS_REPLY_STRING || e->type == REDIS_REPLY_STATUS)
                   ? std::string(e->str, e->len)
                   : std::string();
    }
    static long long Int(const redisReply* e) { return e && e->type == REDIS_REPLY_INTEGER ? e->integer : 0; }
    std::string Text() const { return Text(r.get()); }
    long long Int() const { return Int(r.get()); }
    size_t Size() const { return r && r->type == REDIS_REPLY_ARRAY ? r->elements : 0; }
    const redisReply* At(size_t i) const { return r->element[i]; }
};

namespace {

RedisDirectory::Reply Call(redisContext* c, const std::vector<std::string>& args) {
    std::vector<const char*> argv;
    std::vector<size_t> lens;
    argv.reserve(args.size());
    lens.reserve(args.size());
    for (const std::string& a : args) {
        argv.push_back(a.data());
        lens.push_back(a.size());
    }
    RedisDirectory::Reply reply;
    reply.r.reset(static_cast<redisReply*>(
        redisCommandArgv(c, static_cast<int>(args.size()), argv.data(), lens.data())));
    return reply;
}

} // namespace

RedisDirectory::RedisDirectory(RedisOptions options)
    : options_(std::move(options)), process_(NewProcessId()) {
    command_ = Connect();
    if (!command_)
        throw std::runtime_error("cannot reach Redis at " + options_.host + ":" +
                                 std::to_string(options_.port));
}

RedisDirectory::~RedisDirectory() {
    StopListening();
    if (command_) redisFree(command_);
}

void RedisDirectory::Log(const std::string& line) const {
    if (options_.log) options_.log(line);
}

redisContext* RedisDirectory::Connect() {
    const timeval timeout{2, 0};
    redisContext* c = redisConnectWithTimeout(options_.host.c_str(), options_.port, timeout);
    if (!c || c->err) {
        Log("[Directory] cannot reach Redis at " + options_.host + ":" + std::to_string(options_.port) +
            ": " + (c ? std::string(c->errstr) : std::string("out of memory")));
        if (c) redisFree(c);
        return nullptr;
    }
    if (!options_.password.empty()) {
        const Reply auth = Call(c, {"AUTH", options_.password});
        if (!auth.Ok()) {
            Log("[Directory] Redis refused the password");
            redisFree(c);
            return nullptr;
        }
    }
    return c;
}

RedisDirectory::Reply RedisDirectory::Command(const std::vector<std::string>& args) {
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!command_) command_ = Connect();
        if (!command_) break;
        Reply reply = Call(command_, args);
        if (reply.r) return reply;
        // No reply at all: the connection broke (Redis restarted, a timeout). A fresh one
        // gets one more try; the scripts it needs are loaded again on demand.
        Log("[Directory] Redis connection lost: " + std::string(command_->errstr));
        redisFree(command_);
        command_ = nullptr;
    }
    return {};
}

RedisDirectory::Reply RedisDirectory::Run(const Script& script, std::vector<std::string> args) {
    args.insert(args.begin(), options_.prefix);
    std::vector<std::string> call = {"EVALSHA", "", "0"};
    call.insert(call.end(), args.begin(), args.end());
    std::lock_guard lock(mutex_);
    static std::mutex shaMutex;
    static std::map<const char*, std::string> shas; // the SHA-1 of a text is the same on every Redis
    std::string sha;
    {
        std::lock_guard shaLock(shaMutex);
        sha = shas[script.text];
    }
    if (!sha.empty()) {
        call[1] = sha;
        Reply reply = Command(call);
        if (reply.Ok() || reply.Error().rfind("NOSCRIPT", 0) != 0) {
            if (!reply.Ok()) Log("[Directory] Redis script failed: " + reply.Error());
            return reply;
        }
    }
    const Reply loaded = Command({"SCRIPT", "LOAD", script.text});
    if (!loaded.Ok()) {
        Log("[Directory] Redis did not load a script: " + loaded.Error());
        return {};
    }
    {
        std::lock_guard shaLock(shaMutex);
        shas[script.text] = loaded.Text();
    }
    call[1] = loaded.Text();
    Reply reply = Command(call);
    if (!reply.Ok()) Log("[Directory] Redis script failed: " + reply.Error());
    return reply;
}

void RedisDirectory::Beat(const std::string& endpoint, int64_t nowMs) {
    const int64_t alive = nowMs + options_.timing.aliveMs;
    std::vector<std::string> args = {process_, std::to_string(alive), endpoint,
                                     std::to_string(options_.timing.aliveMs * 4)};
    {
        std::lock_guard lock(localMutex_);
        for (const auto& [socket, user] : localUserOfSocket_) {
            args.push_back(user);
            args.push_back(socket);
        }
    }
    Run(BEAT, std::move(args));
}

void RedisDirectory::Retire(int64_t nowMs) {
    std::vector<std::pair<std::string, std::string>> held;
    {
        std::lock_guard lock(localMutex_);
        held.assign(localUserOfSocket_.begin(), localUserOfSocket_.end());
    }
    for (const auto& [socket, user] : held)
        Disconnected(user, socket, nowMs);
    std::lock_guard lock(mutex_);
    Command({"ZREM", options_.prefix + "procs", process_});
    Command({"HDEL", options_.prefix + "endpoints", process_});
}

QueuePlace RedisDirectory::Join(const std::string& slotId, const QueueEntry& entry,
                                const std::string& freshRoomId) {
    const Reply r = Run(JOIN, {slotId, entry.userId, Encode(entry), freshRoomId});
    if (r.Size() != 2) return {};
    return {Reply::Text(r.At(0)), static_cast<int>(Reply::Int(r.At(1)))};
}

bool RedisDirectory::Leave(const std::string& userId, const std::string& socketId) {
    return Run(LEAVE, {userId, socketId}).Int() == 1;
}

std::optional<Table> RedisDirectory::Take(const std::string& slotId, int players,
                                          const std::string& freshRoomId, int64_t nowMs) {
    const Reply r =
        Run(TAKE, {slotId, std::to_string(players), freshRoomId, std::to_string(nowMs), process_});
    if (r.Size() < 2) return std::nullopt;
    Table t;
    t.roomId = Reply::Text(r.At(0));
    for (size_t i = 1; i < r.Size(); ++i)
        if (auto e = DecodeEntry(Reply::Text(r.At(i)))) t.players.push_back(std::move(*e));
    std::lock_guard lock(localMutex_);
    for (const QueueEntry& e : t.players)
        processOfSocket_[e.socketId] = e.process;
    return t;
}

std::map<std::string, int> RedisDirectory::Waiting() {
    const Reply r = Run(WAITING, {});
    std::map<std::string, int> counts;
    for (size_t i = 0; i + 1 < r.Size(); i += 2)
        counts[Reply::Text(r.At(i))] = static_cast<int>(Reply::Int(r.At(i + 1)));
    return counts;
}

bool RedisDirectory::Queued(const std::string& userId) {
    std::lock_guard lock(mutex_);
    return Command({"HEXISTS", options_.prefix + "qslot", userId}).Int() == 1;
}

bool RedisDirectory::Claim(const std::string& roomId, const std::vector<std::string>& userIds,
                           int64_t nowMs) {
    std::vector<std::string> args = {roomId, process_, std::to_string(nowMs)};
    args.insert(args.end(), userIds.begin(), userIds.end());
    return Run(CLAIM, std::move(args)).Int() == 1;
}

void RedisDirectory::Release(const std::string& roomId, const std::vector<std::string>& userIds) {
    std::vector<std::string> args = {roomId, process_};
    args.insert(args.end(), userIds.begin(), userIds.end());
    Run(RELEASE, std::move(args));
}

std::string RedisDirectory::RoomOfUser(const std::string& userId) {
    std::lock_guard lock(mutex_);
    return Command({"HGET", options_.prefix + "userroom", userId}).Text();
}

std::string RedisDirectory::OwnerOf(const std::string& roomId, int64_t nowMs) {
    return Run(OWNER, {roomId, process_, std::to_string(nowMs)}).Text();
}

std::string RedisDirectory::OwnerOfUsersRoom(const std::string& userId, int64_t nowMs) {
    return Run(USER_OWNER, {userId, process_, std::to_string(nowMs)}).Text();
}

bool RedisDirectory::ProcessAlive(const std::string& process, int64_t nowMs) {
    if (process == process_) return true;
    std::lock_guard lock(mutex_);
    const std::string until = Command({"ZSCORE", options_.prefix + "procs", process}).Text();
    return !until.empty() && std::stoll(until) > nowMs;
}

void RedisDirectory::Connected(const std::string& userId, const std::string& socketId, int64_t nowMs) {
    {
        std::lock_guard lock(localMutex_);
        localUserOfSocket_[socketId] = userId;
    }
    Run(CONNECT, {userId, socketId, process_, std::to_string(nowMs + options_.timing.aliveMs),
                  std::to_string(options_.timing.aliveMs * 4)});
}

void RedisDirectory::Disconnected(const std::string& userId, const std::string& socketId, int64_t nowMs) {
    {
        std::lock_guard lock(localMutex_);
        localUserOfSocket_.erase(socketId);
    }
    Run(DISCONNECT, {userId, socketId, std::to_string(nowMs)});
}

int64_t RedisDirectory::OnlineCount(int64_t nowMs) {
    return Run(COUNT, {std::to_string(nowMs)}).Int();
}

std::string RedisDirectory::ProcessOfSocket(const std::string& socketId) {
    {
        std::lock_guard lock(localMutex_);
        if (localUserOfSocket_.count(socketId)) return process_;
        if (const auto it = processOfSocket_.find(socketId); it != processOfSocket_.end()) return it->second;
    }
    std::string process;
    {
        std::lock_guard lock(mutex_);
        process = Command({"HGET", options_.prefix + "sockproc", socketId}).Text();
    }
    if (!process.empty()) {
        std::lock_guard lock(localMutex_);
        if (processOfSocket_.size() > 100000) processOfSocket_.clear();
        processOfSocket_[socketId] = process;
    }
    return process;
}

void RedisDirectory::Listen(Handler handler) {
    if (listening_.exchange(true)) return;
    handler_ = std::move(handler);
    redisContext* c = Connect();
    if (c) {
        // The subscription is in place before Listen returns: nothing sent after it is lost.
        const Reply r = Call(c, {"SUBSCRIBE", options_.prefix + "to:" + process_, options_.prefix + "all"});
        if (!r.r) {
            redisFree(c);
            c = nullptr;
        }
    }
    if (!c) {
        listening_ = false;
        throw std::runtime_error("cannot subscribe on Redis at " + options_.host + ":" +
                                 std::to_string(options_.port));
    }
    {
        std::lock_guard lock(subscriberMutex_);
        subscriber_ = c;
    }
    reader_ = std::thread([this] { ReadMessages(); });
}

void RedisDirectory::ReadMessages() {
    int backoffMs = 100;
    while (listening_) {
        redisContext* c = nullptr;
        {
            std::lock_guard lock(subscriberMutex_);
            c = subscriber_;
        }
        if (!c) {
            // Redis went away: subscribe again once it answers. Messages sent meanwhile are
            // lost; the rooms re-send their state when their players rejoin.
            std::this_thread::sleep_for(std::chrono::milliseconds(backoffMs));
            backoffMs = std::min(backoffMs * 2, 2000);
            redisContext* fresh = Connect();
            if (fresh &&
                !Call(fresh, {"SUBSCRIBE", options_.prefix + "to:" + process_, options_.prefix + "all"}).r) {
                redisFree(fresh);
                fresh = nullptr;
            }
            std::lock_guard lock(subscriberMutex_);
            if (!listening_) {
                if (fresh) redisFree(fresh);
                break;
            }
            subscriber_ = fresh;
            continue;
        }
        void* raw = nullptr;
        if (redisGetReply(c, &raw) != REDIS_OK) {
            std::lock_guard lock(subscriberMutex_);
            redisFree(subscriber_);
            subscriber_ = nullptr;
            if (listening_) Log("[Directory] Redis subscription lost; subscribing again");
            continue;
        }
        backoffMs = 100;
        Reply r;
        r.r.reset(static_cast<redisReply*>(raw));
        if (r.Size() == 3 && Reply::Text(r.At(0)) == "message") handler_(Reply::Text(r.At(2)));
    }
}

void RedisDirectory::StopListening() {
    if (!listening_.exchange(false)) return;
    {
        // Wakes the reader from its blocking read; it frees the connection itself.
        std::lock_guard lock(subscriberMutex_);
        if (subscriber_) ::shutdown(subscriber_->fd, SHUT_RDWR);
    }
    if (reader_.joinable()) reader_.join();
    std::lock_guard lock(subscriberMutex_);
    if (subscriber_) redisFree(subscriber_);
    subscriber_ = nullptr;
}

void RedisDirectory::Send(const std::string& process, const std::string& message) {
    std::lock_guard lock(mutex_);
    Command({"PUBLISH", options_.prefix + "to:" + process, message});
}

void RedisDirectory::Broadcast(const std::string& message) {
    std::lock_guard lock(mutex_);
    Command({"PUBLISH", options_.prefix + "all", message});
}

} // namespace server::directory
