#include "core/lan_addresses.h"

#include <gmock/gmock.h>

#include "fakes/adapters.h"

namespace tulm {
namespace {

TEST(LanAddresses, OnlyRealConnectedAdaptersCount) {
    fakes::adapters.store({
        {"Gigabit Ethernet", true, true, true, {{192, 168, 1, 20}, {169, 254, 1, 2}, {127, 0, 0, 1}, {169, 1, 2, 3}}},
        {"Hyper-V Ethernet Adapter", true, true, true, {{172, 20, 0, 1}}},
        {"TAP-Windows Adapter", true, true, true, {{10, 8, 0, 2}}},
        {"A modem", false, true, true, {{10, 0, 0, 1}}},
        {"Unplugged", true, false, true, {{10, 0, 0, 2}}},
        {"Without a gateway", true, true, false, {{10, 0, 0, 3}}},
        {"Wireless", true, true, true, {{10, 0, 0, 4}}},
    });
    EXPECT_THAT(lan_ipv4_addresses(), testing::ElementsAre("192.168.1.20", "169.1.2.3", "10.0.0.4"));
    fakes::adapters.store({});
}

}  // namespace
}  // namespace tulm
