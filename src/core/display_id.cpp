#include "core/display_id.h"

#include "core/identity.h"

namespace tulm {

std::string display_id(std::string_view typed) {
    const auto id = parse_device_id(typed);
    return id ? format_device_id(*id) : std::string(typed);
}

}  // namespace tulm
