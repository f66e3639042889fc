#include "server/request.h"

#include <gmock/gmock.h>

namespace tulm::server {
namespace {

const std::string KEY(64, 'a');

template <typename Kind>
Kind parsed(const std::string& line) {
    return std::get<Kind>(parse_request(line).value());
}

TEST(Request, RegistrationKeepsWellFormedAddressesOnly) {
    const auto request = parsed<RegisterRequest>(
        "REGISTER 123456789 " + KEY + " v=0.11.4 future lan=10.0.0.5:47800,evil.example:80,,[fd00::1]:47800" +
        " mac=001A2B3C4D5E,00-1A-2B-3C-4D-5E,001A2B,000000000002,000000000003,000000000004,000000000005");
    EXPECT_EQ(request.id, 123456789U);
    EXPECT_EQ(request.key_hash, sha256({Bytes(32, 0xAA)}));
    EXPECT_EQ(request.lan_addresses, "10.0.0.5:47800,[fd00::1]:47800");
    EXPECT_EQ(request.mac_addresses, "001A2B3C4D5E,000000000002,000000000003,000000000004");
}

TEST(Request, HelpTextsAreDecodedAndMadeSafeToPrint) {
    const auto request = parsed<HelpRequest>("HELP 123456789 Zo%C3%AB%FF 100%25%zz%4% a%0Ab%1B%5B2J%00%C2%9B -");
    EXPECT_EQ(request.name, "Zo\u00EB\uFFFD");
    EXPECT_EQ(request.contact, "100%%zz%4%");
    EXPECT_EQ(request.problem, "a\nb[2J");
    EXPECT_EQ(request.remark, "-");
}

TEST(Request, MalformedLinesAreRefused) {
    const std::vector<std::string> lines{
        "",
        "CONNECT",
        "connect 123456789",
        "CONNECT -1",
        "CONNECT 123456789 more",
        "JOIN 18446744073709551616",
        "ONLINE 123456789 x",
        "HELP 123456789 a b c",
        "REGISTER 123456789",
        "REGISTER 99999999 " + KEY,
        "REGISTER 1000000000 " + KEY,
        "REGISTER 123456789 " + KEY.substr(2),
        "REGISTER 123456789 " + std::string(64, 'x'),
        "PERMS 1",
    };
    for (const std::string& line : lines) EXPECT_FALSE(parse_request(line)) << line;
}

}  // namespace
}  // namespace tulm::server
