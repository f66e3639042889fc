// Requests, the registration and reaching a PC, against a server that follows the test's script.
#include "net/requests.h"

#include <gmock/gmock.h>

#include "base/build_settings.h"
#include "base/channel.h"
#include "net/reach.h"
#include "net/registration.h"
#include "net/relay_socket.h"
#include "net/scripted_server.h"
#include "platform/system.h"
#include "support/expect.h"
#include "support/fresh_pc.h"

namespace tulm::test {
namespace {

using testing::HasSubstr;
using testing::StartsWith;

class Requests : public FreshPc {
protected:
    const ScriptedServer server;
};

TEST_F(Requests, TheReplyIsTheFirstTextMessage) {
    auto help = in_background([] { return send_help_request({123456789, "  ", "é", " a b&c "}); });
    ScriptedConnection connection = server.expect("HELP 123456789 - %C3%A9 a%20b%26c -");
    connection.ping();
    connection.send_binary("HELP OK 1");
    connection.send_text("HELP OK 42");
    EXPECT_EQ(must(help.get()), 42u);
    EXPECT_EQ(connection.receive(), ScriptedConnection::DROPPED);
}

TEST_F(Requests, AServerThatSendsMoreThanItsLargestMessageHasFailed) {
    for (const size_t size : {MAX_RELAY_MESSAGE_SIZE, MAX_RELAY_MESSAGE_SIZE + 1}) {
        auto help = in_background([] { return send_help_request({123456789, "a", "b", "c"}); });
        ScriptedConnection connection = server.expect("HELP 123456789 a b c -");
        try {
            connection.send_binary(std::string(size, 'x'));
            connection.send_text("HELP OK 42");
        } catch (const std::exception&) {
            // The client that refused the message may have hung up before all of it was written.
        }
        const Result<uint32_t> helpers = help.get();
        EXPECT_EQ(helpers.has_value(), size == MAX_RELAY_MESSAGE_SIZE) << size;
    }
}

TEST_F(Requests, AsksWhoIsOnlineOnlyAboutSomebody) {
    EXPECT_EQ(query_online({}), std::vector<bool>());
    auto online = in_background([] { return query_online(std::vector<DeviceId>{7, 123456789}); });
    server.answer("ONLINE 7 123456789", "ONLINE 0 1");
    EXPECT_EQ(online.get(), (std::vector{false, true}));
}

TEST_F(Requests, SaysHowTheServerFailed) {
    auto wake = in_background([] { return send_wake_request(5); });
    server.expect("WAKE 5").close();
    EXPECT_EQ(error_text(wake.get()), "the OSKATULM server closed the connection");

    auto unpaired = in_background([] { return relay_join_request(9, 2s); });
    const ScriptedConnection silent = server.expect("JOIN 9");
    EXPECT_EQ(error_text(unpaired.get()), "the OSKATULM server did not answer");
    // This time not even the WebSocket handshake is answered.
    EXPECT_EQ(error_text(relay_connect_request(5, 50ms)), "the OSKATULM server did not answer");

    for (const std::string url : {"", "ws://127.0.0.1:1/", "https://127.0.0.1:1/", "ws://nowhere.invalid/"}) {
        platform::set_env_var("OSKATULM_SERVER", url);
        EXPECT_THAT(error_text(send_wake_request(5)),
                    StartsWith("could not reach the OSKATULM server (" + url + "): "));
    }
}

TEST_F(Requests, TheRegistrationHandsOnNoticesAndComesBackAfterEveryFailure) {
    const auto events = std::make_shared<Channel<std::string>>();
    const auto next_event = [&] { return events->receive(patiently()).value_or("nothing"); };
    std::stop_source stop;
    // Asked at every registration: the listener may come later.
    const auto lan_text = std::make_shared<Guarded<std::string>>();
    start_registration(
        {.identity = {123456789, "key"},
         .lan_text = [lan_text] { return lan_text->load(); },
         .on_online = [events](bool online) { events->send(online ? "online" : "offline"); },
         .on_default_perms = [events](PermissionBits perms) { events->send(fmt::format("perms {}", perms.value)); },
         .on_incoming = [events](IncomingNotice notice) { events->send(fmt::format("token {}", notice.token)); },
         .keep_alive_period = 20ms,
         .retry_pause = 1ms},
        stop.get_token());
    const std::string line_without_listener = fmt::format("REGISTER 123456789 key v={}", build::VERSION);
    const std::string line = line_without_listener + " lan=10.0.0.5:47800";

    ScriptedConnection refused = server.expect(line_without_listener);
    lan_text->store("10.0.0.5:47800");
    refused.send_text("ERR id-taken");
    EXPECT_EQ(next_event(), "offline");

    ScriptedConnection connection = server.answer(line, "OK");
    for (const char* notice : {"PERMS 12", "INCOMING x", "WAKE 00, 001a2b3c4d5e", "INCOMING 42"}) {
        connection.send_text(notice);
    }
    connection.wait_for_pings(3);
    connection.close();
    for (const char* event : {"online", "perms 12", "token 42", "offline"}) EXPECT_EQ(next_event(), event);

    ScriptedConnection last = server.expect(line);
    stop.request_stop();
    last.send_text("OK ");
    EXPECT_EQ(next_event(), "offline");
    EXPECT_THAT(console_output(),
                StartsWith("Internet connections unavailable: this ID belongs to another PC. Retrying...\n"
                           "Online: other PCs can now reach this one by its ID over the internet.\n"
                           "sending a wake-up packet for  001a2b3c4d5e\n"
                           "Lost the OSKATULM server ("));
    EXPECT_THAT(console_output(), HasSubstr("reconnecting...\nInternet connections unavailable: server said: OK . "));
}

class Reach : public Requests {
protected:
    const TestListener pc;
    const std::string pc_address = fmt::format("127.0.0.1:{}", pc.port());
};

TEST_F(Reach, AnAddressIsConnectedToWithoutTheServer) {
    EXPECT_TRUE(must(reach_pc(fmt::format(" localhost:{} ", pc.port()))).direct);
    EXPECT_EQ(console_output(), fmt::format("Connecting to {} on the local network ...\n", pc_address));

    EXPECT_THAT(error_text(reach_pc("127.0.0.9")), StartsWith("could not reach that PC (check the address, "));
    EXPECT_THAT(console_output(), HasSubstr("127.0.0.9:47800"));
    for (const std::string target : {"123-456-789", "", "127.0.0.1:x"}) {
        EXPECT_THAT(error_text(reach_pc(target)), StartsWith("invalid ID or address: " + target + ": "));
    }
}

TEST_F(Reach, AnIdIsTriedOnTheLocalNetworkFirst) {
    auto reached = in_background([] { return reach_pc("000 000 042"); });
    server.answer("LOOKUP 42", "LAN 127.0.0.1:1," + pc_address);
    EXPECT_TRUE(must(reached.get()).direct);
    EXPECT_EQ(console_output(), fmt::format("Connected directly to {}\n", pc_address));
}

TEST_F(Reach, TheServerPairsWhenSixteenAddressesLeadNowhere) {
    auto reached = in_background([] { return reach_pc("123456789"); });
    std::string addresses = "LAN ";
    for (int i = 0; i < 16; ++i) addresses += "127.0.0.1:1,";
    server.answer("LOOKUP 123456789", addresses + pc_address);
    server.answer("CONNECT 123456789", "PAIRED");
    EXPECT_FALSE(must(reached.get()).direct);
    EXPECT_EQ(console_output(), "Connecting to ID 123 456 789 through the internet ...\n");
}

TEST_F(Reach, TheLocalNetworkCanBeSkipped) {
    platform::set_env_var("OSKATULM_NO_DIRECT", "");
    auto reached = in_background([] { return reach_pc("123456789"); });
    server.answer("CONNECT 123456789", "ERR busy");
    EXPECT_EQ(error_text(reached.get()), "too many attempts to reach this PC");
}

}  // namespace
}  // namespace tulm::test
