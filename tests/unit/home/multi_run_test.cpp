#include "home/multi_run.h"

#include <gmock/gmock.h>

#include "fakes/process.h"
#include "home/panels.h"
#include "platform/system.h"
#include "support/expect.h"
#include "support/fresh_pc.h"
#include "ui/text_layout.h"

namespace tulm {
namespace {

using namespace test;

TEST(RunOutput, LeavesOutEveryLineInWhichTheRunCommandReachesThePc) {
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"Connecting to ID 123 456 789 through the internet ...\nC:\\>\r\nline two\n", "C:\\>\nline two"},
        {"Connected directly to 10.0.0.2:5990\r\nout\r\n", "out"},
        {"Connecting to ID 1 through the internet ...\nDirect connection over the internet\nout", "out"},
        {"Connecting to 10.0.0.2:5990 on the local network ...\n\n  indented\n", "\n  indented"},
        {"one\n Connecting to is kept when it is not at the start\n",
         "one\n Connecting to is kept when it is not at the start"},
        {"", ""},
    };
    for (const auto& [output, kept] : cases) EXPECT_EQ(collect_run_output(output), kept) << output;
}

class MultiRun : public FreshPc {
protected:
    MultiRunRow run_once(std::string_view script) {
        fakes::install_program(program, script);
        const auto rows = std::make_shared<Guarded<std::vector<MultiRunRow>>>(std::vector<MultiRunRow>(2));
        multi_run_worker({program, "123 456 789", "secret 1", "Get-Date | x", "powershell", rows, 1});
        const std::vector<MultiRunRow> filled = rows->load();
        EXPECT_FALSE(filled[0].done);
        return filled[1];
    }

    const Path program = must(platform::program_path());
};

TEST_F(MultiRun, AWorkerFillsItsRowWithWhatTheChildPrintedAndItsCode) {
    struct Case {
        std::string_view script;
        std::string_view output;
        int64_t exit_code;
    };
    const Case cases[] = {
        {R"(echo "Connecting to ID 123 456 789 through the internet ..."; echo "$1|$2|$3"; echo "$OSKATULM_PASSWORD|$OSKATULM_SCRIPT")",
         "run|123 456 789|powershell\nsecret 1|Get-Date | x", 0},
        {"echo '  refused  ' >&2; exit 100", "refused", 100},
        {"echo out; echo 'oops' >&2; exit 1", "out\noops", 1},
        {"printf 'last   \\n\\n'; exit 3", "last", 3},
    };
    for (const Case& test : cases) {
        const MultiRunRow row = run_once(test.script);
        EXPECT_TRUE(row.done);
        EXPECT_EQ(row.id, "123 456 789");
        EXPECT_EQ(row.output, test.output) << test.script;
        EXPECT_EQ(row.exit_code, test.exit_code) << test.script;
    }
}

TEST_F(MultiRun, AChildThatCannotStartCountsAsNotConnected) {
    const auto rows = std::make_shared<Guarded<std::vector<MultiRunRow>>>(std::vector<MultiRunRow>(1));
    multi_run_worker({root / "missing.exe", "1", "p", "dir", "cmd", rows, 0});
    const MultiRunRow row = rows->load()[0];
    EXPECT_TRUE(row.done);
    EXPECT_EQ(row.exit_code, RUN_FAILED_CODE);
    EXPECT_FALSE(row.output.empty());
}

TEST_F(MultiRun, RunsOnTheTickedPcsThatStillHaveAPasswordInTheOrderOfTicking) {
    fakes::install_program(program, R"(echo "$2 $3 $OSKATULM_PASSWORD"; exit 2)");
    HomeApp app;
    app.book.list.entries = {{.id = "111111111", .name = "A", .password = "pa"},
                             {.id = "222222222", .name = "B", .password = "pb"},
                             {.id = "333333333", .name = "C"}};
    app.multi_run.selection = {"222 222 222", "333333333", "111111111", "444444444"};
    app.multi_run.script = "  ipconfig  ";
    app.multi_run.powershell = false;
    start_multi_run(app);
    const auto rows = app.multi_run.rows;
    ASSERT_TRUE(eventually([&] { return std::ranges::all_of(*rows->lock(), &MultiRunRow::done); }));
    const std::vector<MultiRunRow> filled = rows->load();
    ASSERT_EQ(filled.size(), 2);
    EXPECT_EQ(filled[0].id, "222 222 222");
    EXPECT_EQ(filled[0].output, "222 222 222 cmd pb");
    EXPECT_EQ(filled[1].output, "111111111 cmd pa");
    EXPECT_EQ(filled[1].exit_code, 2);
}

TEST(MultiRunSelection, HoldsEachPcOnceInTheOrderOfTicking) {
    std::vector<std::string> selection;
    select_pc(selection, "222222222", true);
    select_pc(selection, "111111111", true);
    EXPECT_THAT(selection, testing::ElementsAre("222222222", "111111111"));
    select_pc(selection, "222 222 222", false);
    EXPECT_FALSE(is_selected(selection, "222222222"));
    select_pc(selection, "222222222", true);
    select_pc(selection, "111 111 111", true);
    EXPECT_THAT(selection, testing::ElementsAre("222222222", "111 111 111"));
    EXPECT_TRUE(is_selected(selection, " 111111111"));
}

TEST(SavedPcLabel, NamesThePcWhenTheBookDoes) {
    const std::vector<BookEntry> book{{.id = "123456789", .name = "Office"}, {.id = "987654321"}};
    EXPECT_EQ(saved_pc_label(book, "123 456 789"), "Office  (" + ui::left_to_right("123 456 789") + ")");
    EXPECT_EQ(saved_pc_label(book, "987654321"), ui::left_to_right("987 654 321"));
    EXPECT_EQ(saved_pc_label(book, "pc.example"), ui::left_to_right("pc.example"));
}

}  // namespace
}  // namespace tulm
