// From a pairing to a session's stream: the bridge, the choice of the path, and the bytes at a session's end.
#include <gmock/gmock.h>

#include "base/text.h"
#include "net/bridge.h"
#include "net/direct_path.h"
#include "net/registration.h"
#include "net/rendezvous.h"
#include "net/requests.h"
#include "net/scripted_server.h"
#include "net/server_link.h"
#include "platform/system.h"
#include "server/server.h"
#include "support/expect.h"
#include "support/fresh_pc.h"

namespace tulm::test {
namespace {

using platform::TcpStream;

void write(const TcpStream& stream, std::string_view text) {
    must(stream.write_all(as_bytes(text)));
}

/// What reaches the pump's end when a stranger has connected and spoken before the session.
Task<std::string> heard_on_a_contested_bridge() {
    const Strand strand = co_await asio::this_coro::executor;
    Tcp::acceptor listener = must(listen_on_loopback(strand));
    // The kernel completes this connection in the listener's backlog before anybody accepts it, so
    // the stranger is first in line when the bridge starts to accept.
    const TcpStream stranger = must(TcpStream::connect(to_endpoint(listener.local_endpoint())));
    write(stranger, "stranger");

    Result<LoopbackBridge> bridge = co_await connect_loopback_pair(std::move(listener));
    write(bridge.value().session_end, "session!");
    // Both texts are 8 bytes long, so whichever of them reached the pump's end would fit the
    // buffer whole and show in the comparison.
    std::string heard(8, ' ');
    co_await bridge->pump_end.async_read_some(asio::buffer(heard), asio::use_awaitable);
    co_return heard;
}

TEST(Bridge, TurnsAwayWhoeverConnectsFirst) {
    EXPECT_EQ(block_on(heard_on_a_contested_bridge()), "session!");
}

// Plays the server that tells a PC its public address. Taking a probe notes its sender in
// `asker_`, and reply() sends there, so a test must take a probe before it replies.
class Rendezvous : public FreshPc {
protected:
    Rendezvous() { platform::set_env_var("OSKATULM_UDP", to_endpoint(server_.local_endpoint()).text()); }

    static auto start_query(Duration round_length) {
        // The query runs on after this function has returned, so `round_length` must be captured
        // by copy.
        return in_background([=] { return block_on(query(round_length)); });
    }

    std::string nonce_of_next_probe() {
        // The buffer is larger than a probe, so that excess bytes would show in the size: 13 is
        // the 5 of "OSKA?" and a nonce of 8.
        std::string probe(100, ' ');
        probe.resize(server_.receive_from(asio::buffer(probe), asker_));
        EXPECT_EQ(probe.size(), 13u);
        EXPECT_EQ(probe.substr(0, 5), "OSKA?");
        return probe.substr(5);
    }

    void reply(const std::string& text) { server_.send_to(asio::buffer(text), asker_); }

private:
    static Task<std::optional<platform::Endpoint>> query(Duration round_length) {
        const Strand strand = co_await asio::this_coro::executor;
        Udp::socket socket = must(open_udp_socket(strand));
        co_return co_await query_public_address(socket, NEVER, round_length);
    }

    Udp::socket server_{new_strand(), Udp::endpoint(asio::ip::address_v4::loopback(), 0)};
    Udp::endpoint asker_;
};

TEST_F(Rendezvous, OnlyAReplyWithTheNonceCounts) {
    auto address = start_query(PATIENCE);
    const std::string nonce = nonce_of_next_probe();
    reply("OSKA!" + random_text(8) + "192.0.2.6:6");
    reply("OSKA!" + nonce);
    reply("OSKA!" + nonce + "192.0.2.7:7");
    EXPECT_EQ(address.get(), (platform::Endpoint{"192.0.2.7", 7}));
}

TEST_F(Rendezvous, GivesUpAfterThreeRoundsWithOneNonce) {
    // Nobody replies, so each round of 10 ms runs out. Probes that come faster than the test takes
    // them wait in the socket's queue.
    auto address = start_query(10ms);
    const std::string nonce = nonce_of_next_probe();
    EXPECT_EQ(nonce_of_next_probe(), nonce);
    EXPECT_EQ(nonce_of_next_probe(), nonce);
    EXPECT_EQ(address.get(), std::nullopt);
}

/// The real server answers the probes, and a scripted one stands between the two PCs.
class Pairing : public FreshPc {
protected:
    // The members are built before this body runs, so the real server already has its UDP port,
    // and `server` has pointed OSKATULM_SERVER at the scripted one.
    Pairing() { platform::set_env_var("OSKATULM_UDP", fmt::format("127.0.0.1:{}", real_server->udp_port())); }

    struct Paired {
        TcpStream viewer;
        TcpStream host;
        ScriptedConnection viewer_link;
        ScriptedConnection host_link;
    };

    /// Passes on the words of a negotiation, with `decision` in place of the viewer's own.
    Paired negotiate(std::string_view decision) const {
        // Each request starts in the background before answer() waits for it, and the host's
        // starts only after the viewer has been answered, so the two connections can't be mistaken
        // for each other.
        auto viewer = in_background([] { return relay_connect_request(5); });
        ScriptedConnection viewer_link = server.answer("CONNECT 5", "PAIRED p2p");
        auto host = in_background([] { return relay_join_request(6); });
        ScriptedConnection host_link = server.answer("JOIN 6", "PAIRED p2p");

        // The text goes ahead of the viewer's announcement, so a host that took texts for part of
        // the talk would stumble over it. The two announcements are then swapped, which lets the
        // PCs find each other.
        host_link.send_text("texts are skipped");
        host_link.send_binary(viewer_link.receive());
        viewer_link.send_binary(host_link.receive());
        EXPECT_EQ(viewer_link.receive(), "P2P use");
        EXPECT_FALSE(viewer_link.last_was_text());
        host_link.send_binary(decision);
        // The host can't finish its request before it has read the decision, so its future is
        // asked only after that has been sent.
        return {must(viewer.get()).stream, must(host.get()), std::move(viewer_link), std::move(host_link)};
    }

    const std::unique_ptr<server::Server> real_server =
        must(server::Server::start({.address = "127.0.0.1", .data_file = ":memory:"}));
    const ScriptedServer server;
};

TEST_F(Pairing, TheRelayCarriesBinaryMessagesAndEndsWithACloseMessage) {
    auto joined = in_background([] { return relay_join_request(6); });
    ScriptedConnection link = server.answer("JOIN 6", "PAIRED");
    const TcpStream session = must(joined.get());
    link.send_binary("");
    link.send_text("ignored");
    link.send_binary("x");
    ByteArray<8> buffer;
    // read_some() gives 0 at the end of a stream. Exactly 1 byte shows that the empty message did
    // not end the session and that the text added nothing to it.
    EXPECT_EQ(must(session.read_some(buffer, patiently())), 1u);

    write(session, "last words");
    session.shutdown();
    // The bytes written before the shutdown must come out ahead of the close message, and the end
    // must be a close message, not a mere drop.
    EXPECT_EQ(link.receive(), "last words");
    EXPECT_EQ(link.receive(), ScriptedConnection::CLOSED);
}

TEST_F(Pairing, ASideThatIsSwitchedOffStillSaysItsWords) {
    platform::set_env_var("OSKATULM_NO_P2P", "");
    auto viewer = in_background([] { return relay_connect_request(5); });
    ScriptedConnection link = server.answer("CONNECT 5", "PAIRED p2p");
    // Even without a direct path this side announces, hears the other side out and, as the caller,
    // decides. What follows "P2P relay" belongs to the session and must reach its stream
    // untouched.
    EXPECT_EQ(link.receive(), "P2P none");
    link.send_binary("P2P 127.0.0.1:9");
    EXPECT_EQ(link.receive(), "P2P relay");
    link.send_binary("session bytes");
    // The close message ends the session's stream, which lets read_to_end() return below.
    link.close();

    const SessionStream session = must(viewer.get());
    EXPECT_EQ(session.path, SessionPath::Relay);
    EXPECT_EQ(read_to_end(session.stream), "session bytes");
}

/// The first message after a decider's negotiation that finds no link.
Task<std::string> message_after_giving_up(DirectPathLimits limits) {
    Result<ServerReply> reply = co_await relay_request("CONNECT 5", PATIENCE);
    // `true` makes this side the one that decides. The socket stays in `reply` and is used again
    // below, so the talk must leave no read behind that could swallow the session's first message.
    const std::optional<DirectLink> link = co_await try_direct_path(reply.value().socket, true, limits);
    if (link) co_return "a link";
    const Result<RelayMessage> message = co_await reply->socket.receive(patiently());
    co_return std::string(as_text(message.value().payload));
}

TEST_F(Pairing, ASilentOrUnreachablePeerLeavesTheRelayInGoodOrder) {
    for (const std::string_view announcement : {"", "P2P 127.0.0.1:9", "P2P [::1]:9", "no word"}) {
        // With an empty entry the peer sends nothing, and the wait for it is cut to 10 ms. For the
        // others the wait is long, so that the announcement itself has to move the talk on. The 50
        // ms bound the attempt to reach port 9.
        const DirectPathLimits limits{.announcement = announcement.empty() ? 10ms : PATIENCE, .quic_connect = 50ms};
        // The lambda may refer to `limits`: the future is destroyed before it, and a future of
        // std::async waits for its work to end.
        auto message = in_background([&] { return block_on(message_after_giving_up(limits)); });
        ScriptedConnection link = server.answer("CONNECT 5", "PAIRED p2p");
        EXPECT_THAT(link.receive(), testing::StartsWith("P2P 127.0.0.1:"));
        if (!announcement.empty()) link.send_binary(announcement);
        EXPECT_EQ(link.receive(), "P2P relay");
        link.send_binary("session bytes");
        EXPECT_EQ(message.get(), "session bytes");
    }
}

TEST_F(Pairing, TheSharingPcsLimitCoversTheTalkThatTheCallerDrawsOut) {
    // The caller says nothing, or announces where nobody answers, and never decides: left to their own limits, the
    // sharing PC's waits would take 17 s and 19 s and then settle on the relay.
    for (const std::string_view announcement : {"", "P2P 127.0.0.1:9"}) {
        // The 500 ms must end the request with an error. A relay session here would mean that only
        // the single waits had run out.
        auto joined = in_background([] { return relay_join_request(6, 500ms); });
        ScriptedConnection link = server.answer("JOIN 6", "PAIRED p2p");
        EXPECT_THAT(link.receive(), testing::StartsWith("P2P 127.0.0.1:"));
        if (!announcement.empty()) link.send_binary(announcement);
        EXPECT_EQ(error_text(joined.get()), "the talk about the direct path took too long") << announcement;
    }
}

/// The sharing PC's talk, given as long as it may take once paired.
Task<bool> talk_ends_with_nothing(DirectPathLimits limits, Duration whole_talk) {
    Result<ServerReply> reply = co_await relay_request("JOIN 6", PATIENCE);
    // The clock starts only now, so the time spent on connecting and pairing is not charged to the
    // talk.
    limits.deadline = Clock::now() + whole_talk;
    co_return !(co_await try_direct_path(reply.value().socket, false, limits));
}

TEST_F(Pairing, EveryWaitOfTheTalkEndsByItsDeadline) {
    // Each of these waits would outlast the test; the QUIC attempt would end within it, so that a failure ends too.
    const DirectPathLimits limits{.announcement = 1h, .quic_accept = PATIENCE * 2, .decision = 1h};
    // The rounds differ in where the peer falls silent: before its announcement, after an address
    // where nobody is, and after saying that it has none, when only the decision is left to come.
    for (const std::string_view announcement : {"", "P2P 127.0.0.1:9", "P2P none"}) {
        auto talk = in_background([&] { return block_on(talk_ends_with_nothing(limits, 300ms)); });
        ScriptedConnection link = server.answer("JOIN 6", "PAIRED p2p");
        EXPECT_THAT(link.receive(), testing::StartsWith("P2P 127.0.0.1:"));
        if (!announcement.empty()) link.send_binary(announcement);
        // get() alone would wait as long as the talk does, so the time is checked first.
        ASSERT_EQ(talk.wait_until(patiently()), std::future_status::ready) << announcement;
        EXPECT_TRUE(talk.get());
    }
}

TEST_F(Pairing, AnAddressThatCanBeNoPeersIsNeverSentTo) {
    // Datagrams to 0.0.0.0 reach this PC's own sockets, as those to loopback would.
    Udp::socket watcher(new_strand(), Udp::endpoint(asio::ip::address_v4::any(), 0));
    const uint16_t port = watcher.local_endpoint().port();
    for (const std::string& announcement : {fmt::format("P2P 0.0.0.0:{}", port), std::string("P2P 127.0.0.1:0")}) {
        const DirectPathLimits limits{.announcement = PATIENCE, .quic_connect = 50ms};
        auto message = in_background([&] { return block_on(message_after_giving_up(limits)); });
        ScriptedConnection link = server.answer("CONNECT 5", "PAIRED p2p");
        EXPECT_THAT(link.receive(), testing::StartsWith("P2P 127.0.0.1:"));
        link.send_binary(announcement);
        EXPECT_EQ(link.receive(), "P2P relay");
        link.send_binary("session bytes");
        EXPECT_EQ(message.get(), "session bytes");
    }
    // Both talks are over by now, so anything they had sent to the watcher would be waiting here.
    EXPECT_EQ(watcher.available(), 0u);
}

TEST_F(Pairing, TheHostTakesTheLinkOnlyWhenToldToUseIt) {
    // This differs from the host's word only in its capitals, so the match must be exact. The
    // viewer did find a link, yet the host's bytes have to come out at the relay.
    Paired paired = negotiate("P2P USE");
    write(paired.host, "through the relay");
    EXPECT_EQ(paired.host_link.receive(), "through the relay");
}

TEST_F(Pairing, ADirectSessionPassesTheServerByButEndsWithIt) {
    Paired paired = negotiate("P2P use");
    write(paired.host, "x");
    ByteArray<8> buffer;
    // The test passes nothing on between the two links here, so the byte can only have come by the
    // direct path.
    EXPECT_EQ(must(paired.viewer.read_some(buffer, patiently())), 1u);

    // The link to the server stays alive with pings while the session runs beside it. Closing the
    // viewer's link must then end both streams, and the host's link drops without a close message.
    paired.viewer_link.wait_for_pings(1);
    paired.viewer_link.close();
    EXPECT_EQ(read_to_end(paired.viewer), "");
    EXPECT_EQ(read_to_end(paired.host), "");
    EXPECT_EQ(paired.host_link.receive(), ScriptedConnection::DROPPED);
}

class LastBytes : public Pairing, public testing::WithParamInterface<SessionPath> {
protected:
    LastBytes() {
        // The base class has pointed the variable at the scripted server; this body runs after it,
        // so the real server takes over for these tests.
        platform::set_env_var("OSKATULM_SERVER", real_server->url());
        if (GetParam() == SessionPath::Relay) platform::set_env_var("OSKATULM_NO_P2P", "1");
    }

    /// The viewer's and the host's stream.
    static std::pair<TcpStream, TcpStream> open_session() {
        // The callbacks hold their own share of the channels, so a late call still finds them
        // after this function has returned.
        const auto tokens = std::make_shared<Channel<uint64_t>>();
        const auto online = std::make_shared<Channel<bool>>();
        std::stop_source stop;
        start_registration({.identity = {123456789, std::string(64, 'a')},
                            .on_online = [online](bool is_online) { online->send(is_online); },
                            .on_incoming = [tokens](IncomingNotice notice) { tokens->send(notice.token); }},
                           stop.get_token());
        EXPECT_EQ(online->receive(patiently()), true);
        stop.request_stop();

        // The viewer's request needs the host to join, so it runs in the background, while this
        // thread waits for the token that the notice brings and joins with it.
        auto viewer = in_background([] { return relay_connect_request(123456789); });
        const TcpStream host = must(relay_join_request(tokens->receive(patiently()).value()));
        const SessionStream session = must(viewer.get());
        EXPECT_EQ(session.path, GetParam());
        return {session.stream, host};
    }
};

TEST_P(LastBytes, MoreThanEveryBufferHoldsArrivesWhileTheReceiverKeepsTalking) {
    const auto [viewer, host] = open_session();
    const std::string file = random_text(24 * 1024 * 1024);
    const std::jthread sending([&] {
        write(host, file);
        // This ends only the host's direction. The viewer goes on sending acks, and the thread
        // reads them to their end so that they don't pile up.
        host.finish_writing();
        (void)read_to_end(host);
    });
    // Declared after `sending`, the chatter is stopped and joined first. A failed write ends it
    // sooner.
    std::jthread chatter([&](const std::stop_token& stop) {
        while (!stop.stop_requested() && viewer.write_all(as_bytes("ack"))) std::this_thread::sleep_for(1ms);
    });
    // EXPECT_EQ would print both texts on a failure, 24 MiB each.
    EXPECT_TRUE(read_to_end(viewer) == file);
}

TEST_P(LastBytes, WaitForAReaderThatStartsAfterThePathHasEnded) {
    const auto [viewer, host] = open_session();
    const std::string file = random_text(1024 * 1024);
    write(viewer, file);
    viewer.finish_writing();
    // Reaching the end here shows that the path is over before the host's side has read anything.
    // The megabyte must therefore have found room along the way and outlive the path.
    EXPECT_EQ(read_to_end(viewer), "");
    EXPECT_TRUE(read_to_end(host) == file);
}

INSTANTIATE_TEST_SUITE_P(Paths, LastBytes, testing::Values(SessionPath::Relay, SessionPath::Direct));

}  // namespace
}  // namespace tulm::test
