// The service pipe's framing, both ways: what a signed-in user's program writes to the agent's end, which runs as the
// system account, before any of it is a request; and what the home window's end reads back as a reply.
#include <thread>

#include "agent.h"
#include "fakes/services.h"
#include "fuzz_support.h"
#include "service/pipe_client.h"

namespace tulm::fuzz {
namespace {

/// The operation, then the length of the payload.
constexpr size_t HEADER_SIZE = sizeof(PipeOp) + sizeof(uint32_t);

Bytes framed(PipeOp op, ByteView payload) {
    Bytes frame{std::to_underlying(op)};
    append_record(frame, payload);
    return frame;
}

platform::PipeListener& listener() {
    static platform::PipeListener served = test::must(platform::PipeListener::create(PIPE_NAME));
    return served;
}

/// How much of the bytes a request takes, if they hold a whole one that the agent reads.
std::optional<size_t> request_size(ByteView bytes) {
    if (bytes.size() < HEADER_SIZE) return std::nullopt;
    const size_t size = HEADER_SIZE + ByteReader(bytes.subspan(sizeof(PipeOp))).u32();
    if (size - HEADER_SIZE > MAX_PIPE_REQUEST || size > bytes.size()) return std::nullopt;
    return size;
}

/// The bytes as a client writes them. The agent takes one request a connection and must end it for any bytes.
void send_to_agent(Agent& agent, ByteView bytes, bool administrator) {
    const auto whole = request_size(bytes);
    const PipeOp op = bytes.empty() ? PipeOp{} : PipeOp{bytes[0]};
    if (whole && !agent.takes_without_waiting(op)) return;
    fakes::administration().lock()->is_administrator = administrator;
    std::optional client(test::must(platform::PipeConnection::connect(PIPE_NAME)));
    const std::jthread serving([&] {
        auto pipe = test::must(listener().accept());
        (void)serve_pipe_connection(agent.server, pipe);
    });
    if (!whole) {
        // Closing ends a request that is cut short; one that is too long, the agent refuses at its header.
        (void)client->write_all(bytes);
        client.reset();
        return;
    }
    // The rest after a request would be unread when the agent hangs up, which resets the connection.
    (void)client->write_all(bytes.first(*whole));
    const auto length = read_pipe_bytes(*client, sizeof(uint32_t));
    const auto reply =
        length ? read_pipe_bytes(*client, ByteReader(*length).u32()) : Result<Bytes>(fail(length.error()));
    Bytes after(1);
    expect(client->read_some(after).value_or(1) == 0, "the agent ends the connection after one reply");
    if (op == PipeOp::Status) {
        const auto status = reply ? decode_status(*reply) : Result<ServiceStatus>(fail("none"));
        expect(status && status->pc_id == AGENT_PC_ID, "the agent's status reads back");
    }
}

/// The bytes as the agent's end writes them, after it has read a request.
void receive_from_agent(ByteView bytes) {
    std::jthread serving([&] {
        auto pipe = test::must(listener().accept());
        (void)read_pipe_bytes(pipe, HEADER_SIZE);
        (void)pipe.write_all(bytes);
    });
    const auto reply = pipe_request(PipeOp::Status);
    const size_t length = bytes.size() < sizeof(uint32_t) ? 0 : ByteReader(bytes).u32();
    const bool whole = bytes.size() >= sizeof(uint32_t) && bytes.size() - sizeof(uint32_t) >= length;
    expect(reply.has_value() == whole, "a reply is read when it is whole and only then");
    if (reply) expect(std::ranges::equal(*reply, bytes.subspan(sizeof(uint32_t), length)), "a reply is what was sent");
}

}  // namespace

std::vector<Bytes> seeds() {
    return {
        joined({framed(PipeOp::Status, {}), framed(PipeOp::SendChat, pipe_fields({"hello"})),
                framed(PipeOp::SetAsk, Bytes{1}), framed(PipeOp::AnswerApproval, pipe_fields({"7", "1"}))}),
        joined({Bytes{std::to_underlying(PipeOp::SendChat), 0xFF, 0xFF, 0xFF, 0xFF}, Bytes{1, 5, 0, 0},
                framed(PipeOp::NewPassword, as_bytes("unread"))}),
        joined({framed(PipeOp::SendFileStart, pipe_fields({"a.txt", "2"})),
                framed(PipeOp::SendFileData, Bytes{1, 0, 0, 0, 'h', 'i'}),
                framed(PipeOp::SendFileEnd, Bytes{1, 0, 0, 0})}),
    };
}

}  // namespace tulm::fuzz

/// The bytes of one connection a piece, sent to the agent, by an administrator every second time, and then read back
/// by the home window as the agent's reply.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tulm;
    (void)fuzz::listener();
    fuzz::Agent agent;
    const auto connections = fuzz::pieces({data, size});
    for (size_t i = 0; i < connections.size(); ++i) {
        fuzz::send_to_agent(agent, connections[i], i % 2 == 1);
        fuzz::receive_from_agent(connections[i]);
    }
    return 0;
}
