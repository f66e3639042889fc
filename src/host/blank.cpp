#include "host/blank.h"

#include <optional>
#include <utility>

#include "base/guarded.h"
#include "core/data_folder.h"
#include "core/i18n.h"
#include "platform/console.h"
#include "platform/privacy.h"

namespace tulm {
namespace {

constexpr Rgb BACKGROUND{11, 27, 69};
constexpr Rgb PRODUCT_COLOUR{105, 161, 255};
constexpr Rgb TITLE_COLOUR{255, 255, 255};
constexpr Rgb HINT_COLOUR{201, 214, 245};

/// Made on first use, and only hidden afterwards.
Guarded<std::optional<platform::ScreenCover>> blank_window;
Guarded<std::optional<platform::InputLock>> input_lock;

platform::Notice blank_notice(Language language) {
    const auto text = [&](TextKey key) { return std::string(ui_text(language, key)); };
    const bool arabic = is_right_to_left(language);
    return {
        .background = BACKGROUND,
        .face = arabic ? "Dubai" : "Segoe UI",
        .order = arabic ? platform::ReadingOrder::RightToLeft : platform::ReadingOrder::LeftToRight,
        .lines{
            {.text = std::string(PRODUCT_NAME), .top = -110, .height = 30, .weight = 700, .colour = PRODUCT_COLOUR},
            {.text = text(TextKey::BlankScreenTitle), .top = -44, .height = 46, .weight = 600, .colour = TITLE_COLOUR},
            {.text = text(TextKey::BlankScreenHint), .top = 54, .height = 26, .weight = 400, .colour = HINT_COLOUR},
        },
    };
}

}  // namespace

void set_blank_screen(bool on) {
    const auto guard = blank_window.lock();
    std::optional<platform::ScreenCover>& window = *guard;
    if (on && !window) {
        if (auto opened = platform::ScreenCover::open()) window.emplace(std::move(*opened));
    }
    if (!window) return;
    if (on) {
        window->show(blank_notice(load_language()));
    } else {
        window->hide();
    }
}

void set_input_lock(bool on) {
    const auto lock = input_lock.lock();
    if (!on) return lock->reset();
    if (lock->has_value()) return;

    auto engaged = platform::InputLock::engage();
    if (!engaged || !engaged->is_complete()) print_error_line("input lock: a hook could not be installed");
    if (engaged) lock->emplace(std::move(*engaged));
}

}  // namespace tulm
