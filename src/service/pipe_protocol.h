// What the home window and the agent say to each other. A connection carries one request (an operation, a 32-bit
// length and the payload) and one reply (a length and the bytes). Texts, flags and numbers in both are fields: a
// 32-bit length and UTF-8.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "core/feed.h"
#include "core/identity.h"
#include "platform/pipe.h"

namespace tulm {

inline constexpr std::string_view PIPE_NAME = R"(\\.\pipe\OskaTulm)";
inline constexpr size_t MAX_PIPE_REQUEST = 4 * 1024 * 1024;

enum class PipeOp : uint8_t {
    Status = 1,
    NewPassword = 2,
    DisconnectAll = 3,
    SetAsk = 4,
    SetPermanentPassword = 5,
    AnswerApproval = 6,
    SendChat = 7,
    SendFileStart = 8,
    SendFileData = 9,
    SendFileEnd = 10,
    SetAutoUpdate = 11,
    UpdateNow = 12,
};

[[nodiscard]] constexpr bool needs_administrator(PipeOp op) {
    return op == PipeOp::SetAsk || op == PipeOp::SetPermanentPassword || op == PipeOp::SetAutoUpdate;
}

enum class SettingReply : uint8_t { Failed = 0, Accepted = 1, NeedsAdministrator = 2 };

/// An empty reply is a failure too.
[[nodiscard]] SettingReply read_setting_reply(ByteView reply);

void write_pipe_string(Bytes& buffer, std::string_view text);
/// A field that is cut short gives what there is of it, and a missing one the empty text.
[[nodiscard]] std::string read_pipe_string(ByteReader& input);
[[nodiscard]] Bytes pipe_fields(std::initializer_list<std::string_view> texts);

[[nodiscard]] constexpr std::string_view flag_field(bool value) {
    return value ? "1" : "0";
}
[[nodiscard]] bool read_pipe_flag(ByteReader& input);
/// What is no number counts as 0.
[[nodiscard]] uint64_t read_pipe_number(ByteReader& input);

/// Takes memory as the bytes arrive. Fails if the other end closes first, or the deadline passes.
[[nodiscard]] Result<Bytes> read_pipe_bytes(platform::PipeConnection& pipe, size_t size, Instant deadline = NEVER);

/// The agent's state as the home window shows it.
struct ServiceStatus {
    struct Approval {
        uint64_t id = 0;
        std::string label;

        bool operator==(const Approval&) const = default;
    };

    DeviceId pc_id = 0;
    std::string temp_password;
    bool online = false;
    uint32_t viewers = 0;
    bool has_permanent_password = false;
    bool ask_first = false;
    bool auto_update = false;
    std::string version;
    std::string fingerprint;
    std::vector<Approval> approvals;
    std::vector<ChatLine> chat;
    std::vector<Path> events;
    std::optional<TransferProgress> receiving;

    bool operator==(const ServiceStatus&) const = default;
};

[[nodiscard]] Bytes encode_status(const ServiceStatus& status);
/// Only the ID must be there; whatever else is missing or malformed gets its default.
[[nodiscard]] Result<ServiceStatus> decode_status(ByteView reply);

}  // namespace tulm
