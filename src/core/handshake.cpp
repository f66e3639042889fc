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

Result<SessionKey> agree_on_key_as_viewer(const TcpStream& stream, std::string_view code, Instant deadline) {
    const KeyExchange exchange = start_key_exchange(code, ChannelRole::Viewer);
    Bytes opening;
    ByteWriter(opening).bytes(MAGIC).u8(std::to_underlying(password_kind(code)));
    append_record(opening, exchange.message());
    TRY(stream.write_all(opening));

    const auto answer = TRY(read_record(stream, deadline, MAX_OPENING_RECORD));
    if (!answer) return fail("the other PC refused the connection");
    return exchange.finish(*answer);
}

Result<HelloOk> read_admission(SecureReader& reader, Instant deadline) {
    auto read = reader.read_message(deadline);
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

/// Every kind but the temporary one asks for the permanent password.
std::optional<std::string> current_password(const PasswordSource& passwords, PasswordKind kind) {
    return passwords(kind == PasswordKind::Temporary ? kind : PasswordKind::Permanent);
}

struct AgreedKey {
    SessionKey key{};
    std::optional<std::string> password;
};

Result<AgreedKey> agree_on_key_as_host(const TcpStream& stream, const PasswordSource& passwords, PasswordKind kind,
                                       Instant deadline) {
    const auto opening = TRY(read_record(stream, deadline, MAX_OPENING_RECORD));
    if (!opening) return fail(ErrorKind::InvalidData, "empty key exchange");

    auto password = current_password(passwords, kind);
    const KeyExchange exchange = start_key_exchange(password.value_or(random_hex_password()), ChannelRole::Host);
    TRY(write_record(stream, exchange.message()));
    return AgreedKey{TRY(exchange.finish(*opening)), std::move(password)};
}

std::string_view without_v2_suffix(std::string_view name) {
    while (name.ends_with(V2_SUFFIX)) name.remove_suffix(V2_SUFFIX.size());
    return name;
}

}  // namespace

PasswordKind password_kind(std::string_view code) {
    return is_digits(trim(code), TEMP_PASSWORD_DIGITS) ? PasswordKind::Temporary : PasswordKind::Permanent;
}

Result<ViewerHandshake> viewer_handshake(const TcpStream& stream, std::string_view code, std::string_view own_name,
                                         const ViewerWaits& waits) {
    const SessionKey key = TRY(agree_on_key_as_viewer(stream, code, Clock::now() + waits.key_exchange));
    SecureChannel channel = open_secure_channel(stream, key, ChannelRole::Viewer);
    TRY(channel.writer.send(Hello{std::string(own_name).append(V2_SUFFIX)}));

    const HelloOk admission = TRY(read_admission(channel.reader, Clock::now() + waits.admission));
    std::optional<std::string> fingerprint;
    if (const auto& proof = admission.identity) {
        fingerprint = verify_peer_identity(proof->public_key, proof->signature, identity_transcript(key));
        if (!fingerprint) return fail("the other PC's device identity could not be checked");
    }
    return ViewerHandshake{std::move(channel), std::move(fingerprint), admission.extras};
}

Result<HostOpening> receive_opening(const TcpStream& stream, const PasswordSource& passwords, Instant deadline) {
    const PasswordKind kind = TRY(read_preamble(stream, deadline));
    AgreedKey agreed = TRY(agree_on_key_as_host(stream, passwords, kind, deadline));
    SecureChannel channel = open_secure_channel(stream, agreed.key, ChannelRole::Host);
    TRY(channel.reader.wait_for_record(deadline, MAX_OPENING_RECORD));
    return HostOpening{
        .stream = stream,
        .channel = std::move(channel),
        .kind = kind,
        .password = std::move(agreed.password),
        .transcript = identity_transcript(agreed.key),
    };
}

std::optional<HostHandshake> check_opening(HostOpening opening, const PasswordSource& passwords) {
    // A key agreed on a password that has been replaced since opens nothing: the old password no longer lets anyone in.
    if (opening.password != current_password(passwords, opening.kind)) return std::nullopt;
    const auto greeting = opening.channel.reader.read_message();
    const Hello* const hello = greeting ? std::get_if<Hello>(&*greeting) : nullptr;
    if (!hello) return std::nullopt;
    return HostHandshake{
        .channel = std::move(opening.channel),
        .name = std::string(without_v2_suffix(hello->from)),
        .transcript = opening.transcript,
        .used_permanent = opening.kind == PasswordKind::Permanent,
        .viewer_v2 = hello->from.ends_with(V2_SUFFIX),
    };
}

void refuse_viewer(const TcpStream& stream) {
    (void)write_record(stream, {});
}

Result<std::optional<HostHandshake>> host_handshake(const TcpStream& stream, const PasswordSource& passwords,
                                                    Instant deadline) {
    auto handshake = check_opening(TRY(receive_opening(stream, passwords, deadline)), passwords);
    if (!handshake) refuse_viewer(stream);
    return handshake;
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
