// What the fuzz targets share: their seeds, a fake PC to run on, inputs cut into pieces, and records sealed as a peer
// would seal them, so that hostile bytes reach what comes after the decryption.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "core/secure.h"

namespace tulm::fuzz {

/// The few inputs that show the fuzzer what a target reads. Each target defines them; `--write-seeds <folder>`
/// writes them there and exits.
[[nodiscard]] std::vector<Bytes> seeds();

/// Ends the run as a crash, which libFuzzer keeps, if a promise of the code under test does not hold.
void expect(bool promise, std::string_view what);

/// Decodes the bytes as a message and checks what `decode_message` promises: texts that are UTF-8 and cut to their
/// limits, and a message that encodes to what decodes to it again.
void check_decoding(ByteView bytes);

/// A session's work in the background (the wallpaper, commands, the clipboard, a call's question) holds its sender.
/// Waiting for it keeps what an input starts within that input, as the check for leaks after each input needs.
/// `meanwhile` is called while it waits.
void wait_for_background_work(const SharedSender& sender, const std::function<void()>& meanwhile = [] {});

/// Waits for the sound devices that an input opened to close, since their threads outlive a call by a moment, and
/// forgets what was played and recorded.
void wait_for_silence();

/// Empties the fake PC's folders, for a target whose input may leave files behind.
void clear_pc();

/// Lies between the pieces of one input, so that one input can carry several messages, records or files.
inline constexpr std::string_view SEPARATOR = "|||";

[[nodiscard]] std::vector<ByteView> pieces(ByteView input);
[[nodiscard]] Bytes joined(std::initializer_list<ByteView> parts);
[[nodiscard]] Bytes encoded(const SessionMessage& message);

/// Seals any bytes as the record number `counter` from `sender`, as `SecureWriter` seals an encoded message.
[[nodiscard]] Bytes sealed_record(const SessionKey& key, ChannelRole sender, uint64_t counter, ByteView plaintext);

/// Writes the pieces one sealed record each, then ends the sending.
void send_sealed(const platform::TcpStream& stream, const SessionKey& key, ChannelRole sender,
                 std::span<const ByteView> plaintexts);

}  // namespace tulm::fuzz
