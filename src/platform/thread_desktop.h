// The desktop that a thread sees and sends input to. The sign-in screen and the elevation prompt are on another one.
#pragma once

#include <memory>

namespace tulm::platform {

/// Belongs to one thread, which it puts back on its first desktop when it is destroyed.
class ThreadDesktop {
public:
    ThreadDesktop();
    ThreadDesktop(ThreadDesktop&&) noexcept;
    ~ThreadDesktop();

    /// Moves the thread to the desktop that receives input now. Any failure leaves it where it is.
    void switch_to_input_desktop();

private:
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace tulm::platform
