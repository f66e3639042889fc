#include "host/blank.h"

#include "core/i18n.h"
#include "fakes/privacy.h"
#include "fakes/system.h"
#include "support/fresh_pc.h"

namespace tulm {
namespace {

using fakes::privacy;
using Blank = test::FreshPc;

TEST_F(Blank, TheNoticeIsInTheLanguageOfTheMoment) {
    set_blank_screen(true);
    EXPECT_EQ(privacy().load().cover.value().lines.at(1).text, "This PC is being worked on remotely");
    set_blank_screen(false);
    EXPECT_FALSE(privacy().load().cover);

    save_language(Language::Arabic);
    set_blank_screen(true);
    EXPECT_EQ(privacy().load().cover.value().face, "Dubai");
    EXPECT_EQ(privacy().load().cover.value().order, platform::ReadingOrder::RightToLeft);
    set_blank_screen(false);
}

TEST_F(Blank, TheInputLockIsASwitchThatStaysOnWithTheHooksItGot) {
    privacy().store({.refuses_hooks = true});
    set_input_lock(true);
    set_input_lock(true);
    EXPECT_EQ(privacy().load().input_locks, 1);
    EXPECT_EQ(fakes::system().lock()->error_output, "input lock: a hook could not be installed\n");
    set_input_lock(false);
    EXPECT_EQ(privacy().exchange({}).input_locks, 0);
}

}  // namespace
}  // namespace tulm
