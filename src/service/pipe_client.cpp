#include "service/pipe_client.h"

#include "base/crypto.h"
#include "base/text.h"
#include "base/utility.h"
#include "core/file_sender.h"
#include "platform/administration.h"
#include "platform/files.h"
#include "platform/secrets.h"
#include "platform/system.h"
#include "service/locations.h"

namespace tulm {
namespace {

/// For the actions whose effect, or the lack of it, shows in the next status.
void tell_agent(PipeOp op, ByteView payload = {}) {
    (void)pipe_request(op, payload);
}

Result<> send_chunks(platform::File& file, uint32_t id) {
    Bytes request;
    ByteWriter(request).u32(id);
    request.resize(sizeof id + FILE_CHUNK_SIZE);
    for (;;) {
        const size_t size = TRY(file.read_some(ByteSpan(request).subspan(sizeof id)));
        if (size == 0) return {};
        TRY(pipe_request(PipeOp::SendFileData, ByteView(request).first(sizeof id + size)));
    }
}

/// The request may hold a password, so it goes neither on a command line nor to the disk in the clear. A user who is no
/// administrator elevates as one, whose copy could not read what is protected for the user alone: so the machine's
/// protection, and a file that other users cannot open.
bool send_setting_elevated(PipeOp op, ByteView payload) {
    Bytes request;
    ByteWriter(request).u8(std::to_underlying(op)).bytes(payload);
    const auto blob = platform::protect_secret(request, platform::SecretScope::Machine);
    const Path path = platform::temp_folder() / fmt::format("oskatulm-{}.bin", random_number<uint64_t>());
    if (!blob || !platform::create_handover_file(path, *blob)) return false;
    const ScopeExit clean_up([&] { (void)platform::remove_file(path); });
    return run_elevated(fmt::format("--apply \"{}\"", path_text(path)));
}

}  // namespace

Result<Bytes> pipe_request(PipeOp op, ByteView payload, Duration patience) {
    const Instant deadline = Clock::now() + patience;
    auto pipe = TRY(platform::PipeConnection::connect(PIPE_NAME));
    // Any user can create the name before the agent does, and requests can carry passwords.
    if (!pipe.server_is_trusted()) return fail(ErrorKind::NotFound, "the service's pipe is served by another user");
    Bytes request{std::to_underlying(op)};
    append_record(request, payload);
    TRY(pipe.write_all(request, deadline));
    const Bytes length = TRY(read_pipe_bytes(pipe, sizeof(uint32_t), deadline));
    return read_pipe_bytes(pipe, ByteReader(length).u32(), deadline);
}

void new_password_via_service() {
    tell_agent(PipeOp::NewPassword);
}

void disconnect_all_via_service() {
    tell_agent(PipeOp::DisconnectAll);
}

void send_chat_via_service(std::string_view text) {
    tell_agent(PipeOp::SendChat, pipe_fields({text}));
}

void answer_approval_via_service(uint64_t request_id, bool accept) {
    tell_agent(PipeOp::AnswerApproval, pipe_fields({std::to_string(request_id), flag_field(accept)}));
}

Result<> send_file_via_service(const Path& path) {
    auto file = TRY(platform::File::open(path, platform::File::Mode::Read));
    const std::string size = std::to_string(TRY(file.size()));
    const std::string name = path.has_filename() ? path_text(path.filename()) : "file";
    const Bytes reply = TRY(pipe_request(PipeOp::SendFileStart, pipe_fields({name, size})));
    ByteReader input(reply);
    const auto id = parse_unsigned<uint32_t>(read_pipe_string(input));
    if (!id) return fail("the service refused the file");

    // Ended after a failure too: the viewers then see that it is incomplete, and its place is free again.
    const auto sent = send_chunks(file, *id);
    const auto ended = pipe_request(PipeOp::SendFileEnd, std::bit_cast<ByteArray<sizeof *id>>(*id));
    TRY(sent);
    TRY(ended);
    return {};
}

bool send_setting(PipeOp op, ByteView payload) {
    const SettingReply reply = read_setting_reply(pipe_request(op, payload).value_or(Bytes{}));
    if (reply == SettingReply::NeedsAdministrator) return send_setting_elevated(op, payload);
    return reply == SettingReply::Accepted;
}

bool set_ask_via_service(bool ask) {
    return send_setting(PipeOp::SetAsk, Bytes{ask});
}

bool set_auto_update_via_service(bool enabled) {
    return send_setting(PipeOp::SetAutoUpdate, Bytes{enabled});
}

bool set_permanent_password_via_service(const std::optional<std::string>& password) {
    return send_setting(PipeOp::SetPermanentPassword, pipe_fields({password.value_or("")}));
}

Result<> forward_protected_setting(const Path& path) {
    const Bytes blob = TRY(platform::read_handover_file(path));
    (void)platform::remove_file(path);
    const auto request = platform::unprotect_secret(blob);
    if (!request) return fail("could not read the setting");
    if (request->empty()) return fail("empty");

    ByteReader input(*request);
    const PipeOp op{input.u8()};
    if (!needs_administrator(op)) return fail("unknown setting");
    const Bytes reply = TRY(pipe_request(op, input.rest()));
    if (read_setting_reply(reply) != SettingReply::Accepted) return fail("the service refused the setting");
    return {};
}

}  // namespace tulm
