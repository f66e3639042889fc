// What the overlay window of the tests' PC shows. Like the real one, it repaints on a thread of its own.
#pragma once

#include "base/guarded.h"
#include "platform/overlay.h"

namespace tulm::fakes {

[[nodiscard]] Guarded<platform::OverlayScene>& overlay_scene();

}  // namespace tulm::fakes
