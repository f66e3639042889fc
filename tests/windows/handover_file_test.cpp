#include "core/whole_file.h"
#include "platform/administration.h"
#include "platform/files.h"
#include "platform/system.h"
#include "support/expect.h"

namespace tulm::platform {
namespace {

using namespace test;

/// Wine keeps no security descriptor of a file, and makes its owner and access up from the file's mode: who may open
/// the file, and whose file is taken, only Windows shows.
TEST(HandoverFile, HandsTheContentOverInAFileOfItsOwn) {
    const Path path = temp_folder() / "oskatulm-handover-test.bin";
    (void)remove_file(path);
    must(create_handover_file(path, as_bytes("secret")));
    EXPECT_TRUE(failed_with(create_handover_file(path, as_bytes("planted")), ErrorKind::AlreadyExists));
    EXPECT_EQ(as_text(must(read_handover_file(path))), "secret");
    must(remove_file(path));
}

/// Whose folder it is, Wine cannot show either: there, every file is the process's own.
TEST(AdministratorsFolder, IsARealFolderOfTheSystemsTheAdministratorsOrOurOwn) {
    const Path folder = temp_folder() / "oskatulm-administrators-test";
    (void)remove_folder(folder);
    EXPECT_FALSE(is_own_or_administrators_folder(folder));
    must(create_administrators_folder(folder));
    EXPECT_TRUE(must(is_own_or_administrators_folder(folder)));
    must(write_file(folder / "file", as_bytes("a file")));
    EXPECT_FALSE(must(is_own_or_administrators_folder(folder / "file")));
    EXPECT_FALSE(must(is_administrators_folder(folder / "file")));
    must(remove_folder(folder));
}

}  // namespace
}  // namespace tulm::platform
