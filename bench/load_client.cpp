#include "load_client.h"

// Boost 1.74's awaitable.hpp uses std::exchange without including <utility> itself.
#include <utility>

#include <boost/asio.hpp>
#include <boost/beast.hpp>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

namespace load {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

namespace {

// Counts the players down and wakes the waiting thread when the last one is done.
struct Finish {
    std::mutex mutex;
    std::condition_variable allDone;
    int remaining = 0;
    Clock::time_point lastAt;

    void One() {
        std::lock_guard lock(mutex);
        lastAt = Clock::now();
        if (--remaining == 0) allDone.notify_all();
    }
};

double ThreadCpuSeconds() {
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// The server's sockets leave Nagle's algorithm on, so a second small frame to a client waits
// for the ACK of the first, and a client that has nothing to answer delays that ACK by up to
// 40 ms. Acknowledging at once (Linux forgets this after a while, hence after every read)
// keeps those waits out of the figures.
void QuickAck(tcp::socket& socket) {
    const int one = 1;
    ::setsockopt(socket.native_handle(), IPPROTO_TCP, TCP_QUICKACK, &one, sizeof one);
}

// One player's connection from the upgrade to the end of its match: read a frame, let the
// bot answer, write the answers, and hang up once the bot is done. Every failure ends here.
asio::awaitable<void> Play(Account account, const Table& table, const ClientOptions& options, BotStats& stats,
                           Finish& finish) {
    LoadBot bot(account.userId, table, stats);
    bot.OnStart(Clock::now());
    websocket::stream<beast::tcp_stream> ws(co_await asio::this_coro::executor);
    beast::error_code ec;
    auto token = asio::redirect_error(asio::use_awaitable, ec);
    auto fail = [&](const char* what) {
        bot.Fail(std::string(what) + ": " + ec.message());
        finish.One();
    };

    const tcp::endpoint server(asio::ip::make_address(options.host), options.port);
    co_await beast::get_lowest_layer(ws).async_connect(server, token);
    if (ec) co_return fail("connect");
    // As the app's socket: a small frame goes out at once instead of waiting for an ACK.
    beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true), ec);
    ws.set_option(websocket::stream_base::timeout::suggested(beast::role_type::client));
    ws.set_option(
        websocket::stream_base::decorator([bearer = "Bearer " + account.token](websocket::request_type& req) {
            req.set(http::field::authorization, bearer);
        }));
    co_await ws.async_handshake(options.host + ":" + std::to_string(options.port), options.path, token);
    if (ec) co_return fail("handshake");
    ws.text(true);

    beast::flat_buffer in;
    std::vector<std::string> replies;
    while (!bot.Done()) {
        co_await ws.async_read(in, token);
        if (ec) co_return fail("read");
        if (options.quickAck) QuickAck(beast::get_lowest_layer(ws).socket());
        const auto data = in.cdata();
        bot.OnFrame(std::string_view(static_cast<const char*>(data.data()), data.size()), Clock::now(),
                    replies);
        in.consume(in.size());
        for (const std::string& frame : replies) {
            co_await ws.async_write(asio::buffer(frame), token);
            if (ec) co_return fail("write");
            ++stats.framesOut;
            stats.bytesOut += frame.size();
        }
        replies.clear();
    }
    finish.One();
    // Frames still under way are read and dropped by the close handshake.
    co_await ws.async_close(websocket::close_code::normal, token);
}

} // namespace

ClientRun RunPlayers(const std::vector<Account>& accounts, const Table& table, const ClientOptions& options) {
    const int threads = std::max(1, options.threads);
    ClientRun run;
    Finish finish;
    finish.remaining = static_cast<int>(accounts.size());
    // Declared before the contexts: a player cut off by the time limit still counts into them.
    std::vector<BotStats> stats(static_cast<size_t>(threads));
    std::vector<double> cpu(static_cast<size_t>(threads), 0.0);
    std::vector<std::unique_ptr<asio::io_context>> contexts;
    for (int t = 0; t < threads; ++t)
        contexts.push_back(std::make_unique<asio::io_context>(1));
    // Each context keeps running until it is told to stop, so a thread never ends early.
    std::vector<asio::executor_work_guard<asio::io_context::executor_type>> work;
    for (auto& c : contexts)
        work.push_back(asio::make_work_guard(*c));

    const auto startedAt = Clock::now();
    for (size_t i = 0; i < accounts.size(); ++i) {
        const size_t t = i % contexts.size();
        asio::co_spawn(*contexts[t], Play(accounts[i], table, options, stats[t], finish), asio::detached);
    }
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t)
        pool.emplace_back([&, t] {
            contexts[static_cast<size_t>(t)]->run();
            cpu[static_cast<size_t>(t)] = ThreadCpuSeconds();
        });
    {
        std::unique_lock lock(finish.mutex);
        finish.allDone.wait_for(lock, options.timeout, [&] { return finish.remaining == 0; });
        run.unfinished = finish.remaining;
        run.wallSeconds =
            std::chrono::duration<double>((finish.remaining == 0 ? finish.lastAt : Clock::now()) - startedAt)
                .count();
    }
    // The close handshakes finish on their own; a context with players left is stopped.
    work.clear();
    if (run.unfinished > 0)
        for (auto& c : contexts)
            c->stop();
    for (std::thread& t : pool)
        t.join();
    contexts.clear();
    for (int t = 0; t < threads; ++t) {
        run.stats.Merge(stats[static_cast<size_t>(t)]);
        run.cpuSeconds += cpu[static_cast<size_t>(t)];
    }
    if (run.unfinished > 0) run.stats.errors["players still playing at the time limit"] += run.unfinished;
    return run;
}

} // namespace load
