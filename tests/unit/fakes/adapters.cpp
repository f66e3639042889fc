#include "fakes/adapters.h"

namespace tulm::platform {

std::vector<NetworkAdapter> network_adapters() {
    return fake::adapters.load();
}

}  // namespace tulm::platform
