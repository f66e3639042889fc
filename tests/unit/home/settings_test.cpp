#include <gmock/gmock.h>

#include "home/panels.h"
#include "support/expect.h"
#include "support/fresh_pc.h"
#include "support/ui_driver.h"

namespace tulm {
namespace {

using namespace test;

/// Takes every setting, or refuses the password with the error that it is given.
class RecordingControl final : public HostControl {
public:
    void new_temp_password() override {}
    void disconnect_all() override {}
    void answer_approval(const ApprovalRequest&, bool) override {}
    void send_chat(std::string_view) override {}
    void send_file(const Path&) override {}
    bool set_ask(bool) override { return true; }
    bool set_auto_update(bool) override { return true; }
    Result<> set_permanent_password(const std::optional<std::string>& password) override {
        if (refusal) return fail(Error(*refusal));
        stored.push_back(password);
        return {};
    }

    std::optional<std::string> refusal;
    std::vector<std::optional<std::string>> stored;
};

class PermanentPassword : public FreshPc {
protected:
    PermanentPassword() {
        app.host = std::make_shared<HostState>();
        auto owned = std::make_unique<RecordingControl>();
        control = owned.get();
        app.control = std::move(owned);
    }

    void save(std::string_view password, std::string_view repeated) {
        app.settings.new_password = password;
        app.settings.repeat_password = repeated;
        save_permanent_password_from_fields(app);
    }

    std::string notice() const { return app.settings.password_notice ? app.settings.password_notice->text : ""; }

    HomeApp app;
    RecordingControl* control;
};

TEST_F(PermanentPassword, SavingChecksTheFieldsAndStoresThePasswordWithoutItsBlanks) {
    struct Case {
        std::string_view password, repeated, notice;
        std::optional<std::string> stored;
    };
    const Case cases[] = {
        {"  abcdefgh ", "abcdefgh", "Permanent password is on", "abcdefgh"},
        {"abcd efgh", "abcd efgh", "At least 8 characters, no spaces", std::nullopt},
        {"abcdefg", "abcdefg", "At least 8 characters, no spaces", std::nullopt},
        {"abcdefgh", "abcdefgx", "The two passwords do not match", std::nullopt},
    };
    for (const Case& test : cases) {
        control->stored.clear();
        app.host->permanent_password.store(std::nullopt);
        save(test.password, test.repeated);
        EXPECT_EQ(notice(), test.notice) << test.password;
        EXPECT_EQ(*app.host->permanent_password.lock(), test.stored);
        EXPECT_EQ(control->stored.size(), test.stored ? 1 : 0);
        EXPECT_EQ(app.settings.new_password.empty(), test.stored.has_value());
    }
    EXPECT_EQ(app.settings.password_notice->colour, ui::colours::RED);
}

TEST_F(PermanentPassword, APasswordThatCannotBeStoredOrRemovedShowsWhyInRed) {
    control->refusal = "could not encrypt";
    save("abcdefgh", "abcdefgh");
    EXPECT_EQ(notice(), "could not encrypt");
    EXPECT_EQ(app.settings.password_notice->colour, ui::colours::RED);
    EXPECT_EQ(app.settings.new_password, "abcdefgh");
    EXPECT_FALSE(app.host->permanent_password.lock()->has_value());

    app.host->permanent_password.store("old password");
    remove_permanent_password(app);
    EXPECT_EQ(*app.host->permanent_password.lock(), "old password");
    EXPECT_EQ(app.settings.password_notice->colour, ui::colours::RED);

    control->refusal.reset();
    remove_permanent_password(app);
    EXPECT_FALSE(app.host->permanent_password.lock()->has_value());
    EXPECT_EQ(notice(), "No permanent password");
    EXPECT_EQ(control->stored.back(), std::nullopt);
}

TEST_F(PermanentPassword, EnterInEitherFieldSavesAndShowPasswordUnmasksThem) {
    UiDriver user;
    bool closed = false;
    user.show([&](ui::Ui& ui) { closed |= settings_window(app, ui); });
    for (int widget = 0; widget < 4; ++widget) user.press(ui::KeyCode::Tab);  // past the three check boxes
    user.type("abcdefgh");
    user.press(ui::KeyCode::Tab);
    user.type(" abcdefgh");
    user.press(ui::KeyCode::Enter);
    EXPECT_EQ(*app.host->permanent_password.lock(), "abcdefgh");
    EXPECT_EQ(notice(), "Permanent password is on");
    EXPECT_TRUE(app.settings.repeat_password.empty());

    user.press(ui::KeyCode::Tab);  // Show password
    user.press(ui::KeyCode::Space);
    EXPECT_TRUE(app.settings.show_password);
    user.press(ui::KeyCode::Tab);  // Save
    user.press(ui::KeyCode::Tab);  // Remove, which is there now
    user.press(ui::KeyCode::Enter);
    EXPECT_FALSE(app.host->permanent_password.lock()->has_value());
    EXPECT_EQ(notice(), "No permanent password");
    EXPECT_FALSE(closed);
}

}  // namespace
}  // namespace tulm
