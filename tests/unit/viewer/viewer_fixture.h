// A viewer's state on one end of a real connection, with the test playing the host on the other.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "support/connections.h"
#include "support/fresh_pc.h"
#include "transcript.h"
#include "viewer/viewer_app.h"

namespace tulm::test {

inline constexpr const char* PEER_ID = "123 456 789";
inline constexpr const char* FINGERPRINT = "AAAA-BBBB-CCCC-DDDD";

struct HostTraits {
    std::optional<std::string> fingerprint = FINGERPRINT;
    bool extras = true;
};

class PlayedHost {
public:
    /// The viewer's end of a new connection to this host.
    ViewerSession admit(const HostTraits& traits = {}) {
        link_ = std::make_unique<ChannelPair>();
        return {std::move(link_->viewer), traits.fingerprint, traits.extras, link_->streams.viewer, true};
    }

    void send(const Messages& messages) {
        for (const SessionMessage& message : messages) must(link_->host.writer.send(message));
    }

    /// What the viewer sends until `last`, which is left out, or until the end of the stream.
    std::string read_until(std::string_view last) {
        Messages messages;
        for (auto message = next(); message && describe(*message) != last; message = next()) {
            messages.push_back(*message);
        }
        return transcript(messages);
    }

    std::string read_to_end() { return read_until({}); }
    SecureReader& reader() { return link_->host.reader; }
    void hang_up() { link_->streams.host.shutdown(); }

private:
    Result<SessionMessage> next() {
        auto message = reader().read_message(patiently());
        EXPECT_FALSE(failed_with(message, ErrorKind::TimedOut));
        return message;
    }

    std::unique_ptr<ChannelPair> link_;
};

class ViewerTest : public FreshPc {
protected:
    /// Returns the viewer's opening requests.
    std::string open(const HostTraits& traits = {}, ViewerSetup setup = {}) {
        setup.peer_id = PEER_ID;
        setup.repaint = [] {};
        app.reset();
        app = std::make_unique<ViewerApp>(host.admit(traits), std::move(setup), now);
        return sent();
    }

    /// All that the viewer has sent since the last call.
    std::string sent() {
        const Chat marker{"marker"};
        app->outbox.post(marker);
        return host.read_until(describe(marker));
    }

    /// Runs a frame once the viewer has taken all of `messages` in. Returns what it answered.
    std::string receive(Messages messages) {
        // No other message is both answered and without effect.
        messages.push_back(Video{});
        host.send(messages);
        const std::string answers = host.read_until("Ack");
        advance();
        return answers;
    }

    void advance(Duration time = {}) { advance_viewer(*app, now += time); }

    bool advance_until(auto condition) {
        return eventually([&] { return advance(), condition(); });
    }

    void lose_connection() {
        host.hang_up();
        ASSERT_TRUE(advance_until([&] { return !app->peer.connected; }));
    }

    std::string notice() const { return app->notice ? app->notice->text : "(none)"; }

    Instant now = Instant() + 1h;
    PlayedHost host;
    std::unique_ptr<ViewerApp> app;
};

}  // namespace tulm::test
