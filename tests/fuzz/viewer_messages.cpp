// The viewer's receive loop: all that a host, once admitted, can make the viewer draw, decode, store and show.
#include <thread>

#include "core/audio.h"
#include "fuzz_support.h"
#include "support/connections.h"
#include "support/pictures.h"
#include "viewer/receive_loop.h"

namespace tulm::fuzz {

std::vector<Bytes> seeds() {
    const Tile tile{.jpeg = test::noise(64)};
    return {
        joined({encoded(Tiles{16, 16, {tile}}), encoded(Video{16, 16, test::noise(8)}), encoded(Monitors{2, 1})}),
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
    state.voice.store(start_speakers());
    const SessionOwner owner{.peer_id = "123 456 789", .feed = make_feed(), .repaint = [] {}};
    std::jthread host([&] {
        fuzz::send_sealed(channels.streams.host, channels.key, ChannelRole::Host, fuzz::pieces({data, size}));
        while (channels.host.reader.read_message()) {
        }
    });
    viewer_receive_loop(channels.viewer.reader, share_sender(std::move(channels.viewer.writer)), state, owner);
    channels.streams.viewer.shutdown();
    return 0;
}
