// "file-transfer": a file must move nearly as fast as the slower of the encrypted channel and the disk, in constant
// memory.

#include <exception>
#include <fstream>
#include <thread>

#include "base/utility.h"
#include "bench/figures.h"
#include "core/file_receiver.h"
#include "core/file_sender.h"
#include "platform/files.h"
#include "platform/system.h"
#include "support/connections.h"

namespace tulm::bench {
namespace {

using platform::File;
using test::must;

constexpr size_t MIB = 1024 * 1024;
constexpr size_t FILE_MIB = 1024;
constexpr size_t CHUNK_COUNT = FILE_MIB * MIB / FILE_CHUNK_SIZE;
constexpr int ROUNDS = 3;

void make_file(const Path& path) {
    Bytes chunk(FILE_CHUNK_SIZE);
    fill_random(chunk);
    File file = must(File::open(path, File::Mode::Create));
    for (size_t i = 0; i < CHUNK_COUNT; ++i) must(file.write_all(chunk));
    must(file.sync());
}

/// "VmRSS" is the resident memory now, and "VmHWM" the most that it has been.
double memory_mib(std::string_view field) {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.starts_with(field)) return std::stod(line.substr(field.size() + 1)) / 1024;
    }
    fatal("the memory in use is not known");
}

void stream_over_channel() {
    test::ChannelPair channels;
    const std::jthread sending([&] {
        const SessionMessage chunk = FileData{.data = Bytes(FILE_CHUNK_SIZE)};
        for (size_t i = 0; i < CHUNK_COUNT; ++i) must(channels.viewer.writer.send(chunk));
    });
    for (size_t i = 0; i < CHUNK_COUNT; ++i) must(channels.host.reader.read_message());
}

void transfer(const Path& source) {
    test::ChannelPair channels;
    const FileSendJob job{source, share_sender(std::move(channels.viewer.writer)), make_feed()};
    const std::jthread sending([&] { must(send_file_thread(job)); });

    const SharedFeed feed = make_feed();
    FileReceiver receiver(feed, FileReceiver::Folder::AlwaysDefault);
    while (feed->lock()->events.empty()) {
        receiver.handle_file_message(must(channels.host.reader.read_message()));
        if (!feed->lock()->chat.empty()) fatal(feed->load().chat.front().text);
    }
}

void run(const Path& folder) {
    const Path source = folder / "source";
    const Path output = folder / "output";
    platform::set_env_var("USERPROFILE", path_text(output));
    make_file(source);

    const auto mib_per_second = [&](auto work) {
        double best = 0;
        for (int round = 0; round < ROUNDS; ++round) {
            std::filesystem::create_directory(output);
            best = std::max(best, FILE_MIB / seconds_of(work));
            std::filesystem::remove_all(output);
        }
        return best;
    };
    const double memory_before = memory_mib("VmRSS");
    const double session = mib_per_second([&] { transfer(source); });
    const double growth = memory_mib("VmHWM") - memory_before;
    const double channel = mib_per_second(stream_over_channel);
    const double copy = mib_per_second([&] { std::filesystem::copy_file(source, output / "copy"); });

    report("file-transfer", 100 * session / std::min(channel, copy), "%", at_least(70),
           fmt::format("{:.0f} MiB/s; channel {:.0f}, copy {:.0f}", session, channel, copy));
    report("file-memory", growth, "MiB", at_most(16), "growth of both sides together");
}

}  // namespace
}  // namespace tulm::bench

int main() {
    using namespace tulm;
    const Path folder =
        std::filesystem::temp_directory_path() / fmt::format("oskatulm-{:x}", random_number<uint64_t>());
    std::filesystem::create_directory(folder);
    const ScopeExit clean_up([&] { std::filesystem::remove_all(folder); });
    // Caught here, so that a failure such as a full disk still removes the gigabyte that was written.
    try {
        bench::run(folder);
    } catch (const std::exception& failure) {
        fmt::print(stderr, "file-transfer: {}\n", failure.what());
        return 1;
    }
}
