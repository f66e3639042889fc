/*
 * Opens a window and alternates between running frames and waiting until it closes; if opening
 * fails, it returns before an application is made.
 */
#include "ui/shell.h"

namespace tulm::ui {

Result<> run_window(const WindowOptions& options, Language language, const AppFactory& create_app) {
    const auto window = TRY(tulm::context(platform::open_window(options), "could not open the window"));
    Context context(*window, language);
    // Declared after the window and the context, so that it is destroyed before them.
    const std::unique_ptr<App> app = create_app(context);

    Instant next_frame = NEVER;
    const auto redraw = [&] { next_frame = context.run_frames(Clock::now(), [&](Ui& ui) { app->update(ui); }); };
    while (!window->is_closing()) {
        redraw();
        window->wait(next_frame, redraw);
    }
    app->on_exit();
    return {};
}

}  // namespace tulm::ui
