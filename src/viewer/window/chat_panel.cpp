#include "core/user_folders.h"
#include "ui/containers.h"
#include "ui/text_field.h"
#include "ui/widgets.h"
#include "viewer/actions.h"
#include "viewer/window/panels.h"

namespace tulm {
namespace {

using ui::Ui;

constexpr float BUBBLE_TEXT_WIDTH = 220;
constexpr ui::TextStyle TITLE_TEXT = ui::heading_text(17);
constexpr ui::TextStyle HINT_TEXT{12, ui::colours::GREY};
constexpr ui::TextStyle TRANSFER_TEXT{12};
constexpr ui::TextStyle RECEIVED_TEXT{13, ui::colours::GREEN};

/// What is shown counts as read.
SessionFeed read_feed(const SharedFeed& shared) {
    const auto feed = shared->lock();
    feed->changes = 0;
    return *feed;
}

void received_file_row(Ui& ui, const Path& path) {
    ui.row({.wrap = true}, [&](Ui& row) {
        ui::label(row, received_file_line(row.language(), path), RECEIVED_TEXT);
        if (ui::button(row, TextKey::OpenFolder, ui::SMALL_BUTTON).clicked) show_in_explorer(path);
    });
}

void chat_messages_list(Ui& ui, const SessionFeed& feed) {
    for (const ChatLine& line : feed.chat) ui::chat_bubble(ui, line.text, line.from_here, BUBBLE_TEXT_WIDTH);
    for (const Path& path : feed.events) received_file_row(ui, path);
}

void chat_input(ViewerApp& app, Ui& ui) {
    ui::separator(ui);
    const ui::Response field = ui::text_field(ui, "chat input", app.chat_input.text,
                                              {.hint = TextKey::TypeMessage, .max_length = MAX_CHAT_CHARS});
    app.chat_input.focused = field.focused;
    if (ui::button(ui, TextKey::Send, ui::PRIMARY_BUTTON).clicked || field.submitted) {
        send_chat_line(app);
        field.request_focus();
        app.chat_input.focused = true;
    }
}

}  // namespace

void chat_panel(ViewerApp& app, Ui& ui) {
    // The input takes its room first, so that a low window still has it.
    ui::bar_panel(ui, ui::Edge::Bottom, {}, 0, [&](Ui& bottom) { chat_input(app, bottom); });

    const SessionFeed feed = read_feed(app.feed);
    ui.space(6);
    ui::label(ui, TextKey::Chat, TITLE_TEXT);
    ui::label(ui, TextKey::ClipboardHint, HINT_TEXT);
    ui::separator(ui);
    if (feed.receiving) {
        ui::label(ui, feed.receiving->name, TRANSFER_TEXT);
        ui::progress_bar(ui, feed.receiving->fraction);
    }
    ui::scroll_area(ui, "chat lines", {.stick_to_end = true}, [&](Ui& list) { chat_messages_list(list, feed); });
}

}  // namespace tulm
