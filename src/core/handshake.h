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

/// Waits as long as the host's user takes to decide. `own_name` is what that user is shown.
[[nodiscard]] Result<ViewerHandshake> viewer_handshake(const platform::TcpStream& stream, std::string_view code,
                                                       std::string_view own_name);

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

/// None is a refusal, which the viewer has been told: it sent no valid `Hello`, as a rule because its password was
/// wrong. The deadline covers the whole exchange.
[[nodiscard]] Result<std::optional<HostHandshake>> host_handshake(const platform::TcpStream& stream,
                                                                  const PasswordSource& passwords, Instant deadline);

/// Tells the viewer the host's decision. The channel is returned only to a viewer that was accepted.
[[nodiscard]] Result<std::optional<SecureChannel>> answer_viewer(HostHandshake handshake, bool accept);

}  // namespace tulm
