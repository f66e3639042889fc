// Runs an application in a window. The window sleeps until there is input, a repaint request or a deadline.
#pragma once

#include <functional>
#include <memory>

#include "base/error.h"
#include "core/i18n.h"
#include "platform/window.h"
#include "ui/context.h"
#include "ui/ui.h"

namespace tulm::ui {

using platform::WindowOptions;

class App {
public:
    virtual ~App() = default;

    /// Describes one frame into `ui`, which covers the window, and acts on what the user did. Several frames may run
    /// for one that is shown, but each event reaches exactly one. Frames also run while the window is minimised.
    virtual void update(Ui& ui) = 0;
    /// Called once, before the window goes.
    virtual void on_exit() {}
};

using AppFactory = std::function<std::unique_ptr<App>(Context&)>;

/// Opens the window with the theme, fonts and icon, makes the application, and returns when the window has closed.
/// Fails with "could not open the window", and the reason as its cause.
Result<> run_window(const WindowOptions& options, Language language, const AppFactory& create_app);

}  // namespace tulm::ui
