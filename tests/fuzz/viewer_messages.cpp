// The viewer's receive loop: all that a host, once admitted, can make the viewer draw, decode, store and show.
#include <thread>

#include "core/audio.h"
#include "core/clipboard_sync.h"
#include "core/user_folders.h"
#include "core/wallpaper_store.h"
#include "fuzz_support.h"
#include "media/jpeg.h"
#include "platform/files.h"
#include "support/connections.h"
#include "support/pictures.h"
#include "viewer/receive_loop.h"

namespace tulm::fuzz {

namespace {

/// What the Linux build's stand-in for the H.264 decoder reads: a flag, the size, and the NV12 bytes.
Bytes fake_video_frame(uint16_t width, uint16_t height) {
    Bytes frame;
    ByteWriter(frame).flag(true).u16(width).u16(height).bytes(test::noise(size_t{3} * width * height / 2));
    return frame;
}

}  // namespace

std::vector<Bytes> seeds() {
    const Tile tile{
        .x = 8, .y = 8, .w = 16, .h = 16, .jpeg = test::must(encode_jpeg(RgbaFrame::filled({16, 16}, test::RED), 90))};
    return {
        joined({encoded(Tiles{32, 32, {tile}}), encoded(Video{16, 16, fake_video_frame(16, 16)}),
                encoded(Monitors{2, 1})}),
        joined({encoded(Chat{"hello"}), encoded(Wallpaper{{0xFF, 0xD8, 'w'}}), encoded(FileStart{1, 1, "first.txt"}),
                encoded(FileData{1, {'1'}}), encoded(FileEnd{1})}),
        joined({encoded(Control{ControlCmd::TakesCalls}), encoded(Voice{test::noise(164)}),
                encoded(ScriptOutput{1, true, 0, "done"}), encoded(Perms{{PermissionBits::ALL}}),
                encoded(Control{ControlCmd::CallStop})}),
    };
}

}  // namespace tulm::fuzz

/// One message a piece, each sealed by the host.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tulm;
    fuzz::clear_pc();
    test::ChannelPair channels;
    SessionState state;
    // Half the inputs come from a host that is trusted, the others from one whose identity warning is never answered.
    const bool trusted = size % 2 == 0;
    if (trusted) state.trust.store(PeerTrust::Trusted);
    state.voice.store(start_speakers());
    const SessionOwner owner{.peer_id = "123 456 789", .feed = make_feed(), .repaint = [] {}};
    const auto messages = fuzz::pieces({data, size});
    for (const ByteView message : messages) fuzz::check_decoding(message);
    std::jthread host([&] {
        fuzz::send_sealed(channels.streams.host, channels.key, ChannelRole::Host, messages);
        while (channels.host.reader.read_message()) {
        }
    });
    const SharedSender sender = share_sender(std::move(channels.viewer.writer));
    std::stop_source session_end;
    state.clipboard.store(start_clipboard_sync(session_end.get_token(), sender));
    viewer_receive_loop(channels.viewer.reader, sender, state, owner);
    if (!trusted) {
        const SessionFeed feed = owner.feed->load();
        fuzz::expect(feed.chat.empty() && feed.events.empty() && feed.changes == 0, "an untrusted host shows nothing");
        fuzz::expect(!platform::path_exists(destination_folder(Destination::Default)) &&
                         !platform::path_exists(wallpaper_path(owner.peer_id)),
                     "an untrusted host leaves nothing");
    }
    channels.streams.viewer.shutdown();
    session_end.request_stop();
    state.voice.store(std::nullopt);
    fuzz::wait_for_background_work(sender);
    fuzz::wait_for_silence();
    return 0;
}
