// What annotations look like: turns them into shapes in pixels, which keep their proportions at any resolution.
#pragma once

#include "base/geometry.h"
#include "core/annotations.h"
#include "platform/overlay.h"

namespace tulm {

[[nodiscard]] platform::OverlayScene drawing_scene(Rect area, const AnnotList& items);

}  // namespace tulm
