#include "base/text.h"
#include "home/panels.h"
#include "ui/widgets.h"

namespace tulm {
namespace {

using ui::Ui;

constexpr ui::TextStyle TITLE_TEXT{16, ui::colours::INK, ui::FontFamily::Bold};
constexpr ui::TextStyle WARNING_TEXT{13, ui::rgb(0x964600)};
constexpr ui::ButtonStyle ACCEPT_BUTTON = ui::filled_style(ui::colours::DARK_BLUE, ui::BODY_SIZE, ui::FontFamily::Bold);

/// The viewer's ID is written in groups; in an Arabic sentence the groups would change places.
std::string viewer_label(Language language, const std::string& label) {
    return is_right_to_left(language) ? replace_all(label, " ", "") : label;
}

void approval_buttons(HomeApp& app, std::string_view title, const ApprovalRequest& request, Ui& ui) {
    ui.row([&](Ui& row) {
        row.trailing([&](Ui& end) {
            const bool declined = ui::button(end, TextKey::Decline).clicked;
            const bool accepted = ui::button(end, TextKey::Accept, ACCEPT_BUTTON).clicked;
            if (declined || accepted) app.control->answer_approval(request, !declined);
        });
        ui::status_dot(row, ui::colours::AMBER);
        ui::label(row, title, TITLE_TEXT);
    });
}

}  // namespace

void approval_prompt(HomeApp& app, const std::shared_ptr<ApprovalRequest>& request, Ui& ui) {
    const std::string from = ui::left_to_right(viewer_label(app.language, request->label));
    const std::string title = fill_placeholder(ui.text(TextKey::ApprovalTitle), "{from}", from);
    approval_buttons(app, title, *request, ui);
    ui.space(6);
    ui::label(ui, TextKey::ApprovalWarning, WARNING_TEXT);
}

}  // namespace tulm
