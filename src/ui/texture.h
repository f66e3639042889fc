// A picture on the graphics card.
#pragma once

#include <cstdint>
#include <memory>

#include "base/bytes.h"
#include "base/geometry.h"
#include "base/vec2.h"

namespace tulm::ui {

class Context;

/// Samples linearly and clamps at its edges. Copies share the picture; none may outlive the window's application.
class Texture {
public:
    /// `rgba` holds four bytes for each pixel, in rows from the top.
    Texture(Context& context, ByteView rgba, Size size);

    /// Replaces the picture, which may change its size.
    void update(ByteView rgba, Size size);

    /// In pixels.
    Vec2 size() const;
    uint64_t id() const;

private:
    struct Owner;
    std::shared_ptr<Owner> owner_;
};

/// The program's logo, a square with rounded corners.
Texture load_logo(Context& context);

}  // namespace tulm::ui
