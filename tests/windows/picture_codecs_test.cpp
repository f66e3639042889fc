#include "platform/picture_codecs.h"

#include <gtest/gtest.h>

#include "core/whole_file.h"
#include "media/picture_file.h"
#include "platform/files.h"
#include "platform/system.h"
#include "support/expect.h"
#include "support/pictures.h"

namespace tulm {
namespace {

using namespace test;

TEST(PictureFiles, AreSavedInTheFormatOfTheirExtensionAndReadByTheirContent) {
    const RgbaFrame picture = flag_picture({161, 96});
    const std::pair<std::string_view, std::string_view> signatures[] = {
        {"png", "\x89PNG"}, {"JPG", "\xFF\xD8"}, {"jpeg", "\xFF\xD8"}, {"bmp", "BM"}, {"gif", "GIF8"}, {"tiff", "II"}};
    for (const auto& [extension, signature] : signatures) {
        SCOPED_TRACE(extension);
        const Path path = platform::temp_folder() / to_path(fmt::format("صورة.{}", extension));
        must(save_picture(path, picture));
        const Bytes content = must(read_file(path));
        must(platform::remove_file(path));
        EXPECT_TRUE(as_text(content).starts_with(signature));
        EXPECT_LT(difference(must(decode_picture(content)), picture), 3);
    }
}

TEST(PictureFiles, RefuseWhatIsUnknownEmptyOrTooLarge) {
    const Path folder = platform::temp_folder();
    EXPECT_EQ(error_text(save_picture(folder / "shot.txt", flag_picture({8, 8}))),
              "the file extension \".txt\" names no picture format");
    EXPECT_EQ(error_text(save_picture(folder / "shot.png", RgbaFrame{})), "no picture");
    EXPECT_FALSE(decode_picture({}));
    EXPECT_FALSE(decode_picture(noise(500)));

    const Bytes png = must(platform::encode_picture_file(platform::PictureFormat::Png, {10, 10}, noise(300)));
    EXPECT_EQ(error_text(platform::decode_picture_file(png, 99, [](const auto&) { FAIL(); })), "picture too large");
}

}  // namespace
}  // namespace tulm
