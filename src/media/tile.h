// One JPEG-coded rectangle of a picture.
#pragma once

#include "base/bytes.h"

namespace tulm {

struct Tile {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t w = 0;
    uint16_t h = 0;
    Bytes jpeg;

    bool operator==(const Tile&) const = default;
};

}  // namespace tulm
