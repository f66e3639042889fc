#include "net/requests.h"

#include <functional>

#include "base/text.h"
#include "net/server_lines.h"
#include "net/server_link.h"
#include "net/session_stream.h"

namespace tulm {
namespace {

constexpr Duration ASK_LIMIT = 10s;
constexpr Duration LOOKUP_LIMIT = 4s;
constexpr Duration ONLINE_LIMIT = 8s;

Task<Result<std::string>> reply_text(std::string line, Duration limit) {
    const Result<ServerReply> reply = co_await relay_request(line, limit);
    if (!reply) co_return fail(reply.error());
    co_return reply->text;
}

Result<std::string> relay_ask(std::string line, Duration limit) {
    return block_on(reply_text(std::move(line), limit));
}

using ReadPairing = std::function<Result<PairingMode>(std::string_view reply)>;

/// `talk_deadline` bounds the talk about the direct path that follows the reply.
Task<Result<SessionStream>> pair_up(std::string line, Duration limit, ReadPairing read_reply, Instant talk_deadline) {
    Result<ServerReply> reply = co_await relay_request(line, limit);
    if (!reply) co_return fail(reply.error());
    const Result<PairingMode> mode = read_reply(reply->text);
    if (!mode) co_return fail(mode.error());
    co_return co_await open_session_stream(std::move(reply->socket), *mode, talk_deadline);
}

}  // namespace

Result<SessionStream> relay_connect_request(DeviceId id, Duration limit) {
    const auto read_reply = [id](std::string_view reply) { return read_connect_reply(reply, id); };
    return block_on(pair_up(fmt::format("CONNECT {}", id), limit, read_reply, NEVER));
}

Result<platform::TcpStream> relay_join_request(uint64_t token, Duration limit) {
    const Instant deadline = Clock::now() + limit;
    return TRY(block_on(pair_up(fmt::format("JOIN {}", token), limit, read_join_reply, deadline))).stream;
}

Result<uint32_t> send_help_request(const HelpRequest& request) {
    return read_help_reply(TRY(relay_ask(help_line(request), ASK_LIMIT)));
}

Result<uint32_t> send_wake_request(DeviceId id) {
    return read_wake_reply(TRY(relay_ask(fmt::format("WAKE {}", id), ASK_LIMIT)));
}

std::vector<platform::Endpoint> query_lan_addresses(DeviceId id) {
    return read_lookup_reply(relay_ask(fmt::format("LOOKUP {}", id), LOOKUP_LIMIT).value_or(""));
}

std::optional<std::vector<bool>> query_online(std::span<const DeviceId> ids) {
    if (ids.empty()) return std::vector<bool>();
    const std::string line = "ONLINE " + join(id_strings(ids), " ");
    return read_online_reply(relay_ask(line, ONLINE_LIMIT).value_or(""), ids.size());
}

}  // namespace tulm
