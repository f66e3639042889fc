/*
 * Runs around each fuzz target: libFuzzer's start-up hook sets up a fake PC, and the targets then
 * cut their input with `pieces`, decode or send what they get, and report a broken promise through
 * `expect`, which aborts. `pieces` and `joined` share one separator, so seeds are built in the
 * form that the targets take apart. The sealing helpers build records under a session key, and the
 * waiting ones hold an input back until its threads and devices are done. The folder behind
 * `pc_root` and the fake sound state outlive an input, so a target must clear what it dirties.
 */
#include "fuzz_support.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <thread>

#include "base/crypto.h"
#include "base/text.h"
#include "core/file_names.h"
#include "fakes/audio.h"
#include "support/fresh_pc.h"

namespace tulm::fuzz {
namespace {

/// The fake system's folders, for the whole run: the targets clean up after each input themselves.
const Path& pc_root() {
    static const Path root = [] {
        // The random suffix keeps fuzzers that run side by side out of each other's folders.
        const Path folder =
            std::filesystem::temp_directory_path() / fmt::format("oskatulm fuzz {:x}", random_number<uint64_t>());
        test::set_up_pc(folder);
        std::atexit([] { std::filesystem::remove_all(pc_root()); });
        return folder;
    }();
    return root;
}

void write_seeds(const Path& folder) {
    std::filesystem::create_directories(folder);
    const std::vector<Bytes> inputs = seeds();
    for (size_t i = 0; i < inputs.size(); ++i) {
        std::ofstream(folder / fmt::format("seed-{}", i), std::ios::binary)
            .write(reinterpret_cast<const char*>(inputs[i].data()), static_cast<std::streamsize>(inputs[i].size()));
    }
}

// The limit counts code points, not bytes: "é" is two bytes but one towards `max_chars`. With
// SIZE_MAX only the encoding is checked.
void expect_text(std::string_view text, size_t max_chars) {
    expect(is_valid_utf8(text), "a received text is UTF-8");
    expect(to_utf32(text).size() <= max_chars, "a received text is cut to its limit");
}

void expect_texts(const SessionMessage& message) {
    // Instantiated for every alternative of the message. One that no line here names passes
    // unchecked, so a new message with text needs its own line.
    const auto texts_of = [](const auto& alternative) {
        using Message = std::decay_t<decltype(alternative)>;
        if constexpr (std::is_same_v<Message, Hello>) expect_text(alternative.from, MAX_NAME_CHARS);
        if constexpr (std::is_same_v<Message, Chat>) expect_text(alternative.text, MAX_CHAT_CHARS);
        if constexpr (std::is_same_v<Message, Clipboard>) expect_text(alternative.text, SIZE_MAX);
        if constexpr (std::is_same_v<Message, FileStart>) expect_text(alternative.name, SIZE_MAX);
        if constexpr (std::is_same_v<Message, RunScript> || std::is_same_v<Message, ScriptOutput> ||
                      std::is_same_v<Message, ScriptInput>) {
            expect_text(alternative.text, MAX_SCRIPT_CHARS);
        }
    };
    std::visit(texts_of, message);
}

/// What Windows would take for a device, whatever the folder: the checks of the code under test, put another way.
bool is_device(std::string_view name) {
    // The name counts only up to its first dot, without trailing spaces: "con .txt" gives "CON ",
    // then "CON", which is a device.
    std::string stem = to_ascii_upper(name.substr(0, name.find('.')));
    while (stem.ends_with(' ')) stem.pop_back();
    static const std::vector<std::string> devices = [] {
        std::vector<std::string> names{"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$"};
        // Windows also takes the superscript digits for port numbers. They are several bytes long
        // in UTF-8, hence strings here and not chars.
        for (const std::string_view digit : {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "¹", "²", "³"}) {
            names.push_back(fmt::format("COM{}", digit));
            names.push_back(fmt::format("LPT{}", digit));
        }
        return names;
    }();
    return std::ranges::find(devices, stem) != devices.end();
}

/// A name from the peer may choose a folder, but never a path, a device or a name that Windows would change.
void expect_safe_name(std::string_view wire_name) {
    const std::string name = parse_wire_file_name(wire_name).name;
    expect(!name.empty() && name != "." && name != "..", "a received file has a name");
    expect(name.find_first_of("/\\:") == std::string::npos, "a received file's name is no path");
    expect(!name.ends_with('.') && !name.ends_with(' '), "Windows keeps a received file's name as it is");
    expect(!is_device(name), "a received file's name is no device");
}

}  // namespace

// Bytes that do not decode are a valid outcome. The round trip compares the messages' debug texts,
// not the bytes, because decoding may have cut a text, so the new encoding can differ from the
// input.
void check_decoding(ByteView bytes) {
    ByteReader input(bytes);
    const auto message = decode_message(input);
    if (!message) return;
    expect_texts(*message);
    if (const auto* const file = std::get_if<FileStart>(&*message)) expect_safe_name(file->name);
    const Bytes again = encoded(*message);
    ByteReader reread(again);
    const auto decoded_again = decode_message(reread);
    expect(decoded_again && debug_text(*decoded_again) == debug_text(*message), "a message survives encoding");
}

void expect(bool promise, std::string_view what) {
    if (promise) return;
    fmt::print(stderr, "broken promise: {}\n", what);
    std::abort();
}

// A count of one means that only the caller's reference is left. There is no time limit, so work
// that waits for an answer must get it from `meanwhile`, or this never returns.
void wait_for_background_work(const SharedSender& sender, const std::function<void()>& meanwhile) {
    while (sender.use_count() > 1) {
        meanwhile();
        std::this_thread::sleep_for(1ms);
    }
}

void wait_for_silence() {
    constexpr Duration PATIENCE = 5s;
    const bool closed =
        fakes::sound().wait([](const fakes::Sound& sound) { return sound.open_devices == 0; }, Clock::now() + PATIENCE);
    expect(closed, "the sound devices close when the call ends");
    // Only after the devices have closed, so that no thread of this input still writes into the
    // state that the next one starts with.
    fakes::sound().store({});
}

void clear_pc() {
    std::filesystem::remove_all(pc_root());
    test::set_up_pc(pc_root());
}

// The views point into `input`, which must outlive them. There is always at least one piece, even
// for empty input, so callers may read the first unchecked. "a|||b" matches at 1: "a" is taken,
// the rest starts at 4, and "b" ends the loop because the search finds nothing.
std::vector<ByteView> pieces(ByteView input) {
    std::vector<ByteView> found;
    const ByteView separator = as_bytes(SEPARATOR);
    for (;;) {
        const auto next = std::ranges::search(input, separator);
        found.push_back(input.first(static_cast<size_t>(next.begin() - input.begin())));
        if (next.empty()) return found;
        input = input.subspan(static_cast<size_t>(next.end() - input.begin()));
    }
}

Bytes joined(std::initializer_list<ByteView> parts) {
    Bytes input;
    for (const ByteView part : parts) {
        // Empty parts at the front leave no separator and so no piece; later empty ones do.
        if (!input.empty()) input.insert(input.end(), SEPARATOR.begin(), SEPARATOR.end());
        input.insert(input.end(), part.begin(), part.end());
    }
    return input;
}

Bytes encoded(const SessionMessage& message) {
    Bytes bytes;
    encode_message(bytes, message);
    return bytes;
}

Bytes sealed_record(const SessionKey& key, ChannelRole sender, uint64_t counter, ByteView plaintext) {
    // The nonce is the sender's number, 1 for the viewer and 2 for the host, then the record's, both little-endian.
    const uint32_t prefix = sender == ChannelRole::Viewer ? 1 : 2;
    // The two copies fill 4 + 8 bytes: the host's record 1 gives 02 00 00 00, then 01 and seven
    // zeros.
    Cipher::Nonce nonce;
    std::memcpy(nonce.data(), &prefix, sizeof prefix);
    std::memcpy(nonce.data() + sizeof prefix, &counter, sizeof counter);

    Bytes body = to_bytes(plaintext);
    // `seal` works in place, so the room for the tag must be there before the call.
    body.resize(body.size() + Cipher::TAG_SIZE);
    if (!Cipher(key).seal(nonce, body)) std::abort();
    Bytes record;
    append_record(record, body);
    return record;
}

void send_sealed(const platform::TcpStream& stream, const SessionKey& key, ChannelRole sender,
                 std::span<const ByteView> plaintexts) {
    // Numbers start at 0 in each call, as the reader expects of a new channel, so call this once
    // per key and sender.
    Bytes records;
    for (size_t i = 0; i < plaintexts.size(); ++i) {
        const Bytes record = sealed_record(key, sender, i, plaintexts[i]);
        records.insert(records.end(), record.begin(), record.end());
    }
    (void)stream.write_all(records);
    stream.finish_writing();
}

}  // namespace tulm::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    const std::span arguments(*argv, static_cast<size_t>(*argc));
    // The flag counts only with a folder after it; as the last argument it is ignored and fuzzing
    // starts.
    for (size_t i = 1; i + 1 < arguments.size(); ++i) {
        if (std::string_view(arguments[i]) == "--write-seeds") {
            tulm::fuzz::write_seeds(arguments[i + 1]);
            std::exit(0);
        }
    }
    (void)tulm::fuzz::pc_root();
    return 0;
}
