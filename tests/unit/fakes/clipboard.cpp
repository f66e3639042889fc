#include "fakes/clipboard.h"

#include "platform/clipboard.h"

namespace tulm {

Guarded<fakes::ClipboardState>& fakes::clipboard() {
    static auto& state = *new Guarded<ClipboardState>;
    return state;
}

std::optional<std::string> platform::clipboard_text() {
    const auto state = fakes::clipboard().lock();
    ++state->reads;
    return state->text;
}

bool platform::set_clipboard_text(std::string_view text) {
    const auto state = fakes::clipboard().lock();
    if (state->refuses_writes) return false;
    state->text = text.substr(0, text.find('\0'));
    return true;
}

}  // namespace tulm
