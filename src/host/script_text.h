// The texts around a viewer's command: the command line that runs it, and its output as it goes back.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"
#include "core/protocol.h"
#include "platform/process.h"

namespace tulm {

/// The program and command line that run `script` and make it print UTF-8.
[[nodiscard]] platform::Command shell_command(Shell shell, std::string_view script);

/// Turns the bytes of one output stream into texts that each fit a message. Invalid bytes become U+FFFD at once; only a
/// character that is still unfinished waits for the next bytes.
class OutputDecoder {
public:
    static constexpr size_t MAX_CHUNK_SIZE = 16000;

    /// No bytes mean the end of the stream.
    [[nodiscard]] std::vector<std::string> decode(ByteView bytes);

private:
    Bytes pending_;
};

}  // namespace tulm
