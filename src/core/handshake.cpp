#include "core/handshake.h"

#include "base/text.h"
#include "core/device_key.h"
#include "core/key_exchange.h"

namespace tulm {
namespace {

using platform::TcpStream;

/// "OSKA" and the protocol's version. With the `PasswordKind` after them they are the `ConnectionPreamble`.
constexpr ByteArray<5> MAGIC{'O', 'S', 'K', 'A', 3};
/// Ends the name of a viewer that knows the newer messages.
constexpr std::string_view V2_SUFFIX = " (v2)";

Result<> write_record(const TcpStream& stream, ByteView body) {
    Bytes frame;
    append_record(frame, body);
    return stream.write_all(frame);
}

/// Stands in for a password that is not set, so that a viewer cannot tell that from a wrong guess.
std::string random_hex_password() {
    return to_hex(random_bytes<16>());
}

Failure unexpected_reply_error(const SessionMessage& reply) {
    return fail("unexpected reply: {}", quoted_excerpt(short_debug_text(reply, MAX_QUOTED_CHARS)));
}

Result<SessionKey> agree_on_key_as_viewer(const TcpStream& stream, std::string_view code) {
    const KeyExchange exchange = start_key_exchange(code, ChannelRole::Viewer);
    Bytes opening;
    ByteWriter(opening).bytes(MAGIC).u8(std::to_underlying(password_kind(code)));
    append_record(opening, exchange.message());
    TRY(stream.write_all(opening));

    const auto answer = TRY(read_record(stream));
    if (!answer) return fail("the other PC refused the connection");
    return exchange.finish(*answer);
}

Result<HelloOk> read_admission(SecureReader& reader) {
    auto read = reader.read_message();
    if (failed_with(read, ErrorKind::PermissionDenied)) return fail(read.error());
    const SessionMessage reply = TRY(context(std::move(read), "the other PC closed the connection"));
    if (std::holds_alternative<Declined>(reply)) return fail("declined by the other PC");
    if (!std::holds_alternative<HelloOk>(reply)) return unexpected_reply_error(reply);
    return std::get<HelloOk>(reply);
}

Result<PasswordKind> read_preamble(const TcpStream& stream, Instant deadline) {
    ByteArray<MAGIC.size()> magic;
    TRY(read_exact(stream, magic, deadline));
    if (magic != MAGIC) return fail(ErrorKind::InvalidData, "not an OSKATULM viewer, or a different version");
    ByteArray<1> kind;
    TRY(read_exact(stream, kind, deadline));
    return PasswordKind{kind[0]};
}

Result<SessionKey> agree_on_key_as_host(const TcpStream& stream, const PasswordSource& passwords, PasswordKind kind,
                                        Instant deadline) {
    const auto opening = TRY(read_record(stream, deadline));
    if (!opening) return fail(ErrorKind::InvalidData, "empty key exchange");

    const auto password = passwords(kind == PasswordKind::Temporary ? kind : PasswordKind::Permanent);
    const KeyExchange exchange = start_key_exchange(password.value_or(random_hex_password()), ChannelRole::Host);
    TRY(write_record(stream, exchange.message()));
    return exchange.finish(*opening);
}

std::string_view without_v2_suffix(std::string_view name) {
    while (name.ends_with(V2_SUFFIX)) name.remove_suffix(V2_SUFFIX.size());
    return name;
}

}  // namespace

PasswordKind password_kind(std::string_view code) {
    return is_digits(trim(code), TEMP_PASSWORD_DIGITS) ? PasswordKind::Temporary : PasswordKind::Permanent;
}

Result<ViewerHandshake> viewer_handshake(const TcpStream& stream, std::string_view code, std::string_view own_name) {
    const SessionKey key = TRY(agree_on_key_as_viewer(stream, code));
    SecureChannel channel = open_secure_channel(stream, key, ChannelRole::Viewer);
    TRY(channel.writer.send(Hello{std::string(own_name).append(V2_SUFFIX)}));

    const HelloOk admission = TRY(read_admission(channel.reader));
    std::optional<std::string> fingerprint;
    if (const auto& proof = admission.identity) {
        fingerprint = verify_peer_identity(proof->public_key, proof->signature, identity_transcript(key));
        if (!fingerprint) return fail("the other PC's device identity could not be checked");
    }
    return ViewerHandshake{std::move(channel), std::move(fingerprint), admission.extras};
}

Result<std::optional<HostHandshake>> host_handshake(const TcpStream& stream, const PasswordSource& passwords,
                                                    Instant deadline) {
    const PasswordKind kind = TRY(read_preamble(stream, deadline));
    const SessionKey key = TRY(agree_on_key_as_host(stream, passwords, kind, deadline));
    SecureChannel channel = open_secure_channel(stream, key, ChannelRole::Host);

    const auto greeting = channel.reader.read_message(deadline);
    const Hello* const hello = greeting ? std::get_if<Hello>(&*greeting) : nullptr;
    if (!hello) {
        (void)write_record(stream, {});  // A viewer that cannot be told learns it from the closed stream.
        return std::nullopt;
    }
    return HostHandshake{
        .channel = std::move(channel),
        .name = std::string(without_v2_suffix(hello->from)),
        .transcript = identity_transcript(key),
        .used_permanent = kind == PasswordKind::Permanent,
        .viewer_v2 = hello->from.ends_with(V2_SUFFIX),
    };
}

Result<std::optional<SecureChannel>> answer_viewer(HostHandshake handshake, bool accept) {
    if (!accept) {
        TRY(handshake.channel.writer.send(Declined{}));
        return std::nullopt;
    }
    const IdentityProof proof{device_key().public_key(), device_key().sign(handshake.transcript)};
    TRY(handshake.channel.writer.send(HelloOk{.extras = true, .identity = proof}));
    return std::move(handshake.channel);
}

}  // namespace tulm
