// The host's message loop: all that an admitted viewer can make the host do, within the permissions that it got.
#include <thread>

#include "core/annotations.h"
#include "fakes/injection.h"
#include "fakes/question_box.h"
#include "fuzz_support.h"
#include "host/message_loop.h"
#include "support/connections.h"

namespace tulm::fuzz {
namespace {

/// The first two bytes of an input are the session's permissions, little-endian.
constexpr size_t PERMS_SIZE = 2;

Bytes with_perms(uint16_t bits, ByteView messages) {
    Bytes input{static_cast<uint8_t>(bits), static_cast<uint8_t>(bits >> 8)};
    input.insert(input.end(), messages.begin(), messages.end());
    return input;
}

/// A call's question may still be open from an earlier input: the local user says no to it.
void answer_open_questions() {
    while (fakes::question_boxes().shown.try_receive()) fakes::question_boxes().answers.send(false);
}

}  // namespace

std::vector<Bytes> seeds() {
    return {
        with_perms(
            PermissionBits::ALL,
            joined({encoded(MouseMove{65535, 0}), encoded(MouseButton{Button::Left, true}), encoded(Key{65, true}),
                    encoded(Wheel{-120}), encoded(Control{ControlCmd::TaskManager}), encoded(SelectMonitor{1}),
                    encoded(Quality{QualityLevel::Fast}), encoded(Control{ControlCmd::QueryFeatures})})),
        with_perms(
            PermissionBits::ALL,
            joined({encoded(Chat{"hello"}), encoded(FileStart{1, 2, "a.txt"}), encoded(FileData{1, {'h', 'i'}}),
                    encoded(FileEnd{1}), encoded(Clipboard{"copied"}), encoded(Draw{100, 200, 1}),
                    encoded(Annot{encode_annot_op(AnnotPut{
                        {.points = {{1, 2}, {300, 400}}, .text = "1", .id = 7, .kind = AnnotKind::StepNumber}})}),
                    encoded(Annot{encode_annot_op(AnnotRemove{7})})})),
        with_perms(PermissionBits::ALL,
                   joined({encoded(RunScript{1, Shell::Cmd, "dir"}), encoded(ScriptInput{1, false, "y\n"}),
                           encoded(Control{ControlCmd::CallStart}), encoded(Voice{{0, 0, 0, 0}}),
                           encoded(Control{ControlCmd::CallStop}), encoded(Control{ControlCmd::RequestWallpaper})})),
        with_perms(0, joined({encoded(Key{65, true}), encoded(Control{ControlCmd::VideoOn})})),
    };
}

}  // namespace tulm::fuzz

/// The permissions, then one message a piece, each sealed by the viewer.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tulm;
    if (size < fuzz::PERMS_SIZE) return 0;
    fuzz::clear_pc();
    fakes::injected().store({});
    fuzz::answer_open_questions();

    test::ChannelPair channels;
    HostSession session{.sender = share_sender(std::move(channels.host.writer)),
                        .perms = {static_cast<uint16_t>(data[0] | data[1] << 8)},
                        .feed = make_feed()};
    session.clipboard = start_clipboard_sync(session.end.get_token(), session.sender);
    const auto messages = fuzz::pieces({data + fuzz::PERMS_SIZE, size - fuzz::PERMS_SIZE});
    for (const ByteView message : messages) fuzz::check_decoding(message);
    std::jthread viewer([&] {
        fuzz::send_sealed(channels.streams.viewer, channels.key, ChannelRole::Viewer, messages);
        while (channels.viewer.reader.read_message()) {
        }
    });
    host_session_loop(session, channels.host.reader);
    channels.streams.host.shutdown();
    fuzz::wait_for_background_work(session.sender, fuzz::answer_open_questions);
    fuzz::wait_for_silence();
    return 0;
}
