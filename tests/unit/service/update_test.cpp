#include "service/update.h"

#include <gmock/gmock.h>

#include "fakes/files.h"
#include "fakes/services.h"
#include "platform/files.h"
#include "platform/system.h"
#include "service/locations.h"
#include "service/version.h"
#include "support/expect.h"
#include "support/fresh_pc.h"

namespace tulm {
namespace {

using namespace test;
using fakes::FileOperation;
using testing::StartsWith;

TEST(Version, Order) {
    for (const auto* newer : {"0.11.5", "0.11.4.0", "0.12", " +1 ", "0.100.x"}) {
        EXPECT_TRUE(is_newer_version(newer, "0.11.4")) << newer;
    }
    for (const auto* other : {"0.11.4", "0.11.04", "0.11", "0.9.9", "beta", "", "0.4294967296"}) {
        EXPECT_FALSE(is_newer_version(other, "0.11.4")) << other;
    }
}

TEST(Manifest, IsReadLooselyAndCheckedStrictly) {
    const std::string digest = R"("sha256" : ")" + std::string(64, 'A') + '"';
    const std::string signature = R"("signature":")" + std::string(128, 'b') + '"';
    const auto update = must(parse_manifest(signature + ",\n" + digest + R"(, "x": 1, "version": "2.0")", "1.0"));
    EXPECT_EQ(update.value().version, "2.0");
    EXPECT_EQ(update.value().sha256[31], 0xAA);
    EXPECT_FALSE(must(parse_manifest(R"("version": "1.0")", "1.0")).has_value());

    const std::string newer = R"("version": "2.0", )";
    const std::pair<std::string, std::string_view> cases[] = {
        {R"("version": "2.0)", "no version"},
        {newer, "no sha256"},
        {newer + R"("sha256": "abc")", "Odd number of digits"},
        {newer + R"("sha256": "abcd")", "bad sha256"},
        {newer + digest, "no signature"},
        {newer + digest + R"("signature": "")", "bad signature"},
    };
    for (const auto& [text, error] : cases) EXPECT_EQ(error_text(parse_manifest(text, "1.0")), error);
}

class Update : public FreshPc {
protected:
    Update() { write_text(program, "old"); }

    const Path program = must(platform::program_path());
};

TEST_F(Update, WhicheverStepOfTheSwapFailsTheProgramStays) {
    struct Case {
        FileOperation operation;
        std::string_view file;
        std::string error;
    };
    const Case cases[] = {
        {FileOperation::Write, "OSKATULM.new.exe", "could not save the update: "},
        {FileOperation::RenameTo, "OSKATULM.old.exe", "could not replace the program (is the folder read-only?): "},
        {FileOperation::RenameTo, "OSKATULM.exe", "could not replace the program: "},
    };
    for (const Case& step : cases) {
        const fakes::FileFault once([&, failed = false](FileOperation operation, const Path& path) mutable {
            return operation == step.operation && path.filename().native().starts_with(step.file) &&
                   !std::exchange(failed, true);
        });
        EXPECT_THAT(error_text(replace_program_file(as_bytes("new"))), StartsWith(step.error));
        EXPECT_EQ(read_text(program), "old");
    }
    must(replace_program_file(as_bytes("new")));
    EXPECT_EQ(read_text(program), "new");
    EXPECT_EQ(read_text(old_exe_path(program)), "old");
    remove_old_exe();
    EXPECT_TRUE(eventually([&] { return !platform::path_exists(old_exe_path(program)); }));
}

TEST_F(Update, AnAdministratorIsAskedOnlyForAFolderThatCannotBeWritten) {
    std::vector<std::string> elevated;
    fakes::administration().lock()->elevated_program = [&](std::string_view arguments) {
        elevated.emplace_back(arguments);
        return 0;  // Claims success and changes nothing.
    };
    const UpdateInfo unreachable{.version = "99"};
    EXPECT_THAT(install_update(unreachable).full_text(), testing::Not(StartsWith("the update needs")));
    EXPECT_TRUE(elevated.empty());

    const fakes::FileFault read_only(FileOperation::Open, "oskatulm-");
    EXPECT_THAT(install_update(unreachable).full_text(), StartsWith("the update needs administrator approval: "));
    EXPECT_THAT(elevated, testing::ElementsAre("--update"));
}

}  // namespace
}  // namespace tulm
