#include "core/wallpaper_store.h"

#include <gtest/gtest.h>

#include "core/data_folder.h"
#include "fakes/files.h"
#include "support/fresh_pc.h"

namespace tulm {
namespace {

using WallpaperStore = test::FreshPc;

std::string jpeg(size_t size) {
    return std::string("\xFF\xD8").append(size - 2, 'x');
}

TEST_F(WallpaperStore, AnyTargetGivesAPlainNameInItsFolder) {
    EXPECT_EQ(wallpaper_path("123 456 789"), data_dir() / "wallpapers/123456789.jpg");
    EXPECT_EQ(wallpaper_path("192.168.1.20:47800"), data_dir() / "wallpapers/192.168.1.2047800.jpg");
    EXPECT_EQ(wallpaper_path("../..\\pc-é"), data_dir() / "wallpapers/....pc.jpg");
}

TEST_F(WallpaperStore, OnlyASmallJpegThatWasWrittenWholeReplacesThePicture) {
    const std::string largest = jpeg(MAX_STORED_WALLPAPER_SIZE);
    store_wallpaper("pc", as_bytes(largest));

    for (const std::string& refused : {std::string("\xFF"), std::string("\x89PNG"), largest + 'x'}) {
        store_wallpaper("pc", as_bytes(refused));
    }
    {
        const fakes::FileFault full_disk(fakes::FileOperation::Write, "pc");
        store_wallpaper("pc", as_bytes(jpeg(10)));
    }
    EXPECT_TRUE(test::read_text(wallpaper_path("pc")) == largest);

    store_wallpaper("pc", as_bytes(jpeg(2)));
    EXPECT_EQ(test::read_text(wallpaper_path("pc")), jpeg(2));
}

}  // namespace
}  // namespace tulm
