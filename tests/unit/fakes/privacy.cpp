#include "fakes/privacy.h"

namespace tulm {

using fakes::privacy;

Guarded<fakes::Privacy>& fakes::privacy() {
    static auto& state = *new Guarded<Privacy>;
    return state;
}

namespace platform {

struct ScreenCover::State {};

Result<ScreenCover> ScreenCover::open() {
    return ScreenCover(nullptr);
}

ScreenCover::ScreenCover(std::unique_ptr<State> state) : state_(std::move(state)) {}
ScreenCover::ScreenCover(ScreenCover&&) noexcept = default;
ScreenCover::~ScreenCover() = default;

void ScreenCover::show(Notice notice) {
    privacy().lock()->cover = std::move(notice);
}

void ScreenCover::hide() {
    privacy().lock()->cover.reset();
}

struct InputLock::State {
    State() { ++privacy().lock()->input_locks; }
    ~State() { --privacy().lock()->input_locks; }
};

Result<InputLock> InputLock::engage() {
    return InputLock(std::make_unique<State>());
}

InputLock::InputLock(std::unique_ptr<State> state) : state_(std::move(state)) {}
InputLock::InputLock(InputLock&&) noexcept = default;
InputLock::~InputLock() = default;

bool InputLock::is_complete() const {
    return !privacy().lock()->refuses_hooks;
}

}  // namespace platform
}  // namespace tulm
