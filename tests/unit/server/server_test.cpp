#include "server/server.h"

#include <sys/socket.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <fstream>
#include <functional>
#include <future>
#include <set>
#include <sstream>
#include <thread>
#include <utility>

#include <gtest/gtest.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/websocket/ssl.hpp>
#include <boost/beast/websocket/stream.hpp>

#include "base/text.h"
#include "base/utility.h"
#include "server/request.h"
#include "server/web_socket.h"
#include "support/allocations.h"
#include "support/connections.h"
#include "support/expect.h"
#include "support/fresh_pc.h"

namespace tulm::server {
namespace {

namespace websocket = boost::beast::websocket;
using test::random_text;

const std::string REGISTER = "REGISTER 123456789 " + std::string(64, 'a');
const std::string ENDED = "(ended)";

/// The next message on a WebSocket of any kind, or `ENDED`.
template <typename Stream>
std::string next_message(Stream& stream) {
    std::string message;
    auto buffer = asio::dynamic_buffer(message);
    ErrorCode error;
    stream.read(buffer, error);
    return error ? ENDED : message;
}

/// A blocking client that, unlike the real one, does whatever a test tells it to.
class Client {
public:
    explicit Client(const Server& server) { socket().connect({asio::ip::address_v4::loopback(), server.port()}); }

    Client(const Server& server, const std::string& line) : Client(server) {
        ErrorCode error;
        stream_.handshake("localhost", "/", error);
        if (!error) send(line, true);
    }

    bool send(const std::string& message, bool as_text = false) {
        ErrorCode error;
        stream_.text(as_text);
        stream_.write(asio::buffer(message), error);
        return !error;
    }

    std::string receive() { return next_message(stream_); }

    /// Reads bytes, and so answers no ping, until the server ends the connection.
    void await_end() {
        std::string ignored;
        ErrorCode error;
        asio::read(socket(), asio::dynamic_buffer(ignored), error);
    }

    void close() { stream_.close(websocket::close_code::none); }
    tcp::socket& socket() { return stream_.next_layer(); }

private:
    asio::io_context io_;
    websocket::stream<tcp::socket, false> stream_{io_};
};

/// No wait ends unless a test shortens it, however slow the machine is.
constexpr Limits PATIENT{.request_wait = 1h, .join_wait = 1h, .silence = 1h, .closing_wait = 1h};

std::unique_ptr<Server> start(const Limits& limits = PATIENT, const std::string& data_file = ":memory:") {
    return Server::start({.address = "127.0.0.1", .data_file = data_file}, limits).value();
}

struct Session {
    explicit Session(const Server& server) : registration(server, REGISTER) {
        EXPECT_EQ(registration.receive(), "OK");
        viewer.emplace(server, "CONNECT 123456789");
        host.emplace(server, replace_all(registration.receive(), "INCOMING", "JOIN"));
        EXPECT_EQ(viewer->receive(), "PAIRED p2p");
        EXPECT_EQ(host->receive(), "PAIRED p2p");
    }

    Client registration;
    std::optional<Client> viewer;
    std::optional<Client> host;
};

TEST(Server, RelaysBinaryMessagesUnchangedUntilOneSideCloses) {
    const auto server = start();
    Session session(*server);
    const std::vector<std::string> messages{"P2P none", "", random_text(262'144), "x", random_text(MAX_MESSAGE_SIZE)};
    const std::jthread viewer([&] {
        EXPECT_EQ(session.viewer->receive(), "from the host");
        session.viewer->send("INCOMING 1", true);
        for (const std::string& message : messages) session.viewer->send(message);
        session.viewer->close();
    });

    session.host->send("from the host");
    for (const std::string& message : messages) {
        EXPECT_TRUE(session.host->receive() == message) << message.size();
        session.host->send("sent to a viewer that may be gone");
    }
    EXPECT_EQ(session.host->receive(), ENDED);
}

TEST(Server, ASlowReaderHoldsBackItsSenderAndNobodyElse) {
    constexpr int COUNT = 256;  // 64 MiB: far more than the system's buffers hold.
    const auto server = start();
    Session session(*server);
    const std::string message = random_text(262'144);
    std::atomic<int> sent = 0;
    const std::jthread viewer([&] {
        while (sent < COUNT && session.viewer->send(message)) ++sent;
        session.viewer.reset();
    });

    // Other clients are served until a long run of them has seen the sender get no further.
    for (int unchanged = 0; unchanged < 50;) {
        const int before = sent;
        EXPECT_EQ(Client(*server, "ONLINE 123456789").receive(), "ONLINE 1");
        unchanged = sent == before ? unchanged + 1 : 0;
    }
    EXPECT_LT(sent, COUNT);
    for (int i = 0; i < COUNT; ++i) ASSERT_TRUE(session.host->receive() == message) << i;
    EXPECT_EQ(session.host->receive(), ENDED);
}

TEST(Server, DropsClientsThatMisbehave) {
    const auto server = start();
    Session session(*server);

    Client no_web_socket(*server);
    asio::write(no_web_socket.socket(), asio::buffer(std::string("\x16\x03\x01 hello\r\n\r\n")));
    no_web_socket.await_end();
    EXPECT_EQ(Client(*server, "ONLINE 1" + std::string(MAX_LINE_SIZE, ' ')).receive(), ENDED);
    Client malformed(*server, "HELLO");
    EXPECT_EQ(malformed.receive(), "ERR malformed");
    EXPECT_EQ(malformed.receive(), ENDED);
    Client impatient(*server, "CONNECT 123456789");
    impatient.send("bytes for nobody");
    EXPECT_EQ(impatient.receive(), ENDED);

    session.viewer->send("still here");
    EXPECT_EQ(session.host->receive(), "still here");

    const std::jthread viewer([&] {
        session.viewer->send(std::string(MAX_MESSAGE_SIZE + 1, 'x'));
        EXPECT_EQ(session.viewer->receive(), ENDED);
    });
    EXPECT_EQ(session.host->receive(), ENDED);
}

TEST(Server, DropsAClientThatSendsNoRequest) {
    Limits limits = PATIENT;
    limits.request_wait = 50ms;
    const auto server = start(limits);
    Client(*server).await_end();
}

TEST(Server, FreesThePlaceOfAClientThatNeverHangsUp) {
    Limits limits = PATIENT;
    limits.connections_per_network = 1;
    limits.closing_wait = 50ms;
    const auto server = start(limits);
    Client lingering(*server, "ONLINE 1");
    EXPECT_EQ(lingering.receive(), "ONLINE 0");
    EXPECT_TRUE(test::eventually([&] { return Client(*server, "ONLINE 1").receive() == "ONLINE 0"; }));
}

TEST(Server, TakesAPcOfflineOnlyIfItAnswersNoPing) {
    Limits limits = PATIENT;
    limits.silence = 4s;
    const auto server = start(limits);
    Client quiet(*server, REGISTER);
    EXPECT_EQ(quiet.receive(), "OK");
    auto notice = std::async(std::launch::async, [&] { return quiet.receive(); });
    Client dead(*server, replace_all(REGISTER, "123456789", "987654321"));
    EXPECT_EQ(dead.receive(), "OK");

    dead.await_end();
    EXPECT_TRUE(test::eventually([&] { return Client(*server, "ONLINE 987654321").receive() == "ONLINE 0"; }));
    const Client viewer(*server, "CONNECT 123456789");
    EXPECT_TRUE(notice.get().starts_with("INCOMING "));
}

TEST(Server, AnswersTheProbesOfEachNetworkAtABoundedRate) {
    Limits limits = PATIENT;
    limits.probes_per_network = {5, 1h};
    const auto server = start(limits);
    asio::io_context io;
    const udp::endpoint target(asio::ip::make_address("127.0.0.1"), server->udp_port());
    udp::socket flood(io, udp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    udp::socket other(io, udp::endpoint(asio::ip::make_address("127.0.0.2"), 0));
    const std::string probe = "OSKA?12345678";
    for (int i = 0; i < 100; ++i) flood.send_to(asio::buffer(probe), target);
    // Probes are answered in turn, so when the other network has its answer, the flood has all that it gets.
    other.send_to(asio::buffer(probe), target);
    std::array<char, 80> buffer{};
    const size_t size = other.receive(asio::buffer(buffer));
    EXPECT_EQ(std::string_view(buffer.data(), size),
              fmt::format("OSKA!12345678127.0.0.2:{}", other.local_endpoint().port()));

    flood.non_blocking(true);
    int answers = 0;
    ErrorCode error;
    while (flood.receive(asio::buffer(buffer), 0, error) > 0 && !error) ++answers;
    EXPECT_EQ(answers, 5);
}

/// What the system queues for the server's end of its connections with the clients, both ways, as it lists them in
/// /proc/net/tcp.
size_t queued_bytes(uint16_t port, const std::set<uint16_t>& clients) {
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // the headings
    size_t total = 0;
    const auto port_of = [](const std::string& endpoint) {
        return std::stoul(endpoint.substr(endpoint.find(':') + 1), nullptr, 16);
    };
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string number, local, remote, state, queues;
        fields >> number >> local >> remote >> state >> queues;
        if (port_of(local) != port || !clients.contains(port_of(remote))) continue;
        const size_t colon = queues.find(':');
        total += std::stoul(queues.substr(0, colon), nullptr, 16) + std::stoul(queues.substr(colon + 1), nullptr, 16);
    }
    return total;
}

TEST(Server, APairThatStopsReadingHoldsLittleInTheSystem) {
    const auto server = start();
    Session session(*server);
    const std::string message = random_text(256 * 1024);
    // First at full speed each way, which is when the system would widen its buffers.
    for (auto [sender, receiver] : {std::pair{&*session.viewer, &*session.host}, {&*session.host, &*session.viewer}}) {
        const std::jthread sending([&] {
            for (int i = 0; i < 64; ++i) sender->send(message);
        });
        for (int i = 0; i < 64; ++i) ASSERT_EQ(receiver->receive().size(), message.size());
    }

    // Then both send, and neither reads.
    std::atomic<int> sent = 0;
    const auto keep_sending = [&](Client& client) {
        return std::jthread([&] {
            while (client.send(message)) ++sent;
        });
    };
    const std::jthread viewer = keep_sending(*session.viewer);
    const std::jthread host = keep_sending(*session.host);
    const std::set<uint16_t> pair{session.viewer->socket().local_endpoint().port(),
                                  session.host->socket().local_endpoint().port()};
    // Until neither a message nor a byte in the queues has moved for a while: a slow server may take longer than
    // that to pass on a whole message.
    size_t queued = 0;
    for (int unchanged = 0; unchanged < 50;) {
        const int before = sent;
        const size_t queued_before = queued;
        EXPECT_EQ(Client(*server, "ONLINE 123456789").receive(), "ONLINE 1");
        queued = queued_bytes(server->port(), pair);
        unchanged = sent == before && queued == queued_before ? unchanged + 1 : 0;
    }
    // Each way, the server's own 128 KiB lie between a full receive queue and a full send queue.
    EXPECT_LT(queued, 560 * 1024);
    EXPECT_GT(queued, 128 * 1024);
    for (Client* client : {&*session.viewer, &*session.host}) shutdown(client->socket().native_handle(), SHUT_RDWR);
}

using ServerData = test::FreshPc;

/// A self-signed certificate for "localhost", and its key.
CertificateFiles write_certificate(const Path& folder) {
    const std::unique_ptr<EVP_PKEY, FreeWith<EVP_PKEY_free>> key(EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256"));
    const std::unique_ptr<X509, FreeWith<X509_free>> certificate(X509_new());
    ASN1_INTEGER_set(X509_get_serialNumber(certificate.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(certificate.get()), 0);
    X509_gmtime_adj(X509_getm_notAfter(certificate.get()), 3600);
    X509_set_pubkey(certificate.get(), key.get());
    X509_NAME* name = X509_get_subject_name(certificate.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const uint8_t*>("localhost"), -1, -1, 0);
    X509_set_issuer_name(certificate.get(), name);
    X509_sign(certificate.get(), key.get(), EVP_sha256());

    const CertificateFiles files{path_text(folder / "chain.pem"), path_text(folder / "key.pem")};
    const std::unique_ptr<BIO, FreeWith<BIO_free>> chain(BIO_new_file(files.chain.c_str(), "w"));
    PEM_write_bio_X509(chain.get(), certificate.get());
    const std::unique_ptr<BIO, FreeWith<BIO_free>> key_file(BIO_new_file(files.key.c_str(), "w"));
    PEM_write_bio_PrivateKey(key_file.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    return files;
}

/// A client over TLS that trusts any certificate.
class TlsClient {
public:
    TlsClient(const Server& server, const std::string& line) {
        stream_.next_layer().next_layer().connect({asio::ip::address_v4::loopback(), server.port()});
        stream_.next_layer().handshake(asio::ssl::stream_base::client);
        stream_.handshake("localhost", "/");
        stream_.text(true);
        stream_.write(asio::buffer(line));
    }

    std::string receive() { return next_message(stream_); }

private:
    asio::io_context io_;
    asio::ssl::context tls_{asio::ssl::context::tlsv13_client};
    websocket::stream<asio::ssl::stream<tcp::socket>, false> stream_{io_, tls_};
};

TEST_F(ServerData, AConnectionOverTlsCostsLittleUntilItSendsSomething) {
    const auto server =
        Server::start({.address = "127.0.0.1", .data_file = ":memory:", .certificate = write_certificate(root)},
                      PATIENT)
            .value();
    EXPECT_EQ(TlsClient(*server, "ONLINE 1").receive(), "ONLINE 0");  // Whatever is made once is made now.

    // The clients run on this thread, so that what the server holds for them is what its thread holds.
    constexpr int COUNT = 200;
    const ptrdiff_t before = test::held_by_other_threads();
    std::vector<std::unique_ptr<Client>> silent;
    for (int i = 0; i < COUNT; ++i) silent.push_back(std::make_unique<Client>(*server));
    // The server has taken the connections that came before a request once it has answered that.
    EXPECT_EQ(TlsClient(*server, "ONLINE 1").receive(), "ONLINE 0");
    // All of them are held, since one network may have more than that many under way.
    EXPECT_LT((test::held_by_other_threads() - before) / COUNT, 6 * 1024);
}

TEST_F(ServerData, EndsATlsHandshakeThatTakesTooLong) {
    Limits limits = PATIENT;
    limits.handshake_wait = 100ms;
    const auto server =
        Server::start({.address = "127.0.0.1", .data_file = ":memory:", .certificate = write_certificate(root)}, limits)
            .value();
    Client stalled(*server);
    asio::write(stalled.socket(), asio::buffer(std::string("\x16\x03\x01\x02\x00", 5)));  // a ClientHello begins

    // Read past Asio, which would wait on regardless of the socket's own time limit.
    const timeval patience{.tv_sec = 20, .tv_usec = 0};
    const int socket = stalled.socket().native_handle();
    setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    std::array<char, 1> byte{};
    const ssize_t received = recv(socket, byte.data(), byte.size(), 0);
    EXPECT_TRUE(received == 0 || (received < 0 && errno == ECONNRESET)) << "the server waited on";
}

/// The first flight of a TLS client, recorded once, as a flood replays it without doing any cryptography itself.
std::string recorded_client_hello() {
    const std::unique_ptr<SSL_CTX, FreeWith<SSL_CTX_free>> context(SSL_CTX_new(TLS_client_method()));
    const std::unique_ptr<SSL, FreeWith<SSL_free>> client(SSL_new(context.get()));
    BIO* const written = BIO_new(BIO_s_mem());
    SSL_set_bio(client.get(), BIO_new(BIO_s_mem()), written);
    SSL_set_tlsext_host_name(client.get(), "localhost");
    SSL_set1_groups_list(client.get(), "P-256");  // a key that the server takes without asking for another
    SSL_connect(client.get());                    // stops where it would read the server's answer
    std::string hello(BIO_ctrl_pending(written), '\0');
    BIO_read(written, hello.data(), static_cast<int>(hello.size()));
    return hello;
}

/// Whether the server answers the greeting, sent from the address, with a handshake record of its own.
bool answers_hello(const Server& server, const std::string& hello, const std::string& from) {
    asio::io_context io;
    tcp::socket socket(io, {asio::ip::make_address(from), 0});
    socket.connect({asio::ip::address_v4::loopback(), server.port()});
    ErrorCode error;
    asio::write(socket, asio::buffer(hello), error);
    std::array<char, 1> first{};
    const size_t size = socket.read_some(asio::buffer(first), error);
    return !error && size == 1 && first[0] == '\x16';
}

TEST_F(ServerData, RefusesTheHandshakesOfANetworkBeyondItsRateBeforeAnyKeyExchange) {
    Limits limits = PATIENT;
    limits.handshakes_per_network = {4, 1h};
    const auto server =
        Server::start({.address = "127.0.0.1", .data_file = ":memory:", .certificate = write_certificate(root)}, limits)
            .value();
    // Clients that do all that a real one does take the network's rate up to its last handshake.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(TlsClient(*server, "ONLINE 1").receive(), "ONLINE 0");
    const std::string hello = recorded_client_hello();
    std::vector<bool> answered;
    for (int i = 0; i < 6; ++i) answered.push_back(answers_hello(*server, hello, "127.0.0.1"));
    EXPECT_EQ(answered, (std::vector{true, false, false, false, false, false}));
    EXPECT_ANY_THROW(TlsClient(*server, "ONLINE 1"));
    // What the TLS library began, which a refused greeting must not reach.
    EXPECT_EQ(server->tls_handshakes(), 4);

    EXPECT_TRUE(answers_hello(*server, hello, "127.0.0.2"));
    EXPECT_EQ(server->tls_handshakes(), 5);
}

TEST_F(ServerData, OutlivesARestart) {
    for (const std::string number : {"1", "2"}) {
        const auto server = start(PATIENT, root / "data.db");
        if (number == "2") {
            EXPECT_EQ(Client(*server, "REGISTER 123456789 " + std::string(64, 'b')).receive(), "ERR id-taken");
            EXPECT_EQ(Client(*server, "WAKE 123456789").receive(), "WAKE ERR no-helper");
        }
        Client pc(*server, REGISTER + " mac=001A2B3C4D5E");
        EXPECT_EQ(pc.receive(), "OK");
        EXPECT_EQ(Client(*server, "HELP 123456789 Ann - printer -").receive(), "HELP OK " + number);
    }
}

TEST(Server, SaysWhyItCannotStart) {
    const auto running = start();
    const std::pair<Options, std::string_view> cases[] = {
        {{.address = "localhost", .data_file = ":memory:"}, "\"localhost\" is not an IP address"},
        {{.address = "127.0.0.1", .port = running->port(), .data_file = ":memory:"}, "could not listen on 127.0.0.1:"},
        {{.address = "127.0.0.1", .udp_port = running->udp_port(), .data_file = ":memory:"}, "could not listen on UDP"},
        {{.address = "127.0.0.1", .data_file = "/no/such/folder/data.db"}, "could not open /no/such/folder/data.db"},
        {{.certificate = CertificateFiles{"/dev/null", "/dev/null"}}, "could not load the certificate /dev/null"},
    };
    for (const auto& [options, message] : cases) {
        const auto server = Server::start(options);
        ASSERT_FALSE(server) << message;
        EXPECT_TRUE(server.error().message().starts_with(message)) << server.error().message();
    }
}

}  // namespace
}  // namespace tulm::server
