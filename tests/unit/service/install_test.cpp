#include "service/install.h"

#include <gmock/gmock.h>

#include "base/utility.h"
#include "core/data_folder.h"
#include "core/settings.h"
#include "core/whole_file.h"
#include "fakes/files.h"
#include "fakes/process.h"
#include "fakes/services.h"
#include "fakes/system.h"
#include "fakes/user_profile.h"
#include "platform/files.h"
#include "platform/system.h"
#include "service/locations.h"
#include "support/expect.h"
#include "support/fresh_pc.h"

namespace tulm {
namespace {

using namespace test;

class Install : public FreshPc {
protected:
    Install() {
        write_text(must(platform::program_path()), "new program");
        fakes::install_tool(platform::SystemTool::Icacls, "exit 0");
    }

    static Result<> msi(const std::vector<std::string>& arguments) { return msi_install(arguments); }
    static std::string machine_file(std::string_view name) { return read_text(machine_data_dir() / name); }

    static std::string machine_password() {
        const auto blob = read_file(machine_data_dir() / "permanent.bin");
        return blob ? std::string(as_text(platform::unprotect_secret(*blob).value())) : "(none)";
    }
};

TEST_F(Install, ThePackagesValuesWinOverTheAccountsOwn) {
    write_text(data_dir() / "identity.txt", "123456789 key\n");
    write_text(data_dir() / "ask.txt", "1");
    write_text(data_dir() / "lang.txt", "tr");
    must(save_permanent_password("the-accounts"));

    must(msi({"LANG= fr ", "AUTOUPDATE=0", "ask=0", "Password=the=packages", "LANGUAGE=xx", "password=", "noise"}));
    EXPECT_EQ(machine_file("identity.txt"), "123456789 key\n");
    EXPECT_EQ(machine_file("ask.txt") + machine_file("autoupdate.txt") + machine_file("lang.txt"), "00fr");
    EXPECT_EQ(machine_password(), "the=packages");

    must(install_service());
    EXPECT_EQ(machine_file("ask.txt") + machine_file("autoupdate.txt") + machine_file("lang.txt"), "10tr");
    EXPECT_EQ(machine_password(), "the-accounts");
}

TEST_F(Install, BadValuesStopItBeforeAnythingIsWritten) {
    EXPECT_EQ(error_text(msi({"password=good-enough", "lang=FR"})), "LANGUAGE must be ar, en, fr, tr or es");
    EXPECT_EQ(error_text(msi({"password=short"})), "PASSWORD is too weak for a permanent password");
    EXPECT_FALSE(platform::path_exists(machine_data_dir()));
}

TEST_F(Install, NoSecretIsWrittenIfTheFolderCannotBeProtected) {
    fakes::install_tool(platform::SystemTool::Icacls, "exit 5");
    EXPECT_FALSE(msi({"password=open-sesame"}));
    EXPECT_TRUE(std::filesystem::is_empty(machine_data_dir()));
    EXPECT_FALSE(is_service_installed());
}

TEST_F(Install, AFolderOrLinkThatAUserPlantedIsReplaced) {
    must(store_permanent_password(machine_data_dir(), "planted-password", platform::SecretScope::Machine));
    must(install_service());
    EXPECT_EQ(machine_password(), "(none)");

    must(uninstall_service());
    must(store_permanent_password(root / "elsewhere", "planted-password", platform::SecretScope::Machine));
    std::filesystem::create_directory_symlink(root / "elsewhere", machine_data_dir());
    must(install_service());
    EXPECT_EQ(machine_password(), "(none)");
    EXPECT_EQ(std::ranges::distance(std::filesystem::directory_iterator(root / "elsewhere")), 1);
}

TEST_F(Install, TheMachineFolderIsTheSystemsWhateverTheInstallersEnvironmentSays) {
    // The service gets the system's environment; the installer may have a user's, with a ProgramData of its own.
    fakes::user_profiles().lock()->own.folders[platform::KnownFolder::ProgramData] = root / "machine";
    const ScopeExit restore(
        [] { fakes::user_profiles().lock()->own.folders.erase(platform::KnownFolder::ProgramData); });
    must(msi({"password=open-sesame"}));
    EXPECT_EQ(machine_data_dir(), root / "machine" / "OSKATULM");
    EXPECT_EQ(machine_password(), "open-sesame");
    EXPECT_FALSE(platform::path_exists(root / "ProgramData" / "OSKATULM"));
}

TEST_F(Install, TakesOverTheFolderOfTheUpdateRequestWhereverTheDataFolderIs) {
    fakes::system().lock()->machine_environment["OSKATULM_DATA"] = path_text(root / "chosen");
    const ScopeExit restore([] { fakes::system().lock()->machine_environment.clear(); });
    const Path planted = update_now_path().parent_path() / "planted.txt";
    write_text(planted, "a user's");
    must(install_service());
    EXPECT_EQ(read_text(planted), "(missing)");
    must(ask_for_update_now());
    EXPECT_TRUE(take_update_request());
}

TEST_F(Install, TheServiceFindsWhatTheInstallerWroteWhateverEithersEnvironmentSays) {
    // Each may have an environment of its own: the installer a user's, the service what Windows read at its start.
    for (const bool chosen : {true, false}) {
        if (chosen) fakes::system().lock()->machine_environment["OSKATULM_DATA"] = path_text(root / "chosen");
        platform::set_env_var("OSKATULM_DATA", path_text(root / "installers"));
        must(msi({"password=open-sesame"}));
        EXPECT_EQ(machine_data_dir(), (chosen ? root / "chosen" : root / "ProgramData") / "OSKATULM");

        platform::set_env_var("OSKATULM_DATA", path_text(root / "services"));
        // In a process of its own, since the machine's mode stays on for the rest of the process.
        EXPECT_EXIT(
            {
                use_machine_data_folder();
                std::exit(load_permanent_password() == "open-sesame" && data_dir() == machine_data_dir() ? 0 : 1);
            },
            testing::ExitedWithCode(0), "")
            << chosen;
        must(uninstall_service());
        fakes::system().lock()->machine_environment.clear();
    }
}

TEST_F(Install, TheInstalledProgramIsPutBackIfTheCopyFails) {
    write_text(installed_program_path(), "old program");
    {
        const fakes::FileFault disk_full(fakes::FileOperation::Write, "OSKATULM.exe");
        EXPECT_THAT(error_text(install_service()), testing::StartsWith("could not copy OSKA TULM to Program Files: "));
    }
    EXPECT_EQ(read_text(installed_program_path()), "old program");
    must(install_service());
    EXPECT_EQ(read_text(installed_program_path()), "new program");
    EXPECT_EQ(read_text(program_files_dir() / "OSKATULM.old.exe"), "old program");
}

TEST_F(Install, AnOrdinaryUserNeitherInstallsNorRemoves) {
    fakes::administration().lock()->is_administrator = false;
    EXPECT_EQ(error_text(install_service()), "administrator rights are needed");
    must(uninstall_service());

    fakes::administration().lock()->is_administrator = true;
    must(msi({"password=open-sesame"}));
    fakes::administration().lock()->is_administrator = false;
    EXPECT_EQ(error_text(uninstall_service()), "administrator rights are needed");
    EXPECT_EQ(machine_password(), "open-sesame");
}

}  // namespace
}  // namespace tulm
