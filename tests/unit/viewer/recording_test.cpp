#include "viewer/recording.h"

#include <gtest/gtest.h>

#include "core/whole_file.h"
#include "fakes/files.h"
#include "media/jpeg.h"
#include "support/expect.h"
#include "support/fresh_pc.h"
#include "support/pictures.h"

namespace tulm::test {
namespace {

using Recording = FreshPc;

uint32_t u32_at(ByteView file, size_t offset) {
    return ByteReader(file.subspan(offset)).u32();
}

/// The frames, found through the index as a player finds them. The sizes in the headers must agree.
std::vector<Bytes> avi_frames(ByteView file) {
    constexpr size_t MOVI = 220;
    EXPECT_EQ(u32_at(file, 4), file.size() - 8);
    ByteReader index(file.subspan(MOVI + u32_at(file, MOVI - 4)));
    EXPECT_EQ(as_text(index.bytes(4)), "idx1");
    const size_t index_size = index.u32();
    EXPECT_EQ(index_size, index.remaining());
    std::vector<Bytes> frames;
    while (index.remaining() > 0) {
        index.bytes(8);
        const size_t chunk = MOVI + index.u32();
        EXPECT_EQ(as_text(file.subspan(chunk, 4)), "00dc");
        EXPECT_EQ(u32_at(file, chunk + 4), index.u32());
        frames.push_back(to_bytes(file.subspan(chunk + 8, u32_at(file, chunk + 4))));
    }
    EXPECT_EQ(u32_at(file, 48), frames.size());
    EXPECT_EQ(u32_at(file, 140), frames.size());
    return frames;
}

TEST_F(Recording, OddChunksArePaddedAndTheFinalSizeIsKnownBeforehand) {
    const Path path = root / "a.avi";
    auto avi = must(AviWriter::begin(must(platform::File::open(path, platform::File::Mode::Create)), {4, 2}));
    must(avi.add_frame(as_bytes("seven b")));
    const uint64_t foreseen = avi.size_with_frame(3);
    must(avi.add_frame(as_bytes("abc")));
    must(avi.finish());

    const Bytes file = must(read_file(path));
    EXPECT_EQ(file.size(), foreseen);
    EXPECT_EQ(avi_frames(file), (std::vector{to_bytes(as_bytes("seven b")), to_bytes(as_bytes("abc"))}));
    EXPECT_EQ(as_text(file).substr(224 + 8 + 8, 4), "00dc");
    EXPECT_EQ(u32_at(file, 36), 5 * 7) << "bytes a second";
}

TEST_F(Recording, EveryFrameGetsTheEvenSizeOfTheFirst) {
    const auto recorder = must(start_recording());
    recorder->add_frame(flag_picture({321, 241}));
    recorder->add_frame(flag_picture({640, 360}));
    const SavedRecording saved = must(recorder->stop_recording());

    EXPECT_EQ(saved.path, root / "user/Videos/OSKA TULM/OSKA TULM 2026-03-14 09-26-53.avi");
    const std::vector<Bytes> frames = avi_frames(must(read_file(saved.path)));
    ASSERT_EQ(frames.size(), 2);
    for (const Bytes& frame : frames) EXPECT_LT(difference(must(decode_jpeg(frame)), flag_picture({320, 240})), 3);
}

TEST_F(Recording, NeverOverwritesAnEarlierOne) {
    const Path first = must(must(start_recording())->stop_recording()).path;
    write_text(first, "earlier");
    EXPECT_EQ(must(must(start_recording())->stop_recording()).path.filename(), "OSKA TULM 2026-03-14 09-26-53 (1).avi");
    EXPECT_EQ(read_text(first), "earlier");
}

TEST_F(Recording, FinishesTheFileBeforeItGrowsTooLarge) {
    constexpr uint64_t LIMIT = 20'000;
    const auto recorder = must(start_recording(LIMIT));
    for (int i = 0; i < 50; ++i) recorder->add_frame(noise_picture({64, 64}));
    ASSERT_TRUE(eventually([&] { return recorder->has_ended(); }));

    const SavedRecording saved = must(recorder->stop_recording());
    const Bytes file = must(read_file(saved.path));
    EXPECT_TRUE(saved.full);
    EXPECT_LE(file.size(), LIMIT);
    EXPECT_GT(file.size() + avi_frames(file).at(0).size() + 25, LIMIT) << "another frame would have fitted";
}

TEST_F(Recording, ReportsWhyItEnded) {
    auto recorder = must(start_recording());
    recorder->add_frame({.pixels = Bytes(10), .width = 4, .height = 4});
    EXPECT_EQ(error_text(recorder->stop_recording()), "bad frame");

    const fakes::FileFault full_disk(fakes::FileOperation::Write, "OSKA TULM");
    recorder = must(start_recording());
    recorder->add_frame(flag_picture({16, 16}));
    EXPECT_FALSE(recorder->stop_recording());
}

TEST_F(Recording, KeepsWhatFittedOnADiskThatFilledUp) {
    // The headers and two frames fit; the third frame does not, but its place is enough for the index.
    int writes = 0;
    const fakes::FileFault full_disk([&](fakes::FileOperation operation, const Path&) {
        return operation == fakes::FileOperation::Write && ++writes == 4;
    });
    const auto recorder = must(start_recording());
    for (int i = 0; i < 5; ++i) recorder->add_frame(noise_picture({64, 64}));
    const SavedRecording saved = must(recorder->stop_recording());
    EXPECT_TRUE(saved.full);
    EXPECT_EQ(avi_frames(must(read_file(saved.path))).size(), 2);
}

TEST_F(Recording, LeavesNoFileThatCouldNotBeFinished) {
    int writes = 0;
    const fakes::FileFault full_disk([&](fakes::FileOperation operation, const Path&) {
        return operation == fakes::FileOperation::Write && ++writes >= 3;
    });
    const auto recorder = must(start_recording());
    for (int i = 0; i < 5; ++i) recorder->add_frame(noise_picture({64, 64}));
    EXPECT_FALSE(recorder->stop_recording());
    EXPECT_FALSE(platform::path_exists(root / "user/Videos/OSKA TULM/OSKA TULM 2026-03-14 09-26-53.avi"));
}

}  // namespace
}  // namespace tulm::test
