// The service pipe: the requests that any signed-in user may send to the agent, which runs as the system account, and
// the status reply that the home window reads back.
#include "agent.h"
#include "fuzz_support.h"

namespace tulm::fuzz {
namespace {

/// A request's first byte is its operation, and the lowest bit of its second says whether the caller is an
/// administrator. The rest is the payload.
constexpr size_t REQUEST_HEADER = 2;

Bytes request(PipeOp op, bool administrator, ByteView payload) {
    Bytes bytes{std::to_underlying(op), administrator};
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

}  // namespace

std::vector<Bytes> seeds() {
    const Bytes file_id = {1, 0, 0, 0};
    return {
        joined({request(PipeOp::Status, false, {}), request(PipeOp::SendChat, false, pipe_fields({"hello"})),
                request(PipeOp::AnswerApproval, false, pipe_fields({"7", "1"}))}),
        joined({request(PipeOp::SendFileStart, false, pipe_fields({"a.txt", "2"})),
                request(PipeOp::SendFileData, false, joined({file_id, as_bytes("hi")})),
                request(PipeOp::SendFileEnd, false, file_id)}),
        joined({request(PipeOp::SetPermanentPassword, true, pipe_fields({"open-sesame"})),
                request(PipeOp::SetAsk, true, Bytes{1}), request(PipeOp::SetAutoUpdate, false, Bytes{0}),
                request(PipeOp::NewPassword, false, {}), request(PipeOp::DisconnectAll, false, {})}),
        pipe_fields({"42", "004711", "1", "2", "1", "0", "1", "0.12", "AB-CD", "1", "7", "viewer", "1", "0", "hello",
                     "1", "a.txt", "b.txt", "0.5"}),
    };
}

}  // namespace tulm::fuzz

/// Requests, one a piece, each also read as a status reply.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace tulm;
    fuzz::Agent agent;
    for (const ByteView part : fuzz::pieces({data, size})) {
        if (const auto status = decode_status(part)) {
            fuzz::expect(decode_status(encode_status(*status)) == *status, "a status survives encoding");
        }
        (void)read_setting_reply(part);
        if (part.size() < fuzz::REQUEST_HEADER) continue;
        const PipeOp op{part[0]};
        if (!agent.takes_without_waiting(op)) continue;
        const bool administrator = (part[1] & 1) != 0;
        (void)handle_pipe_request(*agent.server, op, part.subspan(fuzz::REQUEST_HEADER), [&] { return administrator; });
    }
    return 0;
}
