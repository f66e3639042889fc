#include "fakes/desktop.h"

namespace tulm {

fakes::Desktop& fakes::desktop() {
    static auto& desktop = *new Desktop;
    return desktop;
}

bool platform::raise_process_window(uint32_t process_id) {
    if (!fakes::desktop().with_window.contains(process_id)) return false;
    fakes::desktop().raised.push_back(process_id);
    return true;
}

void platform::open_web_page(std::string_view url) {
    fakes::desktop().pages.emplace_back(url);
}

}  // namespace tulm
