#include "service/pipe_server.h"

#include <thread>

#include "base/build_settings.h"
#include "base/guarded.h"
#include "base/thread.h"
#include "base/utility.h"
#include "core/settings.h"
#include "core/whole_file.h"
#include "service/locations.h"

namespace tulm {
namespace {

using platform::PipeConnection;
using platform::PipeListener;

constexpr size_t STATUS_CHAT_LINES = 100;
constexpr size_t STATUS_EVENTS = 50;
constexpr Duration RETRY_INTERVAL = 1s;

Bytes setting_reply(SettingReply reply) {
    return {std::to_underlying(reply)};
}

Bytes setting_reply(const Result<>& stored) {
    return setting_reply(stored ? SettingReply::Accepted : SettingReply::Failed);
}

template <typename T>
std::vector<T> last(const std::vector<T>& items, size_t count) {
    return {items.end() - static_cast<ptrdiff_t>(std::min(count, items.size())), items.end()};
}

Bytes pipe_status_reply(const HostState& host) {
    ServiceStatus status;
    status.pc_id = host.pc_id;
    status.temp_password = host.temp_password.load();
    status.online = host.online;
    status.viewers = host.session_count;
    status.has_permanent_password = host.permanent_password.lock()->has_value();
    status.ask_first = host.ask_first;
    status.auto_update = auto_update_enabled();
    status.version = build::VERSION;
    status.fingerprint = host.fingerprint.load();
    for (const auto& request : host.pending_approvals.load()) status.approvals.push_back({request->id, request->label});

    const auto feed = host.feed->lock();
    status.chat = last(feed->chat, STATUS_CHAT_LINES);
    status.events = last(feed->events, STATUS_EVENTS);
    status.receiving = feed->receiving;
    return encode_status(status);
}

Bytes set_ask(HostState& host, bool ask) {
    const auto stored = set_ask_before_accept(ask);
    if (stored) host.ask_first = ask;
    return setting_reply(stored);
}

/// The empty text removes the password. This operation tells of a failure by the empty reply.
Bytes set_permanent_password(HostState& host, const std::string& text) {
    const auto password = text.empty() ? std::nullopt : std::optional(text);
    if ((password && !permanent_password_ok(*password)) || !save_permanent_password(password)) return {};
    host.permanent_password.store(password);
    return setting_reply(SettingReply::Accepted);
}

Bytes answer(HostState& host, ByteReader& input) {
    const uint64_t id = read_pipe_number(input);
    answer_approval(host, id, read_pipe_flag(input));
    return {};
}

Bytes start_file(PipeServer& server, ByteReader& input) {
    const std::string name = read_pipe_string(input);
    const uint64_t size = read_pipe_number(input);
    const auto id = server.files.start(sessions_with_permission(*server.host, Permission::Files), size, name,
                                       Clock::now() + server.limits.file_room);
    // The home window takes a reply without a number as a refusal.
    return pipe_fields({id ? std::to_string(*id) : "busy"});
}

std::optional<Bytes> continue_file(PipeFiles& files, PipeOp op, ByteReader& input) {
    const uint32_t id = input.u32();
    if (input.overrun()) return std::nullopt;
    const bool known = op == PipeOp::SendFileEnd ? files.end(id) : files.send(id, input.rest());
    return known ? std::optional(Bytes{}) : std::nullopt;
}

/// Tries until it succeeds: an agent that was just replaced may hold the pipe for another moment.
auto patiently(auto attempt) {
    for (;; std::this_thread::sleep_for(RETRY_INTERVAL)) {
        if (auto result = attempt()) return std::move(*result);
    }
}

/// Counts one in, unless there are already as many as the limit.
bool take_place(std::atomic<size_t>& count, size_t limit) {
    size_t taken = count;
    do {
        if (taken >= limit) return false;
    } while (!count.compare_exchange_weak(taken, taken + 1));
    return true;
}

/// The request is carried out on a thread of its own, which the connection waits for only until the deadline.
std::optional<Bytes> handle_in_time(const std::shared_ptr<PipeServer>& server, PipeOp op, Bytes payload,
                                    bool caller_is_administrator, Instant deadline) {
    if (!take_place(server->handlers, server->limits.handlers)) return std::nullopt;
    const auto reply = std::make_shared<Watched<std::optional<std::optional<Bytes>>>>();
    const bool started = try_spawn_detached([=, payload = std::move(payload)] {
        const ScopeExit leave([&] { --server->handlers; });
        reply->store(handle_pipe_request(*server, op, payload, [=] { return caller_is_administrator; }));
    });
    if (!started) --server->handlers;
    if (!started || !reply->wait([](const auto& done) { return done.has_value(); }, deadline)) return std::nullopt;
    return *reply->load();
}

[[noreturn]] void pipe_server_thread(const std::shared_ptr<PipeServer>& server) {
    PipeListener listener = patiently([] { return PipeListener::create(PIPE_NAME); });
    for (;;) {
        PipeConnection pipe = patiently([&] { return listener.accept(); });
        // Closed at once, as if the client had sent nonsense.
        if (!take_place(server->connections, server->limits.connections)) continue;
        // A client that went away, or sent nonsense, leaves nothing to clean up.
        spawn_detached([server, pipe = std::move(pipe)]() mutable {
            const ScopeExit leave([&] { --server->connections; });
            PipeConnection served = std::move(pipe);
            (void)serve_pipe_connection(server, served);
        });
    }
}

}  // namespace

std::optional<Bytes> handle_pipe_request(PipeServer& server, PipeOp op, ByteView payload,
                                         const std::function<bool()>& caller_is_administrator) {
    if (needs_administrator(op) && !caller_is_administrator()) return setting_reply(SettingReply::NeedsAdministrator);

    HostState& host = *server.host;
    ByteReader input(payload);
    switch (op) {
        case PipeOp::Status: return pipe_status_reply(host);
        case PipeOp::NewPassword: host.temp_password.store(new_temp_password()); return Bytes{};
        case PipeOp::DisconnectAll: disconnect_all(host); return Bytes{};
        case PipeOp::SetAsk: return set_ask(host, input.u8() == 1);
        case PipeOp::SetPermanentPassword: return set_permanent_password(host, read_pipe_string(input));
        case PipeOp::AnswerApproval: return answer(host, input);
        case PipeOp::SendChat: send_chat_to_viewers(host, read_pipe_string(input)); return Bytes{};
        case PipeOp::SendFileStart: return start_file(server, input);
        case PipeOp::SendFileData:
        case PipeOp::SendFileEnd: return continue_file(server.files, op, input);
        case PipeOp::SetAutoUpdate: return setting_reply(set_auto_update(input.u8() == 1));
        case PipeOp::UpdateNow: return setting_reply(ask_for_update_now());
    }
    return std::nullopt;
}

Result<> serve_pipe_connection(const std::shared_ptr<PipeServer>& server, PipeConnection& pipe) {
    const PipeLimits& limits = server->limits;
    const Instant arrival = Clock::now() + limits.request;
    const Bytes header = TRY(read_pipe_bytes(pipe, sizeof(PipeOp) + sizeof(uint32_t), arrival));
    ByteReader input(header);
    const PipeOp op{input.u8()};
    const size_t size = input.u32();
    if (size > MAX_PIPE_REQUEST) return {};

    Bytes payload = TRY(read_pipe_bytes(pipe, size, arrival));
    // Asked here, since the handler may outlive the connection.
    const bool administrator = needs_administrator(op) && pipe.client_is_administrator();
    const auto reply = handle_in_time(server, op, std::move(payload), administrator, Clock::now() + limits.handling);
    if (!reply) return {};
    Bytes frame;
    append_record(frame, *reply);
    return pipe.write_all(frame, Clock::now() + limits.request);
}

void spawn_pipe_server(SharedHost host, PipeLimits limits) {
    spawn_detached([server = std::make_shared<PipeServer>(std::move(host), limits)] { pipe_server_thread(server); });
}

}  // namespace tulm
