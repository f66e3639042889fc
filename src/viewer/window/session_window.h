// The viewer window: which panels and dialogs make up a frame.
#pragma once

#include "ui/shell.h"
#include "viewer/viewer_app.h"
#include "viewer/window/panels.h"

namespace tulm {

class SessionWindow : public ui::App {
public:
    SessionWindow(ViewerSession session, ViewerSetup setup)
        : app_(std::move(session), std::move(setup), Clock::now()) {}

    void update(ui::Ui& ui) override;
    void on_exit() override { viewer_on_exit(app_); }

private:
    void draw_panels(ui::Ui& ui);
    void draw_dialogs(ui::Ui& ui);

    ViewerApp app_;
    RemotePicture picture_;
};

}  // namespace tulm
