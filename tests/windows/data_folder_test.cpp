#include "core/data_folder.h"

#include "core/device_key.h"
#include "core/identity.h"
#include "core/settings.h"
#include "core/whole_file.h"
#include "platform/files.h"
#include "platform/system.h"
#include "platform/windows/win32.h"
#include "support/expect.h"

namespace tulm {
namespace {

using namespace test;
using namespace platform;

class DataFolder : public testing::Test {
protected:
    DataFolder() { set_env_var("APPDATA", path_text(base_ / "deeper")); }

    ~DataFolder() override {
        set_env_var("APPDATA", original_);
        EXPECT_EQ(error_text(remove_folder(base_)), "no error");
        EXPECT_FALSE(path_exists(base_));
    }

    /// Opens a file as a program would that shares nothing.
    static win::Handle hold(const Path& path) {
        return must(win::own_handle(CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)));
    }

private:
    const std::string original_ = env_or_empty("APPDATA");
    const Path base_ = temp_folder() / to_path("مجلد البيانات 😀");
};

TEST_F(DataFolder, KeepsIdentityKeyAndPassword) {
    const DeviceIdentity identity = must(load_identity());
    const PublicKey key = load_device_key().public_key();
    must(save_permanent_password("كلمة-مرور-طويلة"));

    EXPECT_EQ(must(load_identity()), identity);
    EXPECT_EQ(load_device_key().public_key(), key);
    EXPECT_EQ(load_permanent_password(), "كلمة-مرور-طويلة");
    EXPECT_FALSE(as_text(must(read_file(data_dir() / "permanent.bin"))).contains("مرور"));
    must(save_permanent_password(std::nullopt));
    must(save_permanent_password(std::nullopt));
    EXPECT_EQ(load_permanent_password(), std::nullopt);
}

TEST_F(DataFolder, AFileThatAnotherProgramHoldsIsNotTakenForMissing) {
    const DeviceIdentity identity = must(load_identity());
    win::Handle held = hold(data_dir() / IDENTITY_FILE);
    EXPECT_FALSE(load_identity());
    EXPECT_FALSE(write_file(data_dir() / IDENTITY_FILE, as_bytes("1 k")));
    held.reset();
    EXPECT_EQ(must(load_identity()), identity);
}

TEST_F(DataFolder, ANameThatIsTakenIsRefused) {
    must(write_setting("a", "1"));
    must(write_setting("b", "2"));
    EXPECT_TRUE(failed_with(rename_file(data_dir() / "a", data_dir() / "b", IfTaken::Fail), ErrorKind::AlreadyExists));
    EXPECT_TRUE(failed_with(File::open(data_dir() / "b", File::Mode::CreateNew), ErrorKind::AlreadyExists));
    EXPECT_TRUE(failed_with(File::open(data_dir(), File::Mode::CreateNew), ErrorKind::AlreadyExists));
    EXPECT_EQ(read_setting("b"), "2");
}

TEST(Autostart, WritesTheQuotedPathIntoTheRunKey) {
    EXPECT_FALSE(set_autostart(false));
    ASSERT_TRUE(set_autostart_path(to_path("C:\\برامج\\OSKATULM.exe")));
    EXPECT_TRUE(autostart_enabled());

    std::array<wchar_t, MAX_PATH> value{};
    DWORD size = sizeof value;
    EXPECT_EQ(RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Run", L"OSKA TULM",
                           RRF_RT_REG_SZ, nullptr, value.data(), &size),
              ERROR_SUCCESS);
    EXPECT_EQ(win::narrow(value.data()), "\"C:\\برامج\\OSKATULM.exe\" --minimized");
    EXPECT_TRUE(set_autostart(false));
    EXPECT_FALSE(autostart_enabled());
}

}  // namespace
}  // namespace tulm
