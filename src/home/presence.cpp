#include "home/presence.h"

#include <thread>

#include "base/text.h"
#include "base/thread.h"
#include "net/requests.h"

namespace tulm {

std::optional<DeviceId> presence_number(std::string_view id) {
    return parse_unsigned<DeviceId>(id);
}

std::vector<DeviceId> presence_numbers(std::span<const BookEntry> entries) {
    std::vector<DeviceId> numbers;
    for (const BookEntry& entry : entries) {
        if (const auto number = presence_number(entry.id)) numbers.push_back(*number);
    }
    return numbers;
}

void refresh_presence(Guarded<OnlineMap>& online, const ui::Repaint& repaint) {
    // The file, not the window's list: what the window has not saved yet is not asked about.
    const Book book = load_book();
    // Rather than forget every dot, keep them until the file can be read again.
    if (book.unreadable) return;
    const std::vector<DeviceId> numbers = presence_numbers(book.entries);
    const auto flags = query_online(numbers);
    if (!flags) return;

    OnlineMap answer;
    for (size_t i = 0; i < numbers.size(); ++i) answer[numbers[i]] = (*flags)[i];
    online.store(std::move(answer));
    repaint();
}

void book_presence_thread(const SharedOnlineMap& online, const ui::Repaint& repaint, Duration period) {
    for (;;) {
        refresh_presence(*online, repaint);
        std::this_thread::sleep_for(period);
    }
}

void start_book_presence(SharedOnlineMap online, ui::Repaint repaint) {
    spawn_detached(
        [online = std::move(online), repaint = std::move(repaint)] { book_presence_thread(online, repaint); });
}

TextKey wake_answer_key(const Result<uint32_t>& answer) {
    if (answer) return TextKey::WakeSent;
    const std::string& reason = answer.error().message();
    if (reason == "no-helper") return TextKey::WakeNoNeighbour;
    if (reason == "unknown") return TextKey::WakeUnknownCard;
    if (reason == "online") return TextKey::WakeAlreadyOn;
    return TextKey::WakeFailed;
}

void wake_request_worker(Guarded<uint8_t>& notice, DeviceId id) {
    notice.store(static_cast<uint8_t>(wake_answer_key(send_wake_request(id))));
}

}  // namespace tulm
