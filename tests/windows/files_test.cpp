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
    must(write_file(file, as_bytes("content")));
    const bool kept = keeps_named_streams(folder);
    EXPECT_EQ(must(write_file_stream(file, "Zone.Identifier", as_bytes("first"))), kept);
    EXPECT_EQ(must(write_file_stream(file, "Zone.Identifier", as_bytes("[ZoneTransfer]\r\nZoneId=3\r\n"))), kept);

    EXPECT_EQ(as_text(read_file(stream).value_or(Bytes())), kept ? "[ZoneTransfer]\r\nZoneId=3\r\n" : "");
    EXPECT_EQ(as_text(must(read_file(file))), "content");
    EXPECT_EQ(must(file_info(file)).size, 7);
    must(remove_file(file));
    EXPECT_FALSE(path_exists(stream));
    EXPECT_TRUE(failed_with(write_file_stream(file, "Zone.Identifier", {}), ErrorKind::NotFound));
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
