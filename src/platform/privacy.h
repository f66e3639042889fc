// Shutting out the people in front of this PC: a cover over the monitors, and a lock on keyboard and mouse.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "base/colour.h"
#include "base/error.h"
#include "platform/system.h"

namespace tulm::platform {

/// Centred on the primary monitor, and wrapped over at most three times its height.
struct NoticeLine {
    std::string text;
    /// In pixels below the middle of the monitor.
    int top = 0;
    int height = 0;
    int weight = 0;
    Rgb colour;
};

struct Notice {
    Rgb background;
    std::string face;
    ReadingOrder order = ReadingOrder::LeftToRight;
    std::vector<NoticeLine> lines;
};

/// An opaque window over all monitors, at first hidden. Screen capture leaves it out, and clicks fall through it.
class ScreenCover {
public:
    [[nodiscard]] static Result<ScreenCover> open();

    ScreenCover(ScreenCover&&) noexcept;
    ~ScreenCover();

    void show(Notice notice);
    void hide();

private:
    struct State;
    explicit ScreenCover(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

/// While it lives, only injected keys and mouse events reach any program.
class InputLock {
public:
    [[nodiscard]] static Result<InputLock> engage();

    InputLock(InputLock&&) noexcept;
    ~InputLock();

    /// False if the system refused to block the keyboard, the mouse or both.
    [[nodiscard]] bool is_complete() const;

private:
    struct State;
    explicit InputLock(std::unique_ptr<State> state);
    std::unique_ptr<State> state_;
};

}  // namespace tulm::platform
