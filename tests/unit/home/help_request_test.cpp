#include "home/help_request.h"

#include <gmock/gmock.h>

#include "support/expect.h"

namespace tulm {
namespace {

using namespace test;

TEST(HelpRequest, TheWorkerKeepsTheNumberOrTheOutermostErrorAndAsksForAFrame) {
    const std::pair<Result<uint32_t>, HelpResult> cases[] = {
        {7U, {.kind = HelpResult::Kind::Number, .number = 7}},
        {fail("busy"), {.kind = HelpResult::Kind::Failed, .error = "busy"}},
        {Failure(Error("timed out").wrapped("no answer")), {.kind = HelpResult::Kind::Failed, .error = "no answer"}},
    };
    for (const auto& [answer, expected] : cases) {
        Guarded<HelpResult> result;
        int repaints = 0;
        help_request_worker({.id = 5}, result, [&] { ++repaints; }, [&](const HelpRequest&) { return answer; });
        const HelpResult kept = result.load();
        EXPECT_EQ(kept.kind, expected.kind);
        EXPECT_EQ(kept.number, expected.number);
        EXPECT_EQ(kept.error, expected.error);
        EXPECT_EQ(repaints, 1);
    }
}

TEST(HelpRequest, SendingForgetsTheLastOutcomeAndSendsTheFormAsTyped) {
    HelpState help{.name = " Ann ", .contact = "", .problem = "no sound"};
    help.result->store({.kind = HelpResult::Kind::Failed, .error = "busy"});
    Guarded<std::optional<HelpRequest>> sent;
    Watched<bool> release(false);
    start_help_request(
        help, 123456789, [] {},
        [&](const HelpRequest& request) -> Result<uint32_t> {
            sent.store(request);
            release.wait([](bool go) { return go; }, patiently());
            return 42U;
        });
    EXPECT_TRUE(help.sending);
    EXPECT_TRUE(eventually([&] { return sent.lock()->has_value(); }));
    EXPECT_EQ(help.result->load().kind, HelpResult::Kind::None);
    const HelpRequest request = **sent.lock();
    EXPECT_EQ(request.id, 123456789);
    EXPECT_EQ(request.name, " Ann ");
    EXPECT_EQ(request.problem, "no sound");
    release.store(true);
    EXPECT_TRUE(eventually([&] { return help.result->load().number == 42; }));
}

}  // namespace
}  // namespace tulm
