#include "base/build_settings.h"
#include "base/text.h"
#include "core/data_folder.h"
#include "home/panels.h"
#include "platform/desktop.h"
#include "ui/containers.h"
#include "ui/overlays.h"
#include "ui/widgets.h"

namespace tulm {
namespace {

using ui::Ui;

constexpr float HEADER_HEIGHT = 58;
constexpr float FOOTER_MIN_HEIGHT = 20;
constexpr ui::FrameStyle HEADER_FRAME{.fill = ui::colours::DARK_BLUE, .padding = {18, 8}};
constexpr ui::FrameStyle FOOTER_FRAME{
    .fill = ui::colours::PANEL, .border = {1, ui::colours::BORDER}, .padding = {18, 6}};
/// The body scrolls with its padding, so that the cards' shadows scroll with them instead of being cut off.
constexpr ui::FrameStyle CENTRAL_FRAME{.fill = ui::colours::PANEL};
constexpr ui::Margin BODY_PADDING{16, 6};
constexpr float BODY_TOP_SPACE = 6;
constexpr ui::FrameStyle APPROVAL_FRAME{
    .fill = ui::rgb(0xFFF6E5), .border = {1, ui::colours::AMBER}, .radius = 10, .padding = {12, 12}};
constexpr float CARD_GAP = 10;
constexpr float COLUMN_GAP = 14;

constexpr float LOGO_SIZE = 34;
constexpr float LOGO_RADIUS = 8;
constexpr float LOGO_GAP = 6;
constexpr ui::TextStyle PRODUCT_TEXT = ui::heading_text(19, ui::colours::WHITE);
constexpr ui::TextStyle MAKER_TEXT{
    .size = 9.5F, .colour = ui::rgb(0xC4D4F0), .family = ui::FontFamily::Bold, .letter_spacing = 2};
constexpr ui::Colour MAKER_RULE = ui::rgb(0xDEB252);
constexpr Vec2 MAKER_RULE_SIZE{18, 2};
constexpr float MAKER_TEXT_GAP = 8;
constexpr std::string_view MAKER = "BRENNIK";

constexpr float LANGUAGE_BOX_WIDTH = 110;
constexpr ui::ButtonStyle LANGUAGE_BOX = ui::ButtonStyle{}.at_least({LANGUAGE_BOX_WIDTH, ui::WIDGET_HEIGHT});
constexpr ui::ButtonStyle SETTINGS_BUTTON{.text = {ui::BODY_SIZE, ui::colours::WHITE},
                                          .fill = ui::colours::WHITE.with_alpha(26),
                                          .border = {1, ui::colours::WHITE.with_alpha(60)}};
constexpr ui::ButtonStyle HELP_BUTTON{
    .text = {ui::BODY_SIZE, ui::colours::DARK_BLUE}, .fill = ui::colours::WHITE, .border = {}};

constexpr float FOOTER_TEXT_SIZE = 11.5F;
constexpr ui::TextStyle ABOUT_TEXT{FOOTER_TEXT_SIZE, ui::colours::DARK_BLUE};

/// "OSKA TULM" over a short gold rule and the maker's name.
void product_name(Ui& ui) {
    ui::Context& context = ui.context();
    const ui::TextLayout product = context.layout(PRODUCT_NAME, PRODUCT_TEXT);
    const ui::TextLayout maker = context.layout(MAKER, MAKER_TEXT);
    const float maker_width = MAKER_RULE_SIZE.x + MAKER_TEXT_GAP + maker.size.x;
    const Vec2 size{std::max(product.size.x, maker_width), product.size.y + maker.size.y - 1};
    const ui::Rect block = ui.allocate(size);

    const ui::Painter& painter = ui.painter();
    const Vec2 leading_corner = ui.from_leading(block, {});
    painter.text(leading_corner - Vec2{ui.right_to_left() ? product.size.x : 0, 0}, product, ui::colours::WHITE);
    const float middle = product.size.y - 1 + maker.size.y / 2;
    const Vec2 rule = ui.from_leading(block, {MAKER_RULE_SIZE.x / 2, middle});
    painter.fill(ui::Rect::around(rule, MAKER_RULE_SIZE), MAKER_RULE);
    const Vec2 text = ui.from_leading(block, {MAKER_RULE_SIZE.x + MAKER_TEXT_GAP + maker.size.x / 2, middle});
    painter.text(text - maker.size / 2, maker, MAKER_TEXT.colour);
}

void title_block(HomeApp& app, Ui& ui) {
    ui.row({.spacing = {LOGO_GAP, 0}}, [&](Ui& row) {
        ui::image(row, *app.layout.logo, {LOGO_SIZE, LOGO_SIZE}, LOGO_RADIUS);
        product_name(row);
    });
}

void change_language(HomeApp& app, Ui& ui, Language language) {
    save_language(language);
    ui.context().set_language(language);
    app.language = language;
    app.notice.reset();
}

void language_box(HomeApp& app, Ui& ui) {
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const Language language : ALL_LANGUAGES) list.emplace_back(language_name(language));
        return list;
    }();
    const auto current = static_cast<size_t>(std::to_underlying(app.language));
    if (const auto chosen = ui::combo(ui, "lang", names[current], names, current, LANGUAGE_BOX)) {
        change_language(app, ui, ALL_LANGUAGES[*chosen]);
    }
}

/// Fills from the trailing edge.
void top_bar(HomeApp& app, Ui& bar) {
    language_box(app, bar);
    if (ui::button(bar, TextKey::Settings, SETTINGS_BUTTON).clicked) {
        app.settings.open = true;
        app.settings.password_notice.reset();
    }
    if (ui::button(bar, TextKey::RequestHelp, HELP_BUTTON).clicked) {
        app.help.open = true;
        app.help.result->store({});
        app.help.sending = false;
    }
    update_banner(app, bar);
}

/// Where else this PC can be reached, for whoever asks.
std::string about_hover_text(const HomeApp& app) {
    std::vector<std::string> lines;
    if (!app.lan_addresses.empty()) {
        lines.push_back(fill_placeholder(ui_text(app.language, TextKey::LanAddresses), "{list}",
                                         ui::left_to_right(join(app.lan_addresses, ", "))));
    }
    const std::string fingerprint = app.host->fingerprint.load();
    if (!fingerprint.empty()) {
        lines.push_back(
            fmt::format("{}: {}", ui_text(app.language, TextKey::DeviceFingerprint), ui::left_to_right(fingerprint)));
    }
    return join(lines, "\n");
}

void approval_cards(HomeApp& app, Ui& ui) {
    const auto requests = app.host->pending_approvals.load();
    if (requests.size() > app.layout.approvals_seen) {
        ui.context().window().bring_to_front();
        ui.context().window().request_attention(ui::Attention::Critical);
    }
    app.layout.approvals_seen = requests.size();
    for (const auto& request : requests) {
        ui::frame(ui, APPROVAL_FRAME, [&](Ui& card) { approval_prompt(app, request, card); });
        ui.space(CARD_GAP);
    }
}

/// This PC and the connect card side by side, always equally high.
void home_top_row(HomeApp& app, Ui& ui) {
    float tallest = 0;
    const auto card = [&](void (*panel)(HomeApp&, Ui&)) {
        return [&, panel](Ui& column) {
            column.space(2);
            ui::frame(
                column, ui::CARD_FRAME,
                [&](Ui& inside) {
                    panel(app, inside);
                    tallest = std::max(tallest, inside.used_size().y);
                },
                app.layout.top_card_height);
        };
    };
    ui.columns({card(this_pc_panel), card(connect_panel)}, COLUMN_GAP);
    const float height = tallest + ui::CARD_FRAME.padding.total().y;
    if (height > app.layout.top_card_height) {
        app.layout.top_card_height = height;
        ui.context().run_again();
    }
}

bool session_card_shown(const HomeApp& app) {
    return app.host->session_count > 0 || !app.host->feed->lock()->chat.empty();
}

}  // namespace

void home_layout(HomeApp& app, Ui& ui) {
    ui::bar_panel(ui, ui::Edge::Top, HEADER_FRAME, HEADER_HEIGHT, [&](Ui& header) { home_header(app, header); });
    ui::bar_panel(ui, ui::Edge::Bottom, FOOTER_FRAME, FOOTER_MIN_HEIGHT, [&](Ui& footer) { home_footer(app, footer); });
    ui::central_panel(ui, CENTRAL_FRAME, [&](Ui& centre) {
        ui::scroll_area(centre, "home", {.padding = BODY_PADDING}, [&](Ui& body) { home_main(app, body); });
    });
}

void home_header(HomeApp& app, Ui& ui) {
    // The top bar takes all the room that the title leaves: in half the header, an update button would be cut short
    // in most languages.
    ui.row([&](Ui& row) {
        title_block(app, row);
        row.trailing([&](Ui& bar) { top_bar(app, bar); });
    });
}

void home_footer(HomeApp& app, Ui& ui) {
    ui.row([&](Ui& row) {
        const std::string about = fmt::format("{}  ·  v{}", ui_text(app.language, TextKey::MakerLine), build::VERSION);
        ui::label(row, about, ABOUT_TEXT).tooltip(about_hover_text(app));
        if (ui::link(row, TextKey::About, FOOTER_TEXT_SIZE).clicked) platform::open_web_page(build::ABOUT_URL);
    });
}

void home_main(HomeApp& app, Ui& ui) {
    ui.space(BODY_TOP_SPACE);
    approval_cards(app, ui);
    home_top_row(app, ui);
    if (session_card_shown(app)) {
        ui.space(CARD_GAP);
        ui::frame(ui, ui::CARD_FRAME, [&](Ui& card) { current_session_panel(app, card); });
    }
    ui.space(CARD_GAP);
    ui::frame(ui, ui::CARD_FRAME, [&](Ui& card) { book_panel(app, card); });
    ui.space(6);
}

}  // namespace tulm
