// The start of every session, whatever path its stream took: preamble, key exchange, `Hello`, and the host's answer.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/crypto.h"
#include "core/secure.h"

namespace tulm {

inline constexpr size_t TEMP_PASSWORD_DIGITS = 6;
/// Room for every record that comes before the password is checked, a key-exchange message or a `Hello`, with plenty
/// to spare; strangers cannot make a host or viewer hold more.
inline constexpr size_t MAX_OPENING_RECORD = 4096;

/// Which of the host's two passwords a viewer claims to know.
enum class PasswordKind : uint8_t { Temporary = 0, Permanent = 1 };

[[nodiscard]] PasswordKind password_kind(std::string_view code);

struct ViewerHandshake {
    SecureChannel channel;
    /// None if the host proved no identity.
    std::optional<std::string> fingerprint;
    /// The host knows the newer messages: clipboard, files, chat, annotations and commands.
    bool extras = false;
};

/// How long a viewer waits for the host. The host answers the key exchange at once, but may then wait out the delay
/// after other viewers' wrong passwords (up to ten minutes) and its user's decision (up to a minute).
struct ViewerWaits {
    Duration key_exchange = 15s;
    Duration admission = 15min;
};

/// `own_name` is what the host's user is shown.
[[nodiscard]] Result<ViewerHandshake> viewer_handshake(const platform::TcpStream& stream, std::string_view code,
                                                       std::string_view own_name, const ViewerWaits& waits = {});

struct HostHandshake {
    SecureChannel channel;
    /// What the viewer calls itself.
    std::string name;
    Digest transcript{};
    bool used_permanent = false;
    /// The viewer knows the newer messages.
    bool viewer_v2 = false;
};

/// The host's current password of a kind, if it has one.
using PasswordSource = std::function<std::optional<std::string>(PasswordKind)>;

/// What the host has of a viewer before it checks the password: the key is agreed, and the viewer's first record has
/// arrived but is still sealed.
struct HostOpening {
    platform::TcpStream stream;
    SecureChannel channel;
    /// The byte as the viewer sent it.
    PasswordKind kind = PasswordKind::Temporary;
    /// The host's password that the key was agreed on, if it had one of that kind.
    std::optional<std::string> password;
    Digest transcript{};
};

/// Reads the preamble and the viewer's key-exchange message, answers it, and waits for the viewer's first record, all
/// by `deadline`. Nothing here tells a right password from a wrong one, so any number of these may run at once.
[[nodiscard]] Result<HostOpening> receive_opening(const platform::TcpStream& stream, const PasswordSource& passwords,
                                                  Instant deadline);

/// The password check, which waits for nothing: the first record must be a `Hello` sealed with the key of a password
/// that the host still has. None is a refusal, which the caller tells the viewer with `refuse_viewer`.
[[nodiscard]] std::optional<HostHandshake> check_opening(HostOpening opening, const PasswordSource& passwords);

/// The answer to a wrong password. A viewer that cannot be told learns it from the closed stream.
void refuse_viewer(const platform::TcpStream& stream);

/// `receive_opening`, `check_opening` and, for a refusal, `refuse_viewer`. None is a refusal, which the viewer has been
/// told: it sent no valid `Hello`, as a rule because its password was wrong.
[[nodiscard]] Result<std::optional<HostHandshake>> host_handshake(const platform::TcpStream& stream,
                                                                  const PasswordSource& passwords, Instant deadline);

/// Tells the viewer the host's decision. The channel is returned only to a viewer that was accepted.
[[nodiscard]] Result<std::optional<SecureChannel>> answer_viewer(HostHandshake handshake, bool accept);

}  // namespace tulm
