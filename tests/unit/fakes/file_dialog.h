// What the user picks in the file dialog: nothing, until a test says otherwise.
#pragma once

#include <vector>

#include "base/guarded.h"
#include "base/path.h"

namespace tulm::fake {

/// The next dialog takes these.
inline Guarded<std::vector<Path>> files_to_pick;

}  // namespace tulm::fake
