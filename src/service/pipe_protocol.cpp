#include "service/pipe_protocol.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "base/text.h"

namespace tulm {
namespace {

constexpr size_t LENGTH_SIZE = sizeof(uint32_t);

/// The shortest plain decimal that reads back as the same number.
std::string fraction_text(float fraction) {
    std::array<char, 64> text;
    return {text.data(), std::to_chars(text.begin(), text.end(), fraction, std::chars_format::fixed).ptr};
}

float parse_fraction(std::string_view text) {
    float fraction = 0;
    const bool whole = std::from_chars(text.begin(), text.end(), fraction).ptr == text.end();
    return whole && std::isfinite(fraction) ? fraction : 0;
}

/// A count and that many items, or as many as there are bytes for.
template <typename Read>
auto read_list(ByteReader& input, Read read_item) {
    std::vector<std::invoke_result_t<Read>> items;
    const uint64_t count = read_pipe_number(input);
    while (items.size() < count && input.remaining() >= LENGTH_SIZE) items.push_back(read_item());
    return items;
}

}  // namespace

SettingReply read_setting_reply(ByteView reply) {
    return SettingReply{ByteReader(reply).u8()};
}

void write_pipe_string(Bytes& buffer, std::string_view text) {
    ByteWriter(buffer).u32(static_cast<uint32_t>(text.size())).text(text);
}

std::string read_pipe_string(ByteReader& input) {
    if (input.remaining() < LENGTH_SIZE) return {};
    const size_t size = input.u32();
    return decode_utf8_lossy(input.bytes(std::min(size, input.remaining())));
}

Bytes pipe_fields(std::initializer_list<std::string_view> texts) {
    Bytes fields;
    for (const std::string_view text : texts) write_pipe_string(fields, text);
    return fields;
}

bool read_pipe_flag(ByteReader& input) {
    return read_pipe_string(input) == flag_field(true);
}

uint64_t read_pipe_number(ByteReader& input) {
    return parse_unsigned<uint64_t>(read_pipe_string(input)).value_or(0);
}

Result<Bytes> read_pipe_bytes(platform::PipeConnection& pipe, size_t size, Instant deadline) {
    constexpr size_t GROWTH_STEP = 512 * 1024;
    Bytes bytes;
    for (size_t received = 0; received < size;) {
        bytes.resize(std::min(size, received + GROWTH_STEP));
        const size_t more = TRY(pipe.read_some(ByteSpan(bytes).subspan(received), deadline));
        if (more == 0) return fail(ErrorKind::UnexpectedEof, "failed to fill whole buffer");
        received += more;
    }
    return bytes;
}

Bytes encode_status(const ServiceStatus& status) {
    Bytes reply;
    const auto write = [&](const auto&... texts) { (write_pipe_string(reply, texts), ...); };
    write(std::to_string(status.pc_id), status.temp_password, flag_field(status.online),
          std::to_string(status.viewers));
    write(flag_field(status.has_permanent_password), flag_field(status.ask_first), flag_field(status.auto_update));
    write(status.version, status.fingerprint);

    write(std::to_string(status.approvals.size()));
    for (const auto& approval : status.approvals) write(std::to_string(approval.id), approval.label);
    write(std::to_string(status.chat.size()));
    for (const ChatLine& line : status.chat) write(flag_field(line.from_here), line.text);
    write(std::to_string(status.events.size()));
    for (const Path& file : status.events) write(path_text(file));

    if (status.receiving) {
        write(status.receiving->name, fraction_text(status.receiving->fraction));
    } else {
        write("", "");
    }
    return reply;
}

Result<ServiceStatus> decode_status(ByteView reply) {
    ByteReader input(reply);
    const auto text = [&] { return read_pipe_string(input); };
    const auto flag = [&] { return read_pipe_flag(input); };
    const auto pc_id = parse_unsigned<DeviceId>(text());
    if (!pc_id) return fail(ErrorKind::InvalidData, "the service's status has no ID");

    ServiceStatus status{
        .pc_id = *pc_id,
        .temp_password = text(),
        .online = flag(),
        .viewers = parse_unsigned<uint32_t>(text()).value_or(0),
        .has_permanent_password = flag(),
        .ask_first = flag(),
        .auto_update = flag(),
        .version = text(),
        .fingerprint = text(),
        .approvals = read_list(input, [&] { return ServiceStatus::Approval{read_pipe_number(input), text()}; }),
        .chat = read_list(input, [&] { return ChatLine{flag(), text()}; }),
        .events = read_list(input, [&] { return to_path(text()); }),
    };
    if (std::string name = text(); !name.empty()) status.receiving = {std::move(name), parse_fraction(text())};
    return status;
}

}  // namespace tulm
