// Shows every widget of ui/ in one window, for looking at and trying out: `gallery <language code>`.
// It prints what the user does, so that tests/e2e/test_ui.py can follow.
#include <cstdio>
#include <string>
#include <vector>

#include <fmt/core.h>

#include "platform/file_dialog.h"
#include "platform/system.h"
#include "ui/containers.h"
#include "ui/overlays.h"
#include "ui/shell.h"
#include "ui/text_field.h"
#include "ui/widgets.h"

namespace tulm::ui {
namespace {

constexpr ButtonStyle BAR_BUTTON{.text = {13.5F, colours::WHITE},
                                 .fill = colours::WHITE.with_alpha(22),
                                 .border = {1, colours::WHITE.with_alpha(40)},
                                 .radius = 7,
                                 .min_size = {0, 30}};

// The virtual-key code of F1; those of F2 to F12 follow it.
constexpr int KEY_F1 = 0x70;

// Output to a pipe is normally held back until a buffer fills, so each line is flushed at once.
// Without that, a test reading along would wait for a line that has already been reported.
void report(std::string_view what, std::string_view value) {
    fmt::print("{}: {}\n", what, value);
    std::fflush(stdout);
}

// The whole window is described afresh on each call of update(), so whatever must outlast one call
// lives in the fields. The widgets take those fields by reference or report a click, and the
// methods change them on the spot. A change therefore shows in the same update only in what is
// laid out after it.
class Gallery final : public App {
public:
    explicit Gallery(Context& context) : logo_(load_logo(context)) {
        // The names go in the order of ALL_LANGUAGES, because the toolbar uses one index for both
        // lists.
        for (const Language language : ALL_LANGUAGES) languages_.emplace_back(language_name(language));
        // Each line puts a tab, a backslash, right-to-left letters, a percent sign, ## and a \r\n
        // ending into the text that the dialog's output view shows.
        for (int line = 1; line <= 40; ++line) output_ += fmt::format("{}\tC:\\> dir ملف.txt 100% ##\r\n", line);
    }

    void update(Ui& ui) override {
        follow_function_keys(ui);
        // The modal is laid out only while the flag is set. The flag falls either here, when
        // modal() returns true, or inside dialog() through its Close button. The function keys are
        // read first, so F2 opens the dialog in the same update, while the toolbar's Settings
        // button, laid out further down, opens it in the next.
        if (dialog_open_ && modal(ui, "dialog", 440, [&](Ui& inside) { dialog(inside); })) dialog_open_ = false;
        bar_panel(ui, Edge::Top, {.fill = colours::DARK_BLUE, .padding = {12, 8}}, 50, [&](Ui& bar) { toolbar(bar); });
        side_panel(ui, Edge::Trailing, {.fill = colours::WHITE, .padding = {12, 12}}, 280,
                   [&](Ui& side) { chat(side); });
        central_panel(ui, {.fill = colours::PANEL}, [&](Ui& centre) {
            scroll_area(centre, "body", {.padding = {16, 12}}, [&](Ui& page) { body(page); });
        });
    }

    void on_exit() override { report("window", "closed"); }

private:
    /// The window's commands, for a test that does not know where the buttons are.
    void follow_function_keys(Ui& ui) {
        // Takes the number printed on the key: pressed(4) gives 0x70 + 4 - 1 = 0x73, which is F4.
        const auto pressed = [&](int number) {
            return ui.context().key_press(static_cast<KeyCode>(KEY_F1 + number - 1));
        };
        if (pressed(2)) dialog_open_ = true;
        if (pressed(3)) {
            for (const Path& path : platform::pick_files(ui.text(TextKey::SendFile))) report("picked", path_text(path));
        }
        // Only sets the time of return. The two checks on back_at_ below do the rest over later
        // updates, so the window's loop is not held up for the second.
        if (pressed(4)) {
            ui.context().window().minimise();
            back_at_ = ui.context().now() + 1s;
        }
        // While nothing is pending, back_at_ is NEVER and this stays false. It is put back to
        // NEVER first, so that one F4 brings the window back once.
        if (ui.context().now() >= back_at_) {
            back_at_ = NEVER;
            ui.context().window().bring_to_front();
            ui.context().window().request_attention(Attention::Critical);
            report("window", "back");
        }
        // A minimised window gets no input that would cause an update, so one is asked for at the
        // time of return. If F4 came at 10.0 s, an update at 10.4 s asks for the next in 0.6 s.
        if (back_at_ != NEVER) ui.context().repaint_after(back_at_ - ui.context().now());
        // The field is flipped and its new value passed on in one step. It is this class's only
        // record of the mode, so any other way of changing the mode must update it too.
        if (pressed(11)) ui.context().window().set_full_screen(full_screen_ = !full_screen_);
        for (const Path& path : ui.context().dropped_files()) report("dropped", path_text(path));
    }

    void toolbar(Ui& ui) {
        ui.row({.wrap = true, .spacing = {6, 6}}, [&](Ui& row) {
            image(row, logo_, {34, 34}, 8);
            label(row, "123 456 789", heading_text(16, colours::WHITE));
            // The language's enum value serves as an index into languages_, and the chosen index
            // goes back through ALL_LANGUAGES. Both hold only while the enum's values follow the
            // order of that list.
            const auto current = static_cast<size_t>(row.language());
            if (const auto chosen = combo(row, "language", languages_[current], languages_, current, BAR_BUTTON)) {
                row.context().set_language(ALL_LANGUAGES[*chosen]);
            }
            menu(
                row, "actions", drop_down_button(row, TextKey::Actions, BAR_BUTTON), [&](Ui& items) { actions(items); },
                230);
            if (button(row, TextKey::Settings, BAR_BUTTON).clicked) dialog_open_ = true;
            button(row, TextKey::Draw, BAR_BUTTON).tooltip(TextKey::DrawHint);
            // A button that is switched off but still has a tooltip, to try the two together.
            row.enabled_if(
                false, [](Ui& off) { button(off, TextKey::SendFile, BAR_BUTTON).tooltip(TextKey::PeerNeedsUpdate); });
            row.trailing([](Ui& end) {
                if (button(end, TextKey::Disconnect, filled_style(colours::DANGER).at_least({110, 30})).clicked) {
                    end.context().window().close();
                }
            });
        });
    }

    void actions(Ui& ui) {
        menu_item(ui, TextKey::TaskManager);
        menu_item(ui, TextKey::LockPc);
        separator(ui);
        checkbox(ui, TextKey::BlockRemoteInput, ticked_).tooltip(TextKey::BlockRemoteInputHint);
        separator(ui);
        menu_item(ui, TextKey::Remove, {.colour = colours::DANGER});
    }

    void chat(Ui& ui) {
        card_heading(ui, TextKey::Chat, TextKey::ClipboardHint);
        progress_bar(ui, 0.4F);
        // Keeps 44 back for the message row below: with 500 left after the heading and the bar,
        // the log gets 456. Equal minimum and maximum heights hold the row in place however few
        // messages there are.
        const float height = ui.available_height() - 44;
        scroll_area(ui, "chat", {.min_height = height, .max_height = height, .stick_to_end = true}, [&](Ui& log) {
            // The flag follows the position, not who wrote the message. The four samples get
            // false, true, false, true, and the first message typed, at index 4, gets false.
            for (size_t i = 0; i < chat_.size(); ++i) chat_bubble(log, chat_[i], i % 2 == 1, 200);
        });
        ui.row([&](Ui& row) {
            row.trailing([](Ui& end) { button(end, TextKey::Send, filled_style(colours::DARK_BLUE)); });
            const Response field = text_field(row, "message", message_, {.hint = TextKey::TypeMessage});
            // The exchange returns false only the first time, so the field gets the focus once and
            // later updates do not take it from another widget.
            if (!std::exchange(started_, true)) field.request_focus();
            // Moves the text into the log and leaves the field empty, then reports the stored
            // copy. The log above is already laid out, so the new bubble appears with the next
            // update.
            if (field.submitted) report("sent", chat_.emplace_back(std::exchange(message_, {})));
        });
    }

    void body(Ui& ui) {
        ui.columns({[&](Ui& column) { frame(column, CARD_FRAME, [&](Ui& card) { texts(card); }); },
                    [&](Ui& column) { frame(column, CARD_FRAME, [&](Ui& card) { fields(card); }); }});
        ui.space(4);
        frame(ui, CARD_FRAME, [&](Ui& card) { pictures(card); });
    }

    void texts(Ui& ui) {
        card_heading(ui, TextKey::ThisPc);
        ui.row([](Ui& row) {
            label(row, "123 456 789", {28, colours::DARK_BLUE, FontFamily::Digits});
            outline_button(row, TextKey::Copy);
        });
        ui.row([](Ui& row) {
            status_dot(row, colours::AMBER);
            label(row, TextKey::ConnectingToServer, {13.5F});
        });
        checkbox(ui, TextKey::AskBeforeConnect, ticked_);
        // Symbols, Turkish letters, a percent sign and ## must all come out exactly as written.
        label(ui, "✗ ● • → … · ğĞıİşŞçÇ 100% a##b", {13, colours::GREEN});
        // The addresses are marked as left to right, since a right-to-left sentence around them
        // could otherwise reorder the list.
        label(ui, fill_placeholder(ui.text(TextKey::LanAddresses), "{list}", left_to_right("10.0.0.2, 192.168.1.7")));
        link(ui, TextKey::About, 11.5F);
    }

    void fields(Ui& ui) {
        card_heading(ui, TextKey::ControlRemotePc);
        const TextStyle digits{.size = 20, .family = FontFamily::Digits};
        text_field(ui, "id", id_, {.hint = "000 000 000", .style = digits, .padding = {10, 6}});
        text_field(ui, "password", password_, {.masked = true});
        text_field(ui, "notes", notes_, {.hint = TextKey::HelpProblem, .rows = 3});
        button(ui, TextKey::Connect, filled_style(colours::DARK_BLUE, 16, FontFamily::Bold).at_least({FILL_WIDTH, 38}));
    }

    void pictures(Ui& ui) {
        ui.row([&](Ui& row) {
            label(row, TextKey::AddressBook, heading_text(17));
            row.trailing([&](Ui& end) {
                for (const ViewMode mode : {ViewMode::List, ViewMode::ScrollingRow, ViewMode::Cards}) {
                    // view_ decides only which of these buttons is marked; the cards below look
                    // the same in each mode.
                    if (view_mode_button(end, mode, mode == view_).clicked) view_ = mode;
                }
            });
        });
        horizontal_scroll_area(ui, "cards", [&](Ui& strip) {
            strip.row([&](Ui& row) {
                // Six cards of 184 take at least 1104, more than the window's opening width of
                // 1000, so the strip has something to scroll.
                for (int i = 0; i < 6; ++i) picture_card(row, row.allocate({184, 112}));
            });
        });
    }

    void picture_card(Ui& ui, Rect card) {
        // Each call paints over the one before: the fill, then the shade, then the texts, which
        // would be hidden in any other order.
        ui.painter().fill(card, colours::ACCENT, 10);
        vertical_shade(ui.painter(), card, 150, 0, 10);
        ui.painter().text(ui.from_leading(card, {11, 15}), ui.leading_anchor(), ui.text(TextKey::WakeUpHint),
                          {13.5F, colours::WHITE}, {160, true});
        ui.painter().text_upwards(ui.from_trailing(card, {16, 70}), ui.text(TextKey::Chat), {14, colours::WHITE});
    }

    void dialog(Ui& ui) {
        label(ui, TextKey::RunCommand, heading_text(18));
        label(ui, TextKey::ApprovalWarning, {.colour = colours::GREY});
        shell_choice(ui, powershell_);
        output_view(ui, "output", output_, 6, 6);
        ui.space(6);
        ui.row([&](Ui& row) {
            // Run stays switched off, so the dialog never starts a command.
            row.enabled_if(false, [](Ui& off) { button(off, TextKey::Run, PRIMARY_BUTTON); });
            spinner(row);
            if (button(row, TextKey::Close).clicked) dialog_open_ = false;
            button(row, TextKey::OpenFolder, SMALL_BUTTON);
        });
    }

    Texture logo_;
    std::vector<std::string> languages_;
    // The samples mix directions within one message, such as a Latin file name and digits inside
    // an Arabic sentence, and include vowel marks.
    std::vector<std::string> chat_{"Hello! Can you see my screen?", "السَّلَامُ عَلَيْكُمْ، نعم أرى الشاشة",
                                   "افتح الملف report.txt (الإصدار 2024) ثم اضغط Enter لو سمحت.",
                                   "Done: تم الأمر, thanks"};
    std::string output_;
    std::string message_;
    std::string id_;
    // Filled from the start, so that the masking shows without typing.
    std::string password_ = "secret";
    std::string notes_;
    ViewMode view_ = ViewMode::Cards;
    /// When the minimised window comes back by itself.
    Instant back_at_ = NEVER;
    bool started_ = false;
    // Shared by the checkbox in the Actions menu and the one on the first card, so ticking either
    // changes both.
    bool ticked_ = true;
    bool powershell_ = true;
    bool dialog_open_ = false;
    bool full_screen_ = false;
};

}  // namespace
}  // namespace tulm::ui

int main() {
    using namespace tulm;
    // Must come before the window is made, as Windows settles a window's scaling when it is
    // created.
    platform::become_dpi_aware();
    const auto arguments = platform::arguments();
    // No argument and an unknown code both end in English.
    const Language language = parse_lang_code(arguments.empty() ? "" : arguments[0]).value_or(Language::English);
    const auto result = ui::run_window({"Gallery", {1000, 640}, {640, 420}}, language,
                                       [](ui::Context& context) { return std::make_unique<ui::Gallery>(context); });
    // A window that could not run is reported on the same output as the events, and the exit code
    // becomes 1.
    if (!result) ui::report("error", result.error().full_text());
    return result ? 0 : 1;
}
