// The lines of the server's protocol: the requests that the server reads, the probes it answers, and the replies and
// notices that the program reads from it.
#include "net/server_lines.h"
#include "base/text.h"
#include "fuzz_support.h"
#include "server/addresses.h"
#include "server/request.h"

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
    };
    std::vector<Bytes> inputs;
    for (const std::string& line : lines) inputs.push_back(to_bytes(as_bytes(line)));
    return inputs;
}

}  // namespace tulm::fuzz

/// The first piece is what a client sends to the server, the others what the server sends back.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tulm;
    const auto parts = fuzz::pieces({data, size});
    (void)server::parse_request(as_text(parts[0]));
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
    }
    return 0;
}
