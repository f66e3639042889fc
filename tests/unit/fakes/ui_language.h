// The language of the tests' Windows: American English, until a test says otherwise.
#pragma once

#include <atomic>
#include <cstdint>

namespace tulm::fake {

inline std::atomic<uint16_t> ui_language_id = 0x0409;

}  // namespace tulm::fake
