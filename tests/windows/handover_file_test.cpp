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

}  // namespace
}  // namespace tulm::platform
