/*
 * Runs the simulator's network side on one thread with Asio coroutines. start() binds the port and
 * launches accept_loop, which spawns a serve coroutine per connection. serve reads the HTTP
 * request, answers it plainly or upgrades it to a WebSocket, then plays the room's frames by a
 * timer while read_until_closed watches for the viewer leaving. Rooms are kept under a mutex
 * because they may be added while the serving thread looks them up. stop() hands the shutdown to
 * the serving thread and waits for it.
 */
#include "live_sim_server.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>

#include "messages.h"

namespace krv::livesim {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Ws = websocket::stream<beast::tcp_stream>;

namespace {

int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::chrono::steady_clock::duration seconds(double s) {
    return std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(s));
}

asio::awaitable<void> send_plain_response(beast::tcp_stream& stream, const http::request<http::string_body>& req) {
    // Anything else gets a 404, including a room address requested without a WebSocket upgrade.
    bool root = req.target() == "/" && (req.method() == http::verb::get || req.method() == http::verb::head);
    http::response<http::string_body> res{root ? http::status::ok : http::status::not_found, req.version()};
    res.set(http::field::content_type, "text/html; charset=utf-8");
    res.keep_alive(false);
    if (req.method() != http::verb::head)
        res.body() =
            root ? "<!doctype html><title>krv-live-sim</title><p>live rooms at /rooms/{name}</p>\n" : "not found\n";
    res.prepare_payload();
    beast::error_code ec;
    co_await http::async_write(stream, res, asio::redirect_error(asio::use_awaitable, ec));
    // Closing just the sending side lets the viewer read the full answer before the end of the
    // stream.
    stream.socket().shutdown(tcp::socket::shutdown_send, ec);
}

// Keeps control frames flowing and notices when the viewer leaves.
asio::awaitable<void> read_until_closed(std::shared_ptr<Ws> ws, std::shared_ptr<bool> gone,
                                        std::shared_ptr<asio::steady_timer> timer) {
    // Holding shared pointers keeps the socket, flag and timer alive whichever of this coroutine
    // and serve finishes first.
    beast::flat_buffer buffer;
    beast::error_code ec;
    while (!ec) {
        // What the viewer sends is thrown away. Without this the buffer would grow with each
        // message.
        buffer.clear();
        co_await ws->async_read(buffer, asio::redirect_error(asio::use_awaitable, ec));
    }
    *gone = true;
    // Wakes serve from its wait for the next frame, which may be far off. It then finds the flag
    // set.
    timer->cancel();
}

}  // namespace

// Leaves name untouched when it returns false. "/rooms/a%41?x=1" gives "aA".
bool room_name_from_target(std::string_view target, std::string& name) {
    constexpr std::string_view PREFIX = "/rooms/";
    if (target.substr(0, PREFIX.size()) != PREFIX) return false;
    std::string_view encoded = target.substr(PREFIX.size());
    encoded = encoded.substr(0, encoded.find('?'));
    std::string out;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        char c = encoded[i];
        // Tests the raw character, so an extra path segment is refused while an encoded %2F is
        // decoded like other bytes.
        if (c == '/') return false;
        if (c == '%') {
            // Both digits must be there: in "%4" i + 2 is 2, equal to the size, so it is refused.
            if (i + 2 >= encoded.size()) return false;
            int hi = hex_value(encoded[i + 1]), lo = hex_value(encoded[i + 2]);
            if (hi < 0 || lo < 0) return false;
            // For "%41" this is 4 * 16 + 1 = 65, the letter A.
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
        } else {
            out += c;
        }
    }
    if (out.empty()) return false;
    name = std::move(out);
    return true;
}

struct LiveSimServer::Impl {
    explicit Impl(LiveSimServer& o) : owner(o) {}
    asio::awaitable<void> accept_loop();
    asio::awaitable<void> serve(tcp::socket socket);

    LiveSimServer& owner;
    asio::io_context ioc{1};
    tcp::acceptor acceptor{ioc};
    // Weak pointers, so this list does not keep a finished connection alive.
    std::vector<std::weak_ptr<Ws>> open;  // touched on the serving thread only
    bool stopped = false;                 // guarded by stop_mutex
    std::mutex stop_mutex;
};

asio::awaitable<void> LiveSimServer::Impl::accept_loop() {
    for (;;) {
        tcp::socket socket = co_await acceptor.async_accept(asio::use_awaitable);
        // Receives what serve throws, such as a failed or timed-out request read. One broken
        // connection is logged and the others go on.
        asio::co_spawn(ioc, serve(std::move(socket)), [this](std::exception_ptr e) {
            if (!e) return;
            try {
                std::rethrow_exception(e);
            } catch (const std::exception& ex) {
                owner._log(std::string("connection failed: ") + ex.what());
            }
        });
    }
}

asio::awaitable<void> LiveSimServer::Impl::serve(tcp::socket socket) {
    beast::tcp_stream stream(std::move(socket));
    beast::flat_buffer buffer;
    http::request<http::string_body> req;
    stream.expires_after(std::chrono::seconds(10));
    co_await http::async_read(stream, buffer, req, asio::use_awaitable);
    std::string name;
    if (!websocket::is_upgrade(req) ||
        !room_name_from_target(std::string_view(req.target().data(), req.target().size()), name)) {
        co_await send_plain_response(stream, req);
        co_return;
    }
    // The ten seconds cover the request alone. The WebSocket stream brings its own timeouts, and
    // the two must not run together.
    stream.expires_never();
    auto ws = std::make_shared<Ws>(std::move(stream));
    ws->set_option(websocket::stream_base::timeout::suggested(beast::role_type::server));
    co_await ws->async_accept(req, asio::use_awaitable);
    open.push_back(ws);
    // Entries of ended connections are removed when a new one arrives, which keeps the list from
    // growing without end.
    std::erase_if(open, [](const auto& w) { return w.expired(); });
    owner._log("room '" + name + "': viewer connected");

    auto source = owner._source_for(name);
    auto gone = std::make_shared<bool>(false);
    auto timer = std::make_shared<asio::steady_timer>(ioc);
    asio::co_spawn(ioc, read_until_closed(ws, gone, timer), asio::detached);
    auto started = std::chrono::steady_clock::now();
    beast::error_code ec;
    while (auto frame = source->next()) {
        // Deadlines count from the start, not from the previous frame, so delays do not add up. If
        // a frame due at 0.2 s finishes sending at 0.6 s, one due at 0.5 s follows at once.
        timer->expires_at(started + seconds(frame->at));
        co_await timer->async_wait(asio::redirect_error(asio::use_awaitable, ec));
        // Checked after the wait whether the timer ran out or was cancelled, so the error code of
        // the wait is not needed.
        if (*gone) {
            owner._log("room '" + name + "': viewer left");
            co_return;
        }
        if (frame->action == TimedFrame::Action::drop) {
            // Closes the TCP socket beneath the WebSocket, so no close frame is sent. The pending
            // read fails too, which ends read_until_closed.
            beast::get_lowest_layer(*ws).socket().close(ec);
            owner._log("room '" + name + "': connection cut");
            co_return;
        }
        ws->text(true);
        co_await ws->async_write(asio::buffer(frame->text), asio::redirect_error(asio::use_awaitable, ec));
        if (ec) co_return;
    }
    co_await ws->async_close(websocket::close_code::normal, asio::redirect_error(asio::use_awaitable, ec));
    owner._log("room '" + name + "': ended");
}

LiveSimServer::LiveSimServer(const krv::Log& log)
    : _out(log.area("krv-live-sim")), _impl(std::make_unique<Impl>(*this)) {}

// Destroying a thread that is still joinable terminates the program, so it has to be joined here.
LiveSimServer::~LiveSimServer() {
    stop();
}

void LiveSimServer::_log(const std::string& line) {
    _out.line(line);
}

void LiveSimServer::add_room(const std::string& name, RoomFactory make) {
    std::lock_guard lock(_rooms_mutex);
    // Adding a name again replaces the room for later viewers. Connections already playing keep
    // the source they have.
    _rooms[name] = std::move(make);
}

void LiveSimServer::add_scenario_room(const std::string& name, std::vector<TimedFrame> frames) {
    // The stored list is copied for each connection, so one viewer's progress does not use up
    // another's frames.
    add_room(name, [frames = std::move(frames)] { return std::make_unique<ListFrameSource>(frames); });
}

void LiveSimServer::add_generated_room(const std::string& name, GeneratorOptions options) {
    add_room(name, [options] { return std::make_unique<TrafficGenerator>(options); });
}

void LiveSimServer::add_offline_user(const std::string& name, double delay_s) {
    std::vector<TimedFrame> frames{
        {delay_s, TimedFrame::Action::send, error_message("live_not_found", "@" + name + " is not live now")}};
    add_scenario_room(name, std::move(frames));
}

std::unique_ptr<FrameSource> LiveSimServer::_source_for(const std::string& name) {
    {
        std::lock_guard lock(_rooms_mutex);
        auto it = _rooms.find(name);
        // The factory runs with the rooms mutex held, so it must not call add_room.
        if (it != _rooms.end()) return it->second();
    }
    std::vector<TimedFrame> frames{
        {0.2, TimedFrame::Action::send, error_message("user_not_found", "@" + name + " does not exist")}};
    return std::make_unique<ListFrameSource>(std::move(frames));
}

std::uint16_t LiveSimServer::start(std::uint16_t port) {
    auto& acceptor = _impl->acceptor;
    tcp::endpoint endpoint(asio::ip::make_address("127.0.0.1"), port);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen();
    // Read back from the socket, because with port 0 the system picks the number.
    _port = acceptor.local_endpoint().port();

    // Spawned before run() starts, since an io_context with no work returns from run() at once.
    asio::co_spawn(_impl->ioc, _impl->accept_loop(), asio::detached);
    _thread = std::thread([this] { _impl->ioc.run(); });
    return _port;
}

void LiveSimServer::stop() {
    {
        std::lock_guard lock(_impl->stop_mutex);
        // A second caller returns here without waiting for the first one's join.
        if (_impl->stopped) return;
        _impl->stopped = true;
    }
    if (!_thread.joinable()) return;
    // The acceptor and the list of open sockets belong to the serving thread, so they are closed
    // there and not from the caller's thread.
    asio::post(_impl->ioc, [impl = _impl.get()] {
        beast::error_code ec;
        impl->acceptor.close(ec);
        for (auto& weak : impl->open)
            if (auto ws = weak.lock()) beast::get_lowest_layer(*ws).socket().close(ec);
        impl->ioc.stop();
    });
    // Must not be reached on the serving thread itself, for instance from a room factory, as a
    // thread cannot join itself.
    _thread.join();
}

}  // namespace krv::livesim
