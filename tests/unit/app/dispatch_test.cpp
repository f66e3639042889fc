#include "app/dispatch.h"

#include <gmock/gmock.h>

#include "core/error_box.h"
#include "core/i18n.h"
#include "fakes/system.h"
#include "support/fresh_pc.h"

namespace tulm {
namespace {

using testing::StartsWith;

class Dispatch : public test::FreshPc {
protected:
    struct Outcome {
        int code;
        std::string error_output;
        std::vector<fakes::ErrorBox> boxes;
    };

    static Outcome run(const std::vector<std::string>& arguments) {
        const int code = main_dispatch(arguments);
        const auto system = fakes::system().lock();
        return {code, std::exchange(system->error_output, {}), std::exchange(system->error_boxes, {})};
    }
};

TEST_F(Dispatch, UnknownCommandsAndMissingArgumentsGetTheUsage) {
    const std::vector<std::string> cases[] = {
        {""}, {"HOST"}, {"--Minimized"}, {"connect"}, {"run"}, {"wake"}, {"probe", "pc"}, {"selftest", "pc", "code"},
    };
    for (const auto& arguments : cases) {
        const Outcome outcome = run(arguments);
        EXPECT_EQ(outcome.code, 2) << arguments[0];
        EXPECT_THAT(outcome.error_output, StartsWith("usage: oskatulm ["));
    }
}

TEST_F(Dispatch, EachCommandReportsItsErrorInItsOwnWay) {
    struct Case {
        std::vector<std::string> arguments;
        int code;
        bool prefixed;
        size_t boxes;
    };
    const std::string nobody = "127.0.0.1:1";
    const Case cases[] = {
        {{"probe", nobody, "123456"}, 1, true, 0},
        {{"connect", nobody, "123456"}, 1, true, 1},
        {{"selftest", nobody, "123456", "file"}, 1, true, 1},
        {{"run", nobody}, 1000, false, 0},
        {{"--apply", "missing.bin"}, 1, false, 0},
    };
    for (const Case& expected : cases) {
        SCOPED_TRACE(expected.arguments[0]);
        const Outcome outcome = run(expected.arguments);
        EXPECT_EQ(outcome.code, expected.code);
        EXPECT_THAT(outcome.error_output, testing::EndsWith("\n"));
        EXPECT_EQ(outcome.error_output.starts_with("Error: "), expected.prefixed);
        EXPECT_EQ(outcome.boxes.size(), expected.boxes);
    }
}

TEST_F(Dispatch, ThePasswordIsTakenOutOfTheEnvironment) {
    for (const auto* command : {"connect", "run"}) {
        platform::set_env_var("OSKATULM_PASSWORD", "123456");
        run({command, "127.0.0.1:1"});
        EXPECT_EQ(platform::env_var("OSKATULM_PASSWORD"), std::nullopt) << command;
    }
}

TEST_F(Dispatch, TheErrorBoxSpeaksTheUsersLanguage) {
    save_language(Language::Arabic);
    const auto arabic = [](TextKey key) { return std::string(ui_text(Language::Arabic, key)); };
    EXPECT_EQ(connect_error_text(Error("wrong code").wrapped("it is not online")), arabic(TextKey::WrongPassword));
    EXPECT_EQ(connect_error_text(Error("could not reach the OSKATULM server (x)")),
              arabic(TextKey::ServerUnreachable) + "\n\n(could not reach the OSKATULM server (x))");
    EXPECT_EQ(connect_error_text(Error("inner").wrapped("outer")), "outer: inner");
    EXPECT_EQ(run({"connect", "127.0.0.1:1"}).boxes.at(0).order, platform::ReadingOrder::RightToLeft);
}

}  // namespace
}  // namespace tulm
