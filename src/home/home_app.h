// The state of the home window. It belongs to the window's thread; what a background thread also writes is shared and
// behind a lock. The fields are grouped by the panel that owns them.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/guarded.h"
#include "core/i18n.h"
#include "home/book.h"
#include "home/host_control.h"
#include "home/presence.h"
#include "host/host_state.h"
#include "platform/process.h"
#include "service/update.h"
#include "ui/context.h"
#include "ui/texture.h"
#include "ui/theme.h"

namespace tulm {

/// The line under the connect card, and the lines of the Settings window.
struct HomeNotice {
    std::string text;
    ui::Colour colour;

    /// One of the UI texts, in the window's language.
    static HomeNotice of(Language language, TextKey key, ui::Colour colour) {
        return {std::string(ui_text(language, key)), colour};
    }
};

/// The header, the footer and the frame around the cards.
struct LayoutState {
    std::optional<ui::Texture> logo;
    /// How many approvals were waiting in the last frame: only more of them bring the window forward.
    uint64_t approvals_seen = 0;
    /// Both top cards keep the height of the taller one, which only grows.
    float top_card_height = 0;
    bool start_minimized = false;
};

/// One viewer process started from the connect card.
struct RunningViewer {
    std::string key;
    platform::Child process;
};

struct ConnectState {
    std::string id;
    std::string password;
    bool remember_password = false;
    std::vector<RunningViewer> running_viewers;
};

struct SessionPanelState {
    std::string chat_input;
    /// How many received files the window has already asked the user to look at.
    uint64_t received_seen = 0;
    FailedSends failed_sends = std::make_shared<Guarded<std::vector<std::string>>>();
};

struct BookPanelState {
    Book list;
    BookView view = BookView::Cards;
    /// The entry whose name is being edited, and the name so far.
    struct Rename {
        std::string id;
        std::string name;
    };
    std::optional<Rename> rename;
    /// A picture that could not be read is remembered too, so that it is not read again until its file changes.
    struct Thumbnail {
        uint64_t file_time = 0;
        std::optional<ui::Texture> texture;
    };
    using Thumbnails = std::map<std::string, Thumbnail, std::less<>>;
    Thumbnails thumbnails;
    SharedOnlineMap online = std::make_shared<Guarded<OnlineMap>>();
    WakeNoticeSlot wake_notice = std::make_shared<Guarded<uint8_t>>(NO_WAKE_NOTICE);
};

struct SettingsState {
    bool open = false;
    std::string new_password;
    std::string repeat_password;
    bool show_password = false;
    std::optional<HomeNotice> password_notice;
    std::optional<HomeNotice> service_notice;
    bool autostart = false;
    std::shared_ptr<std::atomic<bool>> auto_update = std::make_shared<std::atomic<bool>>(true);
};

struct HelpResult {
    enum class Kind : uint8_t { None, Number, Failed };
    Kind kind = Kind::None;
    uint64_t number = 0;
    std::string error;
};

struct HelpState {
    bool open = false;
    std::string name;
    std::string contact;
    std::string problem;
    bool sending = false;
    std::shared_ptr<Guarded<HelpResult>> result = std::make_shared<Guarded<HelpResult>>();
};

struct MultiRunRow {
    std::string id;
    std::string output;
    bool done = false;
    int64_t exit_code = 0;
};

struct MultiRunState {
    bool open = false;
    std::vector<std::string> selection;
    std::string script;
    bool powershell = true;
    std::shared_ptr<Guarded<std::vector<MultiRunRow>>> rows = std::make_shared<Guarded<std::vector<MultiRunRow>>>();
};

struct HomeUpdateState {
    enum class Kind : uint8_t { Idle, Available, Downloading, Failed };
    Kind kind = Kind::Idle;
    std::optional<UpdateInfo> info;
    std::string error;
};

struct HomeApp {
    // What every panel reads.
    ui::Context* context = nullptr;
    SharedHost host;
    /// The one way to act on the host, whether it runs here or in the service's agent. The ask toggle shows the host's
    /// own flag, which the mirror takes from the agent.
    std::unique_ptr<HostControl> control;
    bool service_backed = false;
    Language language = Language::English;
    std::optional<HomeNotice> notice;
    std::vector<std::string> lan_addresses;

    LayoutState layout;
    ConnectState connect;
    SessionPanelState session;
    BookPanelState book;
    SettingsState settings;
    HelpState help;
    MultiRunState multi_run;
    std::shared_ptr<Guarded<HomeUpdateState>> update = std::make_shared<Guarded<HomeUpdateState>>();
};

}  // namespace tulm
