#include "base/text.h"
#include "core/protocol.h"
#include "core/user_folders.h"
#include "home/panels.h"
#include "platform/file_dialog.h"
#include "ui/containers.h"
#include "ui/text_field.h"
#include "ui/widgets.h"
#include "viewer/actions.h"

namespace tulm {
namespace {

using ui::Ui;

/// Older lines stay in the feed, but drawing all of them every frame would cost more and more.
constexpr size_t SHOWN_CHAT_LINES = 50;
constexpr float MAX_LOG_HEIGHT = 170;
constexpr float BUBBLE_TEXT_WIDTH = 360;
constexpr float BUBBLE_GAP = 4;
constexpr ui::TextStyle TRANSFER_TEXT{12.5F, ui::colours::GREY};
constexpr ui::TextStyle RECEIVED_TEXT{ui::BODY_SIZE, ui::colours::GREEN};
constexpr ui::TextStyle FAILED_TEXT{13, ui::colours::RED};
constexpr ui::Margin INPUT_PADDING{10, 7};
constexpr ui::ButtonStyle SEND_BUTTON = ui::PRIMARY_BUTTON.at_least({80, 30});
constexpr ui::ButtonStyle SEND_FILE_BUTTON = ui::OUTLINE_BUTTON.at_least({110, 30});

void received_file_notice(Ui& ui, const Path& path) {
    ui.row({.wrap = true}, [&](Ui& row) {
        ui::label(row, received_file_line(row.language(), path), RECEIVED_TEXT);
        if (ui::button(row, TextKey::OpenFolder, ui::SMALL_BUTTON).clicked) show_in_explorer(path);
    });
}

void chat_log(Ui& ui, const SessionFeed& feed) {
    const size_t first = feed.chat.size() - std::min(feed.chat.size(), SHOWN_CHAT_LINES);
    for (size_t i = first; i < feed.chat.size(); ++i) {
        ui::chat_bubble(ui, feed.chat[i].text, feed.chat[i].from_here, BUBBLE_TEXT_WIDTH);
        ui.space(BUBBLE_GAP);
    }
    for (const Path& path : feed.events) received_file_notice(ui, path);
}

void send_chat_input(HomeApp& app) {
    const std::string text(trim(app.session.chat_input));
    if (text.empty()) return;
    app.session.chat_input.clear();
    app.control->send_chat(text);
}

void send_chosen_files(HomeApp& app, Ui& ui) {
    const std::vector<Path> paths = platform::pick_files(ui.text(TextKey::SendFile));
    if (paths.empty()) return;
    app.session.failed_sends->lock()->clear();
    for (const Path& path : paths) app.control->send_file(path);
}

void chat_input_row(HomeApp& app, Ui& ui) {
    bool send = false;
    bool send_file = false;
    ui.row([&](Ui& row) {
        row.trailing([&](Ui& end) {
            send_file = ui::button(end, TextKey::SendFile, SEND_FILE_BUTTON).clicked;
            send = ui::button(end, TextKey::Send, SEND_BUTTON).clicked;
        });
        const ui::Response field =
            ui::text_field(row, "session chat input", app.session.chat_input,
                           {.hint = TextKey::TypeMessage, .padding = INPUT_PADDING, .max_length = MAX_CHAT_CHARS});
        send |= field.submitted;
        if (send) field.request_focus();
    });
    if (send) send_chat_input(app);
    if (send_file) send_chosen_files(app, ui);
}

}  // namespace

void current_session_panel(HomeApp& app, Ui& ui) {
    ui::card_heading(ui, TextKey::CurrentSession, TextKey::ClipboardHint);
    const SessionFeed feed = app.host->feed->load();
    if (feed.events_added > app.session.received_seen) {
        app.session.received_seen = feed.events_added;
        ui.context().window().request_attention(ui::Attention::Brief);
    }
    if (feed.receiving) {
        ui::label(ui, feed.receiving->name, TRANSFER_TEXT);
        ui::progress_bar(ui, feed.receiving->fraction);
    }
    ui::scroll_area(ui, "session chat", {.max_height = MAX_LOG_HEIGHT, .stick_to_end = true},
                    [&](Ui& log) { chat_log(log, feed); });
    for (const std::string& failure : app.session.failed_sends->load()) ui::label(ui, failure, FAILED_TEXT);
    ui.space(8);
    chat_input_row(app, ui);
}

}  // namespace tulm
