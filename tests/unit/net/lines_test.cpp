// The texts that net/ reads and writes: addresses, URLs, the server's lines and those of getmac.
#include <gmock/gmock.h>

#include "base/text.h"
#include "net/address.h"
#include "net/server_address.h"
#include "net/server_lines.h"
#include "net/wake.h"
#include "platform/system.h"
#include "support/expect.h"
#include "support/fresh_pc.h"

namespace tulm::test {
namespace {

using platform::Endpoint;
using testing::ElementsAre;
using testing::IsEmpty;
using Cases = std::initializer_list<std::pair<std::string_view, std::string_view>>;

std::string outcome(const Result<uint32_t>& result) {
    return result ? std::to_string(*result) : "error " + result.error().message();
}

std::string outcome(const Result<WebUrl>& url) {
    return url ? fmt::format("{} {} {} {}", url->scheme, url->server.host, url->server.port, url->target) : "error";
}

TEST(Address, AnEndpointIsNumericAndExact) {
    EXPECT_EQ(parse_endpoint("10.0.0.5:47800"), (Endpoint{"10.0.0.5", 47800}));
    EXPECT_EQ(parse_endpoint("[2001:db8::1]:9"), (Endpoint{"2001:db8::1", 9}));
    for (const char* text :
         {"", "none", "10.0.0.5", "10.0.0.5:", "10.0.0.5:80 ", " 10.0.0.5:80", "10.0.0.5:+80", "10.0.0.5:65536",
          "10.0.5:80", "10.0.0.256:80", "010.0.0.5:80", "pc:80", "::1:80", "[10.0.0.5]:80", "[]:80", "[:80"}) {
        EXPECT_EQ(parse_endpoint(text), std::nullopt) << text;
    }
}

TEST(Address, APeerIsNeverAtAnAddressThatNoOtherPcCanHave) {
    const Endpoint public_own{"203.0.113.7", 40000};
    const Endpoint loopback_own{"127.0.0.1", 40000};
    const std::initializer_list<std::pair<Endpoint, bool>> cases{
        {{"198.51.100.4", 5000}, true},
        {{"10.1.2.3", 5000}, true},
        {{"192.168.77.20", 65535}, true},
        {{"172.16.0.1", 1}, true},
        {{"100.64.0.1", 5000}, true},
        {{"169.254.10.10", 5000}, true},
        {{"2001:db8::1", 5000}, true},
        {{"fd00::5", 5000}, true},
        {{"::ffff:198.51.100.4", 5000}, true},
        {{"198.51.100.4", 0}, false},
        {{"0.0.0.0", 5000}, false},
        {{"0.1.2.3", 5000}, false},
        {{"127.0.0.1", 5000}, false},
        {{"127.255.0.9", 5000}, false},
        {{"224.0.0.1", 5000}, false},
        {{"239.255.255.250", 1900}, false},
        {{"240.0.0.1", 5000}, false},
        {{"255.255.255.255", 9}, false},
        {{"::", 5000}, false},
        {{"::1", 5000}, false},
        {{"::127.0.0.1", 5000}, false},
        {{"::ffff:127.0.0.1", 5000}, false},
        {{"::ffff:255.255.255.255", 5000}, false},
        {{"::ffff:0.0.0.0", 5000}, false},
        {{"ff02::1", 5000}, false},
        {{"ff05::1:3", 5000}, false},
        // NAT64, 6to4 and IPv4-translated forms are the IPv4 address inside them.
        {{"64:ff9b::198.51.100.4", 5000}, true},
        {{"64:ff9b::10.1.2.3", 5000}, true},
        {{"64:ff9b::127.0.0.1", 5000}, false},
        {{"64:ff9b::0.0.0.0", 5000}, false},
        {{"64:ff9b::224.0.0.1", 5000}, false},
        {{"64:ff9b::255.255.255.255", 5000}, false},
        {{"2002:c633:6404::1", 5000}, true},
        {{"2002:7f00:1::1", 5000}, false},
        {{"2002::1", 5000}, false},
        {{"2002:e000:1::", 5000}, false},
        {{"2002:f000:1:2::3", 5000}, false},
        {{"::ffff:0:198.51.100.4", 5000}, true},
        {{"::ffff:0:127.0.0.1", 5000}, false},
        {{"::ffff:0:0.0.0.0", 5000}, false},
        {{"::ffff:0:239.255.255.250", 5000}, false},
        {{"pc", 5000}, false},
    };
    for (const auto& [peer, possible] : cases) EXPECT_EQ(can_be_peer(peer, public_own), possible) << peer.text();
    // Where the server runs on this PC, so do the peers that it pairs with this one.
    EXPECT_TRUE(can_be_peer({"127.0.0.1", 5000}, loopback_own));
    EXPECT_TRUE(can_be_peer({"::1", 5000}, loopback_own));
    EXPECT_FALSE(can_be_peer({"127.0.0.1", 0}, loopback_own));
    // That is a gateway's own loopback, not this PC's.
    EXPECT_FALSE(can_be_peer({"64:ff9b::127.0.0.1", 5000}, loopback_own));
}

TEST(Address, ReadsUrls) {
    for (const auto& [text, expected] : Cases{{"wss://a.example/", "wss a.example 443 /"},
                                              {"WS://a.example", "ws a.example 80 /"},
                                              {"https://a.example:8443/x/y?z#w", "https a.example 8443 /x/y?z"},
                                              {"wss://[::1]?q", "wss ::1 443 /?q"},
                                              {"ws://[::1]:81/", "ws ::1 81 /"},
                                              {"", "error"},
                                              {"ftp://a.example/", "error"},
                                              {"wss:///path", "error"},
                                              {"wss://a.example:x/", "error"},
                                              {"https://a.example/\r\nCookie:x", "error"}}) {
        EXPECT_EQ(outcome(parse_url(text)), expected) << text;
    }
}

TEST(Address, FollowsLocations) {
    const WebUrl base = must(parse_url("https://a.example:8/x/y?q=/1"));
    for (const auto& [location, expected] : Cases{{"https://b.example/z", "https b.example 443 /z"},
                                                  {"//b.example/z", "https b.example 443 /z"},
                                                  {"/z?u=http://c", "https a.example 8 /z?u=http://c"},
                                                  {"z", "https a.example 8 /x/z"},
                                                  {"?r", "https a.example 8 /x/y?r"},
                                                  {"file:z", "error"}}) {
        EXPECT_EQ(outcome(follow_location(base, location)), expected) << location;
    }
}

using ServerAddress = FreshPc;

TEST_F(ServerAddress, OnlyTheBuiltInUrlHasAFallback) {
    const std::string built_in = relay_server_url();
    const auto fallback = fallback_address_for(built_in);
    ASSERT_TRUE(fallback);
    EXPECT_THAT(udp_rendezvous_servers(),
                ElementsAre(must(parse_url(built_in)).server.host + ":3478", fallback->address + ":3478"));

    platform::set_env_var("OSKATULM_SERVER", "wss://a.example:8443/path");
    EXPECT_EQ(fallback_address_for(relay_server_url()), std::nullopt);
    EXPECT_THAT(udp_rendezvous_servers(), ElementsAre("a.example:3478"));

    platform::set_env_var("OSKATULM_UDP", "b.example:1");
    EXPECT_THAT(udp_rendezvous_servers(), ElementsAre("b.example:1"));
}

/// Replies that would flood whatever shows their errors, and how much of them the errors quote.
const std::string LONG_WORD(1000, 'z');
const std::string LONG_PAIRING_REPLY = "ERR " + LONG_WORD;
const std::string LONG_PAIRING_ERROR = "server said: ERR " + std::string(MAX_QUOTED_CHARS - 4, 'z') + "…";
const std::string LONG_WAKE_REPLY = "WAKE ERR " + LONG_WORD;
const std::string LONG_WAKE_ERROR = "error " + std::string(MAX_QUOTED_CHARS, 'z') + "…";

TEST(ServerLines, PairingRepliesAreComparedWhole) {
    EXPECT_EQ(must(read_connect_reply("PAIRED", 1)), (PairingMode{.p2p_allowed = false, .decider = true}));
    EXPECT_EQ(must(read_join_reply("PAIRED p2p")), (PairingMode{.p2p_allowed = true, .decider = false}));
    EXPECT_EQ(error_text(read_join_reply("ERR busy")), "server said: ERR busy");
    for (const auto& [reply, error] :
         Cases{{"ERR busy", "too many attempts to reach this PC"},
               {"ERR offline", "PC 123 456 789 is not online (is OSKATULM running and sharing there?)"},
               {"ERR timeout", "PC 123 456 789 did not answer"},
               {"ERR blocked", "too many attempts from this network"},
               {"PAIRED ", "server said: PAIRED "},
               {"paired", "server said: paired"},
               {LONG_PAIRING_REPLY, LONG_PAIRING_ERROR}}) {
        EXPECT_EQ(error_text(read_connect_reply(reply, 123456789)), error);
    }
}

TEST(ServerLines, HelpAndWakeRepliesHaveThreeWords) {
    for (const auto& [reply, expected] : Cases{{" HELP  OK 42\n", "42"},
                                               {"HELP OK -1", "0"},
                                               {"HELP OK 42 more", "error offline"},
                                               {"HELP ERR busy", "error busy"},
                                               {"HELP ERR full", "error offline"}}) {
        EXPECT_EQ(outcome(read_help_reply(reply)), expected) << reply;
    }
    for (const auto& [reply, expected] : Cases{{"WAKE OK +3", "3"},
                                               {"WAKE OK many", "1"},
                                               {"WAKE ERR no-helper", "error no-helper"},
                                               {"WAKE ERR", "error offline"},
                                               {LONG_WAKE_REPLY, LONG_WAKE_ERROR}}) {
        EXPECT_EQ(outcome(read_wake_reply(reply)), expected) << reply;
    }
}

TEST(ServerLines, ReadsLists) {
    EXPECT_THAT(read_lookup_reply("LAN 10.0.0.5:47800, bad , 192.168.1.7:1"),
                ElementsAre(Endpoint{"10.0.0.5", 47800}, Endpoint{"192.168.1.7", 1}));
    for (const char* reply : {"LAN ", "LAN", "lan 10.0.0.5:1", "ERR blocked"}) {
        EXPECT_THAT(read_lookup_reply(reply), IsEmpty());
    }

    EXPECT_EQ(read_online_reply("ONLINE 1   x 0 ", 3), (std::vector{true, false, false}));
    EXPECT_EQ(read_online_reply("ONLINE 1 0", 3), std::nullopt);
    EXPECT_EQ(read_online_reply("ERR 1", 1), std::nullopt);
    EXPECT_EQ(read_online_reply("ERR blocked", 1), std::nullopt);
}

TEST(ServerLines, ReadsNotices) {
    EXPECT_EQ(read_notice("INCOMING +42"), ServerNotice(IncomingNotice{42, {511}}));
    EXPECT_EQ(read_notice("INCOMING 42 x perms=abc perms=7 perms=1"), ServerNotice(IncomingNotice{42, {7}}));
    EXPECT_EQ(read_notice("INCOMING 42 perms=70000"), ServerNotice(IncomingNotice{42, {511}}));
    EXPECT_EQ(read_notice("PERMS   12 "), ServerNotice(PermsNotice{{12}}));
    EXPECT_EQ(read_notice("WAKE  a, b"), ServerNotice(WakeNotice{" a, b"}));
    for (const char* text : {"INCOMING x perms=3", "INCOMING ", "INCOMING", "PERMS 70000", "PERMS -1", "OK"}) {
        EXPECT_EQ(read_notice(text), std::nullopt) << text;
    }
}

TEST(Wake, ReportsFourDistinctPhysicalAdapters) {
    std::string output = "not a line of the table\r\n";
    for (const auto& [description, address] : Cases{{"Fast Ethernet, 2nd port", "00-1a-2b-3c-4d-5e"},
                                                    {"The same again", "00-1a-2b-3c-4d-5e"},
                                                    {"HYPER-V Switch", "00-00-00-00-00-F1"},
                                                    {"TAP-Adapter", "00-00-00-00-00-F2"},
                                                    {"Disabled", "N/A"},
                                                    {"Laptap card", "00-00-00-00-00-02"},
                                                    {"Third", "00-00-00-00-00-03"},
                                                    {"Fourth", "00-00-00-00-00-04"},
                                                    {"Fifth", "00-00-00-00-00-05"}}) {
        output += fmt::format("\"VPN\",\"{}\",\"{}\",\"\\Device\\Tcpip\"\r\n", description, address);
    }
    EXPECT_EQ(parse_getmac_csv(output), "001A2B3C4D5E,000000000002,000000000003,000000000004");
}

TEST(Wake, BuildsMagicPacketsAndTheirTargets) {
    std::string expected = "ffffffffffff";
    for (int i = 0; i < 16; ++i) expected += "001a2b3c4d5e";
    EXPECT_EQ(to_hex(magic_packet(" 001a2B3C4D5E ").value()), expected);
    for (const char* text : {"", "00-1A-2B-3C-4D-5E", "001A2B3C4D", "001A2B3C4D5E6F", "001A2B3C4D5G"}) {
        EXPECT_EQ(magic_packet(text), std::nullopt) << text;
    }
    // The server keeps four of a PC's addresses, and sends them all to each helper.
    EXPECT_THAT(macs_to_wake("000000000001,bad,000000000002, 000000000003,000000000004,000000000005,000000000006"),
                ElementsAre("000000000001", "000000000002", " 000000000003", "000000000004"));
    EXPECT_THAT(wake_targets(std::vector<std::string>{"192.168.1.20"}),
                ElementsAre(Endpoint{"255.255.255.255", 9}, Endpoint{"255.255.255.255", 7},
                            Endpoint{"192.168.1.255", 9}, Endpoint{"192.168.1.255", 7}));
}

}  // namespace
}  // namespace tulm::test
