#include "server/server.h"

#include <cstdio>
#include <map>
#include <thread>

#include "base/utility.h"
#include "server/addresses.h"
#include "server/connection.h"
#include "server/handshakes.h"
#include "server/switchboard.h"

namespace tulm::server {
namespace {

constexpr Duration EXPIRY_INTERVAL = 250ms;
/// Accepting fails when the process is out of descriptors, and would fail again at once.
constexpr Duration ACCEPT_PAUSE = 100ms;
/// What the server asks of the system, which gives at most `net.core.somaxconn` (4,096 unless raised). While a flood's
/// connections wait there to be refused, the others' wait beside them instead of being turned away.
constexpr int LISTEN_QUEUE = 65'535;
/// Taken from the listen queue at each turn of the server's loop, where a handshake under way takes its turn once: a
/// refused connection costs only its accept and its reset, so the queue empties faster than a flood fills it.
constexpr int ACCEPTED_AT_ONCE = 256;
/// What the system may queue for a connection each way, which Linux doubles for its own bookkeeping. A connection
/// takes it from the listening socket, and so has it before its first byte, before the system would have widened its
/// window: the relay's own 128 KiB per direction still flow at full speed, and a pair that stops reading holds little.
constexpr int SOCKET_BUFFER_SIZE = 64 * 1024;
/// More than a probe, so that a longer datagram is not cut down to look like one.
constexpr size_t DATAGRAM_BUFFER_SIZE = 64;

class RunningServer final : public Server {
public:
    RunningServer(Store store, TlsContext tls, const Limits& limits)
        : limits_(limits), tls_(std::move(tls)), switchboard_(std::move(store), limits) {}

    ~RunningServer() override {
        accepting_.stop();
        io_.stop();
    }

    Result<> listen(const Options& options) {
        ErrorCode error;
        const auto address = asio::ip::make_address(options.address, error);
        if (error) return fail("\"{}\" is not an IP address", options.address);
        const tcp::endpoint wanted(address, options.port);
        acceptor_.open(wanted.protocol(), error);
        if (!error) acceptor_.set_option(tcp::acceptor::reuse_address(true), error);
        if (!error) acceptor_.set_option(tcp::socket::receive_buffer_size(SOCKET_BUFFER_SIZE), error);
        if (!error) acceptor_.set_option(tcp::socket::send_buffer_size(SOCKET_BUFFER_SIZE), error);
        if (!error) acceptor_.bind(wanted, error);
        if (!error) acceptor_.listen(LISTEN_QUEUE, error);
        if (!error) acceptor_.non_blocking(true, error);
        if (!error) endpoint_ = acceptor_.local_endpoint(error);
        if (error) return fail("could not listen on {}: {}", endpoint_text(address, options.port), error.message());

        const udp::endpoint wanted_udp(address, options.udp_port);
        probes_.open(wanted_udp.protocol(), error);
        if (!error) probes_.bind(wanted_udp, error);
        if (!error) udp_port_ = probes_.local_endpoint(error).port();
        if (error) return fail("could not listen on UDP port {}: {}", options.udp_port, error.message());
        return {};
    }

    void run() {
        spawn(accepting_, accept_clients());
        spawn(accepting_, forget_rested_handshakes());
        spawn(io_, answer_probes());
        spawn(io_, expire_waits());
        thread_ = std::jthread([this] { io_.run(); });
        accepting_thread_ = std::jthread([this] { accepting_.run(); });
    }

    [[nodiscard]] uint16_t port() const override { return endpoint_.port(); }
    [[nodiscard]] uint16_t udp_port() const override { return udp_port_; }
    [[nodiscard]] std::string url() const override {
        return fmt::format("{}://{}/", tls_ ? "wss" : "ws", endpoint_text(endpoint_.address(), port()));
    }
    [[nodiscard]] uint64_t tls_handshakes() const override { return tls_ ? handshakes_begun(tls_) : 0; }

private:
    /// Nothing that a client does throws. If something else does, ending the process beats serving on without a task.
    static void spawn(asio::io_context& io, Task<> task) {
        asio::co_spawn(io, std::move(task), [](const std::exception_ptr& thrown) {
            if (thrown) std::rethrow_exception(thrown);
        });
    }

    static Task<> sleep(Duration duration) {
        asio::steady_timer timer(co_await asio::this_coro::executor, duration);
        co_await timer.async_wait(AWAIT);
    }

    /// On a thread of its own, so that refusing a flood's connections takes no time from the others' handshakes and
    /// requests, and the listen queue empties as fast as the system lets a connection be accepted and reset.
    Task<> accept_clients() {
        while (true) {
            const auto [error] = co_await acceptor_.async_wait(tcp::acceptor::wait_read, AWAIT);
            if (error || !take_queued()) co_await sleep(ACCEPT_PAUSE);
        }
    }

    /// Takes what waits in the listen queue, up to `ACCEPTED_AT_ONCE`, and hands those that it lets in to the server's
    /// thread. False if accepting failed for another reason than an empty queue.
    bool take_queued() {
        for (int taken = 0; taken < ACCEPTED_AT_ONCE; ++taken) {
            tcp::endpoint from;
            ErrorCode error;
            tcp::socket socket = acceptor_.accept(io_, from, error);
            if (error) return error == asio::error::would_block;
            Origin origin = origin_of(from.address());
            if (tls_ && !handshakes_.allow(origin, Clock::now())) {
                refuse(socket);
            } else {
                asio::post(io_, [this, socket = std::move(socket), origin = std::move(origin)]() mutable {
                    admit(std::move(socket), origin);
                });
            }
        }
        return true;
    }

    Task<> forget_rested_handshakes() {
        while (true) {
            co_await sleep(EXPIRY_INTERVAL);
            handshakes_.forget_rested(Clock::now());
        }
    }

    void admit(tcp::socket socket, const Origin& origin) {
        auto [id, actions] = switchboard_.admit(origin, Clock::now());
        perform(std::move(actions));
        auto web_socket = make_web_socket(std::move(socket), tls_, limits_);
        const auto connection = std::make_shared<Connection>(io_.get_executor(), std::move(web_socket));
        connections_.emplace(id, connection);
        spawn(io_, read_from(connection, id));
        spawn(io_, write_to(connection));
    }

    /// With a reset, which the client takes for a refusal at once, and after which neither end keeps the connection
    /// for a minute, as both would after a close.
    static void refuse(tcp::socket& socket) {
        ErrorCode ignored;
        socket.set_option(tcp::socket::linger(true, 0), ignored);
        socket.close(ignored);
    }

    Task<> read_from(std::shared_ptr<Connection> connection, ClientId id) {
        const auto line = co_await connection->read_request();
        if (line && handle_request(id, *line)) co_await connection->relay();
        connection->drop();
        connections_.erase(id);
        perform(switchboard_.leave(id));
    }

    /// A task of its own only to keep the connection alive.
    Task<> write_to(std::shared_ptr<Connection> connection) const {
        co_await connection->deliver(limits_.closing_wait);
    }

    bool handle_request(ClientId id, std::string_view line) {
        auto actions = switchboard_.handle(id, line, Clock::now());
        if (!actions) {
            complain(actions.error());
            return false;
        }
        perform(std::move(*actions));
        return true;
    }

    static void complain(const Error& error) {
        // Not `fmt::print`, which throws when the log's disk is as full as the data file's.
        std::fputs(fmt::format("could not use the data file: {}\n", error).c_str(), stderr);
    }

    Task<> answer_probes() {
        ByteArray<DATAGRAM_BUFFER_SIZE> buffer;
        while (true) {
            udp::endpoint from;
            const auto [error, size] = co_await probes_.async_receive_from(asio::buffer(buffer), from, AWAIT);
            const auto answer = answer_probe(ByteView(buffer).first(size), from);
            if (!error && answer && switchboard_.answers_probe(network_of(from.address()), Clock::now())) {
                co_await probes_.async_send_to(asio::buffer(*answer), from, AWAIT);
            }
        }
    }

    Task<> expire_waits() {
        while (true) {
            co_await sleep(EXPIRY_INTERVAL);
            perform(switchboard_.expire(Clock::now()));
            if (const auto saved = switchboard_.save_due(Clock::now()); !saved) complain(saved.error());
        }
    }

    void perform(Actions actions) {
        const Overloaded perform_one{
            [&](Tell& tell) { connections_.at(tell.client)->tell(std::move(tell.line)); },
            [&](Pair pair) {
                connections_.at(pair.viewer)->relay_to(connections_.at(pair.host));
                connections_.at(pair.host)->relay_to(connections_.at(pair.viewer));
            },
            [&](Dismiss dismiss) { connections_.at(dismiss.client)->dismiss(); },
            [&](Drop drop) { connections_.at(drop.client)->drop(); },
        };
        for (Action& action : actions) std::visit(perform_one, action);
    }

    Limits limits_;
    TlsContext tls_;
    Switchboard switchboard_;
    asio::io_context io_{1};
    /// What `accept_clients` uses, and nothing else.
    asio::io_context accepting_{1};
    tcp::acceptor acceptor_{accepting_};
    HandshakeRate handshakes_ = handshake_rate(limits_);
    udp::socket probes_{io_};
    tcp::endpoint endpoint_;
    uint16_t udp_port_ = 0;
    std::map<ClientId, std::shared_ptr<Connection>> connections_;
    // Last, so that they are joined before anything that they use is destroyed.
    std::jthread thread_;
    std::jthread accepting_thread_;
};

}  // namespace

Result<std::unique_ptr<Server>> Server::start(const Options& options, const Limits& limits) {
    TlsContext tls;
    if (options.certificate) tls = TRY(load_certificate(*options.certificate));
    auto store = TRY(context(Store::open(options.data_file), "could not open " + options.data_file));
    auto server = std::make_unique<RunningServer>(std::move(store), std::move(tls), limits);
    TRY(server->listen(options));
    server->run();
    return server;
}

}  // namespace tulm::server
