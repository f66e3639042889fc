#include "home/host_control.h"

namespace tulm {

std::unique_ptr<HostControl> in_process_control(SharedHost) {
    return nullptr;
}

std::unique_ptr<HostControl> service_control(SharedHost) {
    return nullptr;
}

}  // namespace tulm
