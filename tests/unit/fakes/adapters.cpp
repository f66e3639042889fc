#include "fakes/adapters.h"

namespace tulm::platform {

std::vector<NetworkAdapter> network_adapters() {
    return fakes::adapters.load();
}

}  // namespace tulm::platform
