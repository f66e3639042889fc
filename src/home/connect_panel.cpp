#include "base/text.h"
#include "core/display_id.h"
#include "home/panels.h"
#include "platform/desktop.h"
#include "platform/system.h"
#include "ui/text_field.h"
#include "ui/widgets.h"

namespace tulm {
namespace {

using ui::Ui;

constexpr ui::TextStyle FIELD_TEXT{20, ui::colours::INK, ui::FontFamily::Digits};
constexpr ui::Margin FIELD_PADDING{10, 6};
constexpr ui::ButtonStyle CONNECT_BUTTON =
    ui::filled_style(ui::colours::DARK_BLUE, 16, ui::FontFamily::Bold).at_least({ui::FILL_WIDTH, 38});
constexpr ui::TextStyle NOTICE_TEXT{13.5F};
constexpr std::string_view ID_HINT = "000 000 000";
constexpr std::string_view PROGRAM_NAME = "oskatulm.exe";

/// Which PC a viewer shows: the ID without its white space and in lower case, so that 123 456 789 and 123456789 are
/// one PC, and so are ÄPC and äpc.
std::string viewer_key(std::string_view id) {
    return to_lower(without_white_space(id));
}

/// Brings the running viewer of that PC to the front, if there is one.
bool raise_running_viewer(const HomeApp& app, std::string_view key) {
    const auto viewer = std::ranges::find(app.connect.running_viewers, key, &RunningViewer::key);
    if (viewer == app.connect.running_viewers.end()) return false;
    (void)platform::raise_process_window(viewer->process.id());
    return true;
}

Result<platform::Child> start_viewer(std::string_view id, std::string_view password) {
    return platform::Child::start({
        .program = own_program(),
        .arguments = {"connect", std::string(id)},
        // Not on the command line, where every other program could read it.
        .environment = {{"OSKATULM_PASSWORD", std::string(password)}},
        .input = platform::Stdio::Inherited,
        .output = platform::Stdio::Inherited,
        .error = platform::Stdio::Inherited,
    });
}

/// An Arabic sentence would tear the groups of an ID apart, so there it is written without them.
std::string id_in_notice(Language language, std::string_view id) {
    return is_right_to_left(language) ? replace_all(id, " ", "") : display_id(id);
}

void set_notice(HomeApp& app, std::string text, ui::Colour colour) {
    app.notice = HomeNotice{std::move(text), colour};
}

ui::Response field(Ui& ui, std::string_view name, std::string& text, ui::FieldOptions options) {
    options.style = FIELD_TEXT;
    options.padding = FIELD_PADDING;
    return ui::text_field(ui, name, text, options);
}

}  // namespace

Path own_program() {
    return platform::program_path().value_or(Path(PROGRAM_NAME));
}

void prune_running_viewers(std::vector<RunningViewer>& viewers) {
    std::erase_if(viewers, [](const RunningViewer& viewer) {
        const Result<int> ended = viewer.process.wait(Clock::now());
        return ended || ended.error().kind() != ErrorKind::TimedOut;
    });
}

void connect_to_pc(HomeApp& app) {
    const std::string id(trim(app.connect.id));
    const std::string password(trim(app.connect.password));
    const std::string key = viewer_key(id);
    prune_running_viewers(app.connect.running_viewers);

    if (raise_running_viewer(app, key)) {
        app.notice = HomeNotice::of(app.language, TextKey::AlreadyConnected, ui::colours::GREY);
        app.connect.password.clear();
        return;
    }
    if (id.empty() || password.empty()) {
        app.notice = HomeNotice::of(app.language, TextKey::EnterIdAndPassword, ui::colours::AMBER);
        return;
    }
    Result<platform::Child> viewer = start_viewer(id, password);
    if (!viewer) {
        set_notice(app, viewer.error().full_text(), ui::colours::RED);
        return;
    }
    app.connect.running_viewers.push_back({key, std::move(*viewer)});
    // The viewer runs even if the book could not be saved: it is only a convenience.
    (void)remember_book_entry(app.book.list, id, password, app.connect.remember_password);
    const std::string shown = ui::left_to_right(id_in_notice(app.language, id));
    set_notice(app, fill_placeholder(ui_text(app.language, TextKey::ConnectingTo), "{id}", shown), ui::colours::GREY);
    app.connect.password.clear();
}

void connect_panel(HomeApp& app, Ui& ui) {
    ui::card_heading(ui, TextKey::ControlRemotePc);
    ui::label(ui, TextKey::RemoteId, ui::CARD_LABEL);
    const ui::Response id_field = field(ui, "connect id", app.connect.id, {.hint = ID_HINT});
    ui.space(6);
    ui::label(ui, TextKey::RemotePassword, ui::CARD_LABEL);
    // Masked, since a saved permanent password is put into it.
    const ui::Response password_field = field(ui, "connect password", app.connect.password, {.masked = true});
    ui.space(2);
    ui::checkbox(ui, TextKey::RememberPassword, app.connect.remember_password);
    ui.space(6);
    const bool clicked = ui::button(ui, TextKey::Connect, CONNECT_BUTTON).clicked;
    if (clicked || id_field.submitted || password_field.submitted) connect_to_pc(app);
    if (app.notice) {
        ui.space(10);
        ui::label(ui, app.notice->text, {NOTICE_TEXT.size, app.notice->colour});
    }
}

}  // namespace tulm
