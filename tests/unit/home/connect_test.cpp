#include <gmock/gmock.h>

#include "core/data_folder.h"
#include "fakes/desktop.h"
#include "fakes/process.h"
#include "fakes/system.h"
#include "home/panels.h"
#include "host/host.h"
#include "support/fresh_pc.h"
#include "ui/text_layout.h"

namespace tulm {
namespace {

using namespace test;
using testing::ElementsAre;
using testing::Field;
using testing::HasSubstr;

class ConnectCard : public FreshPc {
protected:
    ConnectCard() {
        app.host = start_host_without_lan(0);
        app.control = in_process_control(app.host);
        fakes::desktop() = {};
        // A viewer that notes how it was started and runs until the test lets it end.
        fakes::install_program(program(), fmt::format("echo \"$@|$OSKATULM_PASSWORD\" >> '{}'\n"
                                                      "while [ ! -e '{}' ]; do sleep 0.01; done",
                                                      path_text(starts()), path_text(root / "end")));
    }

    Path program() const { return fakes::system().lock()->program_path; }
    Path starts() const { return root / "starts.txt"; }

    void connect(std::string_view id, std::string_view password) {
        app.connect.id = id;
        app.connect.password = password;
        connect_to_pc(app);
    }

    /// Waits for the viewers to note their start, so that none is still starting when the test looks.
    std::string started(size_t count) {
        for (auto deadline = Clock::now() + 10s; Clock::now() < deadline; std::this_thread::sleep_for(5ms)) {
            const std::string text = read_text(starts());
            if (std::ranges::count(text, '\n') >= static_cast<ptrdiff_t>(count)) return text;
        }
        return read_text(starts());
    }

    void end_viewers() {
        write_text(root / "end", "");
        for (const RunningViewer& viewer : app.connect.running_viewers) (void)viewer.process.wait();
    }

    HomeApp app;
};

TEST_F(ConnectCard, StartsAViewerWithThePasswordOutOfSightAndKeepsThePcInTheBook) {
    app.connect.remember_password = true;
    connect(" 123456789 ", " 12 34 ");
    EXPECT_EQ(started(1), "connect 123456789|12 34\n");
    EXPECT_EQ(app.notice->text, fmt::format("Connecting to {} ...", ui::left_to_right("123 456 789")));
    EXPECT_EQ(app.notice->colour, ui::colours::GREY);
    EXPECT_EQ(app.connect.password, "");
    EXPECT_EQ(app.connect.id, " 123456789 ");
    ASSERT_EQ(app.book.list.entries.size(), 1U);
    EXPECT_EQ(app.book.list.entries[0].id, "123456789");
    EXPECT_EQ(app.book.list.entries[0].password, "12 34");
    EXPECT_THAT(read_text(data_dir() / "book.txt"), HasSubstr("123456789"));
    end_viewers();
}

TEST_F(ConnectCard, ASecondConnectToTheSamePcRaisesItsViewerUntilThatHasEnded) {
    connect("123 456 789", "111111");
    connect("ÄPC", "222222");
    started(2);
    fakes::desktop().with_window = {app.connect.running_viewers[0].process.id()};
    for (const auto& [typed, raised] :
         std::vector<std::pair<std::string, size_t>>{{"123456789", 1}, {"123 456 789 ", 2}, {"äpc", 2}, {"Ä P C", 2}}) {
        connect(typed, "333333");
        EXPECT_EQ(app.notice->text, "You are already connected to this PC: its window is now in front.") << typed;
        EXPECT_EQ(app.connect.password, "") << typed;
        EXPECT_EQ(fakes::desktop().raised.size(), raised) << typed;
    }
    EXPECT_THAT(app.connect.running_viewers,
                ElementsAre(Field(&RunningViewer::key, "123456789"), Field(&RunningViewer::key, "äpc")));

    end_viewers();
    prune_running_viewers(app.connect.running_viewers);
    EXPECT_TRUE(app.connect.running_viewers.empty());
    write_text(root / "end", "");
    connect("123456789", "444444");
    EXPECT_EQ(started(3).substr(started(3).rfind("connect 123")), "connect 123456789|444444\n");
    EXPECT_EQ(app.connect.running_viewers.size(), 1U);
    end_viewers();
}

TEST_F(ConnectCard, MissingInputOrAFailedStartChangesNothingButTheNotice) {
    for (const auto& [id, password] : std::vector<std::pair<std::string, std::string>>{{" \t", "1"}, {"1", "  "}}) {
        connect(id, password);
        EXPECT_EQ(app.notice->text, "Enter the remote ID and its password.");
        EXPECT_EQ(app.notice->colour, ui::colours::AMBER);
        EXPECT_EQ(app.connect.password, password);
    }

    std::filesystem::remove(program());
    connect("123456789", "555555");
    EXPECT_EQ(app.notice->colour, ui::colours::RED);
    EXPECT_FALSE(app.notice->text.empty());
    EXPECT_EQ(app.connect.password, "555555");
    EXPECT_TRUE(app.connect.running_viewers.empty());
    EXPECT_TRUE(app.book.list.entries.empty());
}

TEST_F(ConnectCard, AnArabicNoticeWritesTheIdWithoutItsGroups) {
    app.language = Language::Arabic;
    connect("123 456 789", "666666");
    EXPECT_THAT(app.notice->text, HasSubstr("123456789"));
    app.language = Language::English;
    connect("192.168.1.20", "777777");
    EXPECT_THAT(app.notice->text, HasSubstr("192.168.1.20"));
    started(2);
    end_viewers();
}

}  // namespace
}  // namespace tulm
