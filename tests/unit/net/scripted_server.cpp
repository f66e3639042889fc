/*
 * Plays the server's end of WebSocket connections on the thread of the test. The listener hands an
 * accepted descriptor to a connection, which goes through the handshake and keeps everything a
 * read needs in its State. Receiving and waiting for pings run that State's io_context only until
 * they have what they asked for, and throw once patience runs out. A read may stay open from one
 * such call to the next, and State has no lock, so one thread at a time may drive a connection.
 */
#include "net/scripted_server.h"

#include <utility>

#include <poll.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "platform/system.h"
#include "support/expect.h"

namespace tulm::test {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;

TestListener::TestListener() : socket_(must(fakes::own_descriptor(socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)))) {
    asio::ip::tcp::endpoint address(asio::ip::address_v4::loopback(), 0);
    auto size = static_cast<socklen_t>(address.size());
    must(fakes::check(bind(socket_.get(), address.data(), size)));
    must(fakes::check(listen(socket_.get(), SOMAXCONN)));
    // The socket was bound to port 0, for which the kernel picks a free port; this call writes
    // that port back into `address`.
    must(fakes::check(getsockname(socket_.get(), address.data(), &size)));
    port_ = address.port();
}

int TestListener::accept() const {
    pollfd waiting{.fd = socket_.get(), .events = POLLIN};
    // accept4() on this blocking socket would wait without end, so poll() bounds the wait. A
    // timeout (0) and an error (-1) both throw.
    if (poll(&waiting, 1, static_cast<int>(to_milliseconds(PATIENCE))) != 1) throw std::runtime_error("nobody came");
    return accept4(socket_.get(), nullptr, nullptr, SOCK_CLOEXEC);
}

struct ScriptedConnection::State {
    asio::io_context context;
    websocket::stream<asio::ip::tcp::socket, false> stream{context};
    int pings = 0;

    beast::flat_buffer message;
    bool reading = false;
    boost::system::error_code read_error;

    /// Reads until a message is whole or `enough` holds.
    void read_until(auto enough) {
        // A wait that ended because `enough` held has left its read pending, and this call goes on
        // with that one. Beast allows a single read at a time, and clearing the message would
        // disturb the buffer it fills.
        if (!std::exchange(reading, true)) {
            message.clear();
            stream.async_read(message, [this](const boost::system::error_code& error, size_t) {
                read_error = error;
                reading = false;
            });
        }
        // A context that ran out of work stays stopped, and without this would return 0 at once,
        // which the loop takes for silence.
        context.restart();
        for (const Instant deadline = patiently(); reading && !enough();) {
            if (context.run_one_until(deadline) == 0) throw std::runtime_error("the client said nothing");
        }
    }

    void send(std::string_view payload, bool as_text) {
        stream.text(as_text);
        stream.write(asio::buffer(payload));
    }
};

ScriptedConnection::ScriptedConnection(int descriptor) : state_(std::make_unique<State>()) {
    state_->stream.next_layer().assign(asio::ip::tcp::v4(), descriptor);
    state_->stream.accept();
    // Beast calls this from within a read, so pings are counted only while one runs. It captures
    // the State, which keeps its address when the connection is moved.
    state_->stream.control_callback([state = state_.get()](websocket::frame_type type, beast::string_view) {
        if (type == websocket::frame_type::ping) ++state->pings;
    });
}

ScriptedConnection::ScriptedConnection(ScriptedConnection&&) noexcept = default;

ScriptedConnection::~ScriptedConnection() = default;

std::string ScriptedConnection::receive() {
    state_->read_until([] { return false; });
    // Beast reports `closed` after a close message; any other error, such as a plain end of the
    // TCP stream, counts as dropped.
    if (state_->read_error) return std::string(state_->read_error == websocket::error::closed ? CLOSED : DROPPED);
    return beast::buffers_to_string(state_->message.data());
}

bool ScriptedConnection::last_was_text() const {
    return state_->stream.got_text();
}

void ScriptedConnection::wait_for_pings(int count) {
    // The count runs from the start of the connection. A whole message ends the wait too, and the
    // expectation then fails if pings are still lacking.
    state_->read_until([&] { return state_->pings >= count; });
    EXPECT_GE(state_->pings, count);
}

void ScriptedConnection::send_text(std::string_view text) {
    state_->send(text, true);
}

void ScriptedConnection::send_binary(std::string_view bytes) {
    state_->send(bytes, false);
}

void ScriptedConnection::ping() {
    state_->stream.ping({});
}

void ScriptedConnection::close() {
    // A read left pending by wait_for_pings() may run beside the close. The wait for the peer's
    // answer is bounded, and its outcome is ignored.
    state_->stream.async_close(websocket::close_code::none, [](const boost::system::error_code&) {});
    state_->context.restart();
    state_->context.run_until(patiently());
}

ScriptedServer::ScriptedServer() {
    platform::set_env_var("OSKATULM_SERVER", fmt::format("ws://localhost:{}/", listener_.port()));
}

ScriptedConnection ScriptedServer::expect(std::string_view line) const {
    // This blocks until a client has connected and spoken, so the client must already be running
    // on another thread.
    ScriptedConnection connection(listener_.accept());
    EXPECT_EQ(connection.receive(), line);
    EXPECT_TRUE(connection.last_was_text());
    return connection;
}

ScriptedConnection ScriptedServer::answer(std::string_view line, std::string_view reply) const {
    ScriptedConnection connection = expect(line);
    connection.send_text(reply);
    return connection;
}

std::string read_to_end(const platform::TcpStream& stream) {
    std::string text;
    Bytes buffer(64 * 1024);
    while (const size_t size = must(stream.read_some(buffer, patiently())))
        text += as_text(ByteView(buffer).first(size));
    return text;
}

}  // namespace tulm::test
