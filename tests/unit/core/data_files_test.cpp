/*
 * Checks how a PC's own records, from its identity and device key to its settings and permanent
 * password, survive damaged text, failing disks and simultaneous starts. A test usually puts raw
 * text in the data folder through the fixture, calls the loader or saver, then compares both the
 * result and the bytes left on disk. Faults last as long as the FileFault object in scope, so
 * reads before and after it show whether stored data came through. The tests at the end call plain
 * functions and need no folder.
 */
#include <future>

#include <gmock/gmock.h>

#include "core/data_folder.h"
#include "core/device_key.h"
#include "core/identity.h"
#include "core/known_devices.h"
#include "core/settings.h"
#include "fakes/files.h"
#include "fakes/system.h"
#include "support/expect.h"
#include "support/fresh_pc.h"

namespace tulm {
namespace {

using namespace test;
using fakes::FileFault;
using fakes::FileOperation;

class DataFiles : public FreshPc {
protected:
    static std::string stored(std::string_view name) { return read_text(data_dir() / name); }
    static void store(std::string_view name, std::string_view text) { write_text(data_dir() / name, text); }
};

TEST_F(DataFiles, AUsableIdentityIsKeptAndAnyOtherReplaced) {
    // Loading must accept loose spacing without tidying the file: "+42 k" gives 42 and "k", a
    // no-break space separates fields too, and text after the second field is ignored.
    for (const auto* text : {"+42 k", "  42\r\nk\n", "42\u00A0k more"}) {
        store("identity.txt", text);
        EXPECT_EQ(must(load_identity()), (DeviceIdentity{42, "k"}));
        EXPECT_EQ(stored("identity.txt"), text);
    }
    // Each text fails differently: nothing at all, no second field, a negative number, a number
    // beyond 64 bits, and a byte that is never valid UTF-8.
    for (const auto* text : {"", "123456789", "-42 k", "99999999999999999999 k", "42 \xFF"}) {
        store("identity.txt", text);
        const DeviceIdentity made = must(load_identity());
        EXPECT_THAT(stored("identity.txt"), testing::MatchesRegex("[1-9][0-9]{8} [0-9a-f]{64}\n"));
        // A second load giving the same identity shows that the replacement was saved, not just
        // returned.
        EXPECT_EQ(must(load_identity()), made);
    }
}

TEST_F(DataFiles, FirstStartsAtTheSameMomentAgreeOnIdentityAndKey) {
    const auto start = [] { return std::pair(must(load_identity()), load_device_key().public_key()); };
    for (int round = 0; round < 20; ++round) {
        // Removing the folder makes every round a first start, and repeating it gives the race
        // more chances to show.
        std::filesystem::remove_all(data_dir());
        std::vector<std::future<decltype(start())>> starts;
        for (int i = 0; i < 4; ++i) starts.push_back(std::async(std::launch::async, start));
        for (auto& outcome : starts) {
            const auto found = outcome.get();
            // The later start() reads what finally settled on disk, so a thread that returned its
            // own identity or key after losing the race would differ here.
            EXPECT_EQ(found, start());
        }
    }
}

TEST_F(DataFiles, WhatCannotBeReadIsNotOverwritten) {
    const DeviceIdentity identity = must(load_identity());
    const PublicKey key = load_device_key().public_key();
    remember_device("111111111", "AAAA");
    {
        // While reads fail, the identity load reports an error, but the key load still hands out a
        // working key that must not replace the stored one.
        const FileFault unreadable(FileOperation::Read, "");
        EXPECT_FALSE(load_identity());
        EXPECT_NE(load_device_key().public_key(), key);
        // Saving a list that could not be read would drop the 111111111 line, so the new device is
        // forgotten instead.
        remember_device("222222222", "BBBB");
    }
    EXPECT_EQ(must(load_identity()), identity);
    EXPECT_EQ(load_device_key().public_key(), key);
    EXPECT_EQ(stored("known_devices.txt"), "111111111\tAAAA\n");
}

TEST_F(DataFiles, AFailedWriteLeavesTheOldContentAndNoLitter) {
    must(set_ask_before_accept(false));
    const FileFault disk_full(FileOperation::Write, "ask.txt");
    EXPECT_FALSE(set_ask_before_accept(true));
    EXPECT_EQ(stored("ask.txt"), "0");
    // The one entry is ask.txt itself; a leftover temporary file would make it two.
    EXPECT_EQ(std::ranges::distance(std::filesystem::directory_iterator(data_dir())), 1);
}

TEST_F(DataFiles, ADamagedDeviceKeyIsReplacedOnce) {
    store("device.key", "rubbish");
    const PublicKey key = load_device_key().public_key();
    EXPECT_EQ(load_device_key().public_key(), key);
}

TEST_F(DataFiles, KnownDevices) {
    using enum KnownDeviceCheck::Verdict;
    // The first line for an ID decides, so BBBB counts as changed from AAAA although a later line
    // has it. Remembering DDDD removes both 123456789 lines and the one without a tab, then
    // appends the new line.
    store("known_devices.txt", "123456789\tAAAA\r\nno tab\npc.lan\tCCCC\n123456789\tBBBB\n");
    EXPECT_EQ(check_known_device("123 456 789", "AAAA").verdict, Same);
    EXPECT_EQ(check_known_device("123456789", "BBBB"), (KnownDeviceCheck{Changed, "AAAA"}));
    EXPECT_EQ(check_known_device("12345678", "AAAA").verdict, Unknown);
    remember_device("123 456 789", "DDDD");
    EXPECT_EQ(stored("known_devices.txt"), "pc.lan\tCCCC\n123456789\tDDDD\n");
}

TEST_F(DataFiles, ASwitchIsOnUnlessItSaysZero) {
    EXPECT_TRUE(ask_before_accept());
    // Only a 0, with any surrounding blanks trimmed, turns the switch off. Missing, empty or odd
    // text leaves it on, so a damaged file means asking.
    for (const auto& [text, on] : {std::pair{"", true}, {"false", true}, {"00", true}, {" 0\r\n", false}}) {
        store("ask.txt", text);
        EXPECT_EQ(ask_before_accept(), on) << text;
    }
}

TEST_F(DataFiles, ThePermanentPasswordIsProtectedForItsScope) {
    must(save_permanent_password(std::nullopt));
    must(save_permanent_password("open-sesame"));
    EXPECT_EQ(load_permanent_password(), "open-sesame");
    EXPECT_FALSE(stored("permanent.bin").contains("sesame"));

    // The password saved without naming a scope is lost to another account, while the Machine one,
    // stored as account 2, still opens as account 3.
    fakes::system().lock()->account = 2;
    EXPECT_EQ(load_permanent_password(), std::nullopt);
    must(store_permanent_password(data_dir(), "for-everyone", platform::SecretScope::Machine));
    fakes::system().lock()->account = 3;
    EXPECT_EQ(load_permanent_password(), "for-everyone");

    // Removing a password needs no encryption, so it must work even where saving a new one fails.
    fakes::system().lock()->can_protect_secrets = false;
    EXPECT_EQ(error_text(save_permanent_password("another-one")), "could not encrypt");
    must(save_permanent_password(std::nullopt));
    EXPECT_EQ(stored("permanent.bin"), "(missing)");
}

TEST(Settings, ThePasswordRuleCountsCharacters) {
    // Eight Arabic letters take 16 bytes and seven take 14, so a rule counting bytes would wrongly
    // accept the seven.
    for (const auto* good : {"abcdefgh", "ابتثجحخد"}) EXPECT_TRUE(permanent_password_ok(good)) << good;
    for (const auto* bad : {"abcdefg", "ابتثجحخ", "abcd efgh", "abcdefgh\u00A0"}) {
        EXPECT_FALSE(permanent_password_ok(bad)) << bad;
    }
}

TEST(Identity, TextForms) {
    EXPECT_EQ(parse_device_id(" 123 456\u00A0789\n"), 123456789U);
    EXPECT_EQ(parse_device_id("000000042"), 42U);
    for (const auto* bad : {"12345678", "1234567890", "12345678a", "+12345678", "١٢٣٤٥٦٧٨٩"}) {
        EXPECT_EQ(parse_device_id(bad), std::nullopt) << bad;
    }
    // Digits are grouped in threes from the right and not padded, hence "1 234" for 1234.
    EXPECT_EQ(format_device_id(100002030), "100 002 030");
    EXPECT_EQ(format_device_id(1234), "1 234");
    EXPECT_EQ(format_device_id(0), "0");
}

}  // namespace
}  // namespace tulm
