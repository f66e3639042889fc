#include "fakes/keyboard_hook.h"

#include <utility>

namespace tulm {
namespace {

const platform::KeyboardHook::Filter* newest_filter = nullptr;
int installed = 0;

}  // namespace

bool fakes::offer_key(const platform::HookedKey& key) {
    return newest_filter && (*newest_filter)(key);
}

int fakes::hooks_installed() {
    return installed;
}

struct platform::KeyboardHook::State {
    Filter swallow;
};

platform::KeyboardHook::KeyboardHook(Filter swallow) : state_(new State{std::move(swallow)}) {
    newest_filter = &state_->swallow;
    ++installed;
}

platform::KeyboardHook::~KeyboardHook() {
    if (newest_filter == &state_->swallow) newest_filter = nullptr;
}

}  // namespace tulm
