// The home window's end of the pipe: each of its user's actions as a request to the agent. Every call blocks until the
// agent has answered, or for as long as the agent may take; a setting that needs administrator rights, until the user
// has answered Windows' question too.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/error.h"
#include "base/path.h"
#include "base/time.h"
#include "service/pipe_protocol.h"

namespace tulm {

/// Longer than the agent takes to read a request, carry it out and write the reply, each of which it bounds.
inline constexpr Duration PIPE_PATIENCE = 20s;

/// `ErrorKind::TimedOut` if the whole reply has not come within `patience`.
[[nodiscard]] Result<Bytes> pipe_request(PipeOp op, ByteView payload = {}, Duration patience = PIPE_PATIENCE);

void new_password_via_service();
void disconnect_all_via_service();
void send_chat_via_service(std::string_view text);
void answer_approval_via_service(uint64_t request_id, bool accept);
/// Sends the file to every viewer that may receive files.
[[nodiscard]] Result<> send_file_via_service(const Path& path);

/// True if the agent took the setting. If it wants an administrator, an elevated copy of the program asks it again.
[[nodiscard]] bool send_setting(PipeOp op, ByteView payload);
[[nodiscard]] bool set_ask_via_service(bool ask);
[[nodiscard]] bool set_auto_update_via_service(bool enabled);
[[nodiscard]] bool set_permanent_password_via_service(const std::optional<std::string>& password);

/// The work of that elevated copy: passes on the request that `send_setting` left in the file, and deletes the file.
[[nodiscard]] Result<> forward_protected_setting(const Path& path);

}  // namespace tulm
