#include "home/home_window.h"

#include "base/thread.h"
#include "core/data_folder.h"
#include "core/lan_addresses.h"
#include "core/settings.h"
#include "home/panels.h"
#include "home/presence.h"
#include "home/update_threads.h"
#include "host/host.h"
#include "platform/files.h"
#include "platform/system.h"
#include "service/locations.h"
#include "service/mirror.h"
#include "ui/overlays.h"
#include "ui/shell.h"

namespace tulm {
namespace {

constexpr Vec2 WINDOW_SIZE{840, 640};
constexpr Vec2 MIN_WINDOW_SIZE{720, 500};
/// Mirrored and shared state shows within this time without any input.
constexpr Duration IDLE_REPAINT = 500ms;
/// While a run on several PCs is under way.
constexpr Duration RUN_REPAINT = 300ms;

constexpr float SETTINGS_WIDTH = 440;
constexpr float HELP_WIDTH = 420;
constexpr float MULTI_RUN_WIDTH = 640;

constexpr std::string_view AUTOSTART_MARKER = "autostart-default.txt";

class HomeWindow final : public ui::App {
public:
    explicit HomeWindow(HomeApp app) : app_(std::move(app)) {}
    void update(ui::Ui& ui) override { home_update(app_, ui); }

private:
    HomeApp app_;
};

/// Windows compares paths without regard to case.
bool same_path(const Path& one, const Path& other) {
    const auto folded = [](const Path& path) {
        std::string text = path_text(path.lexically_normal());
        std::ranges::transform(text, text.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; });
        return text;
    };
    return folded(one) == folded(other);
}

void start_service_watch(const HomeApp& app) {
    spawn_detached([mirror = app.host, auto_update = app.settings.auto_update, repaint = app.context->repainter()] {
        service_watch_thread(mirror, [&](const Result<AgentInfo>& polled) {
            if (polled) *auto_update = polled->auto_update;
            repaint();
        });
    });
}

void settings_modal(HomeApp& app, ui::Ui& ui) {
    bool close = false;
    close |= ui::modal(ui, "settings", SETTINGS_WIDTH, [&](ui::Ui& dialog) { close |= settings_window(app, dialog); });
    if (!close) return;
    app.settings.open = false;
    app.settings.new_password.clear();
    app.settings.repeat_password.clear();
    app.settings.show_password = false;
}

void help_modal(HomeApp& app, ui::Ui& ui) {
    const HelpResult result = app.help.result->load();
    if (result.kind != HelpResult::Kind::None) app.help.sending = false;
    bool close = false;
    // Neither the backdrop nor Escape closes it, so that a half-written request is not lost.
    (void)ui::modal(ui, "help", HELP_WIDTH, [&](ui::Ui& dialog) { close = help_request_window(app, result, dialog); });
    if (close) app.help.open = false;
}

/// Opens Run on several PCs with every saved PC that has a password, for as long as the variable asks for it.
void multi_run_test_hook(HomeApp& app) {
    if (app.multi_run.open || !app.multi_run.rows->lock()->empty()) return;
    const std::optional<std::string> script = platform::env_var("OSKATULM_TEST_MANY");
    if (!script) return;
    app.multi_run.open = true;
    app.multi_run.script = *script;
    app.multi_run.selection.clear();
    for (const BookEntry& entry : app.book.list.entries) {
        if (entry.password) app.multi_run.selection.push_back(entry.id);
    }
    start_multi_run(app);
}

void multi_run_modal(HomeApp& app, ui::Ui& ui) {
    const std::vector<MultiRunRow> rows = app.multi_run.rows->load();
    bool close = false;
    (void)ui::modal(ui, "multi run", MULTI_RUN_WIDTH,
                    [&](ui::Ui& dialog) { close = multi_run_window(app, rows, dialog); });
    if (close) app.multi_run.open = false;
    if (std::ranges::any_of(rows, [](const MultiRunRow& row) { return !row.done; }))
        ui.context().repaint_after(RUN_REPAINT);
}

void show_wake_notice(HomeApp& app) {
    const uint8_t key = app.book.wake_notice->exchange(NO_WAKE_NOTICE);
    if (key == NO_WAKE_NOTICE) return;
    const auto text_key = static_cast<TextKey>(key);
    // A wake-up that was sent is good news; every other outcome is a warning.
    app.notice =
        HomeNotice::of(app.language, text_key, text_key == TextKey::WakeSent ? ui::colours::GREY : ui::colours::AMBER);
}

}  // namespace

void apply_autostart_default() {
    const Path installed = installed_program_path();
    const Result<Path> running = platform::program_path();
    if (!running || !same_path(*running, installed)) return;
    if (platform::path_exists(data_dir() / AUTOSTART_MARKER)) return;
    if (autostart_enabled() || set_autostart_path(installed)) (void)write_setting(AUTOSTART_MARKER, "1\n");
}

HomeApp create_home_app(ui::Context& context, SharedHost host, bool service_backed, bool minimized) {
    HomeApp app;
    app.context = &context;
    app.language = context.language();
    app.lan_addresses = lan_ipv4_addresses();
    app.host = std::move(host);
    app.service_backed = service_backed;
    app.control = service_backed ? service_control(app.host, app.session.failed_sends, context.repainter())
                                 : in_process_control(app.host);
    app.layout.start_minimized = minimized;
    app.settings.open = platform::env_var_is_set("OSKATULM_SHOW_SETTINGS");
    app.help.open = platform::env_var_is_set("OSKATULM_SHOW_HELP");
    app.settings.autostart = autostart_enabled();
    *app.settings.auto_update = auto_update_enabled();
    app.book.list = load_book();
    remove_old_thumbs();
    app.book.view = load_book_view();
    if (service_backed) start_service_watch(app);
    start_auto_update(app);
    start_book_presence(app.book.online, context.repainter());
    return app;
}

void home_update(HomeApp& app, ui::Ui& ui) {
    ui::Context& context = ui.context();
    context.repaint_after(IDLE_REPAINT);
    prune_running_viewers(app.connect.running_viewers);
    if (std::exchange(app.layout.start_minimized, false)) context.window().minimise();

    if (app.settings.open) settings_modal(app, ui);
    if (app.help.open) help_modal(app, ui);
    multi_run_test_hook(app);
    if (app.multi_run.open) multi_run_modal(app, ui);

    show_wake_notice(app);
    if (!app.layout.logo) app.layout.logo = ui::load_logo(context);
    home_layout(app, ui);
}

Result<> run_home_window(bool minimized) {
    remove_old_exe();
    const bool service_backed = is_service_installed() || platform::env_var_is_set("OSKATULM_USE_SERVICE");
    SharedHost host;
    if (service_backed) {
        apply_autostart_default();
        host = start_host_without_lan(0);
    } else {
        host = TRY(start_lan_host(ask_before_accept()));
    }
    const ui::WindowOptions options{
        .title = std::string(PRODUCT_NAME), .size = WINDOW_SIZE, .min_size = MIN_WINDOW_SIZE};
    return ui::run_window(options, load_language(), [&](ui::Context& context) {
        return std::make_unique<HomeWindow>(create_home_app(context, host, service_backed, minimized));
    });
}

}  // namespace tulm
