#include "home/panels.h"
#include "home/update_threads.h"
#include "ui/text_layout.h"
#include "ui/widgets.h"

namespace tulm {
namespace {

using ui::Ui;

constexpr ui::ButtonStyle UPDATE_BUTTON = ui::filled_style(ui::rgb(0xC87800));
constexpr ui::TextStyle FAILED_TEXT{.colour = ui::colours::RED};

}  // namespace

void update_banner(HomeApp& app, Ui& ui) {
    const HomeUpdateState state = app.update->load();
    switch (state.kind) {
        case HomeUpdateState::Kind::Idle: return;
        case HomeUpdateState::Kind::Available: {
            const std::string text =
                fill_placeholder(ui.text(TextKey::UpdateTo), "{v}", ui::left_to_right(state.info->version));
            // Where the top bar has little room the button cuts its text short, and the pointer then shows all of it.
            if (ui::button(ui, text, UPDATE_BUTTON).tooltip(text).clicked) {
                (void)start_offered_update(app.update, app.service_backed, ui.context().repainter());
            }
            return;
        }
        case HomeUpdateState::Kind::Downloading:
            ui.row([&](Ui& row) {
                ui::spinner(row);
                ui::label(row, TextKey::DownloadingUpdate);
            });
            return;
        case HomeUpdateState::Kind::Failed:
            ui::label(ui, TextKey::UpdateFailed, FAILED_TEXT).tooltip(state.error);
            return;
    }
}

}  // namespace tulm
