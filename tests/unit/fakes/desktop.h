// The desktop as plain data: tests set which processes show a window, and read what the product opened.
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop.h"

namespace tulm::fakes {

struct Desktop {
    /// Processes that have a window to raise.
    std::set<uint32_t> with_window;
    std::vector<uint32_t> raised;
    std::vector<std::string> pages;
};

[[nodiscard]] Desktop& desktop();

}  // namespace tulm::fakes
