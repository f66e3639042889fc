#include "platform/files.h"

#include <array>

#include "core/whole_file.h"
#include "platform/system.h"
#include "platform/windows/win32.h"
#include "support/expect.h"

namespace tulm::platform {
namespace {

using namespace test;

class Files : public testing::Test {
protected:
    Files() { must(create_folders(folder)); }
    ~Files() override { EXPECT_EQ(error_text(remove_folder(folder)), "no error"); }

    const Path folder = temp_folder() / to_path("ملفات");
};

/// Asked of the volume itself, as the product does not.
bool keeps_named_streams(const Path& folder) {
    std::array<wchar_t, MAX_PATH> root{};
    DWORD features = 0;
    EXPECT_TRUE(GetVolumePathNameW(folder.c_str(), root.data(), root.size()));
    EXPECT_TRUE(GetVolumeInformationW(root.data(), nullptr, 0, nullptr, nullptr, &features, nullptr, 0));
    return (features & FILE_NAMED_STREAMS) != 0;
}

// Wine's drives keep no named streams; NTFS does.
TEST_F(Files, AStreamIsWrittenBesideTheContentWhereTheFileSystemKeepsStreams) {
    const Path file = folder / to_path("تقرير.pdf");
    const Path stream = file.native() + L":Zone.Identifier";
    const bool kept = keeps_named_streams(folder);
    {
        File created = must(must(Folder::open(folder, Folder::Links::Refuse)).create_new_file(file.filename()));
        must(created.write_all(as_bytes("content")));
        EXPECT_EQ(must(created.write_stream("Zone.Identifier", as_bytes("first"))), kept);
        EXPECT_EQ(must(created.write_stream("Zone.Identifier", as_bytes("[ZoneTransfer]\r\nZoneId=3\r\n"))), kept);
    }
    EXPECT_EQ(as_text(read_file(stream).value_or(Bytes())), kept ? "[ZoneTransfer]\r\nZoneId=3\r\n" : "");
    EXPECT_EQ(as_text(must(read_file(file))), "content");
    EXPECT_EQ(must(file_info(file)).size, 7);
    must(remove_file(file));
    EXPECT_FALSE(path_exists(stream));
}

// A folder renamed away stands in for one that gives way to a link, which Wine cannot make.
TEST_F(Files, AFileIsMadeInTheFolderThatWasOpenedWhateverItsPathLeadsToLater) {
    must(create_folders(folder / "inner"));
    const Folder opened = must(Folder::open(folder / "inner", Folder::Links::Refuse));
    must(rename_file(folder / "inner", folder / "moved", IfTaken::Fail));
    must(create_folders(folder / "inner"));
    {
        File created = must(opened.create_new_file("a"));
        must(created.write_all(as_bytes("1")));
    }
    EXPECT_EQ(as_text(read_file(folder / "moved/a").value_or(Bytes())), "1");
    EXPECT_FALSE(path_exists(folder / "inner/a"));

    EXPECT_TRUE(failed_with(opened.create_new_file("a"), ErrorKind::AlreadyExists));
    for (const char* name : {"", ".", "..", "..\\a", "b\\c", "b/c", "a:stream", "C:\\b"}) {
        EXPECT_FALSE(opened.create_new_file(to_path(name))) << name;
    }
    EXPECT_FALSE(path_exists(folder / "b"));
    EXPECT_FALSE(Folder::open(folder / "moved/a", Folder::Links::Follow));
    EXPECT_TRUE(failed_with(Folder::open(folder / "missing", Folder::Links::Refuse), ErrorKind::NotFound));
}

// Wine forgets a file that was renamed by its name, so that the fakes alone show what its handle removes then.
TEST_F(Files, AFileIsRemovedByItsHandleWhenItCloses) {
    const Folder opened = must(Folder::open(folder, Folder::Links::Follow));
    {
        File created = must(opened.create_new_file("part"));
        must(created.write_all(as_bytes("1")));
        must(created.remove_when_closed());
    }
    EXPECT_FALSE(path_exists(folder / "part"));
}

// Wine makes neither links nor junctions, so those are tried only against the fakes.
TEST_F(Files, OnlyAFolderIsPlain) {
    must(create_folders(folder / "inner"));
    must(write_file(folder / "file", as_bytes("")));
    EXPECT_TRUE(is_plain_folder(folder / "inner"));
    EXPECT_FALSE(is_plain_folder(folder / "file"));
    EXPECT_FALSE(is_plain_folder(folder / "missing"));
}

}  // namespace
}  // namespace tulm::platform
