/*
 * Runs the viewer's and the host's side of the handshake against each other over a connected pair
 * of streams. Usually the viewer runs on its own thread while the test acts as the host, since
 * each side waits for the other's messages; the viewer's result is collected last. The key
 * exchange comes first, then an encrypted Hello, and finally the host's answer. Other tests pin
 * the key exchange to fixed values, or write raw bytes in place of one side.
 */
#include "core/handshake.h"

#include <future>

#include <gmock/gmock.h>

#include "core/device_key.h"
#include "core/key_exchange.h"
#include "support/connections.h"
#include "support/fresh_pc.h"

namespace tulm {
namespace {

using namespace test;

template <size_t N>
ByteArray<N> fixed(std::string_view hex) {
    return to_array<N>(must(from_hex(hex))).value();
}

// Captures a message as it travels, still encrypted. A new writer each time makes it the first
// record under the key, so the bytes can be repeated, and append_record puts back the length that
// read_record took off.
std::string first_record(const SessionKey& key, ChannelRole role, const SessionMessage& message) {
    const StreamPair tap = stream_pair();
    must(SecureWriter(tap.viewer, key, role).send(message));
    Bytes frame;
    append_record(frame, must(read_record(tap.host)).value());
    return to_hex(frame);
}

// The values were computed with other libraries than the product's.
TEST(KeyExchange, ReproducesAKnownHandshake) {
    // Passing the secret in makes the message repeatable, which fixed expected values depend on.
    const KeyExchange viewer("123456", ChannelRole::Viewer,
                             fixed<32>("73e67adf40e50c8cb86d56f1b32cdbf6466477a29f106e9a04093eefbbc9700b"));
    const KeyExchange host("123456", ChannelRole::Host,
                           fixed<32>("d543130c1e19f2eb858f8133f470aa9e880cb0dd54d1118379eefca18f56ad01"));
    EXPECT_EQ(to_hex(viewer.message()), "417a1ca381665bc756550ed36a6d7a98ae1e130920145a2ca6426425e0550c8b2e");
    EXPECT_EQ(to_hex(host.message()), "42490397dc0715c6c64d7af3fef044ed4c10e6174407cf98e24f11c25f2d99ba55");
    const SessionKey key = must(viewer.finish(host.message()));
    EXPECT_EQ(to_hex(key), "80be3d01333c4e31a620347bfd11c7a43e2509f8e2cf5db2e4a9ef9d098964b5");
    EXPECT_EQ(must(host.finish(viewer.message())), key);

    const DeviceKey device(fixed<32>("000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"));
    // The signature covers a transcript derived from the session key, so a proof made in one
    // session does not fit another.
    const IdentityProof proof{device.public_key(), device.sign(identity_transcript(key))};
    EXPECT_EQ(to_hex(identity_transcript(key)), "d0caa9559dea595c97c183a8829ae3a296183372f6450556c1bfd3682f0b1ce3");
    EXPECT_EQ(to_hex(proof.public_key), "03a107bff3ce10be1d70dd18e74bc09967e4d6309ba50d5f1ddc8664125531b8");
    EXPECT_EQ(
        to_hex(proof.signature),
        "af0bf719f3961aee7c4ec78f08789fd987e410bb8c923d710d686ee6a9ed261fcad278b210536a201da6709ab6728de61d1c7cd1249e"
        "2ad6d2359889a009520b");
    EXPECT_EQ(verify_peer_identity(proof.public_key, proof.signature, identity_transcript(key)), "5647-5AA7-5463-474C");
    EXPECT_EQ(first_record(key, ChannelRole::Viewer, Hello{"123 456 789 (v2)"}),
              "25000000a1868c30b32c6296f6c708bba69d55104c09785104e4275d5cf110bbe64e2796a1d2bbc520");
    EXPECT_EQ(first_record(key, ChannelRole::Host, HelloOk{true, proof}),
              "7600000032dcf4cdd84fbcf88d5727ba75daf67f1d1f535e794d0d897301435b01f1ecf09806f593eaeeccae622c7b7e"
              "eb19784741463319fe920c016f2ea7c5b90f88c2a80a288f131b5f417860370111593b28ba855c93dd631f49146918bc"
              "574e19877d08a3cd1313fd392121d3ced296320aa4964051f525");
}

TEST(KeyExchange, RefusesBadMessages) {
    const KeyExchange host = start_key_exchange("123456", ChannelRole::Host);
    const std::string good = to_hex(start_key_exchange("123456", ChannelRole::Viewer).message());
    // A good message has 33 bytes: the first case drops the last one and the second adds one. The
    // third gives the host its own message back, which must not count as a viewer's.
    const std::string cases[] = {
        good.substr(0, 64),
        good + "00",
        to_hex(host.message()),
        "410100000000000000000000000000000000000000000000000000000000000000",  // the identity
        "41ecffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff7f",  // of order 2
        "410200000000000000000000000000000000000000000000000000000000000000",  // not on the curve
        "419599999999999999999999999999999999999999999999999999999999999999",  // the base point plus one of order 2
    };
    for (const std::string& message : cases) {
        EXPECT_EQ(error_text(host.finish(must(from_hex(message)))), "key exchange failed") << message;
    }
}

TEST(KeyExchange, OnlySixDigitsAskForTheTemporaryPassword) {
    // Surrounding blanks are trimmed before counting, and only ASCII digits count, so six
    // Arabic-Indic digits mean the permanent password.
    EXPECT_EQ(password_kind(" 123456\n"), PasswordKind::Temporary);
    for (const char* code : {"12345", "1234567", "12345a", "١٢٣٤٥٦", ""}) {
        EXPECT_EQ(password_kind(code), PasswordKind::Permanent) << code;
    }
}

class Handshake : public FreshPc {
protected:
    Result<std::optional<HostHandshake>> run_host() {
        // The host asks for a password by its kind. An empty optional means that no permanent one
        // is set.
        const auto passwords = [&](PasswordKind kind) {
            return kind == PasswordKind::Temporary ? "123456" : permanent;
        };
        return host_handshake(streams.host, passwords, patiently());
    }

    auto start_viewer(std::string code, std::string name = "123 456 789") {
        // Every call starts a fresh connection, so run_host() has to come afterwards to meet this
        // viewer. The thread gets its own copies, and later changes to the fixture's streams do
        // not reach it.
        streams = stream_pair();
        return std::async(std::launch::async,
                          [stream = streams.viewer, code = std::move(code), name = std::move(name)] {
                              return viewer_handshake(stream, code, name);
                          });
    }

    StreamPair streams = stream_pair();
    std::optional<std::string> permanent;
};

TEST_F(Handshake, AdmitsWithEitherPassword) {
    permanent = "كلمة-مرور-طويلة";
    for (const std::string& code : {std::string(" 123456\n"), *permanent}) {
        auto viewer = start_viewer(code);
        HostHandshake host = must(run_host()).value();
        // The viewer sends its name with a "(v2)" suffix, as viewer_v2 shows, and the host takes
        // it off again.
        EXPECT_EQ(host.name, "123 456 789");
        EXPECT_TRUE(host.viewer_v2);
        EXPECT_EQ(host.used_permanent, code == permanent);
        SecureChannel channel = must(answer_viewer(std::move(host), true)).value();

        ViewerHandshake admitted = must(viewer.get());
        EXPECT_TRUE(admitted.extras);
        EXPECT_EQ(admitted.fingerprint, device_fingerprint(device_key().public_key()));
        // An ordinary message after the handshake shows that both ends were left with matching
        // channels.
        must(admitted.channel.writer.send(Ack{}));
        EXPECT_EQ(next_text(channel.reader), "Ack");
    }
}

TEST_F(Handshake, RefusesWrongPasswordsAndOnesThatAreNotSet) {
    // No permanent password is set here, so every code but the first asks for one that does not
    // exist. The viewer must hear the same "wrong code" either way, and the host sees an empty
    // result, not an error.
    for (const auto* code : {"654321", "12345", "no permanent password is set", ""}) {
        auto viewer = start_viewer(code);
        EXPECT_FALSE(must(run_host()).has_value());
        EXPECT_EQ(error_text(viewer.get()), "wrong code");
    }
}

TEST_F(Handshake, ANameTooLongForItsSuffixMarksAnOlderViewer) {
    // Sixty characters leave no room for the suffix, so the host takes this viewer for an older
    // one. Declining it also gives an empty result, while the viewer gets a message different from
    // that for a wrong code.
    auto viewer = start_viewer("123456", std::string(60, 'x'));
    HostHandshake host = must(run_host()).value();
    EXPECT_FALSE(host.viewer_v2);
    EXPECT_FALSE(must(answer_viewer(std::move(host), false)).has_value());
    EXPECT_EQ(error_text(viewer.get()), "declined by the other PC");
}

TEST_F(Handshake, TheViewerChecksTheAnswer) {
    // The key and signature are genuine but were made for another session's transcript, so only a
    // check against the current session can tell.
    const IdentityProof replayed{device_key().public_key(), device_key().sign(identity_transcript(SessionKey{}))};
    // An empty answer means that the host closes without replying. The Clipboard text is cut so
    // that the quoted reply has 300 characters before the ellipsis: 19 of opening text and 281 of
    // x. A HelloOk without a proof is accepted.
    const std::pair<std::optional<SessionMessage>, std::string> cases[] = {
        {HelloOk{true, replayed}, "the other PC's device identity could not be checked"},
        {Ack{}, "unexpected reply: Ack"},
        {Clipboard{std::string(100'000, 'x')}, "unexpected reply: Clipboard { text: \"" + std::string(281, 'x') + "…"},
        {std::nullopt, "the other PC closed the connection: failed to fill whole buffer"},
        {HelloOk{}, "no error"},
    };
    for (const auto& [answer, text] : cases) {
        auto viewer = start_viewer("123456");
        HostHandshake host = must(run_host()).value();
        if (answer) must(host.channel.writer.send(*answer));
        // Ends the host's side, so a viewer still waiting for a reply gets an error at once
        // instead of running into its time limit.
        streams.host.finish_writing();
        EXPECT_EQ(error_text(viewer.get()), text);
    }
}

TEST_F(Handshake, TheViewerChecksTheKeyExchange) {
    // A record starts with its length in four bytes, lowest first. Length 0 is how the host
    // refuses, 01000000 announces a single byte, too short for a key exchange message, and
    // 01100000 is 4097, which is over the limit.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"00000000", "the other PC refused the connection"},
        {"0100000042", "key exchange failed"},
        {"01100000", "record too large"},
    };
    for (const auto& [wire, text] : cases) {
        auto viewer = start_viewer("123456");
        must(streams.host.write_all(must(from_hex(wire))));
        EXPECT_EQ(error_text(viewer.get()), text);
    }
}

TEST_F(Handshake, TheViewerGivesUpOnAHostThatSaysNothing) {
    // Each stage has its own limit. In the first round the host never answers the key exchange; in
    // the second receive_opening() completes it, so the viewer waits for admission and its error
    // is worded differently.
    const ViewerWaits waits{.key_exchange = 100ms, .admission = 100ms};
    for (const bool exchanges_keys : {false, true}) {
        streams = stream_pair();
        auto viewer =
            std::async(std::launch::async, [&] { return viewer_handshake(streams.viewer, "123456", "", waits); });
        if (exchanges_keys) {
            must(receive_opening(streams.host, [](PasswordKind) { return "123456"; }, patiently()));
        }
        EXPECT_THAT(error_text(viewer.get()),
                    testing::MatchesRegex(exchanges_keys ? "the other PC closed the connection: .*timed out.*"
                                                         : ".*timed out.*"));
    }
}

TEST_F(Handshake, APasswordReplacedBeforeTheCheckLetsNobodyIn) {
    std::string current = "123456";
    // Captured by reference, so the host sees the current password at each lookup. The change
    // between the two steps makes the check disagree with the password that the keys were made
    // from.
    const auto passwords = [&](PasswordKind) { return current; };
    auto viewer = start_viewer(current);
    HostOpening opening = must(receive_opening(streams.host, passwords, patiently()));
    current = "654321";
    EXPECT_FALSE(check_opening(std::move(opening), passwords).has_value());
    refuse_viewer(streams.host);
    EXPECT_EQ(error_text(viewer.get()), "wrong code");
}

TEST_F(Handshake, AnyOtherKindAsksForThePermanentPasswordWithoutClaimingIt) {
    permanent = "a permanent one";
    const KeyExchange viewer = start_key_exchange(*permanent, ChannelRole::Viewer);
    // The opening is built by hand because viewer_handshake() chooses the kind itself. The host
    // must use the permanent password for it, yet leave used_permanent false.
    Bytes opening = must(from_hex("4f534b410302"));
    append_record(opening, viewer.message());
    must(streams.viewer.write_all(opening));
    // The host moves to another thread this time, since the test plays the viewer and must read
    // the host's reply before it can send its Hello.
    auto host = std::async(std::launch::async, [&] { return run_host(); });

    const SessionKey key = must(viewer.finish(must(read_record(streams.viewer)).value()));
    must(SecureWriter(streams.viewer, key, ChannelRole::Viewer).send(Hello{"123 456 789"}));
    const HostHandshake handshake = must(host.get()).value();
    EXPECT_FALSE(handshake.used_permanent);
    EXPECT_FALSE(handshake.viewer_v2);
}

TEST_F(Handshake, TheHostChecksTheOpening) {
    // After the first six bytes comes a record with its length in front. The cases cover a
    // differing header, an empty record, a one-byte message, and lengths over the limit, from the
    // largest possible down to 4097.
    const std::pair<std::string_view, std::string_view> cases[] = {
        {"4f534b410200", "not an OSKATULM viewer, or a different version"},
        {"4f534b41030000000000", "empty key exchange"},
        {"4f534b4103000100000041", "key exchange failed"},
        {"4f534b410300ffffffff", "record too large"},
        {"4f534b41030001100000", "record too large"},
    };
    for (const auto& [wire, text] : cases) {
        // A new pair for each case keeps bytes that a refused opening left unread out of the next
        // one.
        streams = stream_pair();
        must(streams.viewer.write_all(must(from_hex(wire))));
        EXPECT_EQ(error_text(run_host()), text);
    }
}

}  // namespace
}  // namespace tulm
