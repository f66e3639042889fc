// Pixels as Windows hands them out.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "base/geometry.h"

namespace tulm::platform {

/// Four bytes a pixel in the order B, G, R, A; rows from the top, `stride` bytes apart.
struct BgraView {
    static constexpr size_t PIXEL_SIZE = 4;

    const uint8_t* data = nullptr;
    Size size;
    size_t stride = 0;
};

/// Receives a picture that is readable only during the call.
using BgraSink = std::function<void(const BgraView&)>;

}  // namespace tulm::platform
