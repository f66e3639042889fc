// The lines of the server's protocol: the requests that the server reads, the probes it answers, and the replies,
// notices, addresses and redirects that the program reads from its servers.
#include "net/server_lines.h"
#include <algorithm>
#include "net/address.h"
#include "net/wake.h"

#include "base/text.h"
#include "fuzz_support.h"
#include "server/addresses.h"
#include "server/request.h"
#include "support/expect.h"

namespace tulm::fuzz {

std::vector<Bytes> seeds() {
    const auto lines = {
        "REGISTER 123456789 " + std::string(64, 'a') +
            " v=0.11.4 lan=192.0.2.1:4000,[2001:db8::1]:4000 mac=00-11-22-33-44-55",
        std::string("CONNECT 123456789|||PAIRED p2p"),
        std::string("JOIN 42|||PAIRED"),
        std::string("HELP 123456789 Ann%20B ann%40example.org It%20hangs -|||HELP OK 7"),
        std::string("WAKE 123456789|||WAKE ERR offline"),
        std::string("LOOKUP 123456789|||LAN 192.0.2.1:4000, [2001:db8::1]:4000"),
        std::string("ONLINE 123456789 987654321|||ONLINE 1 0"),
        std::string("OSKA?12345678|||INCOMING 42 perms=511"),
        std::string("PERMS 7|||WAKE 00-11-22-33-44-55,66-77-88-99-AA-BB|||ERR id-taken"),
        std::string("LOOKUP 1|||[2001:db8::1]:4000|||https://mirror.example.org/a?b=c|||../other/file.exe"),
    };
    std::vector<Bytes> inputs;
    for (const std::string& line : lines) inputs.push_back(to_bytes(as_bytes(line)));
    return inputs;
}

namespace {

/// Help requests are shown in a terminal, and addresses are passed on as they are.
void check_request(const server::Request& request) {
    const auto printable = [](std::string_view text) {
        const std::u32string characters = to_utf32(text);
        return is_valid_utf8(text) && std::ranges::none_of(characters, [](char32_t c) {
                   return (c < U' ' && c != U'\n' && c != U'\t') || (c >= 0x7F && c < 0xA0);
               });
    };
    if (const auto* const help = std::get_if<server::HelpRequest>(&request)) {
        for (const std::string& text : {help->name, help->contact, help->problem, help->remark}) {
            expect(printable(text), "a help request's texts are printable");
        }
    }
    if (const auto* const registration = std::get_if<server::RegisterRequest>(&request)) {
        expect(!registration->lan_addresses.contains(' ') && !registration->mac_addresses.contains(' '),
               "address lists are single words");
    }
}

/// The base of a redirect: where the update server said that a file moved.
const WebUrl& update_server() {
    static const WebUrl url = test::must(parse_url("https://updates.example.org:8443/oskatulm/manifest.json"));
    return url;
}

}  // namespace

}  // namespace tulm::fuzz

/// The first piece is what a client sends to the server, the others what the server sends back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tulm;
    const auto parts = fuzz::pieces({data, size});
    if (const auto request = server::parse_request(as_text(parts[0]))) fuzz::check_request(*request);
    for (const char* sender : {"192.0.2.1", "::ffff:192.0.2.1", "2001:db8::1"}) {
        (void)server::answer_probe(parts[0], {boost::asio::ip::make_address(sender), 4000});
    }
    for (const ByteView part : parts) {
        const std::string_view reply = as_text(part);
        (void)read_register_reply(reply);
        (void)read_connect_reply(reply, 123456789);
        (void)read_join_reply(reply);
        (void)read_help_reply(reply);
        (void)read_wake_reply(reply);
        (void)read_lookup_reply(reply);
        (void)read_online_reply(reply, 2);
        (void)read_notice(reply);
        (void)magic_packet(reply);
        if (const auto address = parse_endpoint(reply)) {
            fuzz::expect(parse_endpoint(address->text()) == address, "an address reads back from its text");
        }
        if (const auto url = parse_url(reply)) (void)follow_location(*url, "/manifest.json");
        (void)follow_location(fuzz::update_server(), reply);
    }
    return 0;
}
