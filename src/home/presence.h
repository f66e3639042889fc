// The address book's work in the background: which saved PCs are online, asked of the server every 20 s, and waking
// one up through another PC on its network. Both wait on the server, so neither runs on the window's thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "base/error.h"
#include "base/guarded.h"
#include "base/time.h"
#include "core/i18n.h"
#include "core/identity.h"
#include "home/book.h"
#include "ui/context.h"

namespace tulm {

/// Device number to online flag; a number that is missing has no known presence.
using OnlineMap = std::map<DeviceId, bool>;
using SharedOnlineMap = std::shared_ptr<Guarded<OnlineMap>>;

/// The text key of a wake-up's outcome, waiting for the window; or this, when nothing waits.
inline constexpr uint8_t NO_WAKE_NOTICE = 255;
using WakeNoticeSlot = std::shared_ptr<Guarded<uint8_t>>;

inline constexpr Duration PRESENCE_PERIOD = 20s;

/// The number that the server knows a saved PC by, if its ID is one.
[[nodiscard]] std::optional<DeviceId> presence_number(std::string_view id);
/// The numbers to ask about, in book order, repeats included.
[[nodiscard]] std::vector<DeviceId> presence_numbers(std::span<const BookEntry> entries);

/// One round: reads `book.txt`, asks the server and, when it answers, replaces the whole map and asks for a repaint.
/// Without an answer the map keeps what was last known.
void refresh_presence(Guarded<OnlineMap>& online, const ui::Repaint& repaint);
/// A round at once, then one `period` after each. Never returns.
[[noreturn]] void book_presence_thread(const SharedOnlineMap& online, const ui::Repaint& repaint,
                                       Duration period = PRESENCE_PERIOD);
/// Runs `book_presence_thread` on a thread of its own, for the life of the process.
void start_book_presence(SharedOnlineMap online, ui::Repaint repaint);

/// What the user is told of the server's answer to a wake-up request.
[[nodiscard]] TextKey wake_answer_key(const Result<uint32_t>& answer);
/// Sends one wake-up request and leaves its outcome in the slot.
void wake_request_worker(Guarded<uint8_t>& notice, DeviceId id);

}  // namespace tulm
