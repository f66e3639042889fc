// An opaque colour.
#pragma once

#include <cstdint>

namespace tulm {

struct Rgb {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;

    bool operator==(const Rgb&) const = default;
};

}  // namespace tulm
